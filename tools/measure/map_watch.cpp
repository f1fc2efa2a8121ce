// Starts a program and reports, without polling, when its first top-level window is mapped;
// then, once the program has ended, its peak resident memory.
// Usage: map_watch PROGRAM [ARGS...]   (prints "pid N", "map_ms X", then "maxrss_kb N")
#include <X11/Xlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_watch PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "map_watch: no X display\n");
        return 2;
    }
    // Top-level windows are children of the root window (there is no window manager here), so
    // their MapNotify comes to whoever selects SubstructureNotify on the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    std::printf("pid %d\n", child);
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - start;
            std::printf("map_ms %.2f\n", elapsed.count());
            std::fflush(stdout);
            break;
        }
    }
    XCloseDisplay(display);

    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("maxrss_kb %ld\n", usage.ru_maxrss);
    return 0;
}
