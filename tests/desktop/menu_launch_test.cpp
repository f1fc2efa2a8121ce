// The game started as a desktop menu starts it: the entry's Exec line, run from a fresh, empty
// home folder with a runtime folder and nothing but what the session passes on. The first launch
// shows the title frame with no box and nothing printed, leaves a score.dat holding 0 in the
// player's data folder and ends with status 0 when closed; a second launch keeps the score.dat it
// finds. The program itself, run in an empty folder, shows its box and makes nothing. The build
// tree's game or the installed package's, as PARUMONA_GAMES and PARUMONA_DESKTOP_ENTRY say.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include "desktop_entry.h"
#include "on_desktop.h"

namespace desktoptest {
namespace {

// After the games, the folders of a Debian session's PATH that hold what the launcher runs.
const QString SystemPath = QStringLiteral("/usr/local/bin:/usr/bin:/bin");
const QByteArray FirstScore = QByteArrayLiteral("0\r\n");
const QByteArray PlayersScore = QByteArrayLiteral("77\nkeep");

// Every name below the folder, sorted.
QStringList contents(const QString& folder) {
    QStringList names;
    QDirIterator found(folder,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (found.hasNext())
        names << found.next();
    names.sort();
    return names;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class MenuLaunch : public OnDesktop {
protected:
    void SetUp() override {
        OnDesktop::SetUp();
        if (IsSkipped())
            return;
        ASSERT_FALSE(gamesFolder().isEmpty()) << "set PARUMONA_GAMES to the folder of the game";
        ASSERT_TRUE(top_.isValid());
        ASSERT_TRUE(QDir().mkpath(home()) && QDir().mkpath(runtime()));
        ASSERT_TRUE(QFile::setPermissions(runtime(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    const QTemporaryDir& top() const { return top_; }
    QString home() const { return top_.filePath(QStringLiteral("home")); }
    QString runtime() const { return top_.filePath(QStringLiteral("runtime")); }
    QString scorePath() const {
        return home() + QStringLiteral("/.local/share/parumona/score.dat");
    }

    // The command in folder with only what a desktop session gives its programs: the home and
    // runtime folders, a PATH with the games first (as Debian's has), the locale and the display.
    void startAsSession(GameRun& game, const QStringList& command, const QString& folder) {
        QStringList argv{QStringLiteral("env"),
                         QStringLiteral("-i"),
                         QStringLiteral("HOME=") + home(),
                         QStringLiteral("XDG_RUNTIME_DIR=") + runtime(),
                         QStringLiteral("PATH=") + gamesFolder() + u':' + SystemPath,
                         QStringLiteral("LANG=C.UTF-8")};
        for (const QString& entry : desktop().clientEnvironment())
            if (!entry.endsWith(u'='))  // a name the desktop takes away
                argv << entry;
        QString why;
        ASSERT_TRUE(game.startCommand(argv + command, folder, why)) << qPrintable(why);
    }

    // The entry's command and the class its window must have.
    void readEntry(QStringList& command, QString& windowClass) {
        const QByteArray entry = fileBytes(desktopEntryPath());
        ASSERT_FALSE(entry.isEmpty()) << "no desktop entry at " << qPrintable(desktopEntryPath());
        QString why;
        command = execCommand(entryValue(entry, QStringLiteral("Exec")), why);
        ASSERT_FALSE(command.isEmpty()) << qPrintable(why);
        windowClass = entryValue(entry, QStringLiteral("StartupWMClass"));
        ASSERT_FALSE(windowClass.isEmpty()) << "the entry has no StartupWMClass";
    }

    // The game's one window, of the entry's class, showing the title frame, with no box beside it.
    void expectTitleWindow(GameRun& game, const QString& windowClass) {
        QElapsedTimer launched;
        launched.start();
        WindowFacts facts;
        ASSERT_TRUE(game.waitWindow(facts))
            << "no window of the game appeared ("
            << qPrintable(game.process().running() ? describeProcess(game.pid())
                                                   : QStringLiteral("it ended"))
            << "): " << game.log().constData();
        EXPECT_EQ(facts.title, caption());
        ASSERT_EQ(facts.client.size(), QSize(FrameSide, FrameSide))
            << "that is not the game's window (a message box?): " << game.log().constData();
        QString why;
        ASSERT_TRUE(game.waitFrame(Kind::Title, why))
            << "the window shows no title frame: " << qPrintable(why);
        say(QStringLiteral("title frame seen %1 ms after the launch").arg(launched.elapsed()));
        EXPECT_EQ(desktop().windowCount(game.pid()), 1)
            << "a second window appeared beside the game's";
        EXPECT_EQ(facts.appId, windowClass)
            << "the window's class is not the entry's StartupWMClass";
    }

    // Closed as the window manager closes it: status 0.
    void close(GameRun& game) {
        desktop().close(game.pid());
        QString why;
        ASSERT_TRUE(game.endsWithZero(SettleLimit, why))
            << "closed: " << qPrintable(why) << "; it printed: " << game.log().constData();
    }

private:
    QTemporaryDir top_;
};

TEST_P(MenuLaunch, FirstLaunchMakesAScoreOfZeroAndTheSecondKeepsThePlayers) {
    QStringList command;
    QString windowClass;
    ASSERT_NO_FATAL_FAILURE(readEntry(command, windowClass));
    say(QStringLiteral("the entry runs: %1, with %2 first on PATH")
            .arg(command.join(u' '), gamesFolder()));

    {
        GameRun first(desktop());
        ASSERT_NO_FATAL_FAILURE(startAsSession(first, command, home()));
        ASSERT_NO_FATAL_FAILURE(expectTitleWindow(first, windowClass));
        EXPECT_EQ(fileBytes(scorePath()), FirstScore) << "score.dat is not 0";
        ASSERT_NO_FATAL_FAILURE(close(first));
        EXPECT_EQ(first.log(), QByteArray()) << "the game printed";
        if (!HasFailure())
            say(QStringLiteral("ok: first launch: the title frame, WM_CLASS %1 as the entry's, "
                               "score.dat of 0 in the data folder, status 0 on close, "
                               "nothing printed")
                    .arg(windowClass));
    }

    ASSERT_TRUE(writeFile(scorePath(), PlayersScore));
    GameRun second(desktop());
    ASSERT_NO_FATAL_FAILURE(startAsSession(second, command, home()));
    ASSERT_NO_FATAL_FAILURE(expectTitleWindow(second, windowClass));
    ASSERT_NO_FATAL_FAILURE(close(second));
    EXPECT_EQ(fileBytes(scorePath()), PlayersScore) << "the second launch changed score.dat";
    if (!HasFailure())
        say(
            QStringLiteral("ok: second launch: the title frame, status 0, the player's score.dat "
                           "as it was"));
}

TEST_P(MenuLaunch, TheProgramInAnEmptyFolderShowsItsBoxAndMakesNothing) {
    const QString empty = top().filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QStringList before = contents(home());
    GameRun game(desktop());
    ASSERT_NO_FATAL_FAILURE(startAsSession(game, {QStringLiteral("parumona")}, empty));
    WindowFacts facts;
    ASSERT_TRUE(game.waitWindow(facts)) << "no message box appeared: " << game.log().constData();
    EXPECT_TRUE(facts.dialog) << "the window is no dialog box";
    ASSERT_TRUE(
        waitFor([&] { return desktop().window(game.pid(), facts) && facts.focused; }, SettleLimit))
        << "the box never had the focus";
    desktop().key(game.pid(), QStringLiteral("Return"));
    QString why;
    ASSERT_TRUE(game.endsWithZero(SettleLimit, why)) << "after OK: " << qPrintable(why);
    EXPECT_EQ(contents(empty), QStringList()) << "the program made files";
    EXPECT_EQ(contents(home()), before) << "the program changed the home folder";
    if (!HasFailure())
        say(
            QStringLiteral("ok: parumona in an empty folder: its box, status 0 after OK, no file "
                           "made"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenuLaunch, testing::Values("openbox"), desktopName);

}  // namespace
}  // namespace desktoptest
