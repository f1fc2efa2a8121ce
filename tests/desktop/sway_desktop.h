// The Wayland desktop of the tests: a headless sway of its own, started here, asked through its
// IPC socket, with keys from wtype and screenshots from grim. sway refuses to run as root, so
// under root the tests run as an unprivileged user (tests/shell/desktop_session.sh).
#pragma once

#include <QJsonObject>
#include <QTemporaryDir>

#include "desktop.h"
#include "process.h"

namespace desktoptest {

class SwayDesktop : public Desktop {
public:
    ~SwayDesktop() override;

    QString name() const override { return QStringLiteral("sway"); }
    bool start(QString& why) override;
    QStringList clientEnvironment() const override;

    bool window(pid_t pid, WindowFacts& facts) override;
    int windowCount(pid_t pid) override;
    QImage shoot(pid_t pid) override;
    QImage shootScreen() override;
    void key(pid_t pid, const QString& keysym) override;
    int holdKey(pid_t pid, const QString& keysym, int presses) override;
    std::vector<MaximisePath> maximisePaths() const override;
    QString maximise(pid_t pid, MaximisePath path) override;
    void unmaximise(pid_t pid) override;
    void fullscreen(pid_t pid, bool on) override;
    void close(pid_t pid) override;

    // For the tests of sway alone.
    static QSize outputSize();
    // The process's one view in sway's tree (an empty object unless it has exactly one).
    QJsonObject view(pid_t pid);
    // A command as swaymsg sends it ("[pid=12] resize set 500 500"); what went wrong, or empty.
    QString command(const QString& text);
    // The part of the screen, in the output's logical pixels; the picture is at its scale.
    QImage shootArea(const QRect& area);

private:
    // One message and its answer over the IPC socket; an empty array on a broken connection.
    QByteArray ask(quint32 type, const QByteArray& payload);
    std::vector<QJsonObject> viewsOf(pid_t pid);
    bool focusOn(pid_t pid);
    bool type(const QStringList& arguments);

    QTemporaryDir folder_;
    QString runtime_, waylandDisplay_, ipcPath_;
    Process sway_, keyboard_;
    int ipc_ = -1;
};

}  // namespace desktoptest
