// A program started with some of descriptors 0 to 2 closed gets /dev/null in their place, so
// that the next file it opens takes a number of its own; the descriptors that were open stay
// as they were. Each case runs in a child process that closes its own descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include "standard_streams.h"

namespace {

constexpr int StandardStreams = 3;
// The child's exit status: a bit for each standard descriptor that is wrong afterwards, one for
// a next file that took a standard number, and one for a set-up that failed.
constexpr int NextFileBit = 1 << StandardStreams, SetUpBit = NextFileBit << 1;

struct ClosedRow {
    const char* what;
    std::array<bool, StandardStreams> closed;
};

constexpr ClosedRow Rows[] = {
    {"none closed", {false, false, false}},
    {"standard input closed", {true, false, false}},
    {"standard output closed", {false, true, false}},
    {"standard error closed", {false, false, true}},
    {"input and error closed", {true, false, true}},
    {"all three closed", {true, true, true}},
};

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Runs in the child: open descriptors become the read end of a pipe, which a filled one can
// never be mistaken for.
int closeFillAndLook(const std::array<bool, StandardStreams>& closed) {
    int pipeFds[2];
    struct stat pipeFile = {};
    struct stat null = {};
    if (::pipe(pipeFds) != 0 || ::fstat(pipeFds[0], &pipeFile) != 0 ||
        ::stat("/dev/null", &null) != 0)
        return SetUpBit;
    for (int fd = 0; fd < StandardStreams; ++fd)
        if (closed[static_cast<size_t>(fd)] ? ::close(fd) != 0 : ::dup2(pipeFds[0], fd) != fd)
            return SetUpBit;
    // Only the pipe's copies on 0 to 2 stay, so that the lowest free number is a standard one
    // wherever one is closed.
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    shell::fillClosedStandardStreams();

    int wrong = 0;
    for (int fd = 0; fd < StandardStreams; ++fd) {
        struct stat now = {};
        const bool filled = ::fstat(fd, &now) == 0 && sameFile(now, null) &&
                            (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
        const bool kept = ::fstat(fd, &now) == 0 && sameFile(now, pipeFile);
        if (closed[static_cast<size_t>(fd)] ? !filled : !kept)
            wrong |= 1 << fd;
    }
    const int next = ::open("/dev/null", O_RDONLY);
    if (next < StandardStreams)
        wrong |= NextFileBit;
    return wrong;
}

std::string describe(int status) {
    if (status & SetUpBit)
        return "the child could not set its descriptors up";
    std::string what;
    for (int fd = 0; fd < StandardStreams; ++fd)
        if (status & (1 << fd))
            what += "descriptor " + std::to_string(fd) + " is not as it should be; ";
    if (status & NextFileBit)
        what += "the next file opened took a standard descriptor";
    return what;
}

TEST(FillClosedStandardStreams, FillsTheClosedOnesAndKeepsTheOthers) {
    for (const ClosedRow& row : Rows) {
        SCOPED_TRACE(row.what);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            ::_exit(closeFillAndLook(row.closed));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << describe(WEXITSTATUS(status));
    }
}

}  // namespace
