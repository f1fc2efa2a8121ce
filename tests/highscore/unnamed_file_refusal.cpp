#include "unnamed_file_refusal.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <cerrno>
#include <cstdarg>

namespace testing_support {

namespace {

bool refusing = false;
int refused = 0;

}  // namespace

void refuseUnnamedFiles(bool refuse) {
    refusing = refuse;
    refused = 0;
}

int unnamedFilesRefused() { return refused; }

}  // namespace testing_support

// Comes before the C library's open (and any preloaded one) for every call in this program.
extern "C" int open(const char* path, int flags, ...) {
    int mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, int);
        va_end(arguments);
    }
    if (testing_support::refusing && (flags & O_TMPFILE) == O_TMPFILE) {
        ++testing_support::refused;
        errno = EOPNOTSUPP;
        return -1;
    }
    using Open = int (*)(const char*, int, ...);
    static const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    return next(path, flags, mode);
}
