// The whole state of one game and the rules that change it. No GUI, no clock, no allocation.
#pragma once

#include <cstdint>
#include <random>

namespace rules {

// Cell codes double as indices into the 36 by 36 sprite strip.
inline constexpr int32_t CellEmpty = 0, VaseYellow = 1, VaseRed = 2, VaseBlue = 3, VaseGreen = 4,
                         WallSide = 5, WallFloorLeft = 6, WallFloor = 7, WallFloorRight = 8,
                         CellCleared = 12;
inline constexpr int32_t ModeTitle = 0, ModePlaying = 1, ModeGameOver = 2;
inline constexpr int32_t DirLeft = 16, DirRotate = 17, DirRight = 18, DirDown = 19;

// Shape of the board and of the well inside it.
inline constexpr int32_t BoardColumns = 8, BoardRows = 13;
inline constexpr int32_t WellLeft = 1, WellRight = 6, WellTop = 0, WellBottom = 8, FloorRow = 9;
inline constexpr int32_t SpawnColumn = 3;

// Windows virtual-key codes the rules react to.
inline constexpr uint16_t KeyEnter = 13, KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40,
                          KeyZero = 48, KeyPadZero = 96;

// Caps and fixed waits.
inline constexpr int32_t ScoreCap = 9999, LevelCap = 9999, ClearedPerLevel = 15,
                         ShowClearedTicks = 15;

struct GameState {
    int32_t Board[BoardColumns][BoardRows]{};  // Board[c][r], column first
    int32_t Piece[3]{}, NextPiece[3]{};
    int32_t PieceX{}, PieceY{}, Mode{}, MoveDir{};
    int32_t FallInterval{}, TickCount{}, CascadePhase{}, Clearing{}, BaseInterval{}, Level{},
        TotalCleared{}, Chain{}, Score{}, BestScore{}, BestAtStart{}, RotateHeld{};
    int32_t VaseFlag[13]{}, DirDX[4]{}, DirDY[4]{};
    // a default-constructed GameState is all zero, as at program start

    void seedRandom(uint32_t seed);  // InitGameState calls it with the calendar time in seconds
    void InitGameState();
    void StartGame();
    int32_t RandomColor();
    bool IsVase(int32_t code) const;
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
