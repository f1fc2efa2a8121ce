/*
 * Runs openbox on an Xvfb of its own and works it as a pager, a keyboard or a mouse would. start
 * brings up the server, the connection and then the manager, and everything else needs that
 * connection. A window is found by its process, its facts are read from the properties that it and
 * openbox set, and changes are asked of openbox by messages or made by keys and clicks. The
 * requests do not wait for their effect; a caller reads window() again to see it.
 */
#include "openbox_desktop.h"

#include <QFile>
#include <algorithm>

#include "xvfb.h"

namespace desktoptest {

namespace {

// StartLimit bounds openbox's start and also each tool of runTool; PressLimit bounds how long
// holdKey holds a key.
constexpr std::chrono::milliseconds StartLimit{30000}, FocusLimit{10000}, PressLimit{30000};
// Big enough for the window at scale 3 in fullscreen.
const QString ScreenSize = QStringLiteral("1600x1200x24");
// The action numbers of a _NET_WM_STATE message, as the window manager specification sets them.
constexpr uint32_t StateRemove = 0, StateAdd = 1;
constexpr uint32_t FromPager = 2;  // a pager's or task bar's request, which a manager obeys

// The bindings the tests use, as a player would have them: Alt+F4 closes, Super+Up maximises,
// the title bar maximises on a double click and through its maximise button.
const char* const OpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
    <keybind key="W-Up"><action name="Maximize"/></keybind>
  </keyboard>
  <mouse>
    <doubleClickTime>500</doubleClickTime>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

}  // namespace

bool OpenboxDesktop::start(QString& why) {
    if (!folder_.isValid()) {
        why = QStringLiteral("no temporary folder");
        return false;
    }
    // Fills display_, which the connection, openbox, the game and the tools all use.
    if (!startXvfb(xvfb_, folder_.path(), ScreenSize, display_, why))
        return false;
    if (!x11_.open(display_, why))
        return false;

    QFile config(folder_.filePath("openbox.xml"));
    if (!config.open(QIODevice::WriteOnly) || config.write(OpenboxConfig) < 0) {
        why = QStringLiteral("cannot write openbox's configuration");
        return false;
    }
    // Closing writes out the buffered text before openbox reads the file.
    config.close();
    if (!openbox_.start(
            {QStringLiteral("openbox"), QStringLiteral("--config-file"), config.fileName()},
            folder_.path(), {QStringLiteral("DISPLAY=") + display_}, Process::Streams::Logged,
            folder_.filePath("openbox.log"), why))
        return false;
    // A started process does not yet manage windows. A manager sets this property on the root
    // window once it has taken over, so windows opened after this are framed.
    const bool managing =
        waitFor([this] { return !x11_.cardinals(x11_.root(), "_NET_SUPPORTING_WM_CHECK").empty(); },
                StartLimit);
    if (!managing) {
        why = QStringLiteral("openbox did not start: %1")
                  .arg(readLog(folder_.filePath("openbox.log")));
        return false;
    }
    return true;
}

// Forces Qt onto X11 and clears what the tester's own session may have set: an inherited scale
// factor would change the size of the game's picture. An entry with nothing after = is a name to
// take away.
QStringList OpenboxDesktop::clientEnvironment() const {
    return {QStringLiteral("DISPLAY=") + display_,
            QStringLiteral("QT_QPA_PLATFORM=xcb"),
            QStringLiteral("WAYLAND_DISPLAY="),
            QStringLiteral("QT_SCALE_FACTOR="),
            QStringLiteral("QT_SCREEN_SCALE_FACTORS="),
            QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR="),
            QStringLiteral("LC_ALL=C.UTF-8")};
}

// Gives the window only when the process has exactly one. With a second window beside it the
// answer is none, and the methods that use it then do nothing or fail.
xcb_window_t OpenboxDesktop::windowOf(pid_t pid) {
    const std::vector<xcb_window_t> windows = x11_.windowsOf(pid);
    return windows.size() == 1 ? windows.front() : xcb_window_t{XCB_WINDOW_NONE};
}

int OpenboxDesktop::windowCount(pid_t pid) { return static_cast<int>(x11_.windowsOf(pid).size()); }

// Adds the borders openbox reports to the client area. A client of 200x200 at (100, 120) with
// extents 1, 1, 20, 5 gives a frame of 202x225 at (99, 100).
QRect OpenboxDesktop::frameOf(xcb_window_t window) {
    const QRect client = x11_.geometryOnScreen(window);
    std::vector<uint32_t> extents = x11_.cardinals(window, "_NET_FRAME_EXTENTS");
    // A window without the property gets four zeros, so its frame is its client area.
    extents.resize(4, 0);  // left, right, top, bottom
    return client.adjusted(-static_cast<int>(extents[0]), -static_cast<int>(extents[2]),
                           static_cast<int>(extents[1]), static_cast<int>(extents[3]));
}

// False until openbox has set both properties on the window, so a caller can poll it; facts is
// untouched until then.
bool OpenboxDesktop::window(pid_t pid, WindowFacts& facts) {
    const xcb_window_t window = windowOf(pid);
    // Not before openbox manages it: it has then framed it and said what it may do with it.
    if (window == XCB_WINDOW_NONE || x11_.cardinals(window, "_NET_FRAME_EXTENTS").empty() ||
        x11_.cardinals(window, "_NET_WM_ALLOWED_ACTIONS").empty())
        return false;
    facts = {};
    facts.title = QString::fromUtf8(x11_.bytes(window, "_NET_WM_NAME"));
    // WM_CLASS holds two strings, each ended by a zero byte: the instance, then the class.
    // "game\0Game\0" splits into "game", "Game" and an empty rest, and the second is the class.
    const QList<QByteArray> wmClass = x11_.bytes(window, "WM_CLASS").split('\0');
    facts.appId = wmClass.size() > 1 ? QString::fromLatin1(wmClass[1]) : QString();
    facts.desktopEntry = QString::fromUtf8(x11_.bytes(window, "_KDE_NET_WM_DESKTOP_FILE"));
    facts.client = x11_.geometryOnScreen(window);
    facts.frame = frameOf(window);
    facts.allowedActions = x11_.atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
    // One direction is enough to call the window maximisable, while maximised below needs both.
    facts.maximisable = facts.allowedActions.contains(u"_NET_WM_ACTION_MAXIMIZE_HORZ") ||
                        facts.allowedActions.contains(u"_NET_WM_ACTION_MAXIMIZE_VERT");
    facts.resizable = facts.allowedActions.contains(u"_NET_WM_ACTION_RESIZE");
    const QStringList state = x11_.atomNames(window, "_NET_WM_STATE");
    facts.maximised = state.contains(u"_NET_WM_STATE_MAXIMIZED_VERT") &&
                      state.contains(u"_NET_WM_STATE_MAXIMIZED_HORZ");
    facts.fullscreen = state.contains(u"_NET_WM_STATE_FULLSCREEN");
    const std::vector<uint32_t> active = x11_.cardinals(x11_.root(), "_NET_ACTIVE_WINDOW");
    // The root window names the active window by its id; a missing property means no focus.
    facts.focused = !active.empty() && active[0] == window;
    facts.dialog =
        x11_.atomNames(window, "_NET_WM_WINDOW_TYPE").contains(u"_NET_WM_WINDOW_TYPE_DIALOG");
    return true;
}

// Reads the window itself, not a cut from the screen; a null picture when there is not exactly one
// window.
QImage OpenboxDesktop::shoot(pid_t pid) {
    const xcb_window_t window = windowOf(pid);
    return window == XCB_WINDOW_NONE ? QImage() : x11_.image(window);
}

QImage OpenboxDesktop::shootScreen() { return x11_.image(x11_.root()); }

// Keys go to the window that has the focus, so this waits until the server names this one. Typing
// right after the request could reach another window.
bool OpenboxDesktop::focusOn(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE)
        return false;
    x11_.setFocus(window);
    return waitFor([&] { return x11_.focus() == window; }, FocusLimit);
}

// Releases in the reverse order, so that a modifier given first is held throughout: Super down, Up
// down, Up up, Super up.
void OpenboxDesktop::pressKeys(const std::vector<xcb_keycode_t>& codes) {
    for (xcb_keycode_t code : codes)
        x11_.keyDown(code);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        x11_.keyUp(*code);
}

// Nothing is pressed if the focus or the keycode is missing, and the caller is not told.
void OpenboxDesktop::key(pid_t pid, const QString& keysym) {
    xcb_keycode_t code = 0;
    if (focusOn(windowOf(pid)) && x11_.keycodeOf(keysym, code))
        pressKeys({code});
}

void OpenboxDesktop::keyCode(pid_t pid, xcb_keycode_t code) {
    if (focusOn(windowOf(pid)))
        pressKeys({code});
}

// Holds the key until the window has had at least the asked number of presses and returns how many
// it had. That may be more, as repeats go on until the release, or fewer when PressLimit runs out;
// 0 also means the key was never pressed.
int OpenboxDesktop::holdKey(pid_t pid, const QString& keysym, int presses) {
    const xcb_window_t window = windowOf(pid);
    xcb_keycode_t code = 0;
    if (!focusOn(window) || !x11_.keycodeOf(keysym, code))
        return 0;
    // The window's presses, seen on a connection of the test's own that listens on the window.
    x11_.selectKeyPresses(window, true);
    // Drops presses that came before the key goes down, so that they are not counted.
    x11_.keyPressesSince();
    int seen = 0;
    x11_.keyDown(code);
    // One keyDown is enough: the X server repeats a held key, and each repeat reaches the window
    // as another press.
    waitFor(
        [&] {
            seen += x11_.keyPressesSince();
            return seen >= presses;
        },
        PressLimit);
    x11_.keyUp(code);
    // Takes in the repeats that came between the last look and the release.
    seen += x11_.keyPressesSince();
    x11_.selectKeyPresses(window, false);
    return seen;
}

std::vector<MaximisePath> OpenboxDesktop::maximisePaths() const {
    return {MaximisePath::Request, MaximisePath::TitleBarDoubleClick, MaximisePath::MaximiseButton,
            MaximisePath::Shortcut};
}

// The maximise button. openbox's title bar has the caption, then the buttons to minimise, to
// maximise and to close, each a small square window of its own; it leaves out the maximise button
// where the window may not be maximised.
bool OpenboxDesktop::maximiseButton(xcb_window_t window, QRect& button) {
    constexpr int ButtonsRightOfCaption = 3;
    const QRect frame = frameOf(window), client = x11_.geometryOnScreen(window);
    // The title bar is what lies between the frame's top and the client's, over the whole width of
    // the frame.
    const QRect titleBar(frame.left(), frame.top(), frame.width(), client.top() - frame.top());
    xcb_window_t top = window;
    // openbox puts the client inside windows of its own. Climbing to the one just below the root
    // gives the window that holds the whole decoration.
    while (x11_.parent(top) != x11_.root() && x11_.parent(top) != XCB_WINDOW_NONE)
        top = x11_.parent(top);
    std::vector<QRect> squares, strips;
    // Walks the tree under that window with a stack. The client and hidden windows are skipped
    // together with their children, so nothing the game draws is taken for a button.
    std::vector<xcb_window_t> pending{top};
    while (!pending.empty()) {
        const xcb_window_t candidate = pending.back();
        pending.pop_back();
        if (candidate == window || !x11_.viewable(candidate))
            continue;
        const QRect place = x11_.geometryOnScreen(candidate);
        if (titleBar.contains(place) && place.height() < titleBar.height()) {
            // Square pieces are buttons; a width of 1 is left out, as a 1x1 window would also be
            // square. Among the rest, only pieces taller than half the title bar can be the
            // caption.
            if (place.width() == place.height() && place.width() > 1)
                squares.push_back(place);
            else if (place.height() > titleBar.height() / 2)
                strips.push_back(place);
        }
        for (xcb_window_t child : x11_.children(candidate))
            pending.push_back(child);
    }
    // The caption: the widest strip that holds no button (the title bar itself holds them all).
    QRect caption;
    for (const QRect& strip : strips) {
        const bool holdsButton =
            std::any_of(squares.begin(), squares.end(),
                        [&](const QRect& square) { return strip.contains(square); });
        if (!holdsButton && strip.width() > caption.width())
            caption = strip;
    }
    // A square left of the caption's right end, such as a window icon, is not one of the three
    // buttons.
    std::erase_if(squares, [&](const QRect& square) { return square.left() < caption.right(); });
    std::sort(squares.begin(), squares.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    // Without the maximise button only two squares remain, and taking the second would give the
    // close button.
    if (squares.size() != ButtonsRightOfCaption)
        return false;
    // Sorted from left to right, squares at 300, 320 and 340 give the one at 320.
    button = squares[1];
    return true;
}

// A text says why the window could not be asked. An empty answer does not say that the window is
// maximised; the caller has to look.
QString OpenboxDesktop::maximise(pid_t pid, MaximisePath path) {
    const xcb_window_t window = windowOf(pid);
    if (window == XCB_WINDOW_NONE)
        return QStringLiteral("no window");
    const QRect frame = frameOf(window), client = x11_.geometryOnScreen(window);
    const int titleHeight = client.top() - frame.top();
    switch (path) {
    case MaximisePath::Request:
        // Both directions go in one message, so that openbox changes them in a single step.
        x11_.sendToManager(window, "_NET_WM_STATE",
                           {StateAdd, x11_.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                            x11_.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), FromPager});
        break;
    case MaximisePath::TitleBarDoubleClick:
        // With the frame's top at 100 and a title bar 20 high the clicks land at 110, in the
        // middle of the frame's width, away from the buttons at the right.
        x11_.click({frame.center().x(), frame.top() + titleHeight / 2}, 2);
        break;
    case MaximisePath::MaximiseButton: {
        // A click where the button would be would land on another button.
        QRect button;
        if (!maximiseButton(window, button))
            return QStringLiteral("openbox shows no maximise button on its title bar");
        x11_.click(button.center(), 1);
        break;
    }
    case MaximisePath::Shortcut: {
        // Super and Up are the W-Up binding of OpenboxConfig; the two must change together.
        xcb_keycode_t super = 0, up = 0;
        if (focusOn(window) && x11_.keycodeOf(QStringLiteral("Super_L"), super) &&
            x11_.keycodeOf(QStringLiteral("Up"), up))
            pressKeys({super, up});
        break;
    }
    }
    return {};
}

void OpenboxDesktop::unmaximise(pid_t pid) {
    const xcb_window_t window = windowOf(pid);
    if (window != XCB_WINDOW_NONE)
        x11_.sendToManager(window, "_NET_WM_STATE",
                           {StateRemove, x11_.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                            x11_.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), FromPager});
}

// The 0 fills the place of a second state, which this message does not need.
void OpenboxDesktop::fullscreen(pid_t pid, bool on) {
    const xcb_window_t window = windowOf(pid);
    if (window != XCB_WINDOW_NONE)
        x11_.sendToManager(
            window, "_NET_WM_STATE",
            {on ? StateAdd : StateRemove, x11_.atom("_NET_WM_STATE_FULLSCREEN"), 0, FromPager});
}

// Asks openbox to close the window, as a task bar does, so the game can end by itself and give its
// exit status.
void OpenboxDesktop::close(pid_t pid) {
    const xcb_window_t window = windowOf(pid);
    if (window != XCB_WINDOW_NONE)
        x11_.sendToManager(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, FromPager});
}

// Runs a program on this display and waits for it. True needs both an end within StartLimit and
// status 0. output gets what the tool printed, also when it failed, or the reason when it could
// not be started.
bool OpenboxDesktop::runTool(const QStringList& argv, QString& output) {
    Process tool;
    const QString log = folder_.filePath(QStringLiteral("tool.log"));
    // The log's name is the same for each tool, so an earlier tool's text must not be read as this
    // one's.
    QFile::remove(log);
    if (!tool.start(argv, folder_.path(), {QStringLiteral("DISPLAY=") + display_},
                    Process::Streams::Logged, log, output))
        return false;
    const bool done = tool.waitEnd(StartLimit) && tool.status() == 0;
    output = readLog(log);
    return done;
}

}  // namespace desktoptest
