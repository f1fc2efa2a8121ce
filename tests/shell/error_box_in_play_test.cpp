// The real error box in a running game: it opens once, from the event loop, and the clock keeps
// ticking into the game while it is up.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "error_display.h"
#include "form_fixture.h"
#include "game_error.h"
#include "sprite_strip.h"

namespace {

using shell::Game;

// Stands in for the player: notes every error box that opens, counts the clock's ticks while it
// is up, and presses OK once a few have come (or after a long wait, when none come).
class Player : public QObject {
public:
    struct Box {
        QString caption, text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QImage windowIcon;
        int ticks = 0;
    };
    std::vector<Box> boxes;
    static constexpr int TicksToWait = 3;

    explicit Player(const QTimer& clock) {
        connect(&clock, &QTimer::timeout, this, [this] {
            if (open_)
                ++boxes.back().ticks;
        });
        connect(&look_, &QTimer::timeout, this, &Player::look);
        look_.start(10);
    }

    bool boxOpen() const { return open_ != nullptr; }

private:
    void look() {
        if (!open_) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            open_ = box;
            opened_.start();
            boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                             box->windowIcon().pixmap(QSize(32, 32)).toImage(), 0});
        }
        if (boxes.back().ticks >= TicksToWait || opened_.hasExpired(20000)) {
            open_->button(QMessageBox::Ok)->click();
            open_ = nullptr;
        }
    }

    QTimer look_;
    QPointer<QMessageBox> open_;
    QElapsedTimer opened_;
};

class ErrorBoxInPlay : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        writeScoreFile("50\r\n");
        start();
        ASSERT_NE(form, nullptr);
        shell::errorDisplay = &shell::showErrorBox;  // the real box
    }

    // A game whose next step ends it, with a "score.dat" that cannot be replaced: a folder.
    void prepareFailingEnd() {
        press(Qt::Key_Return);
        ASSERT_EQ(Game.Mode, rules::ModePlaying);
        std::filesystem::remove("score.dat");
        std::filesystem::create_directory("score.dat");
        Game.Score = Game.BestScore + 20;
        Game.Board[rules::SpawnColumn][2] = rules::VaseRed;  // a spawn cell taken
    }
};

TEST_F(ErrorBoxInPlay, AFailedWriteShowsOneBoxWhileTheClockTicksOn) {
    struct Case {
        const char* name;
        bool byKey;  // else the clock's own tick ends the game
    };
    for (const Case c : {Case{"tick", false}, Case{"key press", true}}) {
        prepareFailingEnd();
        Player player(form->Timer1);
        if (c.byKey) {
            press(Qt::Key_Left);
            EXPECT_EQ(Game.Mode, rules::ModeGameOver) << c.name;
            EXPECT_TRUE(player.boxes.empty()) << c.name << ": the box opened inside the handler";
        } else {
            Game.TickCount = Game.FallInterval - 1;  // the next tick steps
        }
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !player.boxes.empty() && !player.boxOpen(); }, 60000))
            << c.name;
        EXPECT_EQ(Game.Mode, rules::ModeGameOver) << c.name;
        // Later ticks and whatever else was queued: still one box.
        QSignalSpy ticks(&form->Timer1, &QTimer::timeout);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 2; }, 20000)) << c.name;
        ASSERT_EQ(player.boxes.size(), 1u) << c.name;

        const Player::Box& box = player.boxes[0];
        EXPECT_GE(box.ticks, Player::TicksToWait) << c.name << ": the clock stopped under the box";
        EXPECT_EQ(box.text, QString::fromUtf8(highscore::cannotCreateMessage())) << c.name;
        EXPECT_EQ(box.caption, QString::fromUtf8("ぱるもな")) << c.name;
        EXPECT_EQ(box.icon, QMessageBox::Critical) << c.name;
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << c.name;
        EXPECT_EQ(box.windowIcon.convertToFormat(QImage::Format_ARGB32), screen::loadWindowIcon())
            << c.name << ": not the vase";
        EXPECT_EQ(Game.BestScore, Game.Score) << c.name;

        press(Qt::Key_Return);  // the game goes on
        EXPECT_EQ(Game.Mode, rules::ModeTitle) << c.name;
        std::filesystem::remove("score.dat");
        writeScoreFile("50\r\n");
    }
}

}  // namespace
