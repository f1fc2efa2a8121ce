// KWin nested in an Xvfb of its own: the Xvfb's root window is KWin's screen, pixel for pixel,
// whatever KWin composites with, and keys and clicks sent there with XTEST reach KWin's windows,
// the native Wayland ones too. The windows' facts come from a KWin script, which reports them
// over the session bus; maximising and closing go through KWin's own shortcuts.
#pragma once

#include "compositor_desktop.h"

namespace desktoptest {

class ScriptReports;

class KWinDesktop : public CompositorDesktop {
public:
    KWinDesktop();
    ~KWinDesktop() override;

    QString name() const override { return QStringLiteral("kwin"); }
    bool start(QString& why) override;

    bool window(pid_t pid, WindowFacts& facts) override;
    int windowCount(pid_t pid) override;
    QImage shoot(pid_t pid) override;
    QImage shootScreen() override;
    void key(pid_t pid, const QString& keysym) override;
    int holdKey(pid_t pid, const QString& keysym, int presses) override;
    std::vector<MaximisePath> maximisePaths() const override;
    QString describePath(MaximisePath path) const override;
    QString maximise(pid_t pid, MaximisePath path) override;
    void unmaximise(pid_t pid) override;
    void fullscreen(pid_t pid, bool on) override;
    void close(pid_t pid) override;

    // What KWin says of how it composites ("OpenGL", "QPainter").
    QString compositing();

private:
    // Runs a script with the body, for the window of the process as w; its reports, or false.
    bool runScript(pid_t pid, const QString& body, QStringList& reports, QString& why);
    bool activate(pid_t pid);
    void pointerAway();
    bool shortcut(const QString& name, QString& why);

    std::unique_ptr<ScriptReports> reports_;
    Process xvfb_;
    QString hostDisplay_;
    X11Connection host_;
};

}  // namespace desktoptest
