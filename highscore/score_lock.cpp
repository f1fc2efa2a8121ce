#include "score_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>
#include <ctime>

#include "game_error.h"

namespace highscore {

namespace {

constexpr int PollMilliseconds = 10;
constexpr long NanosecondsPerMillisecond = 1000000;

void pause(int milliseconds) {
    timespec left{0, milliseconds * NanosecondsPerMillisecond};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

ScoreLock::ScoreLock(const std::string& directory)
    : folder_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!folder_.valid())
        return;
    // Polled rather than blocking, so that a lock held for good cannot hang the game.
    for (int waited = 0;; waited += PollMilliseconds) {
        if (::flock(folder_.get(), LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;  // no locks here
        if (waited >= LockWaitMilliseconds)
            throw GameError(cannotCreateMessage());
        pause(PollMilliseconds);
    }
}

}  // namespace highscore
