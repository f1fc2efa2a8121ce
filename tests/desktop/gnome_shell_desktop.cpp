#include "gnome_shell_desktop.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QThread>

#include "on_desktop.h"
#include "xvfb.h"
// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>  // XStringToKeysym alone
#include <X11/keysym.h>

using WindowProperties = QMap<quint64, QVariantMap>;
Q_DECLARE_METATYPE(WindowProperties)

namespace desktoptest {

namespace {

constexpr std::chrono::milliseconds AnswerLimit{90000}, OverviewLimit{30000}, EscapeAnswer{3000},
    FocusLimit{10000}, FocusAnswer{3000};
constexpr int LeftButton = 0x110;  // BTN_LEFT of linux/input-event-codes.h
// A button stays down, and up before the next press, as a hand holds it: a title bar answers a
// press by asking the compositor to move the window, and a move asked for after the release
// would be begun all the same by GNOME Shell 48, which then takes the next Enter as its end.
constexpr unsigned long ButtonHoldMs = 60;
constexpr uint WaylandClient = 0;
// Qt's own title bar over its windows here: its middle is this far above the client area, and
// its maximise button this far left of the client area's right edge.
constexpr int TitleBarMiddle = 14, MaximiseButtonLeft = 36, TitleBarClick = 100;
const QString Shell = QStringLiteral("org.gnome.Shell");
const QString RemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
// GNOME Shell answers its screenshots and introspection only to callers owning one of these.
const QStringList TrustedNames = {QStringLiteral("org.gnome.Screenshot"),
                                  QStringLiteral("org.freedesktop.impl.portal.desktop.gtk")};
const QRegularExpression PublicDisplay(QStringLiteral("Using public X11 display (:[0-9]+)"));

}  // namespace

bool GnomeShellDesktop::start(QString& why) {
    qDBusRegisterMetaType<QVariantMap>();
    qDBusRegisterMetaType<WindowProperties>();
    if (!canStart(why))
        return false;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const auto ready = [&] {
        const auto found = PublicDisplay.match(readLog(logPath()));
        if (!QFile::exists(runtime + QStringLiteral("/wayland-0")) || !found.hasMatch())
            return false;
        xwaylandDisplay_ = found.captured(1);
        return true;
    };
    if (!startCompositor({QStringLiteral("gnome-shell"), QStringLiteral("--headless"),
                          QStringLiteral("--wayland"), QStringLiteral("--virtual-monitor"),
                          QStringLiteral("%1x%2").arg(ScreenWidth).arg(ScreenHeight)},
                         {QStringLiteral("XDG_SESSION_TYPE=wayland"),
                          QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"), QStringLiteral("DISPLAY="),
                          QStringLiteral("WAYLAND_DISPLAY=")},
                         ready, why))
        return false;
    const QStringList auth = QDir(runtime).entryList({QStringLiteral(".mutter-Xwaylandauth.*")},
                                                     QDir::Files | QDir::Hidden);
    if (!auth.isEmpty())
        xauthority_ = runtime + u'/' + auth.first();
    for (const QString& trusted : TrustedNames)
        if (!bus().registerService(trusted)) {
            why = QStringLiteral("cannot own %1 on the session bus").arg(trusted);
            return false;
        }
    // On a loaded machine the shell may take a while to answer its first calls.
    if (!waitFor([&] { return windowsOf(0, why), why.isEmpty(); }, AnswerLimit)) {
        why = QStringLiteral("GNOME Shell does not answer: ") + why;
        return false;
    }
    // It starts in its overview, where windows are shown small; Escape leaves it.
    if (!leaveOverview()) {
        why = QStringLiteral("GNOME Shell stays in its overview");
        return false;
    }
    return true;
}

bool GnomeShellDesktop::overviewActive() {
    QString why;
    const QDBusMessage reply =
        call(Shell, QStringLiteral("/org/gnome/Shell"),
             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {Shell, QStringLiteral("OverviewActive")}, why);
    return !why.isEmpty() || reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

std::vector<GnomeShellDesktop::Introspected> GnomeShellDesktop::windowsOf(pid_t pid, QString& why) {
    const QDBusMessage reply =
        call(Shell, QStringLiteral("/org/gnome/Shell/Introspect"),
             QStringLiteral("org.gnome.Shell.Introspect"), QStringLiteral("GetWindows"), {}, why);
    std::vector<Introspected> windows;
    if (!why.isEmpty())
        return windows;
    const QString wanted = captionOf(pid);
    const auto found =
        qdbus_cast<WindowProperties>(reply.arguments().value(0).value<QDBusArgument>());
    for (const QVariantMap& p : found) {
        if (p.value(QStringLiteral("title")).toString() != wanted)
            continue;
        Introspected window;
        window.clientType = int(p.value(QStringLiteral("client-type")).toUInt());
        window.size = QSize(int(p.value(QStringLiteral("width")).toUInt()),
                            int(p.value(QStringLiteral("height")).toUInt()));
        window.focused = p.value(QStringLiteral("has-focus")).toBool();
        window.appId = p.value(QStringLiteral("app-id")).toString();
        window.wmClass = p.value(QStringLiteral("wm-class")).toString();
        windows.push_back(window);
    }
    return windows;
}

QImage GnomeShellDesktop::screenshot(bool cursor, QString& why) {
    const QString file = folder_.filePath(QStringLiteral("screen.png"));
    QFile::remove(file);
    const QDBusMessage reply =
        call(Shell + QStringLiteral(".Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
             Shell + QStringLiteral(".Screenshot"), QStringLiteral("Screenshot"),
             {cursor, false, file}, why);
    if (why.isEmpty() && !reply.arguments().value(0).toBool())
        why = QStringLiteral("no screenshot taken");
    return why.isEmpty() ? QImage(file) : QImage();
}

QImage GnomeShellDesktop::shootScreen() {
    QString why;
    return screenshot(false, why);
}

bool GnomeShellDesktop::window(pid_t pid, WindowFacts& facts) {
    QString why;
    const std::vector<Introspected> windows = windowsOf(pid, why);
    // Shown, not only made: a window about to show is first put out of the way, small.
    if (windows.size() != 1 || (!isControl(pid) && (windows[0].size.width() < FrameSide ||
                                                    windows[0].size.height() < FrameSide)))
        return false;
    const Introspected& w = windows[0];
    QRect client;
    // It may show its overview late, after the start.
    if (!leaveOverview() || !place(pid, screenshot(false, why), client))
        return false;
    facts = {};
    facts.title = captionOf(pid);
    facts.appId = w.wmClass;
    facts.desktopEntry = w.appId.endsWith(QStringLiteral(".desktop"))
                             ? w.appId.chopped(int(QStringLiteral(".desktop").size()))
                             : w.appId;
    facts.client = client;
    // Qt's decoration: a border as wide on the left, the right and the bottom; the title above.
    const int border = (w.size.width() - client.width()) / 2;
    const int title = w.size.height() - client.height() - border;
    facts.frame = QRect(client.topLeft() - QPoint(border, title), w.size);
    facts.maximised = w.size.width() >= ScreenWidth;
    facts.focused = w.focused;
    return true;
}

int GnomeShellDesktop::windowCount(pid_t pid) {
    QString why;
    return int(windowsOf(pid, why).size());
}

int GnomeShellDesktop::clientType(pid_t pid) {
    QString why;
    const std::vector<Introspected> windows = windowsOf(pid, why);
    return windows.size() == 1 ? windows[0].clientType : -1;
}

QImage GnomeShellDesktop::shoot(pid_t pid) {
    QString why;
    if (overviewActive())
        return {};
    const QImage screen = screenshot(false, why);
    QRect client;
    return place(pid, screen, client) ? screen.copy(client) : QImage();
}

QString GnomeShellDesktop::sessionCall(const QString& method, const QVariantList& arguments) {
    QString why;
    call(RemoteDesktop, session_, RemoteDesktop + QStringLiteral(".Session"), method, arguments,
         why);
    return why;
}

QString GnomeShellDesktop::startInput() {
    if (!session_.isEmpty())
        return {};
    QString why;
    const QDBusMessage made = call(RemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                   RemoteDesktop, QStringLiteral("CreateSession"), {}, why);
    if (!why.isEmpty())
        return why;
    session_ = made.arguments().value(0).value<QDBusObjectPath>().path();
    if (QString notStarted = sessionCall(QStringLiteral("Start"), {}); !notStarted.isEmpty())
        return notStarted;
    // A new session loses its first key: a Shift, which changes nothing, goes first.
    return keysyms({XK_Shift_L});
}

QString GnomeShellDesktop::keysyms(const std::vector<uint>& keys) {
    if (QString why = startInput(); !why.isEmpty())
        return why;
    for (uint key : keys)
        if (QString why = sessionCall(QStringLiteral("NotifyKeyboardKeysym"), {key, true});
            !why.isEmpty())
            return why;
    for (auto key = keys.crbegin(); key != keys.crend(); ++key)
        if (QString why = sessionCall(QStringLiteral("NotifyKeyboardKeysym"), {*key, false});
            !why.isEmpty())
            return why;
    return {};
}

// The pointer moves relatively here: first into the bottom-right corner, away from the hot
// corner, then to the point. GNOME Shell finds the window under the pointer only when it next
// paints, so a click right after the move would go where the pointer was: a screenshot with the
// pointer makes it paint.
QString GnomeShellDesktop::pointerTo(QPoint at) {
    if (QString why = startInput(); !why.isEmpty())
        return why;
    const double far = 4 * ScreenWidth;
    QString why = sessionCall(QStringLiteral("NotifyPointerMotionRelative"), {far, far});
    if (why.isEmpty())
        why =
            sessionCall(QStringLiteral("NotifyPointerMotionRelative"),
                        {double(at.x() - (ScreenWidth - 1)), double(at.y() - (ScreenHeight - 1))});
    if (why.isEmpty())
        screenshot(true, why);
    return why;
}

QString GnomeShellDesktop::click(int count) {
    for (int i = 0; i < count; ++i)
        for (bool pressed : {true, false}) {
            if (QString why =
                    sessionCall(QStringLiteral("NotifyPointerButton"), {LeftButton, pressed});
                !why.isEmpty())
                return why;
            QThread::msleep(ButtonHoldMs);
        }
    // Out of the way, into the bottom-right corner: the pointer shows on the screenshots.
    const double far = 4 * ScreenWidth;
    return sessionCall(QStringLiteral("NotifyPointerMotionRelative"), {far, far});
}

bool GnomeShellDesktop::leaveOverview() {
    return waitFor(
        [&] {
            if (!overviewActive())
                return true;
            keysyms({XK_Escape});
            return waitFor([&] { return !overviewActive(); }, EscapeAnswer);
        },
        OverviewLimit);
}

bool GnomeShellDesktop::focusOn(pid_t pid) {
    WindowFacts facts;
    return waitFor(
        [&] {
            // Keys in the overview go to its search, and its windows are pictures of them.
            if (!leaveOverview() || !window(pid, facts))
                return false;
            if (facts.focused)
                return true;
            // Into the client area, which the game ignores, not on its title bar, where a press
            // asks the compositor to begin moving the window. The click parks the pointer after.
            pointerTo(facts.client.center());
            click(1);
            return waitFor([&] { return window(pid, facts) && facts.focused; }, FocusAnswer);
        },
        FocusLimit);
}

void GnomeShellDesktop::key(pid_t pid, const QString& keysym) {
    if (focusOn(pid))
        keysyms({uint(XStringToKeysym(keysym.toLatin1().constData()))});
}

// Mutter repeats a held key inside the client; the presses cannot be counted from here.
int GnomeShellDesktop::holdKey(pid_t pid, const QString& keysym, int) {
    key(pid, keysym);
    return -1;
}

namespace {
// Where Qt has it (6.8 on), its GNOME-like title bar goes over every window on GNOME, the
// control's and the game's: it has GNOME's default buttons, a close button alone, and a press on
// it begins a move, so that a double click there does not maximise the resizable control either.
// Qt's plain title bar has a maximise button, and ignores a double click.
bool qtHasGnomeTitleBar() {
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/wayland-decoration-client"));
    return plugins.exists(QStringLiteral("libadwaita.so"));
}
}  // namespace

std::vector<MaximisePath> GnomeShellDesktop::maximisePaths() const {
    if (qtHasGnomeTitleBar())
        return {MaximisePath::Shortcut};
    return {MaximisePath::MaximiseButton, MaximisePath::Shortcut};
}

QString GnomeShellDesktop::maximise(pid_t pid, MaximisePath path) {
    WindowFacts facts;
    if (!window(pid, facts))
        return QStringLiteral("no window");
    const int titleBar = facts.client.top() - TitleBarMiddle;
    switch (path) {
    case MaximisePath::MaximiseButton:
        if (QString why = pointerTo(
                {facts.client.left() + facts.client.width() - MaximiseButtonLeft, titleBar});
            !why.isEmpty())
            return why;
        return click(1);
    case MaximisePath::TitleBarDoubleClick:
        if (QString why = pointerTo({facts.client.left() + TitleBarClick, titleBar});
            !why.isEmpty())
            return why;
        return click(2);
    case MaximisePath::Shortcut:
        if (!focusOn(pid))
            return QStringLiteral("the window never had the focus");
        return keysyms({XK_Super_L, XK_Up});
    case MaximisePath::Request: break;
    }
    return QStringLiteral("GNOME Shell is not asked that way here");
}

void GnomeShellDesktop::unmaximise(pid_t pid) {
    if (focusOn(pid))
        keysyms({XK_Super_L, XK_Down});
}

void GnomeShellDesktop::fullscreen(pid_t, bool) {}

void GnomeShellDesktop::close(pid_t pid) {
    if (focusOn(pid))
        keysyms({XK_Alt_L, XK_F4});
}

}  // namespace desktoptest
