/*
 * Forks and executes a program with its standard output on a pipe, and hands that output back line
 * by line. Bytes read beyond a line break stay in pending_ for the next readLine. Waiting for the
 * child sets ended_, which keeps the destructor from signalling a pid that has already been
 * reaped.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <gtest/gtest.h>

namespace testing_support {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of words, which must not change until the exec.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    pid_ = ::fork();
    // A failed exec ends the child with status 127, so the parent sees output without a line.
    if (pid_ == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);  // dup2 clears close-on-exec on the copy
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
    if (pid_ < 0)
        ADD_FAILURE() << "fork failed";
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !ended_)
        kill();
    if (output_ >= 0)
        ::close(output_);
}

std::optional<std::string> ChildProcess::readLine() {
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[4096];
        const ssize_t length = ::read(output_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        // An unfinished last line stays in pending_ and is not returned.
        if (length <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(length));
    }
}

std::vector<std::string> ChildProcess::kill() {
    ::kill(pid_, SIGKILL);
    // The pipe keeps what the dead child wrote, so the lines can be read after the wait.
    wait();
    std::vector<std::string> lines;
    while (std::optional<std::string> line = readLine())
        lines.push_back(*line);
    return lines;
}

int ChildProcess::wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    return status;
}

}  // namespace testing_support
