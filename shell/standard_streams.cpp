#include "standard_streams.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace shell {

namespace {

constexpr int StandardStreams = 3;  // standard input, output and error

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// A descriptor on which every read and write fails harmlessly, where /dev/null is missing.
int openPlaceholder() {
    const int fd = ::open("/dev/null", O_RDWR | O_NOCTTY);
    return fd >= 0 ? fd : ::open("/", O_RDONLY | O_DIRECTORY);
}

}  // namespace

void fillClosedStandardStreams() {
    for (int fd = 0; fd < StandardStreams; ++fd) {
        if (!isClosed(fd))
            continue;
        // The lowest free number is fd itself, as every lower one is open by now.
        const int opened = openPlaceholder();
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace shell
