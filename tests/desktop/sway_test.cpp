// What only sway shows: the window as sway's tree holds it, floated at its fixed size where a
// window that may be sized is tiled; the frame centred in a window sized larger and in a
// fullscreen one; sharp blocks at an output scale of 2; the box of a start without score.dat.
#include <QFile>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include "on_desktop.h"
#include "sway_desktop.h"

namespace desktoptest {
namespace {

const QString AppId = QStringLiteral("net.parumona.Parumona");
const QSize Fixed(FrameSide, FrameSide);
constexpr int ResizedSide = 500;
// Qt 6.8 under sway 1.10 says this once a start about the seat's keyboard, and goes on with the
// keys as before; that line alone is let through.
const QByteArray HarmlessLine = QByteArrayLiteral("qt.qpa.wayland: unknown keymap format: 0");

QSize sizeIn(const QJsonObject& view, const char* key) {
    const QJsonObject rect = view.value(QLatin1String(key)).toObject();
    return {rect.value(u"width").toInt(), rect.value(u"height").toInt()};
}

// The natural size the client set, and the size sway gives its content.
bool fixedAgain(SwayDesktop& sway, pid_t pid) {
    const QJsonObject view = sway.view(pid);
    return sizeIn(view, "geometry") == Fixed && sizeIn(view, "window_rect") == Fixed;
}

// The title frame alone, at (x, y) and the scale, in a picture of the size.
bool titleAt(const FrameReading& reading, QPoint at, int scale, QSize shot, QString& why) {
    if (reading.kind == Kind::Title && reading.at == at && reading.scale == scale &&
        reading.shot == shot)
        return true;
    why = QStringLiteral("not the title frame at (%1, %2), scale %3, in %4 by %5: %6")
              .arg(at.x())
              .arg(at.y())
              .arg(scale)
              .arg(shot.width())
              .arg(shot.height())
              .arg(testsupport::describe(reading));
    return false;
}

class SwayOnly : public OnDesktop {
protected:
    SwayDesktop& sway() { return static_cast<SwayDesktop&>(desktop()); }
    // Closed by sway, the game ends with status 0.
    void closeAndEnd(GameRun& game) {
        sway().close(game.pid());
        QString why;
        ASSERT_TRUE(game.endsWithZero(EndLimit, why)) << "closed by sway: " << qPrintable(why);
    }
};

using SwayWindow = SwayOnly;

TEST_P(SwayWindow, FloatsAtItsFixedSizeWhereAResizableOneIsTiled) {
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    const QJsonObject view = sway().view(game.pid());
    EXPECT_EQ(view.value(u"shell").toString(), QStringLiteral("xdg_shell"));
    EXPECT_EQ(facts.appId, AppId);
    EXPECT_EQ(facts.title, caption());
    EXPECT_EQ(sizeIn(view, "geometry"), Fixed);
    EXPECT_EQ(facts.client.size(), Fixed);
    // sway floats a window of fixed size by itself; a tiled one it would size to the layout.
    EXPECT_EQ(view.value(u"type").toString(), QStringLiteral("floating_con"))
        << "sway tiles the window: it is not of fixed size";
    say(QStringLiteral("ok: a native Wayland client: shell %1, app id %2, caption %3, %4 by %5, "
                       "floated by sway as a window of fixed size")
            .arg(view.value(u"shell").toString(), facts.appId, facts.title)
            .arg(facts.client.width())
            .arg(facts.client.height()));

    // The control: a window that may be sized is tiled, and fills the output.
    Process control;
    QTemporaryDir folder;
    QString why;
    ASSERT_TRUE(control.start({controlWindowPath()}, folder.path(), desktop().clientEnvironment(),
                              Process::Streams::Logged, folder.filePath("control.log"), why))
        << qPrintable(why);
    WindowFacts controlFacts;
    ASSERT_TRUE(waitFor(
        [&] {
            return desktop().window(control.pid(), controlFacts) &&
                   controlFacts.client.size() == SwayDesktop::outputSize();
        },
        SettleLimit))
        << "the resizable control window is not tiled over the output: "
        << qPrintable(controlFacts.allowedActions.join(u' ')) << " " << controlFacts.client.width()
        << "x" << controlFacts.client.height();
    EXPECT_TRUE(controlFacts.resizable);
    ASSERT_TRUE(desktop().window(game.pid(), facts));
    EXPECT_EQ(facts.client.size(), Fixed) << "beside a tiled window";
    say(QStringLiteral("ok: a resizable window is tiled over the output, %1 by %2; the game's "
                       "stays %3 by %4")
            .arg(controlFacts.client.width())
            .arg(controlFacts.client.height())
            .arg(facts.client.width())
            .arg(facts.client.height()));
    control.terminate();

    // Made larger than asked for, the window keeps its fixed size and sway centres it in the
    // place it was given, on the output's black: the frame shows whole and unstretched.
    const QString resize = QStringLiteral("[pid=%1] resize set %2 %2").arg(game.pid());
    ASSERT_EQ(sway().command(resize.arg(ResizedSide)), QString());
    ASSERT_TRUE(waitFor(
        [&] {
            return sizeIn(sway().view(game.pid()), "window_rect") ==
                   QSize(ResizedSide, ResizedSide);
        },
        SettleLimit))
        << "sway did not resize the window";
    const int margin = (ResizedSide - FrameSide) / 2;
    ASSERT_TRUE(game.waitFrame(
        [&](const FrameReading& reading, QString& not_) {
            return titleAt(reading, {margin, margin}, 1, {ResizedSide, ResizedSide}, not_);
        },
        why))
        << qPrintable(why);
    say(QStringLiteral("ok: resized by sway to %1 by %1: the frame stays %2 by %2, centred, with "
                       "black around")
            .arg(ResizedSide)
            .arg(FrameSide));
    ASSERT_EQ(sway().command(resize.arg(FrameSide)), QString());
    ASSERT_TRUE(waitFor([&] { return fixedAgain(sway(), game.pid()); }, SettleLimit))
        << "resized back, the window is not 360 by 360";

    ASSERT_NO_FATAL_FAILURE(closeAndEnd(game));
    EXPECT_EQ(fileBytes(game.folder() + QStringLiteral("/score.dat")), QByteArray("0\r\n"))
        << "score.dat changed";
    QByteArray printed = game.log();
    const bool harmless = printed.contains(HarmlessLine);
    printed.replace(HarmlessLine + '\n', QByteArray());
    EXPECT_EQ(printed, QByteArray()) << "the game printed";
    say(QStringLiteral("ok: closed by sway, status 0, score.dat unchanged, Qt printed nothing%1")
            .arg(harmless ? QStringLiteral(" but: ") + QString::fromLatin1(HarmlessLine)
                          : QString()));
}

TEST_P(SwayWindow, WithoutScoreShowsOneFocusedBoxThatEndsTheGame) {
    constexpr int FewestColours = 3;  // more than a blank window's
    GameRun game(desktop());
    QString why;
    ASSERT_TRUE(game.start(why, {}, GameRun::Folder::WithoutScore)) << qPrintable(why);
    WindowFacts facts;
    ASSERT_TRUE(game.waitWindow(facts)) << "no window appeared";
    EXPECT_EQ(facts.title, caption());
    EXPECT_NE(sizeIn(sway().view(game.pid()), "geometry"), Fixed)
        << "the game's window appeared instead of a box";
    // Once the box is drawn the program waits in it: a window shown with it would be there by
    // then.
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage shot = desktop().shoot(game.pid());
            QSet<QRgb> colours;
            for (int y = 0; y < shot.height() && colours.size() < FewestColours; ++y)
                for (int x = 0; x < shot.width(); ++x)
                    colours.insert(shot.pixel(x, y));
            return colours.size() >= FewestColours;
        },
        SettleLimit))
        << "the box was never drawn";
    EXPECT_EQ(desktop().windowCount(game.pid()), 1) << "a second window beside the box";
    ASSERT_TRUE(
        waitFor([&] { return desktop().window(game.pid(), facts) && facts.focused; }, SettleLimit))
        << "the box never had the focus";
    desktop().key(game.pid(), QStringLiteral("Return"));
    ASSERT_TRUE(game.endsWithZero(EndLimit, why)) << "OK on the box: " << qPrintable(why);
    EXPECT_FALSE(QFile::exists(game.folder() + QStringLiteral("/score.dat")))
        << "the game made score.dat";
    say(QStringLiteral("ok: without score.dat: one box, %1 by %2, captioned %3, and status 0 "
                       "after Return")
            .arg(facts.client.width())
            .arg(facts.client.height())
            .arg(facts.title));
}

TEST_P(SwayWindow, ShowsSharpBlocksAtOutputScaleTwo) {
    constexpr int Scale = 2;
    ASSERT_EQ(sway().command(QStringLiteral("output * scale %1").arg(Scale)), QString());
    struct ScaleBack {
        SwayDesktop& sway;
        ~ScaleBack() { sway.command(QStringLiteral("output * scale 1")); }
    } scaleBack{sway()};
    GameRun game(desktop());
    QString why;
    ASSERT_TRUE(game.start(why)) << qPrintable(why);
    WindowFacts facts;
    ASSERT_TRUE(game.waitWindow(facts)) << "no window appeared";
    ASSERT_TRUE(waitFor([&] { return fixedAgain(sway(), game.pid()); }, SettleLimit))
        << "at scale 2 the window is not 360 by 360 logical pixels";
    // Sharp: the screenshot is made of whole 2 by 2 blocks, and one pixel of each is the title
    // frame. Qt 6.8 turns the text's hinting off at an output scale of 2 (as for a scale factor
    // under X11), Qt 6.4 keeps it: the frame is either reference, drawn without or with the
    // factor, which frame_check draws when told it.
    const QSize scaled = Fixed * Scale;
    QTemporaryDir folder;
    ASSERT_TRUE(game.waitFrame(
        [&](const FrameReading& reading, QString& not_) {
            if (titleAt(reading, {0, 0}, Scale, scaled, not_))
                return true;
            const QString shotPath = folder.filePath(QStringLiteral("scaled.png"));
            const QString answer = folder.filePath(QStringLiteral("answer"));
            QFile::remove(answer);
            Process check;
            QString failed;
            if (!game.shot.save(shotPath) ||
                !check.start({frameCheckPath(), shotPath}, folder.path(),
                             {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                              QStringLiteral("QT_SCALE_FACTOR=%1").arg(Scale)},
                             Process::Streams::Logged, answer, failed) ||
                !check.waitEnd(SettleLimit))
                return false;
            const QString unhinted = QString::fromUtf8(fileBytes(answer)).trimmed();
            if (unhinted == QStringLiteral("title 0 0 %1 %2x%3")
                                .arg(Scale)
                                .arg(scaled.width())
                                .arg(scaled.height()))
                return true;
            not_ += QStringLiteral("; unhinted: ") + unhinted;
            return false;
        },
        why))
        << qPrintable(why);
    say(QStringLiteral("ok: at output scale 2: the title frame in sharp 2 by 2 blocks, %1 by %2 "
                       "pixels")
            .arg(scaled.width())
            .arg(scaled.height()));
    ASSERT_NO_FATAL_FAILURE(closeAndEnd(game));
}

TEST_P(SwayWindow, FullscreenCentresTheFrameAtTheLargestWholeScale) {
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    desktop().fullscreen(game.pid(), true);
    // (sway's tree cannot tell whether the client followed: its "geometry" is the size the window
    // had when it floated.)
    const QSize output = SwayDesktop::outputSize();
    const int scale = std::min(output.width(), output.height()) / FrameSide;
    const QPoint at((output.width() - FrameSide * scale) / 2,
                    (output.height() - FrameSide * scale) / 2);
    FrameReading reading;
    QString why;
    const bool centred = waitFor(
        [&] {
            reading = frameReader().read(desktop().shootScreen());
            return titleAt(reading, at, scale, output, why);
        },
        SettleLimit);
    ASSERT_TRUE(centred) << "fullscreen: " << qPrintable(why);
    say(QStringLiteral("ok: fullscreen: the frame at scale %1, centred on the output, with black "
                       "around")
            .arg(scale));
    desktop().fullscreen(game.pid(), false);
    ASSERT_TRUE(waitFor([&] { return fixedAgain(sway(), game.pid()); }, SettleLimit))
        << "after fullscreen the window is not 360 by 360";
    ASSERT_TRUE(game.waitFrame(Kind::Title, why)) << "after fullscreen: " << qPrintable(why);
    say(QStringLiteral("ok: out of fullscreen: %1 by %1 again, with the title frame")
            .arg(FrameSide));
    ASSERT_NO_FATAL_FAILURE(closeAndEnd(game));
}

INSTANTIATE_TEST_SUITE_P(Desktops, SwayWindow, testing::Values("sway"), desktopName);

}  // namespace
}  // namespace desktoptest
