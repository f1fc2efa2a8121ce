// A helper program run as a child with its standard output read line by line, for the tests
// that need a fresh process: one to kill, or one whose peak memory is the step's own.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    // Starts program with arguments; fails the calling test when that is impossible.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();  // kills the child if it still runs, and waits for it
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next whole line of output without its line feed; nullopt once the output has ended.
    std::optional<std::string> readLine();
    // Kills the child with SIGKILL, waits for it, and returns the lines it wrote before dying.
    std::vector<std::string> kill();
    // Waits for the child to end by itself and returns its exit status as waitpid gives it.
    int wait();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    bool ended_ = false;
};

}  // namespace testing_support
