/*
 * Runs a private headless sway for the tests and turns each request about a window into an IPC
 * message, a wtype run or a grim run. start() must succeed first: it builds the runtime folder,
 * launches sway, connects the IPC socket and puts a lasting keyboard on the seat, in that order.
 * After that, window facts are read afresh from sway's tree, found by the client's pid, and go
 * through ask(), which blocks on the one shared socket. Keys go to whichever window has the focus,
 * so they are sent only after focusOn() has seen the target focused. Helper programs share the
 * temporary folder for their logs and pictures.
 */
#include "sway_desktop.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>

namespace desktoptest {

namespace {

// StartLimit is used twice in start(), once for sway's sockets and once for the keyboard, so a
// slow start may take up to twice this long.
constexpr std::chrono::milliseconds StartLimit{30000}, FocusLimit{10000}, ToolLimit{30000};
// Covers one whole exchange in ask(), request and answer together, not each read or write.
constexpr std::chrono::milliseconds AnswerLimit{10000};
constexpr int OutputWidth = 1600, OutputHeight = 1200;  // room for the frame at scale 3
// The IPC's message types.
constexpr quint32 RunCommand = 0, GetTree = 4, GetInputs = 100;
// Opens every message in both directions. With the two 32-bit numbers after it, the length and the
// type, the header is 6 + 8 = 14 bytes.
const QByteArray Magic = QByteArrayLiteral("i3-ipc");
constexpr int HeaderSize = 6 + 2 * sizeof(quint32);
// How long a held key stays down: long enough for many of the seat's repeats.
const QString HoldMs = QStringLiteral("3000");
// Long enough for any test: the seat's keyboard lives as long as sway does.
const QString KeyboardMs = QStringLiteral("36000000");

// Black behind the windows: around a window that keeps its size in a larger place, the tests read
// the frame against it.
const QString Config = QStringLiteral(
    "xwayland disable\n"
    "output * resolution %1x%2 position 0 0 scale 1\n"
    "output * bg #000000 solid_color\n"
    "default_border none\n"
    "default_floating_border none\n");

// Only the last 2000 bytes, so that a failure message stays readable; empty when the log cannot be
// opened.
QString readLog(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000))
                                          : QString();
}

// Reads or writes all of the bytes before the deadline.
bool transfer(int fd, char* bytes, qsizetype size, bool reading,
              std::chrono::steady_clock::time_point deadline) {
    // A stream socket may pass on fewer bytes than asked for, so the loop advances until none are
    // left. A size of 0 succeeds at once, without touching the socket.
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time is worked out again on each round, so many small pieces cannot
        // stretch the deadline.
        pollfd ready{fd, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        const ssize_t done = reading ? read(fd, bytes, static_cast<size_t>(size))
                                     : write(fd, bytes, static_cast<size_t>(size));
        // A read of 0 means the other end has closed; waiting longer would bring nothing.
        if (done <= 0)
            return false;
        bytes += done;
        size -= done;
    }
    return true;
}

// Walks the tree depth first and appends to views. Floating windows hang in a list of their own,
// so both lists are followed; a node without a pid reads as -1 and matches no process.
void collectViews(const QJsonObject& node, pid_t pid, std::vector<QJsonObject>& views) {
    if (node.value(u"pid").toInt(-1) == pid)
        views.push_back(node);
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            collectViews(child.toObject(), pid, views);
}

// Missing members read as 0, so an absent rectangle becomes an empty one at the origin.
QRect rectOf(const QJsonValue& value) {
    const QJsonObject rect = value.toObject();
    return {rect.value(u"x").toInt(), rect.value(u"y").toInt(), rect.value(u"width").toInt(),
            rect.value(u"height").toInt()};
}

}  // namespace

// The keyboard's wtype is a client of sway and is stopped before it. folder_ is declared before
// the processes, so it is destroyed after them and their files outlast them.
SwayDesktop::~SwayDesktop() {
    if (ipc_ >= 0)
        ::close(ipc_);
    keyboard_.terminate();
    sway_.terminate();
}

QSize SwayDesktop::outputSize() { return {OutputWidth, OutputHeight}; }

// On failure, why says which step stopped and the later steps are not tried; the destructor clears
// up whatever was already running.
bool SwayDesktop::start(QString& why) {
    if (geteuid() == 0) {
        why = QStringLiteral(
            "sway refuses to run as root: tests/shell/desktop_session.sh runs the tests as an "
            "unprivileged user");
        return false;
    }
    for (const char* tool : {"sway", "wtype", "grim"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            why = QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(tool);
            return false;
        }
    // A runtime folder of its own (QTemporaryDir makes it 0700): its sockets are the test's.
    runtime_ = folder_.filePath(QStringLiteral("runtime"));
    if (!folder_.isValid() || !QDir().mkdir(runtime_) ||
        !QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        why = QStringLiteral("no temporary folder");
        return false;
    }
    QFile config(folder_.filePath(QStringLiteral("sway.config")));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(Config.arg(OutputWidth).arg(OutputHeight).toUtf8()) < 0) {
        why = QStringLiteral("cannot write sway's configuration");
        return false;
    }
    // Closing flushes the text to disk, which has to happen before sway is started and reads it.
    config.close();
    const QString log = folder_.filePath(QStringLiteral("sway.log"));
    if (!sway_.start(
            {QStringLiteral("sway"), QStringLiteral("-c"), config.fileName()}, folder_.path(),
            {QStringLiteral("XDG_RUNTIME_DIR=") + runtime_, QStringLiteral("WLR_BACKENDS=headless"),
             QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"), QStringLiteral("WLR_RENDERER=pixman"),
             QStringLiteral("WAYLAND_DISPLAY="), QStringLiteral("DISPLAY="),
             QStringLiteral("SWAYSOCK=")},
            Process::Streams::Logged, log, why))
        return false;
    // sway puts the user's id and its own pid in the socket's name, so the path is known only once
    // it has been started.
    const QString ipc =
        QStringLiteral("%1/sway-ipc.%2.%3.sock").arg(runtime_).arg(getuid()).arg(sway_.pid());
    const bool listening = waitFor(
        [&] {
            // The display's number is sway's choice, so it is found from the lock file:
            // wayland-1.lock gives wayland-1. The folder was made new for this run, so no other
            // compositor's lock can be in it.
            const QStringList locks =
                QDir(runtime_).entryList({QStringLiteral("wayland-*.lock")}, QDir::Files);
            if (!QFile::exists(ipc) || locks.isEmpty())
                return false;
            waylandDisplay_ = locks.front().chopped(QStringLiteral(".lock").size());
            // The lock file alone is not enough: clients connect to the socket beside it, so that
            // must exist too.
            return QFile::exists(runtime_ + u'/' + waylandDisplay_);
        },
        StartLimit);
    if (!listening) {
        why = QStringLiteral("sway did not start: %1").arg(readLog(log));
        return false;
    }
    ipcPath_ = ipc;
    ipc_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = ipc.toLocal8Bit();
    // The path must leave room for its closing zero: with the 108 bytes Linux gives sun_path, 107
    // is the longest that passes. The zero itself comes from the address being cleared above.
    if (ipc_ < 0 || path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        why = QStringLiteral("no socket for sway's IPC at %1").arg(ipc);
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (connect(ipc_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        why = QStringLiteral("cannot reach sway's IPC at %1: %2")
                  .arg(ipc, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }

    // The seat's keyboard for the whole session: each wtype brings a keyboard of its own, and
    // without one already on the seat the first key of each would be lost.
    if (!keyboard_.start({QStringLiteral("wtype"), QStringLiteral("-s"), KeyboardMs},
                         folder_.path(), clientEnvironment(), Process::Streams::Logged,
                         folder_.filePath(QStringLiteral("keyboard.log")), why))
        return false;
    const bool keyboard = waitFor(
        [&] {
            // That wtype has started does not mean that sway has taken its keyboard, so the seat
            // is asked. An unanswered request parses to an empty array and is simply tried again.
            const QJsonArray inputs = QJsonDocument::fromJson(ask(GetInputs, {})).array();
            return std::any_of(inputs.begin(), inputs.end(), [](const QJsonValue& input) {
                return input.toObject().value(u"type").toString() == u"keyboard";
            });
        },
        StartLimit);
    if (!keyboard) {
        why = QStringLiteral("wtype's keyboard never reached the seat: %1")
                  .arg(readLog(folder_.filePath(QStringLiteral("keyboard.log"))));
        return false;
    }
    return true;
}

// Complete only once start() has found the display's name and the IPC path; start() itself first
// uses it for the keyboard, after both are set.
QStringList SwayDesktop::clientEnvironment() const {
    return {QStringLiteral("XDG_RUNTIME_DIR=") + runtime_,
            QStringLiteral("WAYLAND_DISPLAY=") + waylandDisplay_,
            QStringLiteral("SWAYSOCK=") + ipcPath_,
            QStringLiteral("QT_QPA_PLATFORM=wayland"),
            QStringLiteral("DISPLAY="),
            QStringLiteral("QT_SCALE_FACTOR="),
            QStringLiteral("QT_SCREEN_SCALE_FACTORS="),
            QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR="),
            QStringLiteral("LC_ALL=C.UTF-8")};
}

// Strictly one request, then its answer. The numbers go out in the machine's own byte order, as
// the protocol has them: "output * scale 2" is 16 bytes, so 14 + 16 = 30 are sent.
QByteArray SwayDesktop::ask(quint32 type, const QByteArray& payload) {
    if (ipc_ < 0)
        return {};
    const auto deadline = std::chrono::steady_clock::now() + AnswerLimit;
    QByteArray message = Magic;
    const quint32 header[] = {static_cast<quint32>(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message += payload;
    QByteArray answer(HeaderSize, '\0');
    if (!transfer(ipc_, message.data(), message.size(), false, deadline) ||
        !transfer(ipc_, answer.data(), HeaderSize, true, deadline) || !answer.startsWith(Magic))
        return {};
    quint32 answerHeader[2];
    // Copied rather than cast, since the numbers start 6 bytes in, where a quint32 need not be
    // aligned.
    std::memcpy(answerHeader, answer.constData() + Magic.size(), sizeof answerHeader);
    QByteArray body(static_cast<qsizetype>(answerHeader[0]), '\0');
    if (!transfer(ipc_, body.data(), body.size(), true, deadline))
        return {};
    return body;
}

// sway answers with one result for each command in the text; the first that failed is reported. An
// empty return means that all succeeded, while a lost answer gives a message of its own.
QString SwayDesktop::command(const QString& text) {
    const QJsonArray results = QJsonDocument::fromJson(ask(RunCommand, text.toUtf8())).array();
    if (results.isEmpty())
        return QStringLiteral("no answer from sway to %1").arg(text);
    for (const QJsonValue& result : results)
        if (!result.toObject().value(u"success").toBool())
            return QStringLiteral("%1: %2").arg(text, result.toObject().value(u"error").toString());
    return {};
}

// A failed request looks like an empty tree, so no views can also mean that sway did not answer.
std::vector<QJsonObject> SwayDesktop::viewsOf(pid_t pid) {
    std::vector<QJsonObject> views;
    collectViews(QJsonDocument::fromJson(ask(GetTree, {})).object(), pid, views);
    return views;
}

QJsonObject SwayDesktop::view(pid_t pid) {
    const std::vector<QJsonObject> views = viewsOf(pid);
    return views.size() == 1 ? views.front() : QJsonObject();
}

int SwayDesktop::windowCount(pid_t pid) { return static_cast<int>(viewsOf(pid).size()); }

// Returns false, leaving facts as they were, unless the process has exactly one view.
bool SwayDesktop::window(pid_t pid, WindowFacts& facts) {
    const QJsonObject node = view(pid);
    if (node.isEmpty())
        return false;
    facts = {};
    facts.title = node.value(u"name").toString();
    facts.appId = node.value(u"app_id").toString();
    facts.frame = rectOf(node.value(u"rect"));
    // window_rect is relative to the container's corner, so it is moved to screen coordinates: a
    // container at (620, 420) with a window_rect of 0,0 360x360 gives a client area at (620, 420)
    // of 360 by 360.
    const QRect inside = rectOf(node.value(u"window_rect"));
    facts.client = inside.translated(facts.frame.topLeft());
    // sway floats a window whose size is fixed and tiles one it may size: a tiled window is
    // what sway makes of a maximised one.
    const QString type = node.value(u"type").toString();
    // A tiled view has the type "con", a floating one "floating_con".
    facts.resizable = facts.maximisable = type == u"con";
    facts.fullscreen = node.value(u"fullscreen_mode").toInt() != 0;
    facts.focused = node.value(u"focused").toBool();
    facts.allowedActions = {node.value(u"shell").toString(), type};
    return true;
}

QImage SwayDesktop::shootArea(const QRect& area) {
    const QString shot = folder_.filePath(QStringLiteral("shot.ppm"));
    // Every picture uses the same name, so the last one is removed first: it can then never be
    // taken for a new one.
    QFile::remove(shot);
    Process grim;
    QString why;
    QStringList argv{QStringLiteral("grim"), QStringLiteral("-t"), QStringLiteral("ppm")};
    // A null area means the whole screen and leaves out -g. Otherwise grim takes the place as
    // text: 360 by 360 at (620, 420) becomes "620,420 360x360".
    if (!area.isNull())
        argv << QStringLiteral("-g")
             << QStringLiteral("%1,%2 %3x%4")
                    .arg(area.x())
                    .arg(area.y())
                    .arg(area.width())
                    .arg(area.height());
    argv << shot;
    if (!grim.start(argv, folder_.path(), clientEnvironment(), Process::Streams::Logged,
                    folder_.filePath(QStringLiteral("grim.log")), why) ||
        !grim.waitEnd(ToolLimit) || grim.status() != 0)
        return {};
    return QImage(shot);
}

QImage SwayDesktop::shoot(pid_t pid) {
    WindowFacts facts;
    return window(pid, facts) ? shootArea(facts.client) : QImage();
}

QImage SwayDesktop::shootScreen() { return shootArea({}); }

// The command's success is not taken as proof: the tree is polled until the view itself is
// focused, because wtype has no way to name a window. A process with no view, or several, uses up
// FocusLimit and gives false.
bool SwayDesktop::focusOn(pid_t pid) {
    if (!command(QStringLiteral("[pid=%1] focus").arg(pid)).isEmpty())
        return false;
    return waitFor([&] { return view(pid).value(u"focused").toBool(); }, FocusLimit);
}

// True only when wtype ran to its end within ToolLimit with status 0.
bool SwayDesktop::type(const QStringList& arguments) {
    Process wtype;
    QString why;
    return wtype.start(QStringList{QStringLiteral("wtype")} + arguments, folder_.path(),
                       clientEnvironment(), Process::Streams::Logged,
                       folder_.filePath(QStringLiteral("wtype.log")), why) &&
           wtype.waitEnd(ToolLimit) && wtype.status() == 0;
}

// Without the focus nothing is typed, so the key cannot land in another window.
void SwayDesktop::key(pid_t pid, const QString& keysym) {
    if (focusOn(pid))
        type({QStringLiteral("-k"), keysym});
}

// One wtype holds the key: two would each bring a keyboard, and the first one's would be gone
// (and the key with it) when it ends. The presses the window had cannot be counted from here.
int SwayDesktop::holdKey(pid_t pid, const QString& keysym, int) {
    // Press, pause and release in one run, so this blocks for about HoldMs, 3 seconds, well inside
    // ToolLimit.
    if (focusOn(pid))
        type({QStringLiteral("-P"), keysym, QStringLiteral("-s"), HoldMs, QStringLiteral("-p"),
              keysym});
    return -1;
}

// sway has no maximised state, no title bar and no maximise shortcut: the counterpart is the
// tiled window, which the tests of sway alone check.
std::vector<MaximisePath> SwayDesktop::maximisePaths() const { return {}; }

QString SwayDesktop::maximise(pid_t, MaximisePath) {
    return QStringLiteral("sway has no maximise: it tiles windows it may size");
}

void SwayDesktop::unmaximise(pid_t) {}

// Only sends the request; a caller that depends on the new state has to wait for it.
void SwayDesktop::fullscreen(pid_t pid, bool on) {
    command(QStringLiteral("[pid=%1] fullscreen %2").arg(pid).arg(on ? "enable" : "disable"));
}

// In sway, kill asks the view to close; the call does not wait for the process to end.
void SwayDesktop::close(pid_t pid) { command(QStringLiteral("[pid=%1] kill").arg(pid)); }

}  // namespace desktoptest
