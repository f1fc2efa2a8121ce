// The game-over frames and "score.dat": the record is offered by every game-over frame, and a
// failed write holds back only the frame it belongs to.
#include <QImage>
#include <QString>
#include <filesystem>

#include "form_fixture.h"
#include "reference_frames.h"

namespace {

using shell::Game;

class ScoreFrames : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        writeScoreFile("100\r\nkept line\r\n");
        start();
        ASSERT_NO_FATAL_FAILURE(holdClock());  // the game ends by the test's keys alone
        press(Qt::Key_Return);
        ASSERT_EQ(Game.Mode, rules::ModePlaying);
        Game.Score = 250;
    }

    // A taken spawn cell: the next move ends the game and draws its first game-over frame.
    void endGame() {
        Game.Board[rules::SpawnColumn][2] = rules::VaseRed;
        press(Qt::Key_Left);
        ASSERT_EQ(Game.Mode, rules::ModeGameOver);
    }
};

// Only the first game-over frame writes; a file changed afterwards is left alone by the rest.
TEST_F(ScoreFrames, OnlyTheFirstOfManyGameOverFramesWritesTheFile) {
    endGame();
    EXPECT_EQ(readScoreFile(), "250\r\nkept line\r\n");
    EXPECT_EQ(Game.BestScore, 250);

    writeScoreFile("changed\r\n");
    const QImage first = form->Image2.canvas();
    EXPECT_EQ(first, testsupport::gameOverFrameReference(80, "HIGH SCORE"));
    for (int frame = 0; frame < 5; ++frame) {
        press(Qt::Key_X);
        EXPECT_EQ(form->Image2.canvas(), first) << "still HIGH SCORE";
    }
    EXPECT_EQ(readScoreFile(), "changed\r\n");
    showQueuedErrors();
    EXPECT_TRUE(errors.empty());
}

// Another copy of the game recorded more while this game ran: its score stays, and this game's
// first game-over frame is no HIGH SCORE.
TEST_F(ScoreFrames, ABetterScoreRecordedElsewhereMeanwhileStaysAndTheFrameSaysGameOver) {
    writeScoreFile("300\r\nkept line\r\nthe other copy's line\r\n");
    endGame();
    EXPECT_EQ(readScoreFile(), "300\r\nkept line\r\nthe other copy's line\r\n");
    EXPECT_EQ(Game.BestScore, 300);
    EXPECT_EQ(form->Image2.canvas(), testsupport::gameOverFrameReference(84, "GAME OVER"));
    showQueuedErrors();
    EXPECT_TRUE(errors.empty());
}

// "score.dat" turned into a folder, which not even root can replace: the write fails and is shown
// from the event loop, the play frame stays on view, the next frame, with the best score already
// raised, is presented as usual, and the game goes on.
TEST_F(ScoreFrames, AFailedWriteHoldsBackOnlyItsOwnFrame) {
    press(Qt::Key_X);
    const QImage play = form->Image2.canvas();
    std::filesystem::remove("score.dat");
    std::filesystem::create_directory("score.dat");

    endGame();
    EXPECT_TRUE(errors.empty()) << "shown from inside the key handler";
    showQueuedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QString::fromUtf8("ファイル score.dat を作成できません"));
    EXPECT_EQ(form->Image2.canvas(), play);
    EXPECT_EQ(Game.BestScore, 250);

    press(Qt::Key_X);
    EXPECT_NE(form->Image2.canvas(), play);
    EXPECT_EQ(form->Image2.canvas(), testsupport::gameOverFrameReference(80, "HIGH SCORE"));
    press(Qt::Key_Return);
    EXPECT_EQ(Game.Mode, rules::ModeTitle);
    EXPECT_EQ(form->Image2.canvas(), titleFrame());
    showQueuedErrors();
    EXPECT_EQ(errors.size(), 1u) << "the raised best score is not written again";
}

}  // namespace
