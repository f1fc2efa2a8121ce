// Start-up: the window is built, set up and shown with the title in it, or an error ends it all.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QWidget>
#include <cstring>
#include <filesystem>

#include "clock_start.h"
#include "form_fixture.h"
#include "sprite_strip.h"

namespace {

using shell::Game;

// Notes what the window holds at the moment it is shown.
class ShowWatcher : public QObject {
public:
    // Installed on the application, this sees an event before its receiver does, so the frame is
    // noted before the window handles being shown. The comparison with Form1 also needs that
    // pointer to be set by then, or the show goes uncounted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == shell::Form1) {
            ++shows;
            // Copying a QImage shares its pixels until either side is written to, so the noted
            // frame stays as it was when later frames are drawn.
            frameAtShow = shell::Form1->Image2.canvas();
        }
        // False lets the event go on to its receiver; true would swallow it for the whole
        // application.
        return false;
    }
    int shows = 0;
    QImage frameAtShow;
};

// Looks at every top-level widget rather than at Form1, which is null after a failed start and
// could not reveal a window left on screen.
bool anyWindowShown() {
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            return true;
    return false;
}

using StartUp = FormTest;

TEST_F(StartUp, ShowsTheTitleFrameInAFixedBlackWindow) {
    // Leading blanks and the lines after the first must not matter: this file gives a best score
    // of 123.
    writeScoreFile("  123\nrest");
    ShowWatcher watcher;
    // The filter goes on the application because the form does not exist until start() builds it,
    // and start() also shows it.
    qApp->installEventFilter(&watcher);
    start();
    qApp->removeEventFilter(&watcher);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(errors.empty());

    EXPECT_EQ(shell::Form1, form.get());
    EXPECT_EQ(Game.Mode, rules::ModeTitle);
    EXPECT_EQ(Game.BestScore, 123);
    EXPECT_EQ(Game.DirDX[0], -1) << "the rules were not set up";
    EXPECT_EQ(shell::PresentRect, QRect(0, 0, 360, 396));

    EXPECT_EQ(watcher.shows, 1);
    EXPECT_EQ(watcher.frameAtShow, titleFrame()) << "shown before the title frame was in it";
    EXPECT_EQ(form->Image2.canvas(), titleFrame());
    EXPECT_TRUE(form->Image2.isVisible());
    EXPECT_FALSE(form->Image1.isVisible());

    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("ぱるもな"));
    EXPECT_EQ(QApplication::applicationDisplayName(), form->windowTitle())
        << "Qt would append the display name to the caption";
    EXPECT_EQ(form->size(), QSize(360, 360));
    // Equal limits are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->pos(), QPoint(275, 151));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_FALSE(form->windowIcon().isNull());
    // Error boxes have no parent window: they show the application's icon.
    EXPECT_EQ(QApplication::windowIcon()
                  .pixmap(QSize(32, 32))
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32),
              screen::loadWindowIcon());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Neither picture can take the keyboard focus by a click or the Tab key, which would draw key
    // presses away from the form.
    EXPECT_EQ(form->Image1.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->Image2.focusPolicy(), Qt::NoFocus);
}

TEST_F(StartUp, AScoreFileProblemIsShownAndNoWindowAppears) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file at all
        const char* message;
    };
    const Case cases[] = {
        {"missing", nullptr, "ファイル score.dat は開けません"},
        {"not a number", "abc\r\n", "'abc' は整数ではありません"},
        {"empty", "", "'' は整数ではありません"},
    };
    for (const Case& c : cases) {
        // Each case begins without a file, so a null bytes entry leaves it missing; remove()
        // merely returns false when there is nothing to delete.
        std::filesystem::remove("score.dat");
        if (c.bytes)
            writeScoreFile(c.bytes);
        // Errors pile up over the cases, and the count of one below is meant for this case alone.
        errors.clear();
        start();
        EXPECT_EQ(form, nullptr) << c.name;
        EXPECT_EQ(shell::Form1, nullptr) << c.name;
        // An assertion, as errors[0] may not be read when the list is empty.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0], QString::fromUtf8(c.message)) << c.name;
        EXPECT_FALSE(anyWindowShown()) << c.name;
    }
}

TEST_F(StartUp, AClockThatDoesNotStartIsShownAndNoWindowAppears) {
    // A valid score, so that the clock is the only thing that can stop the start.
    writeScoreFile("0");
    const shell::ClockStart realStart = shell::clockStart;
    // A clock that the system refuses to start.
    shell::clockStart = [](QTimer&) { return false; };
    start();
    // Put back before the first check: a failed ASSERT returns from the test at once and would
    // leave the refusing clock to the tests after it.
    shell::clockStart = realStart;
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(shell::Form1, nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QString::fromUtf8("タイマーを取得できません"));
    EXPECT_FALSE(anyWindowShown());
}

// The pictures are built in, so only a broken build damages one; the player still learns which.
// With a damaged icon the application is left without one, and the window's own attempt fails.
TEST_F(StartUp, ADamagedPictureIsShownAndNoWindowAppears) {
    writeScoreFile("0");
    const QIcon applicationIcon = QApplication::windowIcon();
    for (const char* damaged : {"imagelist1.png", "imagelist2.png", "icon.png"}) {
        QTemporaryDir pictures;
        ASSERT_TRUE(pictures.isValid());
        // The folder gets good copies of the other two pictures, so that the error can only come
        // from the damaged one.
        for (const char* name : {"imagelist1.png", "imagelist2.png", "icon.png"}) {
            const QString path = pictures.filePath(QString::fromLatin1(name));
            if (std::strcmp(name, damaged) != 0) {
                ASSERT_TRUE(QFile::copy(QStringLiteral(":/assets/") + QLatin1String(name), path));
                continue;
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The eight signature bytes of a PNG are right, but no valid chunk follows, so the
            // file looks like a picture and still cannot be decoded.
            file.write("\x89PNG\r\n\x1a\n cut short");
        }
        // constData() points into this array's own buffer, so the array needs a name and must live
        // until start() has read the pictures.
        const QByteArray folder = pictures.path().toUtf8();
        screen::PictureFolder = folder.constData();
        QApplication::setWindowIcon(QIcon());
        errors.clear();
        start();
        // The folder and the icon are shared by the whole program, so both are restored before a
        // check can leave the test and before the temporary folder is deleted.
        screen::PictureFolder = ":/assets";
        QApplication::setWindowIcon(applicationIcon);

        EXPECT_EQ(form, nullptr) << damaged;
        EXPECT_EQ(shell::Form1, nullptr) << damaged;
        ASSERT_EQ(errors.size(), 1u) << damaged;
        EXPECT_EQ(errors[0],
                  QStringLiteral("画像 %1 を読み込めません").arg(QLatin1String(damaged)));
        EXPECT_FALSE(anyWindowShown()) << damaged;
    }
}

TEST_F(StartUp, TheWindowIsFormOneUntilItIsGone) {
    writeScoreFile("0");
    start();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shell::Form1, form.get());
    // Destroying the form must also clear the global pointer, or it would be left pointing at
    // freed memory.
    form.reset();
    EXPECT_EQ(shell::Form1, nullptr);
}

}  // namespace
