// An open file descriptor that is closed when it goes out of scope.
#pragma once

#include <unistd.h>

namespace highscore {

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

}  // namespace highscore
