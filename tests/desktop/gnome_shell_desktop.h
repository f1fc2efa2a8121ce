// GNOME Shell, headless on a virtual monitor, driven over its session bus: the windows from its
// introspection, the screen from its screenshots, keys and the pointer through Mutter's remote
// desktop session. GNOME Shell does not say where a window is, so the game's client area is found
// on the screen by its title frame, and the control window's by its colour.
#pragma once

#include "compositor_desktop.h"

namespace desktoptest {

class GnomeShellDesktop : public CompositorDesktop {
public:
    GnomeShellDesktop() : CompositorDesktop(QStringLiteral("GNOME")) {}

    QString name() const override { return QStringLiteral("gnome-shell"); }
    bool start(QString& why) override;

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

    // The windows' client type as GNOME Shell says it: 0 Wayland, 1 X11; -1 for none.
    int clientType(pid_t pid);

private:
    struct Introspected {
        int clientType = -1;
        QSize size;
        bool focused = false;
        QString appId, wmClass;
    };
    // The windows of the caption the process shows.
    std::vector<Introspected> windowsOf(pid_t pid, QString& why);
    QImage screenshot(bool cursor, QString& why);
    bool overviewActive();
    bool leaveOverview();

    QString startInput();
    QString keysyms(const std::vector<uint>& keys);
    QString pointerTo(QPoint at);
    QString click(int count);
    QString sessionCall(const QString& method, const QVariantList& arguments);
    bool focusOn(pid_t pid);

    QString session_;
};

}  // namespace desktoptest
