// What each key does.
#include "game.h"

namespace rules {

void GameState::PressKey(uint16_t key) {
    const bool cascade = CascadePhase != 0 || Clearing != 0;
    const bool playing = Mode == ModePlaying;
    switch (key) {
    case KeyEnter:
        if (Mode == ModeTitle) {
            StartGame();
        } else if (Mode == ModeGameOver) {
            Mode = ModeTitle;
        }
        break;
    case KeyLeft:
        if (playing && Clearing == 0) {
            MoveDir = DirLeft;
            MovePiece();
        }
        break;
    case KeyUp:
        // One rotation per press: the latch stays shut until Up is released.
        if (playing && Clearing == 0 && !cascade && RotateHeld == 0) {
            RotateHeld = 1;
            MoveDir = DirRotate;
            MovePiece();
        }
        break;
    case KeyRight:
        if (playing && Clearing == 0) {
            MoveDir = DirRight;
            MovePiece();
        }
        break;
    case KeyDown:
        if (playing && Clearing == 0 && !cascade) {
            MoveDir = DirDown;
            MovePiece();
        }
        break;
    case KeyZero:
    case KeyPadZero: Mode = ModeTitle; break;
    default: break;
    }
}

void GameState::ReleaseKey(uint16_t key) {
    if (key == KeyUp)
        RotateHeld = 0;
}

void GameState::MovePiece() {
    for (int32_t r = 0; r < 3; ++r)
        if (Board[SpawnColumn][r] != CellEmpty)
            Mode = ModeGameOver;
    if (Mode == ModeGameOver)
        return;

    const int32_t copy[3] = {Piece[0], Piece[1], Piece[2]};
    const int32_t nx = PieceX + DirDX[MoveDir - DirLeft];
    const int32_t ny = PieceY + DirDY[MoveDir - DirLeft];

    // Packed columns: when the target's bottom cell holds no vase, the two above it are empty too.
    if (!IsVase(Board[nx][ny + 2])) {
        const bool allowed = (MoveDir == DirDown && ny < 7) || (MoveDir == DirLeft && nx > 0) ||
                             (MoveDir == DirRight && nx < 7);
        if (allowed) {
            PieceX = nx;
            PieceY = ny;
        }
    }

    if (MoveDir == DirRotate) {
        Piece[0] = copy[1];
        Piece[1] = copy[2];
        Piece[2] = copy[0];
    }
}

}  // namespace rules
