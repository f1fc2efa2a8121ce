// Finding lines of three or more, scoring them, and letting the vases above fall.
#include "game.h"

namespace rules {

namespace {

using Grid = int32_t[BoardColumns][BoardRows];

// A triple's last cell lies this many steps beyond its first.
constexpr int32_t TripleReach = 2;

void fillEmpty(Grid& grid) {
    for (auto& column : grid)
        for (int32_t& cell : column)
            cell = CellEmpty;
}

// One scan: every triple whose first cell (c, r) lies in the given range, stepping (dc, dr).
void markTriples(const Grid& board, Grid& marks, int32_t dc, int32_t dr, int32_t firstC,
                 int32_t lastC, int32_t firstR, int32_t lastR) {
    for (int32_t c = firstC; c <= lastC; ++c) {
        for (int32_t r = firstR; r <= lastR; ++r) {
            const int32_t code = board[c][r];
            if (code == CellEmpty)
                continue;
            if (board[c + dc][r + dr] != code ||
                board[c + TripleReach * dc][r + TripleReach * dr] != code)
                continue;
            marks[c][r] = CellCleared;
            marks[c + dc][r + dr] = CellCleared;
            marks[c + TripleReach * dc][r + TripleReach * dr] = CellCleared;
        }
    }
}

}  // namespace

void GameState::CheckMatches() {
    Grid marks;
    fillEmpty(marks);
    Clearing = 0;

    // The scans read only the Board, so their order does not matter.
    constexpr int32_t lastC = WellRight - TripleReach, lastR = WellBottom - TripleReach;
    markTriples(Board, marks, 1, 0, WellLeft, lastC, WellTop, WellBottom);  // across
    markTriples(Board, marks, 0, 1, WellLeft, WellRight, WellTop, lastR);   // up and down
    markTriples(Board, marks, 1, -1, WellLeft, lastC, WellTop + TripleReach, WellBottom);  // rising
    markTriples(Board, marks, 1, 1, WellLeft, lastC, WellTop, lastR);  // falling

    int32_t cleared = 0;
    for (int32_t r = WellTop; r <= WellBottom; ++r) {
        for (int32_t c = WellLeft; c <= WellRight; ++c) {
            if (marks[c][r] != CellCleared)
                continue;
            Board[c][r] = CellCleared;
            ++cleared;
        }
    }

    TotalCleared += cleared;
    const int32_t levelsDone = TotalCleared / ClearedPerLevel;
    BaseInterval = FirstLevelInterval - levelsDone;
    if (BaseInterval < FastestInterval)
        BaseInterval = FastestInterval;
    Level = FirstLevel + levelsDone;
    if (Level > LevelCap)
        Level = LevelCap;
    FallInterval = BaseInterval;

    if (cleared > 0 && CascadePhase == CascadeNone) {
        Clearing = 1;
        FallInterval = ShowClearedTicks;
    }
    if (cleared > 0 && CascadePhase == CascadeRunning) {
        Clearing = 1;
        FallInterval = ShowClearedTicks;
        Chain += 1;
    }
    if (cleared == 0 && CascadePhase == CascadeRunning) {
        CascadePhase = CascadeEnding;
        FallInterval = CascadeStepTicks;
    }

    Score += cleared * Chain;
    if (Score > ScoreCap)
        Score = ScoreCap;
}

void GameState::CollapseColumns() {
    Grid packed;
    fillEmpty(packed);
    for (int32_t c = WellLeft; c <= WellRight; ++c) {
        int32_t w = WellBottom;
        for (int32_t r = WellBottom; r >= WellTop; --r) {
            if (!IsVase(Board[c][r]))
                continue;
            packed[c][w] = Board[c][r];
            --w;
        }
    }
    for (int32_t r = WellTop; r <= WellBottom; ++r)
        for (int32_t c = WellLeft; c <= WellRight; ++c)
            Board[c][r] = packed[c][r];

    FallInterval = CascadeStepTicks;
    CascadePhase = CascadeRunning;
    Clearing = 0;
}

}  // namespace rules
