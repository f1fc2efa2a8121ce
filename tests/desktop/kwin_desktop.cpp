/*
 * Brings up a nested KWin session and then drives it by two routes. Questions and most window
 * changes go out as a small JavaScript file that KWin loads and runs, and its answers come back as
 * D-Bus calls into the one ScriptReports object. Keys, clicks and pictures go through the X
 * connection to the Xvfb around KWin. start must succeed first, as it opens that connection and
 * takes the bus name the scripts report to. Since the reports and the script's file and name are
 * shared, one script runs at a time.
 */
#include "kwin_desktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "game_run.h"
#include "xvfb.h"

namespace desktoptest {

// Receives what a KWin script reports through callDBus.
class ScriptReports : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.parumona.DesktopTest")

public:
    // Filled by report while runScript processes events; runScript empties it before each start.
    QStringList lines;

public slots:
    void report(const QString& line) { lines << line; }
};

namespace {

// ReportLimit bounds the wait for one script's end, FocusLimit the repeated tries of activate.
constexpr std::chrono::milliseconds ReportLimit{20000}, FocusLimit{10000};
const QString ReportService = QStringLiteral("net.parumona.DesktopTest");
const QString KWinService = QStringLiteral("org.kde.KWin");
const QString Scripting = QStringLiteral("org.kde.kwin.Scripting");
// One fixed name for every run, so that runScript can unload what an earlier run left behind.
const QString ScriptName = QStringLiteral("parumona-test");
// Must stay the same as the word ScriptTail reports. A body must not report this word alone, as
// the wait would then end early.
const QString EndOfReports = QStringLiteral("end");
// Each window's facts as one report, its fields apart by tabs: see WindowFields.
enum WindowField {
    // The order is that of the array in FactsBody, and the two must change together. WindowFields
    // comes last and so counts the fields, 11 here.
    FrameX,
    FrameY,
    FrameWidth,
    FrameHeight,
    Maximisable,
    Resizable,
    Active,
    FullScreen,
    ResourceClass,
    DesktopFile,
    Caption,
    WindowFields
};

// KWin 5 and 6 name the window list and the active window differently.
const char* const ScriptHead = R"(
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
const active = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
function report(line) {
    callDBus("net.parumona.DesktopTest", "/", "net.parumona.DesktopTest", "report", String(line));
}
function activate(w) {
    if (workspace.activeWindow !== undefined)
        workspace.activeWindow = w;
    else
        workspace.activeClient = w;
}
for (const w of windows) {
    if (w.pid !== PID || !w.normalWindow)
        continue;
)";
// Closes the loop that ScriptHead opens, then reports the end once, even when no window matched.
const char* const ScriptTail = R"(
}
report("end");
)";
// The raw string leaves \t for JavaScript to read as a tab. join writes booleans as "true" and
// "false", and the "-" stands for an empty desktop file name until window() turns it back.
const char* const FactsBody = R"(
    const f = w.frameGeometry;
    report([f.x, f.y, f.width, f.height, w.maximizable,
            w.resizeable, w === active, w.fullScreen, w.resourceClass, w.desktopFileName || "-",
            w.caption].join("\t"));
)";

// Geometry may come with a fraction: "99.6" gives 100. Text that is no number gives 0.
int whole(const QString& field) { return qRound(field.toDouble()); }

}  // namespace

KWinDesktop::KWinDesktop()
    : CompositorDesktop(QStringLiteral("KDE")),
      reports_(std::make_unique<ScriptReports>()) {}

// Defined here because the header only declares ScriptReports, and unique_ptr needs the whole type
// to delete it.
KWinDesktop::~KWinDesktop() = default;

// Each step needs the one before: the Xvfb gives the display KWin opens on, and the bus name must
// be taken before the first script can report. On false, why tells which step failed.
bool KWinDesktop::start(QString& why) {
    if (!canStart(why))
        return false;
    const QString size = QStringLiteral("%1x%2").arg(ScreenWidth).arg(ScreenHeight);
    if (!startXvfb(xvfb_, folder_.path(), size + QStringLiteral("x24"), hostDisplay_, why))
        return false;
    // kwin_wayland carries a file capability that a container may refuse to grant, which makes
    // it fail to start at all; a copy carries none, and KWin runs without it.
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    const QString copy = folder_.filePath(QStringLiteral("kwin_wayland"));
    if (installed.isEmpty() || !QFile::copy(installed, copy)) {
        why = QStringLiteral("kwin_wayland is not installed (scripts/setup installs it)");
        return false;
    }
    const QString sockets = QStringLiteral("/tmp/.X11-unix");
    // A display ":5" has the socket "X5".
    const QString hostSocket = QStringLiteral("X") + hostDisplay_.mid(1);
    // Xwayland's socket, beside the Xvfb's own.
    const auto xwaylandUp = [&] {
        // KWin counts as up only when both its Wayland socket and an X socket that is not the
        // Xvfb's exist.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!QFile::exists(runtime + QStringLiteral("/wayland-0")))
            return false;
        // Sockets are not regular files, so the listing needs QDir::System to include them. The
        // first socket that is not the Xvfb's is taken for Xwayland's, so no other X server may
        // share this folder.
        for (const QString& socket : QDir(sockets).entryList({QStringLiteral("X*")}, QDir::System))
            if (socket != hostSocket) {
                xwaylandDisplay_ = QStringLiteral(":") + socket.mid(1);
                return true;
            }
        return false;
    };
    // The width and height are those of the Xvfb, so that a point on KWin's screen has the same
    // coordinates on the host's.
    if (!startCompositor(
            {copy, QStringLiteral("--x11-display"), hostDisplay_, QStringLiteral("--width"),
             QString::number(ScreenWidth), QStringLiteral("--height"),
             QString::number(ScreenHeight), QStringLiteral("--socket"), QStringLiteral("wayland-0"),
             QStringLiteral("--xwayland"), QStringLiteral("--no-lockscreen")},
            {QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("XDG_CURRENT_DESKTOP=KDE"),
             QStringLiteral("DISPLAY=") + hostDisplay_, QStringLiteral("WAYLAND_DISPLAY=")},
            xwaylandUp, why))
        return false;
    if (!host_.open(hostDisplay_, why))
        return false;
    // Needs host_ open, as it sends a pointer event there.
    pointerAway();
    if (!bus().registerObject(QStringLiteral("/"), reports_.get(),
                              QDBusConnection::ExportAllSlots) ||
        !bus().registerService(ReportService)) {
        why = QStringLiteral("cannot take the name %1 on the session bus").arg(ReportService);
        return false;
    }
    // On a loaded machine KWin may take a while to run its first script.
    QStringList reports;
    // With an empty body the script only has to report its end, which proves the whole way to KWin
    // and back. One try can itself last ReportLimit, so three times that leaves room for further
    // tries.
    const bool answers = waitFor([&] { return runScript(0, {}, reports, why); }, ReportLimit * 3);
    if (!answers) {
        why = QStringLiteral("KWin does not run scripts: ") + why;
        return false;
    }
    say(QStringLiteral("KWin composites with %1, nested in the Xvfb %2")
            .arg(compositing(), hostDisplay_));
    return true;
}

// Looks for its line in KWin's support text: "Compositing Type: OpenGL" gives "OpenGL", the text
// two characters past the colon. A failed call has no arguments, so it ends at the fallback.
QString KWinDesktop::compositing() {
    QString why;
    const QDBusMessage reply =
        call(KWinService, QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
             QStringLiteral("supportInformation"), {}, why);
    for (const QString& line : reply.arguments().value(0).toString().split(u'\n'))
        if (line.startsWith(u"Compositing Type: "))
            return line.mid(line.indexOf(u':') + 2);
    return QStringLiteral("what it does not say");
}

// Writes the script, loads it under ScriptName, starts it and collects reports until the end mark
// or the limit. The body runs once for each normal window of pid, so no window means true with no
// reports.
bool KWinDesktop::runScript(pid_t pid, const QString& body, QStringList& reports, QString& why) {
    QFile script(folder_.filePath(QStringLiteral("script.js")));
    // PID is replaced in the head alone, before the body is added: for process 1234 the test reads
    // w.pid !== 1234.
    const QString text =
        QString::fromLatin1(ScriptHead).replace(QStringLiteral("PID"), QString::number(pid)) +
        body + QString::fromLatin1(ScriptTail);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        script.write(text.toUtf8()) < 0) {
        why = QStringLiteral("cannot write the script");
        return false;
    }
    // Closing writes out the buffered text, which KWin is about to read from the file.
    script.close();
    QString ignored;
    // There may be nothing to unload, as on the first run, so its error goes to ignored and not to
    // why.
    call(KWinService, QStringLiteral("/Scripting"), Scripting, QStringLiteral("unloadScript"),
         {ScriptName}, ignored);
    const QDBusMessage loaded =
        call(KWinService, QStringLiteral("/Scripting"), Scripting, QStringLiteral("loadScript"),
             {script.fileName(), ScriptName}, why);
    if (!why.isEmpty())
        return false;
    if (loaded.arguments().value(0).toInt() < 0) {
        why = QStringLiteral("KWin did not load the script");
        return false;
    }
    // An end mark left from the run before would otherwise finish the wait below at once.
    reports_->lines.clear();
    // start runs every script loaded and not yet running (KWin 5 and 6 alike).
    call(KWinService, QStringLiteral("/Scripting"), Scripting, QStringLiteral("start"), {}, why);
    const QDeadlineTimer deadline(ReportLimit);
    // The reports are D-Bus calls to this process and reach the slot only while events are
    // processed. If start failed, why is already set and the loop is skipped.
    while (why.isEmpty() && !reports_->lines.contains(EndOfReports)) {
        if (deadline.hasExpired())
            why = QStringLiteral("the script did not report its end");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Done after a timeout too, so that the next start does not find this script still loaded.
    call(KWinService, QStringLiteral("/Scripting"), Scripting, QStringLiteral("unloadScript"),
         {ScriptName}, ignored);
    reports = reports_->lines;
    reports.removeAll(EndOfReports);
    return why.isEmpty();
}

// Needs exactly one normal window: with none or two the number of reports is not 1 and the answer
// is false.
bool KWinDesktop::window(pid_t pid, WindowFacts& facts) {
    QStringList reports;
    QString why;
    if (!runScript(pid, QString::fromLatin1(FactsBody), reports, why) || reports.size() != 1)
        return false;
    const QStringList f = reports[0].split(u'\t');
    // A tab inside the caption would make a twelfth field, and the report is refused.
    if (f.size() != WindowFields)
        return false;
    // From here facts is overwritten, so a false from place leaves it partly filled.
    facts = {};
    facts.frame =
        QRect(whole(f[FrameX]), whole(f[FrameY]), whole(f[FrameWidth]), whole(f[FrameHeight]));
    // KWin 5's scripts are not told where the client area is in the frame: it is found on the
    // screen, as the title frame shows it or by the control window's colour.
    if (!place(pid, shootScreen(), facts.client))
        return false;
    facts.maximisable = f[Maximisable] == u"true";
    facts.resizable = f[Resizable] == u"true";
    facts.focused = f[Active] == u"true";
    facts.fullscreen = f[FullScreen] == u"true";
    facts.appId = f[ResourceClass];
    facts.desktopEntry = f[DesktopFile] == u"-" ? QString() : f[DesktopFile];
    facts.title = f[Caption];
    // KWin's workspace here is the whole screen, without a panel.
    facts.maximised = facts.frame == QRect(0, 0, ScreenWidth, ScreenHeight);
    facts.allowedActions = QStringList{facts.maximisable ? QStringLiteral("maximise") : QString(),
                                       facts.resizable ? QStringLiteral("resize") : QString()};
    facts.allowedActions.removeAll(QString());
    return true;
}

// Each matching window reports once. A script that fails also counts as 0.
int KWinDesktop::windowCount(pid_t pid) {
    QStringList reports;
    QString why;
    return runScript(pid, QStringLiteral("report(1);"), reports, why) ? int(reports.size()) : 0;
}

QImage KWinDesktop::shootScreen() { return host_.image(host_.root()); }

QImage KWinDesktop::shoot(pid_t pid) {
    // The same picture is searched and cut, so the client area found fits it. The cut comes from
    // the screen and shows whatever lies over the window.
    const QImage screen = shootScreen();
    QRect client;
    return place(pid, screen, client) ? screen.copy(client) : QImage();
}

// Into the bottom-right corner: KWin draws the pointer on its screen, over the windows.
void KWinDesktop::pointerAway() { host_.click({ScreenWidth - 1, ScreenHeight - 1}, 0); }

// Looks first and asks afterwards, so true means KWin itself named the window active. It relies on
// window(), so it also fails while the process has several windows.
bool KWinDesktop::activate(pid_t pid) {
    QStringList reports;
    QString why;
    WindowFacts facts;
    return waitFor(
        [&] {
            if (window(pid, facts) && facts.focused)
                return true;
            runScript(pid, QStringLiteral("activate(w);"), reports, why);
            return false;
        },
        FocusLimit);
}

// Sends nothing if the window cannot be made active or the keysym has no keycode; the caller is
// not told.
void KWinDesktop::key(pid_t pid, const QString& keysym) {
    xcb_keycode_t code = 0;
    if (!activate(pid) || !host_.keycodeOf(keysym, code))
        return;
    host_.keyDown(code);
    host_.keyUp(code);
    host_.sync();
}

// KWin repeats a held key itself, inside the client; the presses cannot be counted from here.
int KWinDesktop::holdKey(pid_t pid, const QString& keysym, int) {
    key(pid, keysym);
    return -1;
}

// Keep in step with the switch in maximise, which refuses any other path.
std::vector<MaximisePath> KWinDesktop::maximisePaths() const {
    return {MaximisePath::TitleBarDoubleClick, MaximisePath::Shortcut};
}

QString KWinDesktop::describePath(MaximisePath path) const {
    return path == MaximisePath::Shortcut ? QStringLiteral("KWin's Maximize shortcut")
                                          : Desktop::describePath(path);
}

// Invokes a KWin action by its name. It acts on the active window, so callers activate theirs
// first; true means the call went through, not that the window changed.
bool KWinDesktop::shortcut(const QString& name, QString& why) {
    call(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/kwin"),
         QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"), {name},
         why);
    return why.isEmpty();
}

QString KWinDesktop::maximise(pid_t pid, MaximisePath path) {
    WindowFacts facts;
    if (!activate(pid) || !window(pid, facts))
        return QStringLiteral("the window never became active");
    QString why;
    switch (path) {
    case MaximisePath::TitleBarDoubleClick: {
        // With the frame's top at 100 and the client's at 128 the title bar is 28 high, and the
        // click lands at 114.
        const int titleHeight = facts.client.top() - facts.frame.top();
        host_.click({facts.frame.center().x(), facts.frame.top() + titleHeight / 2}, 2);
        pointerAway();
        break;
    }
    case MaximisePath::Shortcut: shortcut(QStringLiteral("Window Maximize"), why); break;
    default: why = QStringLiteral("KWin is not asked that way here");
    }
    return why;
}

// The script picks the window by its process, so it need not be active. A failure is not passed
// on.
void KWinDesktop::unmaximise(pid_t pid) {
    QStringList reports;
    QString why;
    runScript(pid, QStringLiteral("w.setMaximize(false, false);"), reports, why);
}

void KWinDesktop::fullscreen(pid_t pid, bool on) {
    QStringList reports;
    QString why;
    runScript(pid, QStringLiteral("w.fullScreen = %1;").arg(on ? "true" : "false"), reports, why);
}

// The shortcut closes whichever window is active, so without the check it could close another one.
void KWinDesktop::close(pid_t pid) {
    QString why;
    if (activate(pid))
        shortcut(QStringLiteral("Window Close"), why);
}

}  // namespace desktoptest

#include "kwin_desktop.moc"
