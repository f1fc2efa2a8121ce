// The tick-driven state machine: when steps run, landing, cascades and the end of a game.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "well.h"

namespace rules::test {
namespace {

// Lets the next SequencerStep run a step.
void dueNow(GameState& s) { s.TickCount = s.FallInterval - 1; }

const WellPicture EmptyWell = {"......", "......", "......", "......", "......",
                               "......", "......", "......", "......"};

// What a step left behind, and on which tick counted from the landing.
struct Step {
    int32_t tick, cascadePhase, clearing, fallInterval, chain;
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << "tick " << s.tick << ": (" << s.cascadePhase << ", " << s.clearing << ") wait "
              << s.fallInterval << " Chain " << s.chain;
}

struct TimelineCase {
    std::string name;
    WellPicture before;
    std::array<int32_t, 3> piece;
    int32_t pieceY;           // the piece in column 3 lands on the coming step
    int32_t totalCleared;     // before the landing
    std::vector<Step> steps;  // the last one is the new piece's first drop
    WellPicture after;
    int32_t scoreAdded, clearedAdded;
};

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class Timeline : public testing::TestWithParam<TimelineCase> {};

TEST_P(Timeline, RunsEachStepOnItsTick) {
    const TimelineCase& c = GetParam();
    GameState s = newGame();
    setWell(s, c.before);
    s.TotalCleared = c.totalCleared;
    for (int32_t k = 0; k < 3; ++k)
        s.Piece[k] = c.piece[static_cast<size_t>(k)];
    s.PieceY = c.pieceY;
    dueNow(s);

    std::vector<Step> steps;
    for (int32_t tick = 0; tick < 100; ++tick) {
        ASSERT_TRUE(s.SequencerStep());
        if (s.TickCount == 0)
            steps.push_back({tick, s.CascadePhase, s.Clearing, s.FallInterval, s.Chain});
        if (tick > 0 && s.PieceY == 1)
            break;  // the new piece has dropped
        // The new piece waits at column 3, row 0 for the cascade to end.
        if (tick > 0) {
            ASSERT_EQ(s.PieceY, 0) << "tick " << tick;
        }
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(well(s), well(c.after));
    EXPECT_EQ(s.Score, c.scoreAdded);
    EXPECT_EQ(s.TotalCleared, c.totalCleared + c.clearedAdded);
}

// clang-format off
const TimelineCase TimelineCases[] = {
    // The landing's line of three lets a line of four fall together: one chain link.
    {"LandingWithChain",
     {"......", "......", "......", "......", "B.....", "B.....", "YY....", "BR....", "BG...."},
     {VaseYellow, VaseRed, VaseGreen}, 6, 0,
     {{0, 0, 1, 15, 1}, {15, 1, 0, 1, 1}, {16, 1, 1, 15, 2}, {31, 1, 0, 1, 2}, {32, 2, 0, 1, 2},
      {33, 0, 0, 15, 1}, {48, 0, 0, 15, 1}},
     {"......", "......", "......", "......", "......", "......", "......", ".RR...", ".GG..."},
     3 + 4 * 2, 7},
    // The same, but the seven cleared vases raise the level: the new speed waits for the end.
    {"LandingWithChainToLevel2",
     {"......", "......", "......", "......", "B.....", "B.....", "YY....", "BR....", "BG...."},
     {VaseYellow, VaseRed, VaseGreen}, 6, 12,
     {{0, 0, 1, 15, 1}, {15, 1, 0, 1, 1}, {16, 1, 1, 15, 2}, {31, 1, 0, 1, 2}, {32, 2, 0, 1, 2},
      {33, 0, 0, 14, 1}, {47, 0, 0, 14, 1}},
     {"......", "......", "......", "......", "......", "......", "......", ".RR...", ".GG..."},
     3 + 4 * 2, 7},
    // Two links: a line of four, then three greens that fall together.
    {"LandingWithTwoChainLinks",
     {"......", "G.....", "B.....", "B.....", "YY....", "BR....", "BY....", "GRB...", "GYR..."},
     {VaseYellow, VaseRed, VaseGreen}, 4, 0,
     {{0, 0, 1, 15, 1}, {15, 1, 0, 1, 1}, {16, 1, 1, 15, 2}, {31, 1, 0, 1, 2}, {32, 1, 1, 15, 3},
      {47, 1, 0, 1, 3}, {48, 2, 0, 1, 3}, {49, 0, 0, 15, 1}, {64, 0, 0, 15, 1}},
     {"......", "......", "......", "......", "......", ".RR...", ".YG...", ".RB...", ".YR..."},
     3 + 4 * 2 + 3 * 3, 10},
    {"SingleClearing",
     {"......", "......", "......", "......", "......", "......", "YY....", "BR....", "BG...."},
     {VaseYellow, VaseRed, VaseGreen}, 6, 0,
     {{0, 0, 1, 15, 1}, {15, 1, 0, 1, 1}, {16, 2, 0, 1, 1}, {17, 0, 0, 15, 1}, {32, 0, 0, 15, 1}},
     {"......", "......", "......", "......", "......", "......", "......", "BRR...", "BGG..."},
     3, 3},
    {"NoLine",
     {"......", "......", "......", "......", "......", "......", "YY....", "BR....", "BG...."},
     {VaseRed, VaseYellow, VaseBlue}, 6, 0,
     {{0, 0, 0, 15, 1}, {15, 0, 0, 15, 1}},
     {"......", "......", "......", "......", "......", "......", "YYR...", "BRY...", "BGB..."},
     0, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SequencerStep, Timeline, testing::ValuesIn(TimelineCases),
                         caseName<TimelineCase>);

TEST(SequencerStep, FirstDropComesOnThe15thTickAfterStartGame) {
    GameState s = newGame();
    for (int32_t tick = 1; tick <= 14; ++tick) {
        GameState expected = s;
        expected.TickCount = tick;
        ASSERT_TRUE(s.SequencerStep());
        ASSERT_TRUE(sameState(s, expected)) << "tick " << tick;
    }
    ASSERT_TRUE(s.SequencerStep());
    EXPECT_EQ(s.PieceY, 1);
    EXPECT_EQ(s.PieceX, 3);
    EXPECT_EQ(s.TickCount, 0);
    EXPECT_EQ(s.FallInterval, 15);
    EXPECT_EQ(well(s), well(EmptyWell));  // a falling piece is not in the Board
}

TEST(SequencerStep, WithBaseInterval1EveryTickIsAFallStep) {
    GameState s = newGame();
    s.TotalCleared = 210;
    s.BaseInterval = 1;
    s.FallInterval = 1;
    for (int32_t row = 1; row <= 3; ++row) {
        s.SequencerStep();
        EXPECT_EQ(s.PieceY, row);
    }
}

struct LandingCase {
    std::string name;
    WellPicture before;
    int32_t fallSteps;  // until the piece lands
    WellPicture after;
};

void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }

class Landing : public testing::TestWithParam<LandingCase> {};

TEST_P(Landing, WritesThePieceJustAboveTheFloorOrTheStack) {
    const LandingCase& c = GetParam();
    GameState s = newGame();
    setWell(s, c.before);
    s.PieceX = 5;
    s.Piece[0] = VaseYellow;
    s.Piece[1] = VaseRed;
    s.Piece[2] = VaseYellow;
    s.NextPiece[0] = VaseGreen;
    s.NextPiece[1] = VaseBlue;
    s.NextPiece[2] = VaseRed;

    for (int32_t step = 1; step < c.fallSteps; ++step) {
        dueNow(s);
        s.SequencerStep();
        ASSERT_EQ(s.PieceY, step);
        ASSERT_EQ(well(s), well(c.before)) << "dropped, not landed, on step " << step;
    }
    GameState reference = s;
    dueNow(s);
    s.SequencerStep();
    EXPECT_EQ(well(s), well(c.after));

    // The next piece comes on at the spawn cells and three new colours are drawn.
    EXPECT_EQ(s.PieceX, 3);
    EXPECT_EQ(s.PieceY, 0);
    EXPECT_EQ((std::array{s.Piece[0], s.Piece[1], s.Piece[2]}),
              (std::array{VaseGreen, VaseBlue, VaseRed}));
    EXPECT_EQ(
        (std::array{s.NextPiece[0], s.NextPiece[1], s.NextPiece[2]}),
        (std::array{reference.RandomColor(), reference.RandomColor(), reference.RandomColor()}));
    EXPECT_EQ(s.Mode, ModePlaying);
}

// clang-format off
const LandingCase LandingCases[] = {
    {"OnTheFloor", EmptyWell, 7,
     {"......", "......", "......", "......", "......", "......", "....Y.", "....R.", "....Y."}},
    {"OnOneVase",
     {"......", "......", "......", "......", "......", "......", "......", "......", "....B."}, 6,
     {"......", "......", "......", "......", "......", "....Y.", "....R.", "....Y.", "....B."}},
    {"OnAStackOfFour",
     {"......", "......", "......", "......", "......", "....G.", "....B.", "....G.", "....B."}, 3,
     {"......", "......", "....Y.", "....R.", "....Y.", "....G.", "....B.", "....G.", "....B."}},
    {"OnAStackUpToRow3",
     {"......", "......", "......", "....B.", "....G.", "....B.", "....G.", "....B.", "....G."}, 1,
     {"....Y.", "....R.", "....Y.", "....B.", "....G.", "....B.", "....G.", "....B.", "....G."}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SequencerStep, Landing, testing::ValuesIn(LandingCases),
                         caseName<LandingCase>);

// A landing that fills the spawn cells does not end the game; the new piece's first fall step
// does, and still lands it over the taken cells and scores that landing.
TEST(SequencerStep, TheFallStepEndsTheGameAndLandsTheLastPieceOverTheSpawnCells) {
    GameState s = newGame();
    setWell(s, {"......", "......", "......", "..B...", "..G...", "..B...", "..G...", "..B...",
                "..G..."});
    s.Piece[0] = VaseRed;
    s.Piece[1] = VaseGreen;
    s.Piece[2] = VaseRed;
    s.NextPiece[0] = s.NextPiece[1] = s.NextPiece[2] = VaseYellow;
    dueNow(s);
    ASSERT_TRUE(s.SequencerStep());
    ASSERT_EQ(well(s), well(WellPicture{"..R...", "..G...", "..R...", "..B...", "..G...", "..B...",
                                        "..G...", "..B...", "..G..."}));
    ASSERT_EQ(s.Mode, ModePlaying);
    ASSERT_EQ(s.Score, 0);

    GameState reference = s;
    dueNow(s);
    EXPECT_TRUE(s.SequencerStep());
    EXPECT_EQ(s.Mode, ModeGameOver);
    EXPECT_EQ(well(s), well(WellPicture{"..*...", "..*...", "..*...", "..B...", "..G...", "..B...",
                                        "..G...", "..B...", "..G..."}));
    EXPECT_EQ(s.Score, 3);
    EXPECT_EQ(s.Clearing, 1);
    EXPECT_EQ(s.PieceY, 0);
    EXPECT_EQ(s.Piece[0], reference.NextPiece[0]);
    EXPECT_EQ(s.NextPiece[0], reference.RandomColor());

    const GameState over = s;
    for (int32_t tick = 0; tick < 30; ++tick)
        EXPECT_FALSE(s.SequencerStep());
    EXPECT_TRUE(sameState(s, over));
}

struct HaltCase {
    std::string name;
    uint16_t key;  // what leaves play, after the set-up below
    int32_t mode;
};

void PrintTo(const HaltCase& c, std::ostream* os) { *os << c.name; }

class Halted : public testing::TestWithParam<HaltCase> {};

// Outside play a tick changes nothing, also in the middle of a cascade with markers on show.
TEST_P(Halted, TicksChangeNothingOutsidePlay) {
    const HaltCase& c = GetParam();
    GameState s = newGame();
    setWell(s, {"......", "......", "......", "......", "......", "......", "YR....", "BR*...",
                "BG*..."});
    s.CascadePhase = 1;
    s.Clearing = 1;
    s.Chain = 2;
    s.TickCount = 14;
    if (c.mode == ModeGameOver)
        s.Mode = ModeGameOver;
    else
        s.PressKey(c.key);
    ASSERT_EQ(s.Mode, c.mode);

    const GameState before = s;
    for (int32_t tick = 0; tick < 40; ++tick)
        EXPECT_FALSE(s.SequencerStep());
    EXPECT_TRUE(sameState(s, before));
}

INSTANTIATE_TEST_SUITE_P(SequencerStep, Halted,
                         testing::Values(HaltCase{"TitleByZero", KeyZero, ModeTitle},
                                         HaltCase{"TitleByKeypadZero", KeyPadZero, ModeTitle},
                                         HaltCase{"GameOver", 0, ModeGameOver}),
                         caseName<HaltCase>);

TEST(SequencerStep, DoesNothingBeforeTheFirstGame) {
    GameState s;
    s.InitGameState();
    const GameState before = s;
    EXPECT_FALSE(s.SequencerStep());
    EXPECT_TRUE(sameState(s, before));
}

}  // namespace
}  // namespace rules::test
