// The game as the desktop tests run it: a program in a folder of its own under a desktop, with
// screenshots of its window read by the frame reader.
#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

#include "desktop.h"
#include "frame_reader.h"
#include "process.h"

namespace desktoptest {

using testsupport::FrameReading;
using Kind = FrameReading::Kind;

// Where the tests find what they run: set by CTest (see tests/desktop/CMakeLists.txt).
QString gamePath();           // PARUMONA_GAME
QString controlWindowPath();  // PARUMONA_CONTROL_WINDOW
QString assetsFolder();       // PARUMONA_ASSETS
QString desktopEntryPath();   // PARUMONA_DESKTOP_ENTRY
QString frameCheckPath();     // FRAME_CHECK
// Where the menu entry's commands are found first: the build's folder of the game and its
// launcher, or the installed package's /usr/games.
QString gamesFolder();  // PARUMONA_GAMES

// "[12s] text" on standard output, as the test goes.
void say(const QString& text);

// One shared reader: it needs the Qt application, and drawing its candidates takes a while.
testsupport::FrameReader& frameReader();

// The content of a file; empty when there is none.
QByteArray fileBytes(const QString& path);

class GameRun {
public:
    enum class Folder { WithScore, WithoutScore };

    explicit GameRun(Desktop& desktop) : desktop_(desktop) {}

    // Starts the game in a fresh folder, holding a score.dat of scoreFile or none; extra
    // environment entries go to the game alone.
    bool start(QString& why, const QByteArray& scoreFile = QByteArrayLiteral("0\r\n"),
               Folder folder = Folder::WithScore, const QStringList& extra = {},
               Process::Streams streams = Process::Streams::Logged);
    // Starts argv in folder as it is, with the environment the command itself sets up.
    bool startCommand(const QStringList& argv, const QString& folder, QString& why);
    // Waits for its one window.
    bool waitWindow(WindowFacts& facts);
    bool waitWindow() {
        WindowFacts facts;
        return waitWindow(facts);
    }

    // Screenshots until one passes the check; the reading that passed, or the last one, is in
    // seen, and the picture in shot.
    bool waitFrame(const std::function<bool(const FrameReading&, QString&)>& check, QString& why);
    bool waitFrame(Kind kind, QString& why);  // any frame of the kind, placed at (0, 0), scale 1

    // Waits for the end and status 0, for at most limit; the time it took is in endedAfter.
    bool endsWithZero(std::chrono::milliseconds limit, QString& why);
    std::chrono::milliseconds endedAfter{0};

    pid_t pid() const { return process_.pid(); }
    Process& process() { return process_; }
    QString folder() const { return top_.filePath(QStringLiteral("run")); }
    QByteArray log() const { return fileBytes(top_.filePath(QStringLiteral("game.log"))); }

    FrameReading seen;
    QImage shot;

private:
    Desktop& desktop_;
    QTemporaryDir top_;
    Process process_;
};

}  // namespace desktoptest
