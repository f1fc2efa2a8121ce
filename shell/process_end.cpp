#include "process_end.h"

#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define PARUMONA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARUMONA_LEAK_CHECK 1
#endif
#endif

#ifdef PARUMONA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

#include <QApplication>
#endif

namespace shell {

// Why the application's destructor is never run: on Wayland it can wait for ever. Qt 6.4 stops
// its Wayland event threads there, and when the main thread has just prepared a read of the
// display for the first thread and that thread has not yet woken up to it, the thread quits
// without cancelling that read; the second thread's next read then waits for it, and the
// destructor waits for the second thread. No order of destroying the window, its pictures and
// fonts avoids it, since the main thread prepares such a read each time its event loop is about
// to wait. Leaving here, with the window gone and nothing to save, is the one sure way; the
// system closes the connections to the display and to the session bus.
void endProcess() {
    std::fflush(nullptr);
#ifdef PARUMONA_LEAK_CHECK
    // _exit skips the leak check that would run at exit; what the game owned is gone by now, so
    // any of it still allocated and unreachable is a real leak. A widget never destroyed stays
    // reachable through Qt's list of all widgets, out of the check's sight: none may be left.
    if (const qsizetype left = QApplication::allWidgets().size()) {
        std::fprintf(stderr, "%lld widgets were never destroyed\n", static_cast<long long>(left));
        _exit(1);
    }
    __lsan_do_leak_check();
#endif
    _exit(0);
}

}  // namespace shell
