// What the desktop tests ask of a desktop, whichever it is: its session, the windows of a process
// in it, their pictures, keys and clicks, the ways it offers to maximise a window, and closing.
#pragma once

#include <sys/types.h>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace desktoptest {

// A window as the desktop sees it.
struct WindowFacts {
    QString title;
    QString appId;         // the Wayland app id, or the class of WM_CLASS
    QString desktopEntry;  // the menu entry the desktop ties it to, where it says
    QRect client;          // the client area on the screen
    QRect frame;           // the window with the desktop's decoration
    bool maximisable = false, resizable = false, maximised = false, fullscreen = false;
    bool focused = false;
    bool dialog = false;
    QStringList allowedActions;  // as the desktop words them
};

// The ways a player or a program can ask a desktop to maximise a window.
enum class MaximisePath { Request, TitleBarDoubleClick, MaximiseButton, Shortcut };
QString describe(MaximisePath path);

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual QString name() const = 0;  // as the CTest label says it: openbox, sway, ...
    // Starts the session; false, with the reason in why, when it cannot start here.
    virtual bool start(QString& why) = 0;
    // What a program needs to reach the session (DISPLAY=..., QT_QPA_PLATFORM=...).
    virtual QStringList clientEnvironment() const = 0;

    // The one visible top-level window of the process, if it has exactly one.
    virtual bool window(pid_t pid, WindowFacts& facts) = 0;
    // The number of the process's visible top-level windows.
    virtual int windowCount(pid_t pid) = 0;
    // The window's client area as it shows; a null image while it cannot be read.
    virtual QImage shoot(pid_t pid) = 0;
    // The whole screen.
    virtual QImage shootScreen() = 0;

    // A key by its X keysym name ("Return", "Up", "0"), pressed and released in the window.
    virtual void key(pid_t pid, const QString& keysym) = 0;
    // The key held until the window has had at least presses presses of it (the desktop's
    // repeats), then released; returns the presses it had, or -1 where presses cannot be counted.
    virtual int holdKey(pid_t pid, const QString& keysym, int presses) = 0;

    virtual std::vector<MaximisePath> maximisePaths() const = 0;
    // The path in this desktop's words.
    virtual QString describePath(MaximisePath path) const { return describe(path); }
    // Asks for it by the path; what stood in the way (no such button) when it could not.
    virtual QString maximise(pid_t pid, MaximisePath path) = 0;
    virtual void unmaximise(pid_t pid) = 0;
    virtual void fullscreen(pid_t pid, bool on) = 0;

    // Closes the window as the desktop's close does (its button, Alt+F4, its own command).
    virtual void close(pid_t pid) = 0;
};

// The desktop of the name, or null for a name no adapter has.
std::unique_ptr<Desktop> makeDesktop(const QString& name);

}  // namespace desktoptest
