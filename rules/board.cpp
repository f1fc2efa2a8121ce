// Setting up the state: once per run, once per game, and the colour of each new vase.
#include <ctime>

#include "game.h"

namespace rules {

void GameState::seedRandom(uint32_t seed) { Random.seed(seed); }

void GameState::InitGameState() {
    // The only seeding of a run: later games go on with the same sequence.
    seedRandom(static_cast<uint32_t>(std::time(nullptr)));

    constexpr int32_t dx[4] = {-1, 0, +1, 0}, dy[4] = {0, -1, 0, +1};
    for (int32_t i = 0; i < 4; ++i) {
        DirDX[i] = dx[i];
        DirDY[i] = dy[i];
    }

    for (int32_t r = WellTop; r <= WellBottom; ++r) {
        Board[0][r] = WallSide;
        Board[BoardColumns - 1][r] = WallSide;
    }
    Board[0][FloorRow] = WallFloorLeft;
    for (int32_t c = WellLeft; c <= WellRight; ++c)
        Board[c][FloorRow] = WallFloor;
    Board[BoardColumns - 1][FloorRow] = WallFloorRight;

    for (int32_t code = VaseYellow; code <= VaseGreen; ++code)
        VaseFlag[code] = 1;
}

void GameState::StartGame() {
    FallInterval = 15;
    CascadePhase = 0;
    Clearing = 0;
    RotateHeld = 0;
    Mode = ModePlaying;
    TickCount = 0;
    Score = 0;
    Level = 1;
    BaseInterval = 15;
    TotalCleared = 0;
    Chain = 1;
    BestAtStart = BestScore;
    PieceX = SpawnColumn;
    PieceY = 0;
    // The falling column first, then the next one, each top to bottom.
    for (int32_t& vase : Piece)
        vase = RandomColor();
    for (int32_t& vase : NextPiece)
        vase = RandomColor();
    for (int32_t r = WellTop; r <= WellBottom; ++r)
        for (int32_t c = WellLeft; c <= WellRight; ++c)
            Board[c][r] = CellEmpty;
}

int32_t GameState::RandomColor() {
    // mt19937 gives 32 bits; the top 31 make a number below 2^31 whose remainder by 4 is uniform.
    const auto r = static_cast<int32_t>(Random() >> 1);
    return r % 4 + 1;
}

bool GameState::IsVase(int32_t code) const { return VaseFlag[code] == 1; }

}  // namespace rules
