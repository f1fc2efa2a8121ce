// The clock-driven state machine of a game in progress.
#include "game.h"

namespace rules {

namespace {

bool spawnTaken(const GameState& s) {
    for (int32_t r = 0; r < 3; ++r)
        if (s.Board[SpawnColumn][r] != CellEmpty)
            return true;
    return false;
}

// Drops the falling column one row, or lands it and brings on the next one.
void fallStep(GameState& s) {
    s.FallInterval = s.BaseInterval;
    // The step still runs to its end, so the last column lands over the taken cells and scores.
    if (spawnTaken(s))
        s.Mode = ModeGameOver;

    s.PieceY += 1;
    const bool lands = s.PieceY == 7 || s.IsVase(s.Board[s.PieceX][s.PieceY + 2]);
    if (!lands)
        return;

    for (int32_t k = 0; k < 3; ++k)
        s.Board[s.PieceX][s.PieceY - 1 + k] = s.Piece[k];
    s.CheckMatches();

    s.PieceX = SpawnColumn;
    s.PieceY = 0;
    for (int32_t k = 0; k < 3; ++k)
        s.Piece[k] = s.NextPiece[k];
    for (int32_t& vase : s.NextPiece)
        vase = s.RandomColor();
}

}  // namespace

bool GameState::SequencerStep() {
    if (Mode != ModePlaying)
        return false;

    TickCount += 1;
    if (TickCount != FallInterval)
        return true;

    TickCount = 0;
    if (CascadePhase == 2) {
        CascadePhase = 0;
        Clearing = 0;
        FallInterval = BaseInterval;
        Chain = 1;
    } else if (CascadePhase == 1 && Clearing == 0) {
        CheckMatches();
    } else if (CascadePhase == 1 && Clearing == 1) {
        CollapseColumns();
    } else if (CascadePhase == 0 && Clearing == 0) {
        fallStep(*this);
    } else if (CascadePhase == 0 && Clearing == 1) {
        CollapseColumns();
    }
    return true;
}

}  // namespace rules
