// Finding lines, scoring them, the level table, and gravity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "well.h"

namespace rules::test {
namespace {

// One call of CheckMatches on a drawn well. The call only marks the vases of a line; they stay in
// place as markers until CollapseColumns removes them, so nothing above a line has moved in the
// after picture.
struct LineCase {
    std::string name;
    WellPicture before;
    WellPicture after;  // '*' where CheckMatches must mark a vase
    // Counts cells, not line lengths: an L made of two lines of three shares its corner and gives
    // 5, not 6. With 0 the well must come out as it went in.
    int32_t cleared;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Lines : public testing::TestWithParam<LineCase> {};

// A landing's check: Chain 1, no cascade, so the score grows by the cleared count.
TEST_P(Lines, MarksEveryCellOfEveryLineOnceAndScoresThem) {
    const LineCase& c = GetParam();
    GameState s = newGame();
    setWell(s, c.before);
    // A start other than 0 shows that the points are added to the score and do not replace it.
    s.Score = 100;
    s.CheckMatches();

    EXPECT_EQ(well(s), well(c.after));
    EXPECT_EQ(s.TotalCleared, c.cleared);
    EXPECT_EQ(s.Score, 100 + c.cleared);
    // Clearing is 1 exactly when the check has left markers, which tells the sequencer that a
    // collapse comes next.
    EXPECT_EQ(s.Clearing, c.cleared > 0 ? 1 : 0);
    EXPECT_EQ(s.CascadePhase, 0);
    EXPECT_EQ(s.Chain, 1);
    // Both outcomes give 15 here: it is the markers' wait after a line and also the Level 1 speed
    // without one, as no case clears the 15 vases that Level 2 needs. CheckStates tells the two
    // waits apart.
    EXPECT_EQ(s.FallInterval, 15);
}

// clang-format off
const LineCase LineCases[] = {
    {"AcrossThree",
     {"......", "......", "......", "......", "......", "......", "......", "......", "YYY..."},
     {"......", "......", "......", "......", "......", "......", "......", "......", "***..."}, 3},
    {"AcrossFour",
     {"......", "......", "......", "......", "......", "......", "......", "......", ".RRRR."},
     {"......", "......", "......", "......", "......", "......", "......", "......", ".****."}, 4},
    {"AcrossFive",
     {"......", "......", "......", "......", "......", "......", "......", "......", "GBBBBB"},
     {"......", "......", "......", "......", "......", "......", "......", "......", "G*****"}, 5},
    {"AcrossSixInTheTopRow",
     {"GGGGGG", "RBRBRB", "BRBRBR", "YGYGYG", "GYGYGY", "RBRBRB", "BRBRBR", "YGYGYG", "GYGYGY"},
     {"******", "RBRBRB", "BRBRBR", "YGYGYG", "GYGYGY", "RBRBRB", "BRBRBR", "YGYGYG", "GYGYGY"}, 6},
    {"UpAndDownThreeInColumnOne",
     {"......", "......", "......", "......", "......", "R.....", "R.....", "R.....", "B....."},
     {"......", "......", "......", "......", "......", "*.....", "*.....", "*.....", "B....."}, 3},
    {"UpAndDownFour",
     {"......", "......", "......", "......", "......", "..B...", "..B...", "..B...", "..B..."},
     {"......", "......", "......", "......", "......", "..*...", "..*...", "..*...", "..*..."}, 4},
    {"UpAndDownFive",
     {"......", "......", "......", "......", "...G..", "...G..", "...G..", "...G..", "...G.."},
     {"......", "......", "......", "......", "...*..", "...*..", "...*..", "...*..", "...*.."}, 5},
    {"UpAndDownSixInColumnSixFromTheTop",
     {".....Y", ".....Y", ".....Y", ".....Y", ".....Y", ".....Y", ".....R", ".....B", ".....R"},
     {".....*", ".....*", ".....*", ".....*", ".....*", ".....*", ".....R", ".....B", ".....R"}, 6},
    {"RisingThreeInTheBottomLeftCorner",
     {"......", "......", "......", "......", "......", "......", "..Y...", ".YR...", "YRB..."},
     {"......", "......", "......", "......", "......", "......", "..*...", ".*R...", "*RB..."}, 3},
    {"RisingFour",
     {"......", "......", "......", "......", "......", "....R.", "...RG.", "..RBG.", ".RBGY."},
     {"......", "......", "......", "......", "......", "....*.", "...*G.", "..*BG.", ".*BGY."}, 4},
    {"RisingSixCornerToCorner",
     {"......", "......", "......", ".....G", "....G.", "...G..", "..G...", ".G....", "G....."},
     {"......", "......", "......", ".....*", "....*.", "...*..", "..*...", ".*....", "*....."}, 6},
    {"FallingThreeInTheBottomRightCorner",
     {"......", "......", "......", "......", "......", "......", "...B..", "...RB.", "...YRB"},
     {"......", "......", "......", "......", "......", "......", "...*..", "...R*.", "...YR*"}, 3},
    {"FallingFive",
     {"......", "......", "......", "......", "Y.....", ".Y....", "..Y...", "...Y..", "....Y."},
     {"......", "......", "......", "......", "*.....", ".*....", "..*...", "...*..", "....*."}, 5},
    {"FallingSixFromTheTopLeftCorner",
     {"R.....", ".R....", "..R...", "...R..", "....R.", ".....R", "......", "......", "......"},
     {"*.....", ".*....", "..*...", "...*..", "....*.", ".....*", "......", "......", "......"}, 6},
    {"LSharingItsCorner",
     {"......", "......", "......", "......", "......", "......", "B.....", "B.....", "BBB..."},
     {"......", "......", "......", "......", "......", "......", "*.....", "*.....", "***..."}, 5},
    {"CrossSharingItsMiddle",
     {"......", "......", "......", "......", "......", "......", "..G...", ".GGG..", "YRGRY."},
     {"......", "......", "......", "......", "......", "......", "..*...", ".***..", "YR*RY."}, 5},
    {"DiagonalsCrossingAtTheirMiddle",
     {"......", "......", "......", "......", "......", "......", "Y.Y...", ".Y....", "Y.Y..."},
     {"......", "......", "......", "......", "......", "......", "*.*...", ".*....", "*.*..."}, 5},
    {"AYellowAndARedLineTogether",
     {"......", "......", "......", "......", "......", "......", "R.....", "R.....", "RGYYYB"},
     {"......", "......", "......", "......", "......", "......", "*.....", "*.....", "*G***B"}, 6},
    {"NoLineWithPairsAndBrokenRuns",
     {"......", "......", "......", "......", "......", "Y.....", "YR..G.", "RYB.GG", "YYRYYB"},
     {"......", "......", "......", "......", "......", "Y.....", "YR..G.", "RYB.GG", "YYRYYB"}, 0},
    {"EmptyCellsNeverMatch",
     {"......", "......", "......", "......", "......", "......", "......", "......", "......"},
     {"......", "......", "......", "......", "......", "......", "......", "......", "......"}, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CheckMatches, Lines, testing::ValuesIn(LineCases), caseName<LineCase>);

// The pair (CascadePhase, Clearing) and Chain after a check, for each state it is called in.
struct CheckCase {
    // A check runs either for a landing, with cascadePhase 0, or after a collapse, with
    // cascadePhase 1. Only the second kind raises Chain when it finds a line, and it does so
    // before scoring, so the line is already worth the higher factor.
    std::string name;
    int32_t cascadePhase;
    int32_t chain;
    bool withLine;  // a line of three, or no line at all
    // The wait after the check depends on the outcome: 15 while markers show, BaseInterval after a
    // landing without a line, and 1 when a cascade runs out, so that its closing step comes on the
    // next tick.
    int32_t phaseAfter, clearingAfter, fallIntervalAfter, chainAfter, scoreAdded;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckStates : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckStates, SetTheNextWaitAndTheChain) {
    const CheckCase& c = GetParam();
    GameState s = newGame();
    // 40 / 15 + 1 gives Level 3 and so BaseInterval 13. The three vases of a line make it 43,
    // which is still Level 3, so one expected value serves every case.
    s.TotalCleared = 40;  // BaseInterval 13, so it is told apart from the other waits
    // The bottom row alone decides the outcome: BBB is a line of three, while BRBR leaves no more
    // than two equal vases next to each other in any direction.
    setWell(s, {"......", "......", "......", "......", "......", "......", "......", "R.....",
                c.withLine ? "BBBR.." : "BRBR.."});
    s.CascadePhase = c.cascadePhase;
    s.Chain = c.chain;
    s.CheckMatches();

    EXPECT_EQ(s.CascadePhase, c.phaseAfter);
    EXPECT_EQ(s.Clearing, c.clearingAfter);
    EXPECT_EQ(s.FallInterval, c.fallIntervalAfter);
    EXPECT_EQ(s.Chain, c.chainAfter);
    // The score starts at 0, so this is the cleared count times the new Chain: 3 * 2 = 6 for the
    // first link and 3 * 4 = 12 when Chain goes from 3 to 4.
    EXPECT_EQ(s.Score, c.scoreAdded);
    // The speed is worked out again even while another wait is in force, so it is ready when the
    // cascade ends.
    EXPECT_EQ(s.BaseInterval, 13);
}

// Finding a line leaves CascadePhase as it was; only a check in phase 1 that finds none moves it
// on, to 2. Chain keeps its value there, since the step that follows, not this check, puts it back
// to 1.
const CheckCase CheckCases[] = {
    {"LandingWithoutLine", 0, 1, false, 0, 0, 13, 1, 0},
    {"LandingWithLine", 0, 1, true, 0, 1, 15, 1, 3},
    {"CascadeFindsTheFirstChainLine", 1, 1, true, 1, 1, 15, 2, 6},
    {"CascadeFindsTheThirdLink", 1, 3, true, 1, 1, 15, 4, 12},
    {"CascadeRunsOut", 1, 2, false, 2, 0, 1, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(CheckMatches, CheckStates, testing::ValuesIn(CheckCases),
                         caseName<CheckCase>);

// The well holds equal pairs on its diagonals, such as the two Y at the lower left, but no three
// in a row, so a check that accepted pairs would change the board.
TEST(CheckMatches, ALandingWithoutLineLeavesTheBoardAndTheCounters) {
    GameState s = newGame();
    setWell(s, {"......", "......", "......", "......", "......", "..Y...", "..R...", "YRB...",
                "GYRB.."});
    s.Score = 42;
    s.TotalCleared = 30;
    // Copied before the call, so whatever is not set in the copy below must come through
    // unchanged, Score and TotalCleared among them.
    GameState expected = s;
    s.CheckMatches();

    // newGame left Level at 1 although TotalCleared was set to 30. The check catches up even
    // without a line: 30 / 15 + 1 = 3, and 16 - 3 = 13 for the speed.
    expected.Level = 3;
    expected.BaseInterval = 13;
    expected.FallInterval = 13;
    EXPECT_TRUE(sameState(s, expected)) << well(s);
}

TEST(CheckMatches, CapsTheScoreAt9999AndKeepsCountingCleared) {
    GameState s = newGame();
    const WellPicture line = {"......", "......", "......", "......", "......",
                              "......", "......", "......", "GGG..."};
    setWell(s, line);
    // Three vases at Chain 2 add 6, and 9995 + 6 = 10001 passes the cap.
    s.Score = 9995;
    s.CascadePhase = 1;  // the first chain link: Chain becomes 2, so the line is worth 6
    s.TotalCleared = 20;
    s.CheckMatches();
    EXPECT_EQ(s.Chain, 2);
    EXPECT_EQ(s.Score, 9999);
    EXPECT_EQ(s.TotalCleared, 23);

    // The first check turned the line into markers, so it is drawn again. CascadePhase is still 1,
    // which makes this a further chain link.
    setWell(s, line);
    s.CheckMatches();
    // A score already at the cap stays there, while the cleared count goes on from 23 to 26,
    // because the level depends on it.
    EXPECT_EQ(s.Score, 9999);
    EXPECT_EQ(s.TotalCleared, 26);
}

struct LevelCase {
    // For a count of 0 or more, level is totalCleared / 15 + 1, at most 9999, and baseInterval is
    // 16 - level, at least 1. A count of 195 gives Level 14 and a wait of 2.
    int32_t totalCleared, level, baseInterval;
};

class LevelTable : public testing::TestWithParam<LevelCase> {};

// Level and speed are worked out on every call, also when nothing is cleared.
TEST_P(LevelTable, FollowsTotalCleared) {
    const LevelCase& c = GetParam();
    GameState s = newGame();
    // The well is empty, so the check adds nothing and the results follow from this count alone.
    s.TotalCleared = c.totalCleared;
    s.CheckMatches();
    EXPECT_EQ(s.Level, c.level) << "TotalCleared " << c.totalCleared;
    EXPECT_EQ(s.BaseInterval, c.baseInterval) << "TotalCleared " << c.totalCleared;
    // With no line and no cascade the new speed takes effect at once as the coming wait.
    EXPECT_EQ(s.FallInterval, c.baseInterval);
}

// The counts come in pairs around each change: 14 and 15 for the first step up, 209 and 210 where
// the wait reaches 1, and 225, where 16 - 16 would give 0 without the lower limit. The last three
// all give Level 9999, though 15 * 9999 would work out at 10000.
INSTANTIATE_TEST_SUITE_P(
    CheckMatches, LevelTable,
    testing::Values(LevelCase{0, 1, 15}, LevelCase{14, 1, 15}, LevelCase{15, 2, 14},
                    LevelCase{29, 2, 14}, LevelCase{30, 3, 13}, LevelCase{195, 14, 2},
                    LevelCase{209, 14, 2}, LevelCase{210, 15, 1}, LevelCase{224, 15, 1},
                    LevelCase{225, 16, 1}, LevelCase{15 * 9998 - 1, 9998, 1},
                    LevelCase{15 * 9998, 9999, 1}, LevelCase{15 * 9999, 9999, 1},
                    LevelCase{2000000000, 9999, 1}));

TEST(CheckMatches, ThreeClearedFrom14ReachLevel2) {
    GameState s = newGame();
    setWell(s, {"......", "......", "......", "......", "......", "......", "......", "......",
                "YYY..."});
    // The level must be worked out after the line is counted: 14 + 3 = 17 gives Level 2, while the
    // old count would still give Level 1.
    s.TotalCleared = 14;
    s.CheckMatches();
    EXPECT_EQ(s.TotalCleared, 17);
    EXPECT_EQ(s.Level, 2);
    EXPECT_EQ(s.BaseInterval, 14);
    EXPECT_EQ(s.FallInterval, 15);  // the markers' wait, not the new speed
}

// One call of CollapseColumns: markers vanish and the vases left in each column sink to the floor
// without changing their order. A column R, B, marker, marker, Y from the top becomes R, B, Y in
// the lowest three rows.
struct CollapseCase {
    std::string name;
    WellPicture before, after;
};

void PrintTo(const CollapseCase& c, std::ostream* os) { *os << c.name; }

class Collapse : public testing::TestWithParam<CollapseCase> {};

// Columns are packed on their own and whether or not they hold a marker: one case has gaps in
// column 6 while the only marker is in column 1, and both columns must come out packed.
TEST_P(Collapse, PacksEveryColumnOntoTheFloorInOrder) {
    const CollapseCase& c = GetParam();
    // Phase 0 is the collapse after a landing's own line, phase 1 the collapse after a chain link.
    // Both must end in the same state.
    for (int32_t phase : {0, 1}) {
        GameState s = newGame();
        setWell(s, c.before);
        s.CascadePhase = phase;
        s.Clearing = 1;
        // Taken before the call, so the score, the chain and the falling piece are expected to
        // stay as they were.
        GameState expected = s;
        setWell(expected, c.after);
        // A wait of 1 makes the next check run on the next tick, and CascadePhase 1 makes that
        // check count a new line as a chain link. Clearing goes back to 0 because no markers are
        // left.
        expected.FallInterval = 1;
        expected.CascadePhase = 1;
        expected.Clearing = 0;

        s.CollapseColumns();
        EXPECT_EQ(well(s), well(c.after)) << "from CascadePhase " << phase;
        EXPECT_TRUE(sameState(s, expected)) << "from CascadePhase " << phase;
    }
}

// clang-format off
const CollapseCase CollapseCases[] = {
    {"MarkersInsideAColumn",
     {"......", "......", "......", "......", "R.....", "B.....", "*.....", "*.....", "Y....."},
     {"......", "......", "......", "......", "......", "......", "R.....", "B.....", "Y....."}},
    {"ALineAcrossDropsTheColumnsAbove",
     {"......", "......", "......", "......", "......", "..G...", "RBY..B", "***..R", "YRG.GB"},
     {"......", "......", "......", "......", "......", "......", "..G..B", "RBY..R", "YRG.GB"}},
    {"AWholeColumnCleared",
     {"*.....", "*.....", "*.....", "*.....", "*.....", "*.....", "*.....", "*.....", "*....."},
     {"......", "......", "......", "......", "......", "......", "......", "......", "......"}},
    {"AColumnWithoutMarkersIsRepackedToo",
     {"......", "......", ".....Y", ".....R", "......", "......", "......", ".....G", "*....B"},
     {"......", "......", "......", "......", "......", ".....Y", ".....R", ".....G", ".....B"}},
    {"AFullWellWithADiagonalCleared",
     {"RBRBRB", "BRBRBR", "GYGYGY", "YGYGYG", "RBRBRB", "BRBRB*", "GYGY*Y", "YGY*YG", "RB*BRB"},
     {"RB....", "BRRBRB", "GYBRBR", "YGGYGY", "RBYGYG", "BRRBRB", "GYBRBY", "YGGYYG", "RBYBRB"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CollapseColumns, Collapse, testing::ValuesIn(CollapseCases),
                         caseName<CollapseCase>);

}  // namespace
}  // namespace rules::test
