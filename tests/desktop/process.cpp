/*
 * Starts a child program with fork and exec, then polls, ends and reaps it. The object keeps the
 * child's pid and last status, and a pid of -1 means there is nothing to signal or wait for.
 * Waiting and both ways of ending it go through one non-blocking check, which also collects the
 * exit status, so the pid is dropped as soon as the child is reaped.
 */
#include "process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

namespace desktoptest {

namespace {

constexpr std::chrono::milliseconds PollStep{20};
constexpr std::chrono::milliseconds TerminateGrace{5000};
constexpr int SignalStatusBase = 128;
constexpr int ExecFailed = 127;

}  // namespace

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock is read, so even a limit of zero gives it one try.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(PollStep);
    }
    return true;
}

Process::~Process() { kill(); }

bool Process::start(const QStringList& argv, const QString& folder, const QStringList& extra,
                    Streams streams, const QString& log, QString& why, int extraFd) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : extra) {
        const qsizetype equals = entry.indexOf(u'=');
        const QString name = entry.left(equals), value = entry.mid(equals + 1);
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    // These arrays own the bytes that argp and envp point into, so both are filled before any
    // pointer is taken and must live until the exec. Building them before the fork keeps
    // allocation out of the child.
    std::vector<QByteArray> arguments, variables;
    for (const QString& argument : argv)
        arguments.push_back(argument.toLocal8Bit());
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char*> argp, envp;
    for (QByteArray& argument : arguments)
        argp.push_back(argument.data());
    argp.push_back(nullptr);
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const QByteArray where = folder.toLocal8Bit(), logPath = log.toLocal8Bit();

    const int logFd = open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) {
        why =
            QStringLiteral("cannot open %1: %2").arg(log, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    status_ = -1;
    pid_ = fork();
    if (pid_ == 0) {
        // Only what is safe between fork and exec.
        if (chdir(where.constData()) != 0)
            _exit(ExecFailed);
        if (streams == Streams::AllClosed) {
            close(0), close(1), close(2);
        } else {
            // The copies made by dup2 do not inherit close-on-exec, so they survive the exec while
            // logFd and nullFd vanish.
            dup2(nullFd, 0), dup2(logFd, 1);
            if (streams == Streams::Logged)
                dup2(logFd, 2);
            else
                close(2);
        }
        // Clears close-on-exec in the child alone; the parent's descriptor keeps its flag.
        if (extraFd >= 0)
            fcntl(extraFd, F_SETFD, 0);
        // Returns only on failure. The caller has already been told true by then and learns of it
        // from status 127.
        execvpe(argp[0], argp.data(), envp.data());
        constexpr char notFound[] = ": cannot be run (not found on PATH?)\n";
        if (streams != Streams::AllClosed && write(1, argp[0], strlen(argp[0])) >= 0 &&
            write(1, notFound, sizeof notFound - 1) >= 0)
            _exit(ExecFailed);
        _exit(ExecFailed);
    }
    close(logFd), close(nullFd);
    if (pid_ < 0) {
        why = QStringLiteral("cannot fork: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

bool Process::running() {
    if (pid_ <= 0)
        return false;
    int raw = 0;
    const pid_t got = waitpid(pid_, &raw, WNOHANG);
    if (got == 0)
        return true;
    // An exit code is kept as it is; death by SIGTERM (15) gives 128 + 15 = 143.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : SignalStatusBase + WTERMSIG(raw);
    pid_ = -1;
    return false;
}

bool Process::waitEnd(std::chrono::milliseconds limit) {
    return waitFor([this] { return !running(); }, limit);
}

void Process::terminate() {
    // Besides reaping, this check keeps a pid of -1 from ::kill, which would signal every process
    // it may.
    if (!running())
        return;
    ::kill(pid_, SIGTERM);
    if (!waitEnd(TerminateGrace))
        kill();
}

void Process::kill() {
    if (!running())
        return;
    ::kill(pid_, SIGKILL);
    int raw = 0;
    // Blocks until the child is gone, which SIGKILL, impossible to catch or ignore, brings about.
    waitpid(pid_, &raw, 0);
    status_ = SignalStatusBase + SIGKILL;
    pid_ = -1;
}

QString describeProcess(pid_t pid) {
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const auto read = [&](const char* name) {
        QFile file(proc + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The arguments are separated by NUL bytes. A zombie's command line is empty too, so it is
    // reported as no process.
    const QByteArray command = read("cmdline").replace('\0', ' ').trimmed();
    if (command.isEmpty())
        return QStringLiteral("no process %1").arg(pid);
    // The state is the field after the name in brackets, which may hold anything.
    const QByteArray stat = read("stat");
    // For "7 (a) b) S 1" the last bracket is the one before S, and two characters on is the state.
    const qsizetype after = stat.lastIndexOf(')');
    const char state = after >= 0 && after + 2 < stat.size() ? stat[after + 2] : '?';
    const QByteArray channel = read("wchan");
    return QStringLiteral("%1: state %2%3")
        .arg(QString::fromLocal8Bit(command), QString(QChar::fromLatin1(state)),
             channel.isEmpty() || channel == "0"
                 ? QString()
                 : QStringLiteral(", waiting in ") + QString::fromLatin1(channel));
}

}  // namespace desktoptest
