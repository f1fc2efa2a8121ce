// The clock-driven state machine of a game in progress.
#include <cassert>

#include "game.h"

namespace rules {

namespace {

// Drops the falling column one row, or lands it and brings on the next one.
void fallStep(GameState& s) {
    s.FallInterval = s.BaseInterval;
    // The step still runs to its end, so the last column lands over the taken cells and scores.
    if (s.SpawnTaken())
        s.Mode = ModeGameOver;

    s.PieceY += 1;
    // Between steps the piece stands in the well, so this drop reaches the floor at the lowest.
    assert(s.PieceX >= WellLeft && s.PieceX <= WellRight && s.PieceY > WellTop &&
           s.PieceY <= LowestPieceY + 1);
    const bool onFloor = s.PieceY == LowestPieceY + 1;
    const bool lands = onFloor || s.IsVase(s.Board[s.PieceX][s.PieceY + PieceLength - 1]);
    if (!lands)
        return;

    // Into the rows it filled before the drop.
    for (int32_t k = 0; k < PieceLength; ++k)
        s.Board[s.PieceX][s.PieceY - 1 + k] = s.Piece[k];
    s.CheckMatches();

    s.PieceX = SpawnColumn;
    s.PieceY = SpawnRow;
    for (int32_t k = 0; k < PieceLength; ++k)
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
    if (CascadePhase == CascadeEnding) {
        CascadePhase = CascadeNone;
        Clearing = 0;
        FallInterval = BaseInterval;
        Chain = LandingChain;
    } else if (CascadePhase == CascadeRunning && Clearing == 0) {
        CheckMatches();
    } else if (CascadePhase == CascadeRunning && Clearing == 1) {
        CollapseColumns();
    } else if (CascadePhase == CascadeNone && Clearing == 0) {
        fallStep(*this);
    } else if (CascadePhase == CascadeNone && Clearing == 1) {
        CollapseColumns();
    }
    return true;
}

}  // namespace rules
