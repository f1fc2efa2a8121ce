// Setting up the state: once per run, once per game, and the colour of each new vase.
#include <cassert>
#include <ctime>

#include "game.h"

namespace rules {

void GameState::seedRandom(uint32_t seed) { Random.seed(seed); }

void GameState::InitGameState() {
    // The one reading of the clock, and the only seeding of a run: later games go on with the
    // same sequence.
    seedRandom(static_cast<uint32_t>(std::time(nullptr)));

    constexpr int32_t dx[DirCount] = {-1, 0, +1, 0}, dy[DirCount] = {0, -1, 0, +1};
    for (int32_t i = 0; i < DirCount; ++i) {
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
    FallInterval = FirstLevelInterval;
    CascadePhase = CascadeNone;
    Clearing = 0;
    RotateHeld = 0;
    Mode = ModePlaying;
    TickCount = 0;
    Score = 0;
    Level = FirstLevel;
    BaseInterval = FirstLevelInterval;
    TotalCleared = 0;
    Chain = LandingChain;
    BestAtStart = BestScore;
    PieceX = SpawnColumn;
    PieceY = SpawnRow;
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
    // mt19937 gives 32 bits; the top 31 make a number below 2^31 whose remainder by the four
    // colours is uniform.
    const auto r = static_cast<int32_t>(Random() >> 1);
    return r % ColourCount + VaseYellow;
}

bool GameState::IsVase(int32_t code) const {
    assert(code >= 0 && code < CellCodeCount);
    return VaseFlag[code] == 1;
}

bool GameState::SpawnTaken() const {
    for (int32_t r = SpawnRow; r < SpawnRow + PieceLength; ++r)
        if (Board[SpawnColumn][r] != CellEmpty)
            return true;
    return false;
}

}  // namespace rules
