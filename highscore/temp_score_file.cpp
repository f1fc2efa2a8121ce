#include "temp_score_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "game_error.h"

namespace highscore {

namespace {

constexpr int MaxNameAttempts = 100;
constexpr const char* ProcessFds = "/proc/self/fd";

std::string namePrefix() { return std::string(".") + ScoreFileName + "."; }

// ".score.dat.<pid>.<n>" in the folder, unique within this process.
std::string nextName(const std::string& directory) {
    static unsigned counter = 0;
    return directory + "/" + namePrefix() + std::to_string(::getpid()) + "." +
           std::to_string(++counter);
}

bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id when name is one of our temporary files, ".score.dat.<pid>.<n>".
std::optional<pid_t> writerOf(std::string_view name) {
    const std::string prefix = namePrefix();
    if (!name.starts_with(prefix))
        return std::nullopt;
    name.remove_prefix(prefix.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || !isNumber(name.substr(0, dot)) ||
        !isNumber(name.substr(dot + 1)))
        return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dot, pid);
    if (error != std::errc() || pid <= 0)
        return std::nullopt;
    return pid;
}

// A process that we may not signal is alive all the same.
bool writerIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

TempScoreFile::~TempScoreFile() {
    fd_.reset();
    if (!committed_ && !path_.empty())
        ::unlink(path_.c_str());
}

int TempScoreFile::create() {
    // An unnamed file can only be linked through /proc without privileges.
    if (::access(ProcessFds, X_OK) == 0) {
        // 0666 so that a file created from nothing gets the umask's bits, as any new file.
        fd_.reset(::open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (fd_.valid())
            return 0;
        // Whatever the refusal (no support in the file system, or a cause that refuses a named
        // file as well), a named file settles it.
    }
    int error = 0;
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        std::string path = nextName(directory_);
        fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (fd_.valid()) {
            path_ = std::move(path);
            return 0;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    return error;
}

bool TempScoreFile::link() {
    if (!path_.empty())
        return true;
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "%s/%d", ProcessFds, fd_.get());
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        std::string path = nextName(directory_);
        if (::linkat(AT_FDCWD, procPath, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            path_ = std::move(path);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void removeStaleTempFiles(const std::string& directory) {
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(directory.c_str()));
    if (!folder)
        return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::optional<pid_t> writer = writerOf(entry->d_name);
        if (writer && (*writer == self || writerIsGone(*writer)))
            ::unlinkat(::dirfd(folder.get()), entry->d_name, 0);
    }
}

}  // namespace highscore
