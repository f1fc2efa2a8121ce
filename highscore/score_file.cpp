#include "score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "game_error.h"

namespace highscore {

namespace {

constexpr int MaxLinkHops = 40;  // the kernel's own limit on a chain of symbolic links
constexpr int MaxTempAttempts = 100;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (valid())
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now and tells whether the close reported an error, which for a written file
    // can be the first sign that its data did not reach the disk.
    bool close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// The temporary file that becomes "score.dat"; removed again unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(const std::string& directory) {
        static unsigned counter = 0;
        for (int attempt = 0; attempt < MaxTempAttempts; ++attempt) {
            path_ = directory + "/.score.dat." + std::to_string(::getpid()) + "." +
                    std::to_string(++counter);
            // 0666 so that a file created from nothing gets the umask's bits, as any new file.
            fd_.reset(
                ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
            if (fd_.valid() || errno != EEXIST)
                break;
        }
        if (!fd_.valid())
            throw GameError(cannotCreateMessage());
    }
    ~TempFile() {
        fd_.reset();
        if (!committed_)
            ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_.get(); }
    bool close() { return fd_.close(); }
    const std::string& path() const { return path_; }
    void commit() { committed_ = true; }

private:
    std::string path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string readLink(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            throw GameError(cannotCreateMessage());
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The path of the file that holds the bytes: "score.dat" itself, or the end of its chain of
// symbolic links, so that the rename replaces the file and leaves the links in place.
std::string resolveLinks() {
    std::string path = ScoreFileName;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        const std::string target = readLink(path);
        path = target.starts_with('/') ? target : directoryOf(path) + "/" + target;
    }
    throw GameError(cannotCreateMessage());
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Copies owner and permission bits of the file being replaced to its successor. The owner
// can only be kept by a privileged process; anyone else's new file is simply their own.
bool takeOverAttributes(int fd, const struct stat& old) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    if ((status.st_uid != old.st_uid || status.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // not fatal: see above
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes the rename itself last through a power cut. By now "score.dat" holds the new text, so
// a failure here is not reported: telling the player that the write failed would be wrong.
void syncDirectory(const std::string& directory) {
    const FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

}  // namespace

std::string readScoreFile() {
    // O_NONBLOCK so that a FIFO of that name cannot hang start-up; it is refused below.
    const FileDescriptor fd(::open(ScoreFileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw GameError(cannotOpenMessage());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t length = ::read(fd.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            throw GameError(cannotOpenMessage());
        if (length == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(length));
    }
}

void replaceScoreFile(std::string_view text) {
    const std::string path = resolveLinks();
    struct stat old {};
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throw GameError(cannotCreateMessage());
    if (exists) {
        if (!S_ISREG(old.st_mode))
            throw GameError(cannotCreateMessage());
        // A file we may not write stays as it is, even though its folder would let us replace
        // it. Asking the kernel counts ACLs, read-only mounts and privileges as a write would.
        const FileDescriptor probe(
            ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!probe.valid())
            throw GameError(cannotCreateMessage());
    }

    const std::string directory = directoryOf(path);
    TempFile temp(directory);
    if (exists && !takeOverAttributes(temp.fd(), old))
        throw GameError(cannotCreateMessage());
    if (!writeAll(temp.fd(), text) || ::fsync(temp.fd()) != 0 || !temp.close())
        throw GameError(writeErrorMessage());
    if (::rename(temp.path().c_str(), path.c_str()) != 0)
        throw GameError(cannotCreateMessage());
    temp.commit();
    syncDirectory(directory);
}

}  // namespace highscore
