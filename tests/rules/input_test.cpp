// What each key does in each mode and cascade state, the moves themselves and the rotation latch.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "well.h"

namespace rules::test {
namespace {

// Five of these are states of play, told apart by the pair (CascadePhase, Clearing). The order of
// the enumerators is a contract: AllSituations, the names in nameOf and the seven columns of
// KeyRow follow it, so a new situation has to be added at the same place in all of them.
enum class Situation {
    Title,
    GameOver,
    Falling,
    LandingCleared,
    AfterCollapse,
    ChainCleared,
    CascadeEnd
};
constexpr std::array AllSituations = {Situation::Title,         Situation::GameOver,
                                      Situation::Falling,       Situation::LandingCleared,
                                      Situation::AfterCollapse, Situation::ChainCleared,
                                      Situation::CascadeEnd};

const char* nameOf(Situation situation) {
    constexpr const char* names[] = {"title",  "game over", "(0, 0)", "(0, 1)",
                                     "(1, 0)", "(1, 1)",    "(2, 0)"};
    // The enumerator's value is the index, so the play states are shown by their (CascadePhase,
    // Clearing) pair.
    return names[static_cast<int>(situation)];
}

// A game with the piece in the open at column 3, row 3, so that every move can succeed, in one
// of the modes or one of the states (CascadePhase, Clearing) of play.
GameState inSituation(Situation situation) {
    GameState s = newGame();
    // PieceY is the row of the top vase, so the piece covers rows 3 to 5 and stays clear of the
    // vases in rows 7 and 8.
    s.PieceY = 3;
    // Three different colours, so that a rotation always changes the piece.
    s.Piece[0] = VaseYellow;
    s.Piece[1] = VaseRed;
    s.Piece[2] = VaseBlue;
    s.MoveDir = DirDown;
    // Cleared cells are on the board just while Clearing is 1; the picture then has markers in
    // columns 3 and 4 of the bottom row.
    const bool markers =
        situation == Situation::LandingCleared || situation == Situation::ChainCleared;
    setWell(s, {"......", "......", "......", "......", "......", "......", "......", "R....Y",
                markers ? "GB**RB" : "GB..RB"});
    switch (situation) {
    // Reached with the key from a running game, so the piece and the board are still there behind
    // the title and a key that wrongly moved the piece would be noticed.
    case Situation::Title: s.PressKey(KeyZero); break;
    case Situation::GameOver: s.Mode = ModeGameOver; break;
    case Situation::Falling: break;
    case Situation::LandingCleared: s.Clearing = 1; break;
    case Situation::AfterCollapse: s.CascadePhase = 1; break;
    case Situation::ChainCleared:
        s.CascadePhase = 1;
        s.Clearing = 1;
        s.Chain = 2;
        break;
    case Situation::CascadeEnd:
        s.CascadePhase = 2;
        s.Chain = 2;
        break;
    }
    return s;
}

enum class Effect { None, Start, ToTitle, Left, Right, Down, Rotate };

// Starts from a copy of the state before the key and changes just the fields the effect may touch,
// so the comparison also proves that nothing else changed. Start calls StartGame itself: the copy
// holds the same generator, so both games draw the same colours, and the row checks that the key
// does what StartGame does.
GameState expectedAfter(const GameState& before, Effect effect) {
    GameState s = before;
    switch (effect) {
    case Effect::None: break;
    case Effect::Start: s.StartGame(); break;
    case Effect::ToTitle: s.Mode = ModeTitle; break;
    case Effect::Left:
        s.PieceX -= 1;
        s.MoveDir = DirLeft;
        break;
    case Effect::Right:
        s.PieceX += 1;
        s.MoveDir = DirRight;
        break;
    case Effect::Down:
        s.PieceY += 1;
        s.MoveDir = DirDown;
        break;
    case Effect::Rotate:
        // Reads from before, because s.Piece[0] is overwritten first. Yellow, red, blue from top
        // to bottom becomes red, blue, yellow.
        s.Piece[0] = before.Piece[1];
        s.Piece[1] = before.Piece[2];
        s.Piece[2] = before.Piece[0];
        s.MoveDir = DirRotate;
        s.RotateHeld = 1;
        break;
    }
    return s;
}

// One key with the effect expected in each situation; effects[i] belongs to AllSituations[i].
struct KeyRow {
    std::string name;
    uint16_t key;
    // title, game over, then play in (0, 0), (0, 1), (1, 0), (1, 1), (2, 0)
    std::array<Effect, 7> effects;
};

// gtest finds this by its name and argument types and prints the row's name in place of its raw
// bytes.
void PrintTo(const KeyRow& row, std::ostream* os) { *os << row.name; }

class KeyTable : public testing::TestWithParam<KeyRow> {};

// Each situation is built afresh, so an effect in one column cannot leak into the next. The table
// holds these rules: the zero keys lead to the title from everywhere, Left and Right work in play
// whenever Clearing is 0, even during a cascade, and Up and Down work in (0, 0) alone.
TEST_P(KeyTable, ActsOnlyWhereEveryConditionHolds) {
    const KeyRow& row = GetParam();
    for (size_t i = 0; i < AllSituations.size(); ++i) {
        SCOPED_TRACE(nameOf(AllSituations[i]));
        const GameState before = inSituation(AllSituations[i]);
        GameState s = before;
        s.PressKey(row.key);
        EXPECT_TRUE(sameState(s, expectedAfter(before, row.effects[i])));
    }
}

using E = Effect;
// For codes that must do nothing anywhere. Many of the codes below sit right beside a handled one,
// such as 12 and 14 around Enter's 13, to catch a range that is one too wide.
constexpr std::array<Effect, 7> Ignored = {E::None, E::None, E::None, E::None,
                                           E::None, E::None, E::None};

// clang-format off
INSTANTIATE_TEST_SUITE_P(PressKey, KeyTable, testing::Values(
    //                            title       game over   (0, 0)      (0, 1)   (1, 0)      (1, 1)   (2, 0)
    KeyRow{"Enter", 13,      {E::Start,   E::ToTitle, E::None,    E::None, E::None,    E::None, E::None}},
    KeyRow{"Left", 37,       {E::None,    E::None,    E::Left,    E::None, E::Left,    E::None, E::Left}},
    KeyRow{"Up", 38,         {E::None,    E::None,    E::Rotate,  E::None, E::None,    E::None, E::None}},
    KeyRow{"Right", 39,      {E::None,    E::None,    E::Right,   E::None, E::Right,   E::None, E::Right}},
    KeyRow{"Down", 40,       {E::None,    E::None,    E::Down,    E::None, E::None,    E::None, E::None}},
    KeyRow{"Zero", 48,       {E::ToTitle, E::ToTitle, E::ToTitle, E::ToTitle, E::ToTitle, E::ToTitle, E::ToTitle}},
    KeyRow{"KeypadZero", 96, {E::ToTitle, E::ToTitle, E::ToTitle, E::ToTitle, E::ToTitle, E::ToTitle, E::ToTitle}},
    KeyRow{"Code0", 0, Ignored}, KeyRow{"Clear", 12, Ignored}, KeyRow{"Code14", 14, Ignored},
    KeyRow{"Shift", 16, Ignored}, KeyRow{"Home", 36, Ignored}, KeyRow{"Select", 41, Ignored},
    KeyRow{"Help", 47, Ignored}, KeyRow{"One", 49, Ignored}, KeyRow{"Sleep", 95, Ignored},
    KeyRow{"KeypadOne", 97, Ignored}, KeyRow{"LetterA", 65, Ignored},
    KeyRow{"Code65535", 65535, Ignored}),
    caseName<KeyRow>);
// clang-format on

TEST(ReleaseKey, OnlyTheReleaseOfUpOpensTheLatchInEveryMode) {
    for (Situation situation : AllSituations) {
        SCOPED_TRACE(nameOf(situation));
        GameState s = inSituation(situation);
        s.RotateHeld = 1;
        // The same state goes through all the other releases and is compared with this copy after
        // each, so the first key that opens the latch is the one reported.
        const GameState held = s;
        for (uint16_t key : {uint16_t{13}, uint16_t{37}, uint16_t{39}, uint16_t{40}, uint16_t{48},
                             uint16_t{96}, uint16_t{16}, uint16_t{0}}) {
            s.ReleaseKey(key);
            EXPECT_TRUE(sameState(s, held)) << "release of " << key;
        }
        // The latch opens in all situations, the title and game over included; otherwise an Up
        // released there would leave the next game unable to rotate.
        s.ReleaseKey(KeyUp);
        GameState expected = held;
        expected.RotateHeld = 0;
        EXPECT_TRUE(sameState(s, expected));
    }
}

// A starting position, a key and the position expected after it; a refused move has the same
// position twice. Columns count from 1 to 6 inside the walls, and pieceY is the row of the top
// vase, so the bottom one is at pieceY + 2.
struct MoveCase {
    std::string name;
    WellPicture well;
    int32_t pieceX, pieceY;
    uint16_t key;
    int32_t pieceXAfter, pieceYAfter;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class Moves : public testing::TestWithParam<MoveCase> {};

// A move tests the one cell under the target's bottom vase and the well's bounds; a rotation
// never moves and is never refused.
TEST_P(Moves, GoWhereTheTargetsBottomCellHoldsNoVase) {
    // Worked example with Stacks: from column 2, row 3, Left would put the bottom vase at column
    // 1, row 5, which is taken, so the piece stays. From row 2 it would be at row 4, which is
    // free, so the piece moves although it then rests directly on the stack.
    const MoveCase& c = GetParam();
    GameState s = newGame();
    setWell(s, c.well);
    s.PieceX = c.pieceX;
    s.PieceY = c.pieceY;
    s.Piece[0] = VaseYellow;
    s.Piece[1] = VaseRed;
    s.Piece[2] = VaseGreen;
    const GameState before = s;
    s.PressKey(c.key);

    EXPECT_EQ(s.PieceX, c.pieceXAfter);
    EXPECT_EQ(s.PieceY, c.pieceYAfter);
    const bool rotated = c.key == KeyUp;
    EXPECT_EQ((std::array{s.Piece[0], s.Piece[1], s.Piece[2]}),
              (rotated ? std::array{VaseRed, VaseGreen, VaseYellow}
                       : std::array{VaseYellow, VaseRed, VaseGreen}));
    // A refused Down does not land the piece: the well, the tick count and the mode stay as they
    // were.
    EXPECT_EQ(well(s), well(before));
    EXPECT_EQ(s.TickCount, before.TickCount);
    EXPECT_EQ(s.Mode, ModePlaying);
}

// With the bottom vase at pieceY + 2 and the last row being 8, row 6 is the lowest a piece can
// reach here.
const WellPicture Open = {"......", "......", "......", "......", "......",
                          "......", "......", "......", "......"};
// Column 1 reaches row 5, column 3 row 6, column 5 row 8.
const WellPicture Stacks = {"......", "......", "......", "......", "......",
                            "B.....", "R.G...", "B.R...", "G.B.R."};

// clang-format off
INSTANTIATE_TEST_SUITE_P(PressKey, Moves, testing::Values(
    MoveCase{"DownInTheOpen", Open, 2, 2, KeyDown, 2, 3},
    MoveCase{"DownJustAboveTheFloor", Open, 2, 6, KeyDown, 2, 6},
    MoveCase{"DownOntoAVase", Stacks, 5, 5, KeyDown, 5, 5},
    MoveCase{"DownBesideAStack", Stacks, 2, 5, KeyDown, 2, 6},
    MoveCase{"LeftInColumn1", Open, 1, 3, KeyLeft, 1, 3},
    MoveCase{"RightInColumn6", Open, 6, 3, KeyRight, 6, 3},
    MoveCase{"LeftInTheOpen", Open, 4, 0, KeyLeft, 3, 0},
    MoveCase{"RightInTheOpen", Open, 4, 0, KeyRight, 5, 0},
    MoveCase{"LeftIntoAColumnReachingTheBottomRow", Stacks, 2, 3, KeyLeft, 2, 3},
    MoveCase{"RightIntoAColumnReachingTheBottomRow", Stacks, 2, 4, KeyRight, 2, 4},
    MoveCase{"LeftIntoALowerColumn", Stacks, 2, 2, KeyLeft, 1, 2},
    MoveCase{"RightIntoALowerColumn", Stacks, 2, 3, KeyRight, 3, 3},
    MoveCase{"RightOverAShortStack", Stacks, 4, 5, KeyRight, 5, 5},
    MoveCase{"RotateAtTheTop", Open, 3, 0, KeyUp, 3, 0},
    MoveCase{"RotateOnTheFloor", Open, 6, 6, KeyUp, 6, 6},
    MoveCase{"RotateOnAStack", Stacks, 1, 2, KeyUp, 1, 2},
    MoveCase{"RotateBetweenStacks", Stacks, 2, 5, KeyUp, 2, 5}),
    caseName<MoveCase>);
// clang-format on

TEST(PressKey, HeldUpRotatesOncePerPress) {
    GameState s = newGame();
    const std::array start = {s.Piece[0], s.Piece[1], s.Piece[2]};
    // Five presses without a release stand for a held key's repeats: the first rotates and shuts
    // the latch, the other four are ignored.
    for (int32_t repeat = 0; repeat < 5; ++repeat)
        s.PressKey(KeyUp);
    EXPECT_EQ((std::array{s.Piece[0], s.Piece[1], s.Piece[2]}),
              (std::array{start[1], start[2], start[0]}));
    EXPECT_EQ(s.RotateHeld, 1);

    s.ReleaseKey(KeyUp);
    // The first press after the release rotates and the second is ignored; after another release
    // the last one rotates again. With the one from the loop that makes three, which brings a
    // piece of three vases back to its start.
    s.PressKey(KeyUp);
    s.PressKey(KeyUp);
    s.ReleaseKey(KeyUp);
    s.PressKey(KeyUp);
    EXPECT_EQ((std::array{s.Piece[0], s.Piece[1], s.Piece[2]}), start);  // three rotations
}

// Up during a cascade is refused without shutting the latch, so the held key's next repeat
// rotates the piece as soon as the cascade has ended.
TEST(PressKey, UpRefusedDuringACascadeLeavesTheLatchOpen) {
    GameState s = newGame();
    s.CascadePhase = 1;  // just after a collapse; the next check finds nothing
    // With an interval of 1 each SequencerStep acts at once, so a single call moves the cascade on
    // by one phase.
    s.FallInterval = 1;
    const std::array start = {s.Piece[0], s.Piece[1], s.Piece[2]};

    s.PressKey(KeyUp);
    EXPECT_EQ(s.RotateHeld, 0);
    // The phase goes from 1 to 2 here and from 2 back to 0 with the next step; Up is refused in
    // both.
    s.SequencerStep();
    ASSERT_EQ(s.CascadePhase, 2);
    s.PressKey(KeyUp);
    EXPECT_EQ(s.RotateHeld, 0);
    EXPECT_EQ((std::array{s.Piece[0], s.Piece[1], s.Piece[2]}), start);

    s.SequencerStep();
    ASSERT_EQ(s.CascadePhase, 0);
    s.PressKey(KeyUp);
    EXPECT_EQ(s.RotateHeld, 1);
    EXPECT_EQ((std::array{s.Piece[0], s.Piece[1], s.Piece[2]}),
              (std::array{start[1], start[2], start[0]}));
}

// A key, the cascade phase it is pressed in and the MoveDir it must leave behind.
struct EndingMove {
    std::string name;
    uint16_t key;
    int32_t cascadePhase;
    int32_t moveDir;
};

void PrintTo(const EndingMove& c, std::ostream* os) { *os << c.name; }

class EndingMoves : public testing::TestWithParam<EndingMove> {};

// A move that reaches MovePiece while a spawn cell is taken ends the game where the piece stands.
TEST_P(EndingMoves, EndTheGameWithoutMovingWhenASpawnCellIsTaken) {
    const EndingMove& c = GetParam();
    GameState s = newGame();
    // Column 3 is filled up to row 2, the lowest of the three cells in which a new piece stands.
    // Red and blue alternate, so no three equal vases line up in it.
    setWell(s, {"......", "......", "..R...", "..B...", "..R...", "..B...", "..R...", "..B...",
                "..R..."});
    s.CascadePhase = c.cascadePhase;
    const GameState before = s;
    s.PressKey(c.key);

    // The direction is recorded although the move is not carried out. Position and vase order stay
    // as they were, even for Up, which shuts the latch without rotating.
    GameState expected = before;
    expected.Mode = ModeGameOver;
    expected.MoveDir = c.moveDir;
    if (c.key == KeyUp)
        expected.RotateHeld = 1;  // until Up is released
    EXPECT_TRUE(sameState(s, expected));
}

// Left and Right also appear with phases 1 and 2, since they are accepted there; Up and Down are
// refused in those phases and so could not end the game.
INSTANTIATE_TEST_SUITE_P(PressKey, EndingMoves,
                         testing::Values(EndingMove{"Left", KeyLeft, 0, DirLeft},
                                         EndingMove{"Up", KeyUp, 0, DirRotate},
                                         EndingMove{"Right", KeyRight, 0, DirRight},
                                         EndingMove{"Down", KeyDown, 0, DirDown},
                                         EndingMove{"LeftAfterACollapse", KeyLeft, 1, DirLeft},
                                         EndingMove{"RightAtTheCascadeEnd", KeyRight, 2, DirRight}),
                         caseName<EndingMove>);

// Enter needs two presses to get from a finished game to a new one. The last score survives on the
// title and is cleared by the second press, which also takes the best score over into BestAtStart.
TEST(PressKey, EnterLeadsFromGameOverToTheTitleAndThenToANewGame) {
    GameState s = inSituation(Situation::GameOver);
    s.Score = 321;
    s.BestScore = 321;
    s.PressKey(KeyEnter);
    EXPECT_EQ(s.Mode, ModeTitle);
    EXPECT_EQ(s.Score, 321);
    s.PressKey(KeyEnter);
    EXPECT_EQ(s.Mode, ModePlaying);
    EXPECT_EQ(s.Score, 0);
    EXPECT_EQ(s.BestAtStart, 321);
}

}  // namespace
}  // namespace rules::test
