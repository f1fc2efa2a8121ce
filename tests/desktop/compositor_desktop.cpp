#include "compositor_desktop.h"

#include <QFile>
#include <QHash>
#include <QImage>

#include "on_desktop.h"
#include "xvfb.h"

namespace desktoptest {

namespace {

// A compositor on a loaded machine may take a while before it answers.
constexpr std::chrono::milliseconds StartLimit{120000};
constexpr int CallTimeoutMs = 20000;
const QString WaylandDisplay = QStringLiteral("wayland-0");
// The title frame's vase: the fifth sprite of imagelist1.png, four to a row, drawn at (162, 162).
constexpr int VaseIndex = 4, SpritesPerRow = 4, SpriteSide = 36;
constexpr QPoint TitleVaseAt(162, 162);
// control_window.cpp fills its client area with this colour, which nothing else on screen has.
constexpr QRgb ControlColour = 0xffff00ff;
// Rows of the title bar right above the game's client area that place a window once its title
// frame is gone: Qt's caption and buttons there, the same in every frame.
constexpr int TitleBarStrip = 20;
// Of the strip's caption and button pixels, at most one in this many may differ in shape.
constexpr int ShapeSlackShare = 16;

}  // namespace

CompositorDesktop::~CompositorDesktop() {
    xwayland_.reset();
    compositor_.terminate();
}

bool CompositorDesktop::canStart(QString& why) const {
    if (!folder_.isValid()) {
        why = QStringLiteral("no temporary folder");
        return false;
    }
    if (!bus().isConnected()) {
        why = QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS)");
        return false;
    }
    return true;
}

QStringList CompositorDesktop::clientEnvironment() const {
    // No platform forced: the game picks Wayland, as it does when the desktop starts it.
    return {QStringLiteral("WAYLAND_DISPLAY=") + WaylandDisplay,
            QStringLiteral("DISPLAY=") + xwaylandDisplay_,
            QStringLiteral("XDG_SESSION_TYPE=wayland"),
            QStringLiteral("XDG_CURRENT_DESKTOP=") + currentDesktop_,
            QStringLiteral("QT_QPA_PLATFORM="),
            QStringLiteral("QT_SCALE_FACTOR="),
            QStringLiteral("QT_SCREEN_SCALE_FACTORS="),
            QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR="),
            QStringLiteral("LC_ALL=C.UTF-8")};
}

QStringList CompositorDesktop::x11Environment() const {
    QStringList environment = clientEnvironment();
    environment << QStringLiteral("QT_QPA_PLATFORM=xcb");
    if (!xauthority_.isEmpty())
        environment << QStringLiteral("XAUTHORITY=") + xauthority_;
    return environment;
}

bool CompositorDesktop::openXwayland(X11Connection*& connection, QString& why) {
    if (!xwayland_) {
        if (!xauthority_.isEmpty())
            qputenv("XAUTHORITY", xauthority_.toLocal8Bit());
        auto made = std::make_unique<X11Connection>();
        if (!made->open(xwaylandDisplay_, why))
            return false;
        xwayland_ = std::move(made);
    }
    connection = xwayland_.get();
    return true;
}

QString CompositorDesktop::logPath() const { return folder_.filePath(name() + ".log"); }

bool CompositorDesktop::startCompositor(const QStringList& argv, const QStringList& environment,
                                        const std::function<bool()>& ready, QString& why) {
    if (!compositor_.start(argv, folder_.path(), environment, Process::Streams::Logged, logPath(),
                           why))
        return false;
    bool ended = false;
    const bool up = waitFor(
        [&] {
            ended = !compositor_.running();
            return ended || ready();
        },
        StartLimit);
    if (up && !ended)
        return true;
    why = QStringLiteral("%1 %2 at start: %3")
              .arg(name(), ended ? QStringLiteral("ended") : QStringLiteral("did not get ready"),
                   readLog(logPath()));
    return false;
}

bool CompositorDesktop::isControl(pid_t pid) {
    const QByteArray command =
        fileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').value(0);
    return command.endsWith("control_window");
}

QString CompositorDesktop::captionOf(pid_t pid) {
    return isControl(pid) ? QStringLiteral("control") : caption();
}

bool CompositorDesktop::findTitleFrame(const QImage& screen, QPoint& corner) {
    static const QImage vase = [] {
        const QImage strip = QImage(assetsFolder() + QStringLiteral("/imagelist1.png"))
                                 .convertToFormat(QImage::Format_ARGB32);
        return strip.copy(VaseIndex % SpritesPerRow * SpriteSide,
                          VaseIndex / SpritesPerRow * SpriteSide, SpriteSide, SpriteSide);
    }();
    struct Pixel {
        int x, y;
        QRgb colour;
    };
    std::vector<Pixel> opaque;
    for (int y = 0; y < vase.height(); ++y)
        for (int x = 0; x < vase.width(); ++x)
            if (const QRgb p = vase.pixel(x, y); qAlpha(p) != 0)
                opaque.push_back({x, y, p | 0xff000000u});
    if (opaque.empty())
        return false;
    const QImage shot = screen.convertToFormat(QImage::Format_RGB32);
    int found = 0;
    for (int y = 0; y + SpriteSide <= shot.height(); ++y)
        for (int x = 0; x + SpriteSide <= shot.width(); ++x) {
            const bool same = std::all_of(opaque.begin(), opaque.end(), [&](const Pixel& p) {
                return shot.pixel(x + p.x, y + p.y) == p.colour;
            });
            if (same) {
                ++found;
                corner = QPoint(x, y) - TitleVaseAt;
            }
        }
    return found == 1;
}

bool CompositorDesktop::findControl(const QImage& screen, QRect& client) {
    const QImage shot = screen.convertToFormat(QImage::Format_RGB32);
    QRect seen;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (line[x] == ControlColour)
                seen |= QRect(x, y, 1, 1);
    }
    client = seen;
    return !seen.isEmpty();
}

namespace {

// Where the strip's shape occurs in the screen, when it occurs there once: its background and
// the rest (caption, buttons) in the same pixels, give or take a few of the caption's edge. The
// shape, not the colours: the caption and buttons change colour with the focus.
bool findStrip(const QImage& screen, const QImage& strip, QPoint& at) {
    if (strip.isNull())
        return false;
    QHash<QRgb, int> counts;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            ++counts[strip.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        if (count.value() > most)
            most = count.value(), background = count.key();
    const int slack = (strip.width() * strip.height() - most) / ShapeSlackShare;
    if (strip.pixel(0, 0) != background)
        return false;
    int found = 0;
    for (int y = 0; y + strip.height() <= screen.height(); ++y)
        for (int x = 0; x + strip.width() <= screen.width(); ++x) {
            if (screen.pixel(x, y) != background)
                continue;
            int differing = 0;
            for (int row = 0; differing <= slack && row < strip.height(); ++row) {
                const auto* want = reinterpret_cast<const QRgb*>(strip.constScanLine(row));
                const auto* seen = reinterpret_cast<const QRgb*>(screen.constScanLine(y + row)) + x;
                for (int i = 0; differing <= slack && i < strip.width(); ++i)
                    differing += (want[i] == background) != (seen[i] == background);
            }
            if (differing <= slack) {
                ++found;
                at = QPoint(x, y);
            }
        }
    return found == 1;
}

}  // namespace

bool CompositorDesktop::place(pid_t pid, const QImage& screen, QRect& client) {
    bool found = false;
    const QImage shot = screen.convertToFormat(QImage::Format_RGB32);
    if (isControl(pid)) {
        found = findControl(shot, client);
    } else {
        QPoint corner;
        found = findTitleFrame(shot, corner);
        client = QRect(corner, QSize(FrameSide, FrameSide));
        // A play frame may hold one vase of the same colour: only a whole title frame places it.
        if (found) {
            const FrameReading reading = frameReader().read(shot.copy(client));
            found = reading.kind == Kind::Title && reading.at == QPoint(0, 0) && reading.scale == 1;
        }
    }
    if (found) {
        const QRect bar(client.left(), client.top() - TitleBarStrip, client.width(), TitleBarStrip);
        placed_[pid] = {client, bar.top() >= 0 ? shot.copy(bar) : QImage()};
        return true;
    }
    const auto seen = placed_.find(pid);
    if (seen == placed_.end())
        return false;
    // The compositor may move a window it has just shown, and the other frames cannot be found
    // on the screen as the title frame is; its title bar, drawn by the game, still can.
    QPoint bar;
    if (findStrip(shot, seen->second.titleBar, bar))
        seen->second.client.moveTopLeft(bar + QPoint(0, TitleBarStrip));
    client = seen->second.client;
    return true;
}

bool CompositorDesktop::placed(pid_t pid, const QImage& screen, QRect& client) {
    if (auto seen = placed_.find(pid); seen != placed_.end()) {
        client = seen->second.client;
        return true;
    }
    return place(pid, screen, client);
}

QDBusMessage CompositorDesktop::call(const QString& service, const QString& path,
                                     const QString& interface, const QString& method,
                                     const QVariantList& arguments, QString& why) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusMessage reply = bus().call(message, QDBus::Block, CallTimeoutMs);
    why = reply.type() == QDBusMessage::ErrorMessage
              ? reply.errorName() + QStringLiteral(": ") + reply.errorMessage()
              : QString();
    return reply;
}

}  // namespace desktoptest
