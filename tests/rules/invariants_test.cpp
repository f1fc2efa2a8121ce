// The consistency check that the soak relies on must see each kind of fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "invariants.h"
#include "well.h"

namespace rules::test {
namespace {

// Each case starts from the sound game, lets spoil break one rule and expects checkInvariants to
// answer with exactly the text in fault. A null answer means that the state is sound.
struct FaultCase {
    std::string name;
    std::function<void(GameState&)> spoil;
    std::string fault;  // the text checkInvariants names it by
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails;
// without it the parameter would be dumped as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Faults : public testing::TestWithParam<FaultCase> {};

// A game a few landings in, with the piece in the open.
GameState soundGame() {
    GameState s = newGame();
    setWell(s, {"......", "......", "......", "......", "......", "......", "..Y...", "R.BG..",
                "GRYBY."});
    // The piece covers rows 2 to 4 of column 5, whose only vase lies in row 8, so nothing overlaps
    // until a case moves the piece.
    s.PieceX = 5;
    s.PieceY = 2;
    return s;
}

TEST_P(Faults, AreNamed) {
    GameState s = soundGame();
    // Shows that the set-up itself is sound, so a fault found below can only come from spoil.
    ASSERT_EQ(checkInvariants(s), nullptr);
    GetParam().spoil(s);
    const char* fault = checkInvariants(s);
    // This has to stop the test, because comparing a null pointer with the std::string on the next
    // line would be undefined.
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault, GetParam().fault);
}

// Several values sit just past a limit: TickCount 16 against a wait of 15, Score 10000 against a
// cap of 9999, and TotalCleared 15, which calls for Level 2 while Level is still 1. In the last
// case the piece covers rows 5 to 7 of column 3 and meets the vases in rows 6 and 7.
INSTANTIATE_TEST_SUITE_P(
    InvariantCheck, Faults,
    testing::Values(
        FaultCase{"BrokenFloor", [](GameState& s) { s.Board[4][FloorRow] = CellEmpty; },
                  "a wall, floor or spare cell changed"},
        FaultCase{"SpareRowWritten", [](GameState& s) { s.Board[2][10] = VaseRed; },
                  "a wall, floor or spare cell changed"},
        FaultCase{"SidePanelCodeInTheWell", [](GameState& s) { s.Board[1][8] = 9; },
                  "a play cell holds an invalid code"},
        FaultCase{"MarkerWithoutClearing", [](GameState& s) { s.Board[1][8] = CellCleared; },
                  "CellCleared on the board while Clearing is 0"},
        FaultCase{"FloatingVase", [](GameState& s) { s.Board[6][3] = VaseBlue; },
                  "a column is not packed"},
        FaultCase{"CascadeEndWithMarkers",
                  [](GameState& s) {
                      s.CascadePhase = 2;
                      s.Clearing = 1;
                  },
                  "CascadePhase 2 with Clearing 1"},
        FaultCase{"TickCountPastTheWait", [](GameState& s) { s.TickCount = 16; },
                  "TickCount above FallInterval"},
        FaultCase{"ScoreOverTheCap", [](GameState& s) { s.Score = 10000; }, "Score out of range"},
        FaultCase{"LevelBehindTotalCleared", [](GameState& s) { s.TotalCleared = 15; },
                  "Level does not follow TotalCleared"},
        FaultCase{"PieceInTheWall", [](GameState& s) { s.PieceX = 7; }, "PieceX outside 1 to 6"},
        FaultCase{"PieceInsideAStack",
                  [](GameState& s) {
                      s.PieceX = 3;
                      s.PieceY = 5;
                  },
                  "the falling piece overlaps the board"}),
    caseName<FaultCase>);

// The one overlap that play allows: a new piece on spawn cells that a landing has just filled.
TEST(InvariantCheck, AcceptsANewPieceOverTakenSpawnCells) {
    // The stack fills rows 2 to 8 of column 3 and the new piece covers rows 0 to 2, so they share
    // row 2.
    GameState s = newGame();
    setWell(s, {"......", "......", "..R...", "..B...", "..R...", "..B...", "..R...", "..B...",
                "..R..."});
    EXPECT_EQ(checkInvariants(s), nullptr);
    // Column 2 is empty, so the piece is sound here without the exception.
    s.PieceX = 2;
    EXPECT_EQ(checkInvariants(s), nullptr);
    // One row below the spawn position the exception ends: the piece covers rows 1 to 3 and meets
    // the vases in rows 2 and 3.
    s.PieceX = 3;
    s.PieceY = 1;
    EXPECT_STREQ(checkInvariants(s), "the falling piece overlaps the board");
}

}  // namespace
}  // namespace rules::test
