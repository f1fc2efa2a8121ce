// Built into the program only with the sanitizers. LeakSanitizer checks from an atexit handler,
// which quick_exit skips; this runs the same check from at_quick_exit instead. The caller's
// stack then still holds the game's objects, so they count as reachable and only what the game
// lost is reported.
#include <sanitizer/lsan_interface.h>

#include <cstdlib>

namespace {

void checkLeaks() { __lsan_do_leak_check(); }

[[maybe_unused]] const int registered = std::at_quick_exit(checkLeaks);

}  // namespace
