// What an X11 window manager sees of the game, read from the server itself: the caption, the
// fixed size, the icon, the class and menu entry, the actions the manager offers; fullscreen and
// back; the manager's close requests; a scale factor of 2; the 0 key by its place under another
// layout; and the box of a start without score.dat.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include "on_desktop.h"
#include "openbox_desktop.h"

namespace desktoptest {
namespace {

constexpr int IconSide = 32;
constexpr int SizeHintsMinWidth = 5, SizeHintsMaxHeight = 8;  // WM_SIZE_HINTS, in 32-bit units
// A whole-screen window at the largest whole scale of the frame that fits the 1600 by 1200 screen.
constexpr int FullScale = 3;
constexpr int ScaledFactor = 2;
// Where openbox puts the game's window, its decoration's corner, on this screen.
constexpr QPoint FirstPlace(275, 151);
constexpr xcb_keycode_t ZeroPlaceKeycode = 19;  // the key that types 0 on a US keyboard
constexpr int DrawnColours = 2;  // through a window not yet drawn the root's weave shows

class X11Facts : public OnDesktop {
protected:
    OpenboxDesktop& x11Desktop() { return static_cast<OpenboxDesktop&>(desktop()); }
    X11Connection& x11() { return x11Desktop().x11(); }
};

// Fully transparent pixels are told by their transparency alone, whatever colour they keep.
bool samePixel(QRgb a, QRgb b) { return a == b || (qAlpha(a) == 0 && qAlpha(b) == 0); }

QString iconDifference(const std::vector<uint32_t>& values, const QImage& want) {
    if (values.size() != 2 + static_cast<size_t>(IconSide * IconSide) || values[0] != IconSide ||
        values[1] != IconSide)
        return QStringLiteral("not one 32 by 32 picture (%1 values)").arg(values.size());
    for (int y = 0; y < IconSide; ++y)
        for (int x = 0; x < IconSide; ++x)
            if (!samePixel(values[2 + y * IconSide + x], want.pixel(x, y)))
                return QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y);
    return {};
}

bool fixedAtFrameSize(X11Connection& x11, xcb_window_t window) {
    const std::vector<uint32_t> hints = x11.cardinals(window, "WM_NORMAL_HINTS");
    return hints.size() > SizeHintsMaxHeight && hints[SizeHintsMinWidth] == FrameSide &&
           hints[SizeHintsMinWidth + 1] == FrameSide && hints[SizeHintsMinWidth + 2] == FrameSide &&
           hints[SizeHintsMaxHeight] == FrameSide;
}

QString entryValue(const char* key) {
    QSettings entry(desktopEntryPath(), QSettings::IniFormat);
    return entry.value(QStringLiteral("Desktop Entry/") + QString::fromLatin1(key)).toString();
}

TEST_P(X11Facts, WhatTheWindowManagerSees) {
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    const xcb_window_t window = x11Desktop().windowOf(game.pid());
    EXPECT_EQ(QString::fromUtf8(x11().bytes(window, "_NET_WM_NAME")), caption());
    EXPECT_TRUE(fixedAtFrameSize(x11(), window)) << "the window can be resized";
    const QImage icon =
        QImage(assetsFolder() + QStringLiteral("/icon.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull()) << "no assets/icon.png";
    const QString iconDiffers = iconDifference(x11().cardinals(window, "_NET_WM_ICON"), icon);
    EXPECT_TRUE(iconDiffers.isEmpty())
        << "the window's icon is not the vase of assets/icon.png: " << qPrintable(iconDiffers);
    EXPECT_EQ(facts.appId, entryValue("StartupWMClass"));
    EXPECT_EQ(facts.desktopEntry, QStringLiteral("net.parumona.Parumona"));
    EXPECT_FALSE(facts.maximisable) << qPrintable(facts.allowedActions.join(u' '));
    EXPECT_EQ(facts.frame.topLeft(), FirstPlace)
        << "the window is at " << facts.frame.x() << ", " << facts.frame.y();
    if (!HasFailure())
        say(QStringLiteral(
                "ok: X11: caption %1, fixed at 360 by 360, the vase as its icon, WM_CLASS %2 as "
                "the entry's StartupWMClass, _KDE_NET_WM_DESKTOP_FILE %3, no maximise offered (%4)")
                .arg(caption(), facts.appId, facts.desktopEntry,
                     facts.allowedActions.join(QStringLiteral(", "))));

    // Keys, then WM_DELETE_WINDOW on the title screen, as a close button sends it.
    QString why;
    desktop().key(game.pid(), QStringLiteral("Return"));
    ASSERT_TRUE(game.waitFrame(Kind::Play, why)) << qPrintable(why);
    desktop().key(game.pid(), QStringLiteral("0"));
    ASSERT_TRUE(game.waitFrame(Kind::Title, why)) << qPrintable(why);
    const QByteArray score = fileBytes(game.folder() + QStringLiteral("/score.dat"));
    x11().sendToWindow(window, "WM_PROTOCOLS", {x11().atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME});
    ASSERT_TRUE(game.endsWithZero(SettleLimit, why))
        << "after WM_DELETE_WINDOW: " << qPrintable(why);
    EXPECT_EQ(fileBytes(game.folder() + QStringLiteral("/score.dat")), score)
        << "closing wrote score.dat";
    say(QStringLiteral(
        "ok: X11: WM_DELETE_WINDOW on the title screen: status 0, score.dat unchanged"));
}

// Fullscreen: the client area covers the screen and the frame shows in sharp 3 by 3 blocks in its
// middle, with black round it; back, the window is where it was (its decoration's corner and its
// client area: openbox may draw the frame's bottom edge otherwise), fixed again. Then closed in
// play by the manager.
TEST_P(X11Facts, FullscreenAndBackThenClosedInPlay) {
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    const xcb_window_t window = x11Desktop().windowOf(game.pid());
    QString why;
    desktop().key(game.pid(), QStringLiteral("Return"));
    ASSERT_TRUE(game.waitFrame(Kind::Play, why)) << qPrintable(why);
    ASSERT_TRUE(desktop().window(game.pid(), facts));
    const WindowFacts placed = facts;

    desktop().fullscreen(game.pid(), true);
    const QRect screen(QPoint(0, 0), x11().screenSize());
    ASSERT_TRUE(waitFor(
        [&] {
            return desktop().window(game.pid(), facts) && facts.client == screen &&
                   facts.fullscreen;
        },
        SettleLimit))
        << "the fullscreen window is at " << facts.client.x() << ", " << facts.client.y() << ", "
        << facts.client.width() << " by " << facts.client.height();
    const QPoint middle((screen.width() - FrameSide * FullScale) / 2,
                        (screen.height() - FrameSide * FullScale) / 2);
    ASSERT_TRUE(game.waitFrame(
        [&](const FrameReading& r, QString& n) {
            n = testsupport::describe(r);
            return r.kind == Kind::Play && r.at == middle && r.scale == FullScale &&
                   r.shot == screen.size() && r.state.PieceX == rules::SpawnColumn &&
                   r.state.Chain == rules::LandingChain;
        },
        why))
        << "fullscreen does not show the play frame in sharp 3 by 3 blocks centred on black: "
        << qPrintable(why);
    say(QStringLiteral(
        "ok: X11: fullscreen covers the screen, the frame at scale 3 in its middle"));

    desktop().fullscreen(game.pid(), false);
    ASSERT_TRUE(waitFor(
        [&] {
            return desktop().window(game.pid(), facts) &&
                   facts.frame.topLeft() == placed.frame.topLeft() &&
                   facts.client == placed.client && fixedAtFrameSize(x11(), window);
        },
        SettleLimit))
        << "after fullscreen the window is at " << facts.client.x() << ", " << facts.client.y()
        << " (" << facts.client.width() << " by " << facts.client.height() << "), its frame at "
        << facts.frame.x() << ", " << facts.frame.y() << " (" << facts.frame.width() << " by "
        << facts.frame.height() << "), not " << placed.frame.x() << ", " << placed.frame.y() << " ("
        << placed.frame.width() << " by " << placed.frame.height()
        << "); fixed: " << fixedAtFrameSize(x11(), window);
    EXPECT_FALSE(facts.maximisable) << "after fullscreen openbox offers to maximise the window";
    ASSERT_TRUE(game.waitFrame(Kind::Play, why)) << "play after fullscreen: " << qPrintable(why);
    say(QStringLiteral("ok: X11: out of fullscreen, back in place and fixed at 360 by 360"));

    const QByteArray score = fileBytes(game.folder() + QStringLiteral("/score.dat"));
    desktop().close(game.pid());
    ASSERT_TRUE(game.endsWithZero(SettleLimit, why)) << "closed in play: " << qPrintable(why);
    EXPECT_EQ(fileBytes(game.folder() + QStringLiteral("/score.dat")), score)
        << "closing in play changed score.dat";
    say(QStringLiteral(
        "ok: X11: closed in play through the manager: status 0, score.dat unchanged"));
}

// A scale factor of 2: every pixel of the frame a sharp 2 by 2 block. The reference is drawn at
// the same factor, by frame_check, as Qt turns the text's hinting off while it scales.
TEST_P(X11Facts, ScaleFactorTwoDrawsSharpBlocks) {
    GameRun game(desktop());
    QString why;
    ASSERT_TRUE(
        game.start(why, "0\r\n", GameRun::Folder::WithScore, {QStringLiteral("QT_SCALE_FACTOR=2")}))
        << qPrintable(why);
    WindowFacts facts;
    ASSERT_TRUE(game.waitWindow(facts));
    EXPECT_EQ(facts.client.size(), QSize(FrameSide * ScaledFactor, FrameSide * ScaledFactor));
    QTemporaryDir folder;
    const QString shotPath = folder.filePath(QStringLiteral("scaled.png"));
    const QString want = QStringLiteral("title 0 0 2 720x720");
    QString reading;
    const bool sharp = waitFor(
        [&] {
            const QImage shot = desktop().shoot(game.pid());
            if (shot.isNull() || !shot.save(shotPath))
                return false;
            Process check;
            QString ignored;
            const QString out = folder.filePath(QStringLiteral("frame_check.out"));
            QFile::remove(out);
            if (!check.start({frameCheckPath(), shotPath}, folder.path(),
                             {QStringLiteral("QT_SCALE_FACTOR=2"),
                              QStringLiteral("QT_QPA_PLATFORM=offscreen")},
                             Process::Streams::Logged, out, ignored) ||
                !check.waitEnd(SettleLimit))
                return false;
            reading = QString::fromUtf8(fileBytes(out)).trimmed();
            return reading == want;
        },
        SettleLimit);
    EXPECT_TRUE(sharp) << "the scaled title is not a title frame in sharp 2 by 2 blocks: "
                       << qPrintable(reading);
    desktop().close(game.pid());
    ASSERT_TRUE(game.endsWithZero(SettleLimit, why)) << qPrintable(why);
    say(QStringLiteral(
        "ok: X11: at scale factor 2 a 720 by 720 window, the title frame in sharp 2 by 2 blocks"));
}

// The 0 key by its place: under a French layout that key types "à" unshifted.
TEST_P(X11Facts, ZeroKeyByItsPlace) {
    QString output;
    ASSERT_TRUE(x11Desktop().runTool({QStringLiteral("setxkbmap"), QStringLiteral("fr")}, output))
        << qPrintable(output);
    struct Restore {
        OpenboxDesktop& desktop;
        ~Restore() {
            QString ignored;
            desktop.runTool({QStringLiteral("setxkbmap"), QStringLiteral("us")}, ignored);
        }
    } restore{x11Desktop()};
    ASSERT_TRUE(
        x11Desktop().runTool({QStringLiteral("setxkbmap"), QStringLiteral("-query")}, output));
    ASSERT_TRUE(output.contains(QRegularExpression(QStringLiteral("layout: *fr"))))
        << "setxkbmap fr did not take: " << qPrintable(output);
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    QString why;
    desktop().key(game.pid(), QStringLiteral("Return"));
    ASSERT_TRUE(game.waitFrame(Kind::Play, why)) << qPrintable(why);
    x11Desktop().keyCode(game.pid(), ZeroPlaceKeycode);
    ASSERT_TRUE(game.waitFrame(Kind::Title, why))
        << "the key in the 0 place (à) did not return to the title: " << qPrintable(why);
    say(QStringLiteral(
        "ok: X11: under a French layout the key in the 0 place returns to the title"));
}

// A start without score.dat: one box, drawn, and Return ends the program with status 0.
TEST_P(X11Facts, BoxOfAStartWithoutScore) {
    GameRun game(desktop());
    QString why;
    ASSERT_TRUE(game.start(why, {}, GameRun::Folder::WithoutScore)) << qPrintable(why);
    WindowFacts facts;
    ASSERT_TRUE(game.waitWindow(facts)) << "no message box appeared";
    EXPECT_NE(facts.client.size(), QSize(FrameSide, FrameSide))
        << "the game window appeared instead of a message box";
    EXPECT_TRUE(facts.dialog) << "the window is no dialog box";
    EXPECT_EQ(facts.title, caption());
    // Once the box is drawn the program waits in it: a window shown with it would be there by then.
    const auto drawn = [&] {
        const QImage shot = desktop().shoot(game.pid());
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height() && colours.size() <= DrawnColours; ++y)
            for (int x = 0; x < shot.width(); ++x)
                colours.insert(shot.pixel(x, y));
        return colours.size() > DrawnColours;
    };
    ASSERT_TRUE(waitFor(drawn, SettleLimit)) << "the box was never drawn";
    EXPECT_EQ(desktop().windowCount(game.pid()), 1) << "a second window appeared beside the box";
    ASSERT_TRUE(
        waitFor([&] { return desktop().window(game.pid(), facts) && facts.focused; }, SettleLimit))
        << "the box never had the focus";
    desktop().key(game.pid(), QStringLiteral("Return"));
    ASSERT_TRUE(game.endsWithZero(SettleLimit, why)) << "after OK: " << qPrintable(why);
    EXPECT_FALSE(QFile::exists(game.folder() + QStringLiteral("/score.dat")))
        << "the program created score.dat";
    say(QStringLiteral("ok: X11: without score.dat one box (%1 by %2), and status 0 after Return")
            .arg(facts.client.width())
            .arg(facts.client.height()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11Facts, testing::Values("openbox"), desktopName);

}  // namespace
}  // namespace desktoptest
