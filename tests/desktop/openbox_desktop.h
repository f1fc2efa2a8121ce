// The X11 desktop of the tests: an Xvfb of its own with openbox, both started here, and driven
// through xcb.
#pragma once

#include <QTemporaryDir>
#include <memory>

#include "desktop.h"
#include "process.h"
#include "x11_connection.h"

namespace desktoptest {

class OpenboxDesktop : public Desktop {
public:
    QString name() const override { return QStringLiteral("openbox"); }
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

    // For the X11 facts.
    X11Connection& x11() { return x11_; }
    xcb_window_t windowOf(pid_t pid);  // XCB_WINDOW_NONE unless it has exactly one
    void keyCode(pid_t pid, xcb_keycode_t code);
    // Runs an X tool (setxkbmap, ...) on this display: whether it succeeded, and its output.
    bool runTool(const QStringList& argv, QString& output);
    QString logFolder() const { return folder_.path(); }

private:
    bool focusOn(xcb_window_t window);
    void pressKeys(const std::vector<xcb_keycode_t>& codes);
    QRect frameOf(xcb_window_t window);
    bool maximiseButton(xcb_window_t window, QRect& button);

    QTemporaryDir folder_;
    Process xvfb_, openbox_;
    QString display_;
    X11Connection x11_;
};

}  // namespace desktoptest
