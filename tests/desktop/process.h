// A program the desktop tests start and watch: the game, a compositor, a window manager. Ended
// (KILL) and reaped when the object goes, should the test stop half-way.
#pragma once

#include <sys/types.h>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace desktoptest {

// Waits until the condition holds, trying it every few milliseconds; false if it still does not
// hold after limit. The limit is an upper bound for a hang, never a verdict on speed.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// What a running process is, and where the kernel has it waiting ("/bin/sh
// /usr/games/parumona-launcher: state S, waiting in do_fsync"), for the message of a wait that
// gave up.
QString describeProcess(pid_t pid);

class Process {
public:
    // What the program's standard streams are: input from /dev/null and both outputs to the log;
    // standard error closed (output still to the log); all three closed.
    enum class Streams { Logged, StandardErrorClosed, AllClosed };

    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // Runs argv[0] (found on PATH) in folder with the environment of this process plus extra
    // (NAME=value entries; NAME= alone removes the name). extraFd, if not -1, stays open in the
    // program under its own number.
    bool start(const QStringList& argv, const QString& folder, const QStringList& extra,
               Streams streams, const QString& log, QString& why, int extraFd = -1);

    pid_t pid() const { return pid_; }
    bool running();  // reaps the program once it has ended
    // The exit status: 0 to 255, or 128 + the signal that ended it; -1 while it runs.
    int status() const { return status_; }
    // Waits for the end for at most limit; true once it ended.
    bool waitEnd(std::chrono::milliseconds limit);
    void terminate();  // TERM, then KILL if it still runs after a while; reaped
    void kill();       // KILL, reaped

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace desktoptest
