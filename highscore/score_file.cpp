#include "score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include "file_descriptor.h"
#include "game_error.h"
#include "temp_score_file.h"

namespace highscore {

namespace {

constexpr int MaxLinkHops = 40;  // the kernel's own limit on a chain of symbolic links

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
    struct stat status = {};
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
void syncDirectory(const std::string& directory, int folder) {
    if (folder >= 0) {
        ::fsync(folder);
        return;
    }
    const FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

// The folder forbids new files (its permissions, or a read-only mount around a file that is
// mounted writable), as opposed to lacking the room or the health to hold one.
bool folderRefusesNewFiles(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// The old way, for a folder that allows no temporary file: the file itself is emptied and
// written. Up to the emptying nothing has changed; after it, a failure leaves the file cut.
void writeInPlace(FileDescriptor& file, std::string_view text) {
    if (::ftruncate(file.get(), 0) != 0)
        throw GameError(cannotCreateMessage());
    if (!writeAll(file.get(), text) || ::fsync(file.get()) != 0 || !file.close())
        throw GameError(writeErrorMessage());
}

}  // namespace

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The end of the chain, so that the rename replaces the file and leaves the links in place.
std::string scoreFilePath() {
    std::string path = ScoreFileName;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status = {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        const std::string target = readLink(path);
        path = target.starts_with('/') ? target : directoryOf(path) + "/" + target;
    }
    throw GameError(cannotCreateMessage());
}

std::string readScoreFile(const char* path) {
    // O_NONBLOCK so that a FIFO of that name cannot hang start-up; it is refused below.
    const FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status = {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uintmax_t>(status.st_size) > MaxScoreFileBytes)
        throw GameError(cannotOpenMessage());
    std::string bytes;
    bytes.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t length = ::read(fd.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        // A file that grew since fstat is held to the same bound.
        if (length < 0 || bytes.size() + static_cast<size_t>(length) > MaxScoreFileBytes)
            throw GameError(cannotOpenMessage());
        if (length == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(length));
    }
}

void replaceScoreFile(const std::string& path, std::string_view text, int folder) {
    struct stat old = {};
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throw GameError(cannotCreateMessage());
    // A file we may not write stays as it is, even though its folder would let us replace it.
    // Asking the kernel counts ACLs, read-only mounts and privileges as a write would. The
    // descriptor is kept for a write in place.
    FileDescriptor current;
    if (exists) {
        if (!S_ISREG(old.st_mode))
            throw GameError(cannotCreateMessage());
        current.reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!current.valid())
            throw GameError(cannotCreateMessage());
    }

    const std::string directory = directoryOf(path);
    removeStaleTempFiles(directory);
    if (exists && old.st_nlink > 1)
        return writeInPlace(current, text);
    TempScoreFile temp(directory);
    if (const int error = temp.create()) {
        // Not on a full or failing disk: there the old file is worth more than the new score.
        if (current.valid() && folderRefusesNewFiles(error))
            return writeInPlace(current, text);
        throw GameError(cannotCreateMessage());
    }
    current.reset();
    if (exists && !takeOverAttributes(temp.fd(), old))
        throw GameError(cannotCreateMessage());
    if (!writeAll(temp.fd(), text) || ::fsync(temp.fd()) != 0)
        throw GameError(writeErrorMessage());
    if (!temp.link())
        throw GameError(cannotCreateMessage());
    if (!temp.close())
        throw GameError(writeErrorMessage());
    if (::rename(temp.path().c_str(), path.c_str()) != 0)
        throw GameError(cannotCreateMessage());
    temp.commit();
    syncDirectory(directory, folder);
}

}  // namespace highscore
