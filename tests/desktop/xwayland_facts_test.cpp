// The game forced onto X11 under a compositor of its own, through its Xwayland: fixed at the
// frame's size and not offered a maximise or resize, WM_CLASS as the menu entry's StartupWMClass,
// the entry named in _KDE_NET_WM_DESKTOP_FILE, the title frame in the window, and closed by the
// desktop's close with status 0.
#include <QSettings>

#include "compositor_desktop.h"
#include "gnome_shell_desktop.h"
#include "on_desktop.h"

namespace desktoptest {
namespace {

// The flags and four obsolete position and size fields take 0 to 4; minimum width and height
// follow at 5 and 6, maximum width and height at 7 and 8.
constexpr int SizeHintsMinWidth = 5, SizeHintsMaxHeight = 8;  // WM_SIZE_HINTS, in 32-bit units
constexpr int X11Client = 1;  // GNOME Shell's client type of an X11 window
const QString AppId = QStringLiteral("net.parumona.Parumona");

using XwaylandFacts = OnDesktop;

TEST_P(XwaylandFacts, TheX11WindowIsFixedAndTiedToItsEntry) {
    // The cast is unchecked: it holds only while each name in the suite's list below gives a
    // desktop derived from CompositorDesktop.
    auto& compositor = static_cast<CompositorDesktop&>(desktop());
    X11Connection* x11 = nullptr;
    QString why;
    ASSERT_TRUE(compositor.openXwayland(x11, why)) << qPrintable(why);
    GameRun game(desktop());
    ASSERT_TRUE(game.start(why, QByteArrayLiteral("0\r\n"), GameRun::Folder::WithScore,
                           compositor.x11Environment()))
        << qPrintable(why);
    WindowFacts facts;
    ASSERT_TRUE(game.waitWindow(facts)) << "no window of the game appeared";
    xcb_window_t window = XCB_WINDOW_NONE;
    // None or several matches reset the id to XCB_WINDOW_NONE and the wait goes on. The property
    // and image reads below need the id, so a timeout ends the test here.
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<xcb_window_t> windows = x11->windowsOf(game.pid());
            window = windows.size() == 1 ? windows.front() : xcb_window_t{XCB_WINDOW_NONE};
            return window != XCB_WINDOW_NONE;
        },
        SettleLimit))
        << "no one X11 window of the game on Xwayland";
    // The cast gives null on a desktop of another type, which skips this check.
    if (auto* gnome = dynamic_cast<GnomeShellDesktop*>(&desktop())) {
        EXPECT_EQ(gnome->clientType(game.pid()), X11Client) << "GNOME Shell sees no X11 window";
    }

    const std::vector<uint32_t> hints = x11->cardinals(window, "WM_NORMAL_HINTS");
    // The length is tested first, so a missing or short property fails the check instead of being
    // indexed past its end. A minimum equal to the maximum is what fixes the size.
    EXPECT_TRUE(hints.size() > SizeHintsMaxHeight && hints[SizeHintsMinWidth] == FrameSide &&
                hints[SizeHintsMinWidth + 1] == FrameSide &&
                hints[SizeHintsMinWidth + 2] == FrameSide && hints[SizeHintsMaxHeight] == FrameSide)
        << "the X11 window can be resized";
    const QStringList actions = x11->atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
    for (const QString& action : actions)
        EXPECT_FALSE(action.contains(u"MAXIMIZE") || action.contains(u"RESIZE"))
            << "offered: " << qPrintable(action);
    EXPECT_FALSE(facts.maximisable || facts.resizable)
        << "the desktop may maximise or resize it: " << qPrintable(facts.allowedActions.join(u' '));
    // WM_CLASS holds the instance name and then the class name, each ended by a zero byte: "a",
    // zero, "b", zero splits into a, b and an empty tail, so index 1 is the class. Without a zero
    // byte there is one piece, and an empty class is compared.
    const QList<QByteArray> wmClass = x11->bytes(window, "WM_CLASS").split('\0');
    const QString startupClass = QSettings(desktopEntryPath(), QSettings::IniFormat)
                                     .value(QStringLiteral("Desktop Entry/StartupWMClass"))
                                     .toString();
    EXPECT_EQ(wmClass.size() > 1 ? QString::fromLatin1(wmClass[1]) : QString(), startupClass);
    EXPECT_EQ(QString::fromUtf8(x11->bytes(window, "_KDE_NET_WM_DESKTOP_FILE")), AppId);
    if (desktop().name() == u"kwin") {
        EXPECT_EQ(facts.desktopEntry, AppId) << "KWin does not tie the X11 window to its entry";
    }
    // A failed EXPECT lets the test go on, so the ok line must ask for failures itself. The last
    // arg call fills %2 to %5 in one pass, so a percent sign in a value is not taken for a
    // placeholder.
    if (!HasFailure())
        say(QStringLiteral("ok: X11: fixed at %1 by %1, no maximise or resize offered (%2); "
                           "WM_CLASS %3 as the entry's StartupWMClass; _KDE_NET_WM_DESKTOP_FILE "
                           "%4; the desktop ties it to %5")
                .arg(FrameSide)
                .arg(actions.join(u' '), startupClass, AppId, facts.desktopEntry));

    // The window's own pixels, as Xwayland holds them.
    const bool title = waitFor(
        [&] {
            // Each reading is kept in game.seen, so that after a timeout the message can describe
            // the last one.
            game.seen = frameReader().read(x11->image(window));
            return game.seen.kind == Kind::Title && game.seen.at == QPoint(0, 0) &&
                   game.seen.scale == 1;
        },
        SettleLimit);
    ASSERT_TRUE(title) << "no title frame in the X11 window: "
                       << qPrintable(testsupport::describe(game.seen));
    say(QStringLiteral("ok: X11: the title frame in the window"));

    desktop().close(game.pid());
    ASSERT_TRUE(game.endsWithZero(EndLimit, why)) << "after the close: " << qPrintable(why);
    say(QStringLiteral("ok: X11: closed, status 0 in %1 ms").arg(game.endedAfter.count()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, XwaylandFacts, testing::Values("gnome_shell", "kwin"),
                         desktopName);

}  // namespace
}  // namespace desktoptest
