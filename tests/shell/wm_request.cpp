// Sends a window the requests that a window manager, a task bar or a pager sends, for the
// installed package's launch test (desktop_launch_test.sh): the installed xdotool can neither
// ask for the fullscreen state nor send a close request (its windowclose destroys the window).
// Usage: wm_request delete WINDOW           WM_DELETE_WINDOW to the window, as a window manager
//                                           sends it when its close button is pressed
//        wm_request close WINDOW            asks the window manager to close it (_NET_CLOSE_WINDOW)
//        wm_request fullscreen WINDOW on|off  asks the window manager for the fullscreen state
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: wm_request delete WINDOW | close WINDOW | fullscreen WINDOW on|off\n");
    return 2;
}

XEvent clientMessage(Display* display, Window window, const char* type) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    return event;
}

// Requests for the window manager go to the root window, as the window-manager hints say.
void toWindowManager(Display* display, XEvent& event) {
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const char* command = argv[1];
    const Window window = std::strtoul(argv[2], nullptr, 0);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "wm_request: no X display\n");
        return 2;
    }

    if (std::strcmp(command, "delete") == 0 && argc == 3) {
        XEvent event = clientMessage(display, window, "WM_PROTOCOLS");
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    } else if (std::strcmp(command, "close") == 0 && argc == 3) {
        XEvent event = clientMessage(display, window, "_NET_CLOSE_WINDOW");
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;  // from a pager or task bar, which the manager always obeys
        toWindowManager(display, event);
    } else if (std::strcmp(command, "fullscreen") == 0 && argc == 4) {
        const bool on = std::strcmp(argv[3], "on") == 0;
        if (!on && std::strcmp(argv[3], "off") != 0)
            return usage();
        XEvent event = clientMessage(display, window, "_NET_WM_STATE");
        event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
        event.xclient.data.l[1] =
            static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
        event.xclient.data.l[3] = 2;
        toWindowManager(display, event);
    } else {
        XCloseDisplay(display);
        return usage();
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
