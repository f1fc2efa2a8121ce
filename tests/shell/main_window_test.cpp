// The running window: keys and ticks reach the rules, and every change is presented.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "form_fixture.h"

namespace {

using shell::Game;

// The window with its clock held: a test gives the ticks it needs itself.
class MainWindow : public FormTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startWindow());
        holdClock();
    }

    void startWindow() {
        FormTest::SetUp();
        writeScoreFile("50\r\nsecond line\r\n");
        start();
        ASSERT_NE(form, nullptr);
    }

    void startGame() {
        press(Qt::Key_Return);
        ASSERT_EQ(Game.Mode, rules::ModePlaying);
    }

    // Three different colours, so that every rotation shows.
    void startRotatableGame() {
        startGame();
        Game.Piece[0] = 1;
        Game.Piece[1] = 2;
        Game.Piece[2] = 3;
    }

    static std::string pieceColours() {
        std::string colours;
        for (const int32_t vase : Game.Piece)
            colours += static_cast<char>('0' + vase);
        return colours;
    }
};

TEST_F(MainWindow, EveryKeyPressPresentsTheRenderersFrame) {
    struct Key {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int32_t mode;  // after the key
    };
    const Key keys[] = {
        {Qt::Key_X, Qt::NoModifier, rules::ModeTitle},  // no meaning here, still a frame
        {Qt::Key_Return, Qt::NoModifier, rules::ModePlaying},
        {Qt::Key_Left, Qt::NoModifier, rules::ModePlaying},
        {Qt::Key_Right, Qt::ShiftModifier, rules::ModePlaying},
        {Qt::Key_Up, Qt::NoModifier, rules::ModePlaying},
        {Qt::Key_Down, Qt::NoModifier, rules::ModePlaying},
        {Qt::Key_Enter, Qt::KeypadModifier, rules::ModePlaying},
        {Qt::Key_Shift, Qt::ShiftModifier, rules::ModePlaying},
        {Qt::Key_Tab, Qt::NoModifier, rules::ModePlaying},
        {Qt::Key_Backtab, Qt::ShiftModifier, rules::ModePlaying},
        {Qt::Key_0, Qt::NoModifier, rules::ModeTitle},
    };
    for (const Key& key : keys) {
        spoilVisibleFrame();
        press(key.qtKey, key.modifiers);
        EXPECT_EQ(Game.Mode, key.mode) << "key 0x" << std::hex << key.qtKey;
        EXPECT_EQ(form->Image2.canvas(), expectedFrame()) << "key 0x" << std::hex << key.qtKey;
    }
    showQueuedErrors();
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindow, ArrowsMoveTheFallingColumn) {
    startGame();
    EXPECT_EQ(Game.PieceX, rules::SpawnColumn);
    press(Qt::Key_Left);
    EXPECT_EQ(Game.PieceX, rules::SpawnColumn - 1);
    press(Qt::Key_Right, Qt::ShiftModifier);  // Shift changes nothing
    press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Game.PieceX, rules::SpawnColumn + 1);
    const int32_t row = Game.PieceY;
    press(Qt::Key_Down);
    EXPECT_EQ(Game.PieceY, row + 1);
}

TEST_F(MainWindow, BothZeroKeysReturnToTheTitle) {
    for (const Qt::KeyboardModifiers pad : {Qt::NoModifier, Qt::KeypadModifier}) {
        startGame();
        press(Qt::Key_0, pad);
        EXPECT_EQ(Game.Mode, rules::ModeTitle);
        EXPECT_EQ(form->Image2.canvas(), titleFrame());
    }
}

TEST_F(MainWindow, TicksDriveTheColumnAndPresentTheRenderersFrameOnlyInPlay) {
    spoilVisibleFrame();
    for (int i = 0; i < 5; ++i)
        form->Timer1Timer();
    EXPECT_TRUE(visibleFrameSpoilt()) << "a tick on the title screen drew a frame";

    startGame();
    const int32_t firstRow = Game.PieceY;
    for (int tick = 0; tick < 3 * Game.FallInterval; ++tick) {
        spoilVisibleFrame();
        form->Timer1Timer();
        ASSERT_EQ(form->Image2.canvas(), expectedFrame()) << "tick " << tick;
    }
    EXPECT_EQ(Game.PieceY, firstRow + 3);
    EXPECT_EQ(Game.PieceX, rules::SpawnColumn);
}

// The window as it starts, its clock running.
class MainWindowClock : public MainWindow {
protected:
    void SetUp() override { startWindow(); }
};

TEST_F(MainWindowClock, RunsByItselfAndAStallGivesOneTick) {
    EXPECT_TRUE(form->Timer1.isActive());
    EXPECT_EQ(form->Timer1.interval(), 100);
    EXPECT_EQ(form->Timer1.timerType(), Qt::PreciseTimer);
    startGame();
    EXPECT_TRUE(QTest::qWaitFor([] { return Game.PieceY > 0; }, 20000));

    // The event loop stalls while several ticks fall due. When it runs again they come as one
    // tick, and the next comes a whole interval after that: never more ticks than one and the
    // whole intervals since the stall, however long the machine keeps the test waiting.
    constexpr int StalledTicks = 4;
    QSignalSpy ticks(&form->Timer1, &QTimer::timeout);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(StalledTicks * shell::TimerInterval + shell::TimerInterval / 2));
    QElapsedTimer sinceStall;
    sinceStall.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() > 0; }, 20000));
    for (int pass = 0; pass < StalledTicks; ++pass)  // where missed ticks would follow
        QCoreApplication::processEvents();
    const qint64 wholeIntervals = sinceStall.elapsed() / shell::TimerInterval;
    EXPECT_LE(ticks.count(), 1 + wholeIntervals);
}

TEST_F(MainWindow, HoldingUpRotatesOnceWhateverTheRepeatsLookLike) {
    startRotatableGame();
    press(Qt::Key_Up, Qt::NoModifier, false, 1000);
    ASSERT_EQ(pieceColours(), "231");
    // X11's repeats: flagged pairs, and a pair that Qt did not flag but that shares one time.
    release(Qt::Key_Up, Qt::NoModifier, true, 1500);
    press(Qt::Key_Up, Qt::NoModifier, true, 1500);
    release(Qt::Key_Up, Qt::NoModifier, false, 1540);
    press(Qt::Key_Up, Qt::NoModifier, false, 1540);
    settleReleases();
    release(Qt::Key_Up, Qt::NoModifier, true, 1580);
    press(Qt::Key_Up, Qt::NoModifier, true, 1580);
    EXPECT_EQ(pieceColours(), "231");
    EXPECT_EQ(Game.RotateHeld, 1);

    release(Qt::Key_Up, Qt::NoModifier, false, 2000);  // let go
    settleReleases();
    EXPECT_EQ(Game.RotateHeld, 0);
    press(Qt::Key_Up, Qt::NoModifier, false, 2500);
    EXPECT_EQ(pieceColours(), "312");
}

TEST_F(MainWindow, AQuickReleaseAndPressOfUpRotatesAgain) {
    startRotatableGame();
    press(Qt::Key_Up, Qt::NoModifier, false, 1000);
    release(Qt::Key_Up, Qt::NoModifier, false, 1100);
    press(Qt::Key_Up, Qt::NoModifier, false, 1101);  // before the held release was let through
    EXPECT_EQ(pieceColours(), "312");
    press(Qt::Key_Up, Qt::NoModifier, true, 1200);
    release(Qt::Key_Up, Qt::NoModifier, false, 1300);
    release(Qt::Key_Left, Qt::NoModifier, false, 1300);  // a second release lets the first out
    press(Qt::Key_Up, Qt::NoModifier, false, 1400);
    EXPECT_EQ(pieceColours(), "123");
}

TEST_F(MainWindow, HeldArrowRepeatsEveryPress) {
    startGame();
    press(Qt::Key_Left, Qt::NoModifier, false, 1000);
    release(Qt::Key_Left, Qt::NoModifier, true, 1500);
    press(Qt::Key_Left, Qt::NoModifier, true, 1500);
    EXPECT_EQ(Game.PieceX, rules::SpawnColumn - 2);
}

TEST_F(MainWindow, AKeyReleaseDrawsNothing) {
    startGame();
    spoilVisibleFrame();
    release(Qt::Key_Left);
    release(Qt::Key_Up);
    settleReleases();
    EXPECT_TRUE(visibleFrameSpoilt());
}

TEST_F(MainWindow, ClosingDuringAGameSavesNothing) {
    startGame();
    Game.Score = 900;
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(readScoreFile(), "50\r\nsecond line\r\n");
}

TEST_F(MainWindow, PaintingShowsTheLastPresentedFrame) {
    startGame();
    const QImage presented = form->Image2.canvas();
    Game.Score = 1234;  // a state change that has not been drawn
    form->FormPaint();
    EXPECT_EQ(form->Image2.canvas(), presented);
    EXPECT_EQ(form->Image2.grab().toImage().convertToFormat(QImage::Format_RGB32), presented);
}

}  // namespace
