// Preloaded into the game by the desktop tests under sway: each time one of Qt's Wayland event
// threads is woken up, it takes its lock back only a moment later (PARUMONA_WAKE_DELAY_US, 8000 µs
// by default), as on a machine too busy to run it at once. That widens a race in Qt 6.4's Wayland
// teardown, where a thread told to stop right after being woken quits with a display read still
// prepared and the other event thread's next read waits for it for ever: a program that runs
// that teardown then hangs in a good part of its exits instead of a few in a hundred.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);

useconds_t wakeDelay() {
    const char* text = std::getenv("PARUMONA_WAKE_DELAY_US");
    return static_cast<useconds_t>(text ? std::strtoul(text, nullptr, 10) : 8000);
}

bool isWaylandEventThread() {
    char name[16] = "";  // Qt names them "WaylandEventThread", cut to 15 characters
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::strcmp(name, "WaylandEventThr") == 0;
}

}  // namespace

extern "C" int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
    static const CondWait real =
        reinterpret_cast<CondWait>(dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    static const useconds_t delay = wakeDelay();
    thread_local const bool slowed = isWaylandEventThread();
    const int result = real(cond, mutex);
    if (slowed) {
        // Waking up without the lock for a while is allowed: every waiter checks its condition
        // again once it holds the lock.
        pthread_mutex_unlock(mutex);
        usleep(delay);
        pthread_mutex_lock(mutex);
    }
    return result;
}
