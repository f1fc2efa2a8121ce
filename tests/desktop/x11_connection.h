// The desktop tests' own connection to an X server, through xcb: the windows of a process, their
// properties and pixels, the window manager's requests, and keys and clicks through XTEST.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace desktoptest {

class X11Connection {
public:
    X11Connection() = default;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection();

    bool open(const QString& display, QString& why);
    xcb_window_t root() const { return root_; }
    QSize screenSize() const;

    xcb_atom_t atom(const char* name);
    QString atomName(xcb_atom_t atom);
    // A property's 32-bit values, or its bytes (for strings); empty when the window has none.
    std::vector<uint32_t> cardinals(xcb_window_t window, const char* property);
    QByteArray bytes(xcb_window_t window, const char* property);
    QStringList atomNames(xcb_window_t window, const char* property);

    // The mapped windows that carry the process's pid in _NET_WM_PID.
    std::vector<xcb_window_t> windowsOf(pid_t pid);
    bool viewable(xcb_window_t window);
    QRect geometryOnScreen(xcb_window_t window);  // its inside, in root coordinates
    std::vector<xcb_window_t> children(xcb_window_t window);
    xcb_window_t parent(xcb_window_t window);
    xcb_window_t focus();  // the window with the input focus

    QImage image(xcb_window_t window);  // its pixels, RGB32; null when they cannot be read

    // A client message for the window, to the window itself or to the root (for the manager).
    void sendToWindow(xcb_window_t window, const char* type, std::vector<uint32_t> data);
    void sendToManager(xcb_window_t window, const char* type, std::vector<uint32_t> data);
    void selectKeyPresses(xcb_window_t window, bool on);
    int keyPressesSince();  // KeyPress events read since the last call

    void setFocus(xcb_window_t window);
    // Keys through XTEST, by keysym name or by keycode.
    bool keycodeOf(const QString& keysym, xcb_keycode_t& code);
    void keyDown(xcb_keycode_t code);
    void keyUp(xcb_keycode_t code);
    void click(QPoint at, int count);  // the left button, held as a hand holds it
    void sync();

private:
    void send(xcb_window_t window, const char* type, std::vector<uint32_t> data,
              xcb_window_t destination, uint32_t mask);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_screen_t* screen_ = nullptr;
};

}  // namespace desktoptest
