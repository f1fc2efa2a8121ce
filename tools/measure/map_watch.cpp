// Starts a program and reports, without polling, when its first top-level window is mapped; with
// --content also when that window first holds a picture, by reading its pixels until they are not
// all one colour; then, once the program has ended, its peak resident memory.
// Usage: map_watch [--content] PROGRAM [ARGS...]
//   prints "pid N", "map_ms X", with --content "content_ms X" and "content_cpu_ms X", the CPU time
//   of all the program's threads until then (or "content_ms none" when the window stays of one
//   colour for 10 s), then "maxrss_kb N"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Time on a CPU of every thread of process pid so far, from the scheduler's own count: steadier
// than the wall clock when other work shares the machine.
double cpuMilliseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder)
        return -1;
    unsigned long long total = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        if (FILE* stat = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(stat, "%llu", &ns) == 1)
                total += ns;
            std::fclose(stat);
        }
    }
    closedir(folder);
    return static_cast<double>(total) / 1e6;
}

// A window that is unmapped or gone between two reads is simply not painted yet.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// True when the window's pixels are not all of one colour; false also when they cannot be read.
bool holdsAPicture(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool varied = false;
    if (image->bits_per_pixel == 32) {
        uint32_t first = 0;
        std::memcpy(&first, image->data, sizeof first);
        first &= 0xffffffu;
        for (int y = 0; y < image->height && !varied; ++y) {
            const char* row = image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width; ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, row + 4 * x, sizeof pixel);
                if ((pixel & 0xffffffu) != first) {
                    varied = true;
                    break;
                }
            }
        }
    } else {
        const unsigned long first = XGetPixel(image, 0, 0);
        for (int y = 0; y < image->height && !varied; ++y)
            for (int x = 0; x < image->width && !varied; ++x)
                varied = XGetPixel(image, x, y) != first;
    }
    XDestroyImage(image);
    return varied;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool content = argc > 1 && std::strcmp(argv[1], "--content") == 0;
    if (content)
        ++first;
    if (argc <= first) {
        std::fprintf(stderr, "usage: map_watch [--content] PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "map_watch: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    // Top-level windows are children of the root window (there is no window manager here), so
    // their MapNotify comes to whoever selects SubstructureNotify on the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[first], argv + first);
        _exit(127);
    }
    std::printf("pid %d\n", child);
    std::fflush(stdout);

    Window mapped = 0;
    while (!mapped) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            std::printf("map_ms %.2f\n", millisecondsSince(start));
            std::fflush(stdout);
            mapped = event.xmap.window;
        }
    }

    if (content) {
        // A read of the whole window takes about a millisecond; the pause between reads keeps
        // the watcher from taking a whole core from the program it watches.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        bool seen = false;
        while (!seen && Clock::now() < deadline) {
            seen = holdsAPicture(display, mapped);
            if (seen) {
                const double elapsed = millisecondsSince(start);
                std::printf("content_ms %.2f\ncontent_cpu_ms %.2f\n", elapsed,
                            cpuMilliseconds(child));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (!seen)
            std::printf("content_ms none\n");
        std::fflush(stdout);
    }
    XCloseDisplay(display);

    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("maxrss_kb %ld\n", usage.ru_maxrss);
    return 0;
}
