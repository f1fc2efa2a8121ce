// What each key does.
#include <cassert>

#include "game.h"

namespace rules {

void GameState::PressKey(uint16_t key) {
    const bool cascade = CascadePhase != CascadeNone || Clearing != 0;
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
    if (SpawnTaken())
        Mode = ModeGameOver;
    if (Mode == ModeGameOver)
        return;

    const int32_t copy[PieceLength] = {Piece[0], Piece[1], Piece[2]};
    assert(MoveDir >= DirLeft && MoveDir < DirLeft + DirCount);
    const int32_t nx = PieceX + DirDX[MoveDir - DirLeft];
    const int32_t ny = PieceY + DirDY[MoveDir - DirLeft];
    const int32_t bottom = ny + PieceLength - 1;
    // From inside the well one step tests no cell beyond the walls and the floor.
    assert(nx >= 0 && nx < BoardColumns && bottom >= 0 && bottom < BoardRows);

    // Packed columns: when the target's bottom cell holds no vase, the two above it are empty too.
    if (!IsVase(Board[nx][bottom])) {
        const bool allowed = (MoveDir == DirDown && ny <= LowestPieceY) ||
                             (MoveDir == DirLeft && nx >= WellLeft) ||
                             (MoveDir == DirRight && nx <= WellRight);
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
