// What the desktops with a compositor of their own (GNOME Shell, KWin) share: the compositor's
// process and log, its Wayland and Xwayland displays, its session bus, and finding the game's and
// the control window's client areas in a picture of the whole screen.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QVariantList>
#include <map>
#include <memory>

#include "desktop.h"
#include "process.h"
#include "x11_connection.h"

namespace desktoptest {

class CompositorDesktop : public Desktop {
public:
    ~CompositorDesktop() override;

    QStringList clientEnvironment() const override;
    // For a program on X11 through the compositor's Xwayland.
    virtual QStringList x11Environment() const;
    // The test's own connection to Xwayland; false, with the reason, when it cannot be had.
    bool openXwayland(X11Connection*& connection, QString& why);

protected:
    // The screen the compositors are given.
    static constexpr int ScreenWidth = 1280, ScreenHeight = 1024;

    explicit CompositorDesktop(QString currentDesktop)
        : currentDesktop_(std::move(currentDesktop)) {}

    // Starts the compositor, logged to folder's name.log, and waits until ready holds; false with
    // the log's tail in why when it ends or is not ready in time.
    bool startCompositor(const QStringList& argv, const QStringList& environment,
                         const std::function<bool()>& ready, QString& why);
    QString logPath() const;

    // The caption the program of the process shows: the control window's, or the game's.
    static QString captionOf(pid_t pid);
    static bool isControl(pid_t pid);
    // The game's client area in a picture of the screen, found by its title frame's vase; the
    // control window's, by its colour; false where neither shows.
    static bool findTitleFrame(const QImage& screen, QPoint& corner);
    static bool findControl(const QImage& screen, QRect& client);
    // The window's client area: as found on the screen by its title frame, or else by the title
    // bar seen above it then, or else where it was last found.
    bool place(pid_t pid, const QImage& screen, QRect& client);
    // Where it was last found, found now if it never was.
    bool placed(pid_t pid, const QImage& screen, QRect& client);

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }
    // What every compositor's start needs first: the test's folder and the session bus; false,
    // with the reason in why, without them.
    bool canStart(QString& why) const;
    // A call on the session bus; the error, or an empty string, in why.
    static QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments, QString& why);

    QTemporaryDir folder_;
    QString xwaylandDisplay_;
    QString xauthority_;

private:
    QString currentDesktop_;
    Process compositor_;
    std::unique_ptr<X11Connection> xwayland_;
    struct Placed {
        QRect client;
        QImage titleBar;  // the strip of the title bar right above the client area
    };
    std::map<pid_t, Placed> placed_;
};

}  // namespace desktoptest
