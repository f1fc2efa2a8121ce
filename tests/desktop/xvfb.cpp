/*
 * Starts an Xvfb that picks its own display number, and returns once it listens. startXvfb()
 * passes the write end of a pipe to the server, and readDisplay() takes the number from the other
 * end. On failure the end of the server's log is added to the reason.
 */
#include "xvfb.h"

#include <poll.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <chrono>

namespace desktoptest {

namespace {

constexpr std::chrono::milliseconds StartLimit{30000};
constexpr int LogTail = 2000;

// Reads the display number Xvfb writes to the pipe once it listens.
bool readDisplay(int fd, QString& display) {
    QByteArray number;
    // One deadline covers the whole number, so slow single bytes cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + StartLimit;
    while (!number.endsWith('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char c = 0;
        if (read(fd, &c, 1) != 1)
            return false;
        number += c;
    }
    // The newline is trimmed off: "99\n" becomes ":99".
    display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

}  // namespace

QString readLog(const QString& path) {
    QFile file(path);
    // Cuts to the last 2000 bytes before decoding; a log that cannot be opened gives an empty
    // string.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(LogTail))
                                          : QString();
}

bool startXvfb(Process& xvfb, const QString& folder, const QString& screen, QString& display,
               QString& why) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        why = QStringLiteral("no pipe");
        return false;
    }
    const QString log = QDir(folder).filePath(QStringLiteral("xvfb.log"));
    const bool started = xvfb.start(
        {QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(pipeFds[1]),
         QStringLiteral("-screen"), QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
         QStringLiteral("tcp"), QStringLiteral("-noreset")},
        folder, {}, Process::Streams::Logged, log, why, pipeFds[1]);
    ::close(pipeFds[1]);
    // This process's write end is closed by now, so if Xvfb exits early the read meets end of file
    // instead of waiting out the limit.
    const bool listening = started && readDisplay(pipeFds[0], display);
    ::close(pipeFds[0]);
    if (!listening)
        why = QStringLiteral("Xvfb did not start: %1 %2").arg(why, readLog(log));
    return listening;
}

}  // namespace desktoptest
