// The whole state of one game and the rules that change it. No GUI and no allocation; the clock
// is read once, for the seed (InitGameState), and never during play: ticks come from the caller.
#pragma once

#include <cstdint>
#include <random>

namespace rules {

// Cell codes double as indices into the 36 by 36 sprite strip.
inline constexpr int32_t CellEmpty = 0, VaseYellow = 1, VaseRed = 2, VaseBlue = 3, VaseGreen = 4,
                         WallSide = 5, WallFloorLeft = 6, WallFloor = 7, WallFloorRight = 8,
                         CellCleared = 12;
inline constexpr int32_t CellCodeCount = CellCleared + 1;  // 9 to 11 are the side panel's
inline constexpr int32_t ColourCount = VaseGreen - VaseYellow + 1;
inline constexpr int32_t ModeTitle = 0, ModePlaying = 1, ModeGameOver = 2;
inline constexpr int32_t DirLeft = 16, DirRotate = 17, DirRight = 18, DirDown = 19;
inline constexpr int32_t DirCount = DirDown - DirLeft + 1;  // DirDX and DirDY by code - DirLeft

// CascadePhase: a column falls; gravity and new lines after a landing; the cascade has found no
// further line and ends at the next step.
inline constexpr int32_t CascadeNone = 0, CascadeRunning = 1, CascadeEnding = 2;

// Shape of the board and of the well inside it.
inline constexpr int32_t BoardColumns = 8, BoardRows = 13;
inline constexpr int32_t WellLeft = 1, WellRight = 6, WellTop = 0, WellBottom = 8, FloorRow = 9;
// A column is three vases tall and starts with its top vase in the top row of the middle
// column: the spawn cells. Its top vase goes no lower than LowestPieceY, which puts its bottom
// vase in the well's bottom row.
inline constexpr int32_t PieceLength = 3;
inline constexpr int32_t SpawnColumn = 3, SpawnRow = WellTop;
inline constexpr int32_t LowestPieceY = WellBottom - (PieceLength - 1);

// Windows virtual-key codes the rules react to.
inline constexpr uint16_t KeyEnter = 13, KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40,
                          KeyZero = 48, KeyPadZero = 96;

// Caps, and the waits in ticks. Level 1 falls one row every FirstLevelInterval ticks, each level
// one tick faster down to FastestInterval; cleared vases stay on show for ShowClearedTicks, and
// the other steps of a cascade come CascadeStepTicks apart.
inline constexpr int32_t ScoreCap = 9999, LevelCap = 9999, ClearedPerLevel = 15, FirstLevel = 1;
inline constexpr int32_t FirstLevelInterval = 15, FastestInterval = 1, ShowClearedTicks = 15,
                         CascadeStepTicks = 1;
// Chain, the score multiplier: that of the clearing a landing makes; each further clearing of
// the cascade after it is worth one more.
inline constexpr int32_t LandingChain = 1;

struct GameState {
    int32_t Board[BoardColumns][BoardRows]{};                // Board[c][r], column first
    int32_t Piece[PieceLength]{}, NextPiece[PieceLength]{};  // top to bottom
    int32_t PieceX{}, PieceY{}, Mode{}, MoveDir{};
    int32_t FallInterval{}, TickCount{}, CascadePhase{}, Clearing{}, BaseInterval{}, Level{},
        TotalCleared{}, Chain{}, Score{}, BestScore{}, BestAtStart{}, RotateHeld{};
    int32_t VaseFlag[CellCodeCount]{}, DirDX[DirCount]{}, DirDY[DirCount]{};
    // a default-constructed GameState is all zero, as at program start

    void seedRandom(uint32_t seed);  // InitGameState calls it with the calendar time in seconds
    void InitGameState();
    void StartGame();
    int32_t RandomColor();
    bool IsVase(int32_t code) const;  // code is a cell code, 0 to CellCodeCount - 1
    bool SpawnTaken() const;          // a spawn cell holds anything but CellEmpty: game over
    void CheckMatches();
    void CollapseColumns();
    bool SequencerStep();
    void PressKey(uint16_t key);
    void ReleaseKey(uint16_t key);
    void MovePiece();

    // One generator per state, so that a seeded game can be replayed exactly.
    std::mt19937 Random{};
};

}  // namespace rules
