// Setting up the state once per run and once per game, the vase test and the colour generator.
#include <gtest/gtest.h>

#include <array>
#include <ctime>

#include "well.h"

namespace rules::test {
namespace {

// The expected border is worked out cell by cell: nine rows of two side walls make 18 cells and
// the floor row adds 8, which gives the 26 checked below.
TEST(InitGameState, WritesTheTwentySixBorderCellsAndLeavesEverythingElseZero) {
    GameState s;
    s.InitGameState();

    int32_t borderCells = 0;
    for (int32_t c = 0; c < BoardColumns; ++c) {
        for (int32_t r = 0; r < BoardRows; ++r) {
            int32_t expected = CellEmpty;
            if (r <= WellBottom && (c == 0 || c == 7))
                expected = WallSide;
            // The floor row is decided after the side walls and has its own codes for the two
            // corners.
            if (r == FloorRow)
                expected = c == 0 ? WallFloorLeft : c == 7 ? WallFloorRight : WallFloor;
            if (expected != CellEmpty)
                ++borderCells;
            EXPECT_EQ(s.Board[c][r], expected) << "Board(" << c << ", " << r << ")";
        }
    }
    EXPECT_EQ(borderCells, 26);

    // The index order is left, up, right, down, with rows growing downwards.
    const int32_t dx[4] = {-1, 0, 1, 0}, dy[4] = {0, -1, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.DirDX[i], dx[i]);
        EXPECT_EQ(s.DirDY[i], dy[i]);
    }

    // Before the first game nothing but the border, the tables and the generator is set.
    GameState zero;
    // Everything InitGameState is expected to set is put back by hand, so any other field it
    // touched shows up as a difference from a default state.
    zero.InitGameState();
    for (int32_t c = 0; c < BoardColumns; ++c)
        for (int32_t r = 0; r < BoardRows; ++r)
            zero.Board[c][r] = CellEmpty;
    for (int32_t& flag : zero.VaseFlag)
        flag = 0;
    for (int32_t i = 0; i < 4; ++i)
        zero.DirDX[i] = zero.DirDY[i] = 0;
    // The seed comes from the clock, so the generator is taken from a fresh state instead of being
    // compared.
    zero.Random = GameState{}.Random;
    EXPECT_TRUE(sameState(zero, GameState{}));
    EXPECT_EQ(s.Mode, ModeTitle);
}

TEST(InitGameState, SeedsTheGeneratorWithTheCalendarTimeInSeconds) {
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    GameState s;
    // Seeding with a fixed number first means that an InitGameState that left the generator alone
    // would be noticed.
    s.seedRandom(12345);
    s.InitGameState();
    const auto after = static_cast<uint32_t>(std::time(nullptr));

    // The clock may move on to the next second during the call, so the seed may match either
    // reading.
    GameState early, late;
    early.seedRandom(before);
    late.seedRandom(after);
    EXPECT_TRUE(s.Random == early.Random || s.Random == late.Random);
}

TEST(IsVase, HoldsForTheFourVaseCodesOnly) {
    GameState s;
    s.InitGameState();
    for (int32_t code = 0; code <= CellCleared; ++code)
        EXPECT_EQ(s.IsVase(code), code >= VaseYellow && code <= VaseGreen) << "code " << code;
}

TEST(RandomColor, DrawsAllFourVasesAndNothingElse) {
    GameState s;
    s.seedRandom(7);
    // Five slots let the colour code serve as the index; the two assertions below stop the test
    // before a code outside the range is used as one.
    std::array<int32_t, 5> seen{};
    // 4000 draws over four colours average 1000 each, so the bound of 850 leaves room for chance.
    for (int32_t i = 0; i < 4000; ++i) {
        const int32_t colour = s.RandomColor();
        ASSERT_GE(colour, VaseYellow);
        ASSERT_LE(colour, VaseGreen);
        ++seen[static_cast<size_t>(colour)];
    }
    // Fixed seed, so this is exact; it only guards against a lopsided remainder.
    for (int32_t colour = VaseYellow; colour <= VaseGreen; ++colour)
        EXPECT_GT(seen[static_cast<size_t>(colour)], 850) << "colour " << colour;
}

// Every play cell taken, markers included, as no real game leaves it.
const WellPicture UntidyWell = {"YRBGY*", "G*RYBR", "..B...", "..G*..", "..R*.Y",
                                "Y.G*.Y", "R*BYRY", "GRYBGB", "BGRYBG"};

// A game that has been played for a while and left every counter and the board untidy.
GameState finishedGame() {
    GameState s = newGame(3);
    setWell(s, UntidyWell);
    // The counters are given values that differ from those a new game starts with, such as Chain 3
    // against 1 and PieceX 5 against 3, so a reset that is left out shows.
    s.Mode = ModeGameOver;
    s.FallInterval = 1;
    s.TickCount = 1;
    s.CascadePhase = 1;
    s.Clearing = 1;
    s.BaseInterval = 9;
    s.Level = 7;
    s.TotalCleared = 95;
    s.Chain = 3;
    s.Score = 456;
    s.BestScore = 789;
    // Differs from BestScore, so that the copy made at the start of the next game can be seen.
    s.BestAtStart = 120;
    s.RotateHeld = 1;
    s.MoveDir = DirRight;
    s.PieceX = 5;
    s.PieceY = 4;
    return s;
}

TEST(StartGame, ResetsEveryCounterAndEmptiesTheWell) {
    const GameState before = finishedGame();
    GameState s = before;
    s.StartGame();

    EXPECT_EQ(s.Mode, ModePlaying);
    EXPECT_EQ(s.FallInterval, 15);
    EXPECT_EQ(s.TickCount, 0);
    EXPECT_EQ(s.CascadePhase, 0);
    EXPECT_EQ(s.Clearing, 0);
    EXPECT_EQ(s.RotateHeld, 0);
    EXPECT_EQ(s.Score, 0);
    EXPECT_EQ(s.Level, 1);
    EXPECT_EQ(s.BaseInterval, 15);
    EXPECT_EQ(s.TotalCleared, 0);
    EXPECT_EQ(s.Chain, 1);
    EXPECT_EQ(s.PieceX, 3);
    EXPECT_EQ(s.PieceY, 0);
    EXPECT_EQ(well(s), well(WellPicture{"......", "......", "......", "......", "......", "......",
                                        "......", "......", "......"}));

    // Kept: the best score (now also the best at the start), the last move and the border.
    EXPECT_EQ(s.BestScore, 789);
    EXPECT_EQ(s.BestAtStart, 789);
    EXPECT_EQ(s.MoveDir, DirRight);
    // Painting the old picture back into a copy makes the play cells equal again, so a difference
    // that remains lies in the border.
    GameState border = s;
    setWell(border, UntidyWell);
    for (int32_t c = 0; c < BoardColumns; ++c)
        for (int32_t r = 0; r < BoardRows; ++r)
            EXPECT_EQ(border.Board[c][r], before.Board[c][r]) << "Board(" << c << ", " << r << ")";
}

TEST(StartGame, DrawsTheFallingColumnThenTheNextOneTopToBottom) {
    GameState s = finishedGame();
    s.seedRandom(99);
    s.StartGame();

    GameState reference;
    reference.seedRandom(99);
    // A braced list is evaluated from left to right, so draws[0] is the first number of the
    // sequence.
    const int32_t draws[6] = {reference.RandomColor(), reference.RandomColor(),
                              reference.RandomColor(), reference.RandomColor(),
                              reference.RandomColor(), reference.RandomColor()};
    EXPECT_EQ(s.Piece[0], draws[0]);
    EXPECT_EQ(s.Piece[1], draws[1]);
    EXPECT_EQ(s.Piece[2], draws[2]);
    EXPECT_EQ(s.NextPiece[0], draws[3]);
    EXPECT_EQ(s.NextPiece[1], draws[4]);
    EXPECT_EQ(s.NextPiece[2], draws[5]);
    // Equal generators show that starting a game takes exactly these six draws and no more.
    EXPECT_TRUE(s.Random == reference.Random);
}

TEST(StartGame, ASecondGameGoesOnWithTheSequenceOfTheFirst) {
    GameState s = newGame(5);
    s.PressKey(KeyZero);
    s.StartGame();

    GameState reference;
    reference.seedRandom(5);
    // Skips the six draws that the first game used for its falling and next columns; going to the
    // title and starting again must not reseed.
    for (int32_t i = 0; i < 6; ++i)
        reference.RandomColor();
    const int32_t draws[6] = {reference.RandomColor(), reference.RandomColor(),
                              reference.RandomColor(), reference.RandomColor(),
                              reference.RandomColor(), reference.RandomColor()};
    EXPECT_EQ((std::array{s.Piece[0], s.Piece[1], s.Piece[2], s.NextPiece[0], s.NextPiece[1],
                          s.NextPiece[2]}),
              (std::array{draws[0], draws[1], draws[2], draws[3], draws[4], draws[5]}));
}

// The same seed and the same keys and ticks give the same game, landing by landing.
TEST(seedRandom, ReplaysAWholeGame) {
    // The keys come at periods of 7, 11 and 13 ticks so that they mix. Every eleventh tick moves
    // sideways, alternating: left at 0 and 22, right at 11 and 33. The limit of 20000 ticks keeps
    // a game that does not end from running forever.
    auto play = [](GameState& s) {
        // Must follow InitGameState, which seeds from the clock and would undo this.
        s.seedRandom(2024);
        s.PressKey(KeyEnter);
        for (int32_t i = 0; i < 20000 && s.Mode == ModePlaying; ++i) {
            if (i % 7 == 0)
                s.PressKey(KeyDown);
            if (i % 11 == 0)
                s.PressKey(i % 22 == 0 ? KeyLeft : KeyRight);
            if (i % 13 == 0) {
                s.PressKey(KeyUp);
                // Without the release the latch would stay shut and just the first Up would
                // rotate.
                s.ReleaseKey(KeyUp);
            }
            s.SequencerStep();
        }
    };
    GameState first, second;
    first.InitGameState();
    second.InitGameState();
    play(first);
    play(second);
    // Shows that the game was played to its end and did not merely stop at the tick limit.
    EXPECT_EQ(first.Mode, ModeGameOver);
    EXPECT_TRUE(sameState(first, second));
}

}  // namespace
}  // namespace rules::test
