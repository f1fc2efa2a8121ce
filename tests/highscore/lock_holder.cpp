// Child of the lock test: a second copy of the game in the middle of its record. Takes the lock
// a record takes on FOLDER, says "locked" and holds it until SIGUSR1 arrives; then, still
// holding it, writes TEXT over FOLDER/score.dat, as that copy's record would, and ends, which
// lets the lock go. Without TEXT it holds the lock until it is killed.
// Usage: lock_holder FOLDER [TEXT]
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <string>
#include <string_view>

#include "game_error.h"
#include "score_lock.h"

namespace {

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    sigset_t go;
    sigemptyset(&go);
    sigaddset(&go, SIGUSR1);
    if (::sigprocmask(SIG_BLOCK, &go, nullptr) != 0)
        return 2;
    try {
        const highscore::ScoreLock lock(argv[1]);
        if (lock.folder() < 0 || !writeAll(STDOUT_FILENO, "locked\n"))
            return 3;
        int signal = 0;
        if (::sigwait(&go, &signal) != 0)
            return 4;
        if (argc > 2) {
            const std::string path = std::string(argv[1]) + "/score.dat";
            const int file = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (file < 0 || !writeAll(file, argv[2]) || ::close(file) != 0)
                return 5;
        }
    } catch (const highscore::GameError&) {
        return 6;
    }
    return 0;
}
