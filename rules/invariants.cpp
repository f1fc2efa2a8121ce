// A consistency check of the whole state.
#include "invariants.h"

#include <algorithm>

namespace rules {

namespace {

bool isPlayCode(int32_t code) {
    return code == CellEmpty || (code >= VaseYellow && code <= VaseGreen) || code == CellCleared;
}

bool isColour(int32_t code) { return code >= VaseYellow && code <= VaseGreen; }

int32_t borderCode(int32_t c, int32_t r) {
    if (r == FloorRow) {
        if (c == 0)
            return WallFloorLeft;
        if (c == BoardColumns - 1)
            return WallFloorRight;
        return WallFloor;
    }
    if (r > FloorRow)
        return CellEmpty;
    return WallSide;  // columns 0 and 7 of the well's rows
}

bool isPlayCell(int32_t c, int32_t r) {
    return c >= WellLeft && c <= WellRight && r >= WellTop && r <= WellBottom;
}

const char* checkBoard(const GameState& s) {
    bool clearedOnShow = false;
    for (int32_t c = 0; c < BoardColumns; ++c) {
        for (int32_t r = 0; r < BoardRows; ++r) {
            const int32_t code = s.Board[c][r];
            if (!isPlayCell(c, r)) {
                if (code != borderCode(c, r))
                    return "a wall, floor or spare cell changed";
                continue;
            }
            if (!isPlayCode(code))
                return "a play cell holds an invalid code";
            if (code == CellCleared)
                clearedOnShow = true;
        }
    }
    if (clearedOnShow && s.Clearing != 1)
        return "CellCleared on the board while Clearing is 0";
    return nullptr;
}

// Every play column holds one unbroken run that rests on the floor. Matched vases turn into
// CellCleared in place, so the markers count as part of the run until gravity removes them.
bool columnsPacked(const GameState& s) {
    for (int32_t c = WellLeft; c <= WellRight; ++c) {
        bool inRun = false;
        for (int32_t r = WellTop; r <= WellBottom; ++r) {
            if (s.Board[c][r] != CellEmpty)
                inRun = true;
            else if (inRun)
                return false;
        }
    }
    return true;
}

const char* checkTables(const GameState& s) {
    constexpr int32_t dx[DirCount] = {-1, 0, +1, 0}, dy[DirCount] = {0, -1, 0, +1};
    for (int32_t i = 0; i < DirCount; ++i)
        if (s.DirDX[i] != dx[i] || s.DirDY[i] != dy[i])
            return "the direction tables changed";
    for (int32_t code = 0; code < CellCodeCount; ++code)
        if (s.VaseFlag[code] != (isColour(code) ? 1 : 0))
            return "VaseFlag changed";
    return nullptr;
}

const char* checkCounters(const GameState& s) {
    if (s.Mode < ModeTitle || s.Mode > ModeGameOver)
        return "Mode out of range";
    if (s.Clearing != 0 && s.Clearing != 1)
        return "Clearing out of range";
    if (s.CascadePhase < CascadeNone || s.CascadePhase > CascadeEnding)
        return "CascadePhase out of range";
    if (s.CascadePhase == CascadeEnding && s.Clearing == 1)
        return "CascadePhase 2 with Clearing 1";
    if (s.RotateHeld != 0 && s.RotateHeld != 1)
        return "RotateHeld out of range";
    if (s.TickCount < 0 || s.TickCount > s.FallInterval)
        return "TickCount above FallInterval";
    if (s.Level == 0)
        return nullptr;  // no game yet: everything below starts at zero

    if (s.Level < FirstLevel || s.Level > LevelCap)
        return "Level out of range";
    if (s.Score < 0 || s.Score > ScoreCap)
        return "Score out of range";
    if (s.TotalCleared < 0)
        return "TotalCleared negative";
    // Each level lasts ClearedPerLevel vases, except the last, which never ends.
    const int32_t levelStart = (s.Level - FirstLevel) * ClearedPerLevel;
    if (s.TotalCleared < levelStart ||
        (s.Level < LevelCap && s.TotalCleared >= levelStart + ClearedPerLevel))
        return "Level does not follow TotalCleared";
    // Each level falls one tick per row faster than the one before it, until the fastest.
    if (s.BaseInterval != std::max(FirstLevelInterval - (s.Level - FirstLevel), FastestInterval))
        return "BaseInterval does not follow Level";
    if (s.FallInterval < FastestInterval ||
        s.FallInterval > std::max(FirstLevelInterval, ShowClearedTicks))
        return "FallInterval out of range";
    if (s.TickCount >= s.FallInterval)
        return "TickCount reached FallInterval between ticks";
    if (s.Chain < LandingChain)
        return "Chain below 1";
    if (s.CascadePhase == CascadeNone && s.Chain != LandingChain)
        return "Chain above 1 outside a cascade";
    if (s.PieceX < WellLeft || s.PieceX > WellRight)
        return "PieceX outside 1 to 6";
    if (s.PieceY < SpawnRow || s.PieceY > LowestPieceY)
        return "PieceY outside 0 to 6";
    for (int32_t k = 0; k < PieceLength; ++k)
        if (!isColour(s.Piece[k]) || !isColour(s.NextPiece[k]))
            return "a piece holds a non-vase";
    return nullptr;
}

// The board never changes outside play, so the columns stay packed in every mode; the falling
// piece is checked only while it falls.
const char* checkPacking(const GameState& s) {
    if (!columnsPacked(s))
        return "a column is not packed";
    if (s.Mode != ModePlaying)
        return nullptr;
    bool pieceCellsEmpty = true;
    for (int32_t k = 0; k < PieceLength; ++k)
        if (s.Board[s.PieceX][s.PieceY + k] != CellEmpty)
            pieceCellsEmpty = false;
    // The one exception: a new piece placed over taken spawn cells, which the next fall step or
    // move turns into the end of the game.
    if (!pieceCellsEmpty && !(s.PieceX == SpawnColumn && s.PieceY == SpawnRow && s.SpawnTaken()))
        return "the falling piece overlaps the board";
    return nullptr;
}

}  // namespace

const char* checkInvariants(const GameState& s) {
    if (const char* fault = checkBoard(s))
        return fault;
    if (const char* fault = checkTables(s))
        return fault;
    if (const char* fault = checkCounters(s))
        return fault;
    return checkPacking(s);
}

}  // namespace rules
