// Drives a desktop's compositor over its session bus for the desktop tests: one command a line
// on standard input, and for each the lines it finds and then "ok" or "error: WHY". One process
// for a whole test, so that it keeps the bus names it owns and one input session.
//
//   own NAME              takes a well-known name (GNOME Shell serves some calls only to them)
//   screenshot FILE [cursor]  GNOME Shell: the whole screen as a PNG, with the pointer if asked
//   window-shot FILE      GNOME Shell: the focused window alone, with its title bar, as a PNG
//   windows               GNOME Shell: "window ID CLIENT_TYPE WIDTH HEIGHT FOCUSED APP_ID
//                         WM_CLASS TITLE" for every window (client type 0 is Wayland, 1 X11)
//   key KEYSYM...         Mutter: presses the keys in order and releases them in reverse
//   move DX DY            Mutter: moves the pointer by (DX, DY)
//   click COUNT           Mutter: clicks the left button COUNT times in a row
//   kwin-script FILE      KWin: runs the script and prints what it reports through callDBus to
//                         net.parumona.DesktopDriver / net.parumona.DesktopDriver.report until it
//                         reports "end"
//   shortcut NAME         KWin: triggers its global shortcut NAME ("Window Maximize")
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr int LeftButton = 0x110;        // BTN_LEFT of linux/input-event-codes.h
constexpr int ButtonHold = 60;           // ms a button stays down, and up before the next press
constexpr int ScriptReportWait = 20000;  // ms
const QString DriverService = QStringLiteral("net.parumona.DesktopDriver");

using WindowProperties = QMap<quint64, QVariantMap>;

// Receives the reports of a KWin script.
class Reports : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.parumona.DesktopDriver")

public:
    QStringList lines;

public slots:
    void report(const QString& line) { lines << line; }
};

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

QString errorOf(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage
               ? reply.errorName() + ": " + reply.errorMessage()
               : QString();
}

QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus().call(message, QDBus::Block, 20000);
}

// Mutter's input session, made at the first key or pointer command.
class Input {
public:
    QString start() {
        if (!session_.isEmpty())
            return {};
        const QDBusMessage made =
            call(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                 QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                 QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession"));
        if (!errorOf(made).isEmpty())
            return errorOf(made);
        session_ = made.arguments().value(0).value<QDBusObjectPath>().path();
        if (QString why = sessionCall(QStringLiteral("Start"), {}); !why.isEmpty())
            return why;
        // A new session loses its first key: a Shift, which changes nothing, goes first.
        return keys({0xffe1});
    }

    QString keys(const QList<uint>& keysyms) {
        for (uint keysym : keysyms)
            if (QString why = keysym_(keysym, true); !why.isEmpty())
                return why;
        for (auto k = keysyms.crbegin(); k != keysyms.crend(); ++k)
            if (QString why = keysym_(*k, false); !why.isEmpty())
                return why;
        return {};
    }

    QString move(double dx, double dy) {
        return sessionCall(QStringLiteral("NotifyPointerMotionRelative"), {dx, dy});
    }

    // Each press is held a while, as a hand holds it: a title bar answers a press by asking the
    // compositor to move the window, and a move asked for after the release has come would be
    // begun all the same by GNOME Shell 48, which then takes the next Enter as its end.
    QString click(int count) {
        for (int i = 0; i < count; ++i)
            for (bool pressed : {true, false}) {
                if (QString why =
                        sessionCall(QStringLiteral("NotifyPointerButton"), {LeftButton, pressed});
                    !why.isEmpty())
                    return why;
                QThread::msleep(ButtonHold);
            }
        return {};
    }

private:
    QString keysym_(uint keysym, bool pressed) {
        return sessionCall(QStringLiteral("NotifyKeyboardKeysym"), {keysym, pressed});
    }

    QString sessionCall(const QString& method, const QVariantList& arguments) {
        return errorOf(call(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), session_,
                            QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method,
                            arguments));
    }

    QString session_;
};

QString screenshot(const QString& file, bool cursor) {
    const QDBusMessage reply = call(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"),
        {cursor, false, QFileInfo(file).absoluteFilePath()});
    if (!errorOf(reply).isEmpty())
        return errorOf(reply);
    return reply.arguments().value(0).toBool() ? QString() : QStringLiteral("no screenshot taken");
}

QString windowScreenshot(const QString& file) {
    const QDBusMessage reply = call(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("ScreenshotWindow"),
        {true, false, false, QFileInfo(file).absoluteFilePath()});
    if (!errorOf(reply).isEmpty())
        return errorOf(reply);
    return reply.arguments().value(0).toBool() ? QString() : QStringLiteral("no screenshot taken");
}

QString windows() {
    const QDBusMessage reply =
        call(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell/Introspect"),
             QStringLiteral("org.gnome.Shell.Introspect"), QStringLiteral("GetWindows"));
    if (!errorOf(reply).isEmpty())
        return errorOf(reply);
    const WindowProperties found =
        qdbus_cast<WindowProperties>(reply.arguments().value(0).value<QDBusArgument>());
    for (auto w = found.cbegin(); w != found.cend(); ++w) {
        const QVariantMap& p = w.value();
        const auto text = [&](const char* key) {
            const QString value = p.value(QLatin1String(key)).toString();
            return value.isEmpty() ? QStringLiteral("-") : value;
        };
        std::printf(
            "window %llu %u %u %u %s %s %s %s\n", w.key(),
            p.value(QStringLiteral("client-type")).toUInt(),
            p.value(QStringLiteral("width")).toUInt(), p.value(QStringLiteral("height")).toUInt(),
            p.value(QStringLiteral("has-focus")).toBool() ? "true" : "false",
            qPrintable(text("app-id")), qPrintable(text("wm-class")), qPrintable(text("title")));
    }
    return {};
}

QString kwinScript(const QString& file, Reports& reports) {
    const QString name = QStringLiteral("parumona-test");
    const QString scripting = QStringLiteral("org.kde.kwin.Scripting");
    call(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"), scripting,
         QStringLiteral("unloadScript"), {name});
    const QDBusMessage loaded =
        call(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"), scripting,
             QStringLiteral("loadScript"), {QFileInfo(file).absoluteFilePath(), name});
    if (!errorOf(loaded).isEmpty())
        return errorOf(loaded);
    if (loaded.arguments().value(0).toInt() < 0)
        return QStringLiteral("KWin did not load the script");
    reports.lines.clear();
    // start runs every script loaded and not yet running (KWin 5 and 6 alike).
    QString why = errorOf(call(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                               scripting, QStringLiteral("start")));
    const QDeadlineTimer deadline(ScriptReportWait);
    while (why.isEmpty() && !reports.lines.contains(QStringLiteral("end"))) {
        if (deadline.hasExpired())
            why = QStringLiteral("the script did not report its end");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    for (const QString& line : reports.lines)
        if (line != QStringLiteral("end"))
            std::printf("%s\n", qPrintable(line));
    call(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"), scripting,
         QStringLiteral("unloadScript"), {name});
    return why;
}

QString shortcut(const QString& name) {
    return errorOf(call(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/kwin"),
                        QStringLiteral("org.kde.kglobalaccel.Component"),
                        QStringLiteral("invokeShortcut"), {name}));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    qDBusRegisterMetaType<QVariantMap>();
    qDBusRegisterMetaType<WindowProperties>();
    if (!bus().isConnected()) {
        std::fprintf(stderr, "desktop_driver: no session bus\n");
        return 2;
    }
    Reports reports;
    bus().registerObject(QStringLiteral("/"), &reports, QDBusConnection::ExportAllSlots);
    bus().registerService(DriverService);
    Input input;

    std::string line;
    while (std::getline(std::cin, line)) {
        QStringList words = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString command = words.takeFirst();
        QString why;
        if (command == QStringLiteral("own") && words.size() == 1) {
            if (!bus().registerService(words[0]))
                why = QStringLiteral("cannot own ") + words[0];
        } else if (command == QStringLiteral("screenshot") &&
                   (words.size() == 1 ||
                    (words.size() == 2 && words[1] == QStringLiteral("cursor")))) {
            why = screenshot(words[0], words.size() == 2);
        } else if (command == QStringLiteral("window-shot") && words.size() == 1) {
            why = windowScreenshot(words[0]);
        } else if (command == QStringLiteral("windows") && words.isEmpty()) {
            why = windows();
        } else if (command == QStringLiteral("key") && !words.isEmpty()) {
            QList<uint> keysyms;
            for (const QString& word : words)
                keysyms << word.toUInt(nullptr, 0);
            why = input.start();
            if (why.isEmpty())
                why = input.keys(keysyms);
        } else if (command == QStringLiteral("move") && words.size() == 2) {
            why = input.start();
            if (why.isEmpty())
                why = input.move(words[0].toDouble(), words[1].toDouble());
        } else if (command == QStringLiteral("click") && words.size() == 1) {
            why = input.start();
            if (why.isEmpty())
                why = input.click(words[0].toInt());
        } else if (command == QStringLiteral("kwin-script") && words.size() == 1) {
            why = kwinScript(words[0], reports);
        } else if (command == QStringLiteral("shortcut") && !words.isEmpty()) {
            why = shortcut(words.join(' '));
        } else {
            why = QStringLiteral("unknown command: ") + QString::fromStdString(line);
        }
        if (why.isEmpty())
            std::printf("ok\n");
        else
            std::printf("error: %s\n", qPrintable(why.simplified()));
        std::fflush(stdout);
    }
    return 0;
}

#include "desktop_driver.moc"
