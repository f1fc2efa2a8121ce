/*
 * Runs one program in a temporary folder and judges it from outside, by its window, its
 * screenshots and its exit status. A start method comes first, since the waits ask the desktop
 * about the pid of the process it launched. The waits poll until a condition holds or a limit
 * passes, and failures come back as false, with the reason in why where the method takes one.
 * Small helpers supply paths from the environment, a timed log line and the shared frame reader.
 */
#include "game_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace desktoptest {

namespace {

// Bounds for a hang, not a speed. A game's first window can be long in coming on a busy machine:
// on two cores, beside the sanitizer suite, a launch from the menu entry once showed none within
// 30 s, while the start just after it showed its box at once.
constexpr std::chrono::milliseconds WindowLimit{180000}, FrameLimit{60000};

QString fromEnvironment(const char* name) { return qEnvironmentVariable(name); }

// Starts at its first use. Both start methods call it for that effect alone, so that the times say
// prints count from the first launch at the latest.
QElapsedTimer& testClock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock;
}

}  // namespace

QString gamePath() { return fromEnvironment("PARUMONA_GAME"); }
QString controlWindowPath() { return fromEnvironment("PARUMONA_CONTROL_WINDOW"); }
QString assetsFolder() { return fromEnvironment("PARUMONA_ASSETS"); }
QString desktopEntryPath() { return fromEnvironment("PARUMONA_DESKTOP_ENTRY"); }
QString frameCheckPath() { return fromEnvironment("FRAME_CHECK"); }
QString gamesFolder() { return fromEnvironment("PARUMONA_GAMES"); }

void say(const QString& text) {
    std::printf("[%llds] %s\n", static_cast<long long>(testClock().elapsed() / 1000),
                qPrintable(text));
    // Output to a pipe or file is buffered, so without the flush a line could appear long after
    // the moment it reports.
    std::fflush(stdout);
}

// Built at the first call, not at load time, when main has not yet made the application.
testsupport::FrameReader& frameReader() {
    static testsupport::FrameReader reader;
    return reader;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool GameRun::start(QString& why, const QByteArray& scoreFile, Folder folder,
                    const QStringList& extra, Process::Streams streams) {
    testClock();
    // mkdir also fails when the folder exists, so a second start on the same GameRun returns
    // false.
    if (!top_.isValid() || !QDir(top_.path()).mkdir(QStringLiteral("run"))) {
        why = QStringLiteral("no temporary folder");
        return false;
    }
    // The file closes at the end of this block, which writes out its buffer before the game is
    // started.
    if (folder == Folder::WithScore) {
        QFile score(this->folder() + QStringLiteral("/score.dat"));
        if (!score.open(QIODevice::WriteOnly) || score.write(scoreFile) != scoreFile.size()) {
            why = QStringLiteral("cannot write score.dat");
            return false;
        }
    }
    return process_.start({gamePath()}, this->folder(), desktop_.clientEnvironment() + extra,
                          streams, top_.filePath(QStringLiteral("game.log")), why);
}

bool GameRun::startCommand(const QStringList& argv, const QString& folder, QString& why) {
    testClock();
    if (!top_.isValid()) {
        why = QStringLiteral("no temporary folder");
        return false;
    }
    return process_.start(argv, folder, {}, Process::Streams::Logged,
                          top_.filePath(QStringLiteral("game.log")), why);
}

bool GameRun::waitWindow(WindowFacts& facts) {
    return waitFor([&] { return desktop_.window(pid(), facts); }, WindowLimit);
}

bool GameRun::waitFrame(const std::function<bool(const FrameReading&, QString&)>& check,
                        QString& why) {
    int tries = 0;
    const bool passed = waitFor(
        [&] {
            ++tries;
            shot = desktop_.shoot(pid());
            if (shot.isNull()) {
                why = QStringLiteral("no screenshot of the window");
                return false;
            }
            // Without a screenshot this is not reached: seen then keeps the earlier reading while
            // shot is null.
            seen = frameReader().read(shot);
            // Drops the reason left by an earlier try, so that why speaks of the latest frame
            // alone.
            why.clear();
            return check(seen, why);
        },
        FrameLimit);
    // A check may refuse a frame without giving a reason; the last reading is then described
    // instead.
    if (!passed && why.isEmpty())
        why = testsupport::describe(seen);
    return passed;
}

bool GameRun::waitFrame(Kind kind, QString& why) {
    return waitFrame(
        [kind](const FrameReading& reading, QString& not_) {
            const bool placed = reading.at == QPoint(0, 0) && reading.scale == 1;
            if (reading.kind == kind && placed)
                return true;
            not_ = testsupport::describe(reading);
            return false;
        },
        why);
}

bool GameRun::endsWithZero(std::chrono::milliseconds limit, QString& why) {
    QElapsedTimer clock;
    // Time counts from this call, not from the program's start, and endedAfter keeps its old value
    // when the limit passes.
    clock.start();
    if (!process_.waitEnd(limit)) {
        why = QStringLiteral("still running %1 ms later").arg(limit.count());
        return false;
    }
    endedAfter = std::chrono::milliseconds(clock.elapsed());
    if (process_.status() != 0) {
        why = QStringLiteral("exit status %1").arg(process_.status());
        return false;
    }
    return true;
}

}  // namespace desktoptest
