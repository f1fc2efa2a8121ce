#include "standard_streams.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace shell {

namespace {

constexpr int StandardStreams = 3;  // standard input, output and error

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Takes the lowest free number for /dev/null, or, where that is missing, for a descriptor on
// which every read and write fails harmlessly.
void takeLowestFree() {
    if (::open("/dev/null", O_RDWR | O_NOCTTY) < 0)
        ::open("/", O_RDONLY | O_DIRECTORY);
}

}  // namespace

void fillClosedStandardStreams() {
    for (int fd = 0; fd < StandardStreams; ++fd) {
        if (!isClosed(fd))
            continue;
        // That is fd itself, as every lower one is open by now.
        takeLowestFree();
    }
}

}  // namespace shell
