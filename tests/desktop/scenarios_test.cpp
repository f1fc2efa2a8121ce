// The scenarios every desktop runs: the title frame, keys judged by the rules, no maximise by any
// way the desktop offers, and closings that end with status 0.
#include <sched.h>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "key_outcome.h"
#include "on_desktop.h"

namespace desktoptest {
namespace {

using rules::GameState;

constexpr std::chrono::milliseconds ControlLimit = SettleLimit;
constexpr int Closings = 10;
// Qt 6.4's Wayland client may say this once while the window is destroyed at a close (about one
// closing in forty under GNOME Shell): its event thread still holds a lock at teardown. The
// process ends with status 0 all the same, and the game writes nothing then.
const QByteArray KnownTeardownLine = QByteArrayLiteral("QMutex: destroying locked mutex");

// What a frame must be once a key has been pressed.
struct KeyRow {
    const char* keysym;
    uint16_t key;
    Kind frame;
    int column;  // of the falling column, in a play frame
};

// --- the title frame, and the window's size ---------------------------------------------------

using TitleFrame = OnDesktop;

TEST_P(TitleFrame, ShowsInAFixedWindowOfTheFramesSize) {
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    EXPECT_EQ(facts.title, caption());
    EXPECT_EQ(facts.client.size(), QSize(FrameSide, FrameSide));
    EXPECT_FALSE(facts.resizable) << qPrintable(facts.allowedActions.join(u' '));
    EXPECT_FALSE(facts.maximisable) << qPrintable(facts.allowedActions.join(u' '));
    say(QStringLiteral("ok: the title frame in a window captioned %1, %2 by %3, not resizable")
            .arg(facts.title)
            .arg(facts.client.width())
            .arg(facts.client.height()));
}

// --- keys ------------------------------------------------------------------------------------

using Keys = OnDesktop;

constexpr KeyRow KeyRows[] = {
    {"Return", rules::KeyEnter, Kind::Play, rules::SpawnColumn},
    {"Left", rules::KeyLeft, Kind::Play, rules::SpawnColumn - 1},
    {"Right", rules::KeyRight, Kind::Play, rules::SpawnColumn},
    {"Up", rules::KeyUp, Kind::Play, rules::SpawnColumn},
    {"0", rules::KeyZero, Kind::Title, 0},
};

TEST_P(Keys, DoWhatTheRulesSay) {
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    const QImage firstTitle = game.shot;
    for (const KeyRow& row : KeyRows) {
        const QString keysym = QString::fromLatin1(row.keysym);
        if (row.key == rules::KeyUp) {
            ASSERT_NO_FATAL_FAILURE(newGameThatTurns(game, desktop()));
        }
        const FrameReading before = game.seen;
        desktop().key(game.pid(), keysym);
        QString why;
        if (row.frame == Kind::Title) {
            ASSERT_TRUE(game.waitFrame(Kind::Title, why)) << row.keysym << ": " << qPrintable(why);
            EXPECT_EQ(game.shot, firstTitle)
                << "the title frame after " << row.keysym << " differs from the first";
            say(QStringLiteral("ok: %1 returns to the same title frame").arg(keysym));
        } else if (before.kind == Kind::Title) {
            ASSERT_TRUE(game.waitFrame(
                [&](const FrameReading& r, QString& n) {
                    return playAt(r, row.column, n) &&
                           (wellEmpty(r.state) ||
                            (n = QStringLiteral("the well is not empty"), false));
                },
                why))
                << row.keysym << ": " << qPrintable(why);
            say(QStringLiteral("ok: %1 starts a game: the play frame, the column in column %2")
                    .arg(keysym)
                    .arg(row.column));
        } else {
            ASSERT_TRUE(waitForPress(game, before.state, row.key, row.column, why))
                << row.keysym << ": " << qPrintable(why);
            say(QStringLiteral("ok: %1 as the rules say: %2")
                    .arg(keysym, testsupport::describe(game.seen)));
        }
    }
}

// Holding Up rotates the column once, however many repeats the desktop makes of it; a new press
// rotates again. A game that turned at every press would show as many turns as it got presses,
// and with one more than a multiple of three that looks like one turn: such a hold is made again,
// one press longer. The game runs on while the key is down, and on a slow machine a hold can
// outlast it (the column falls, the well fills): that hold shows nothing of the key, and is made
// again in a new game.
TEST_P(Keys, HeldUpTurnsOnce) {
    constexpr int HeldPresses = 6, Holds = 5;
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    int presses = 0;
    bool judged = false, conclusive = false;
    for (int hold = 0; hold < Holds && !conclusive; ++hold) {
        ASSERT_NO_FATAL_FAILURE(newGameThatTurns(game, desktop()));
        const GameState before = game.seen.state;
        presses = desktop().holdKey(game.pid(), QStringLiteral("Up"), HeldPresses + hold);
        QString why;
        const bool turned = waitForPress(game, before, rules::KeyUp, rules::SpawnColumn, why);
        if (!turned && game.seen.kind == Kind::GameOver) {
            say(QStringLiteral("hold %1: the game ended while Up was held; again").arg(hold + 1));
            continue;
        }
        ASSERT_TRUE(turned) << "held Up (" << presses
                            << " presses) did not turn the column once: " << qPrintable(why);
        judged = true;
        if (presses < 0) {
            say(QStringLiteral("ok: Up held rotates once"));
            conclusive = true;
        } else {
            ASSERT_GE(presses, HeldPresses) << "the window had too few presses of the held Up";
            conclusive = presses % rules::PieceLength != 1;
            say(conclusive
                    ? QStringLiteral("ok: Up held for %1 presses rotates once").arg(presses)
                    : QStringLiteral("hold %1: %2 presses, which a turn at each would also show "
                                     "as one turn; again")
                          .arg(hold + 1)
                          .arg(presses));
        }
    }
    ASSERT_TRUE(judged) << "every one of " << Holds << " holds of Up outlasted its game";
    if (!conclusive)
        say(
            QStringLiteral("NOT CHECKED: that a held Up does not turn at each repeat (every hold "
                           "made 3n + 1 presses)"));
    if (game.seen.kind != Kind::Play) {
        ASSERT_NO_FATAL_FAILURE(newGameThatTurns(game, desktop()));
    }
    const GameState before = game.seen.state;
    desktop().key(game.pid(), QStringLiteral("Up"));
    QString why;
    ASSERT_TRUE(waitForPress(game, before, rules::KeyUp, rules::SpawnColumn, why))
        << "Up pressed again: " << qPrintable(why);
    say(QStringLiteral("ok: a new press of Up rotates again"));
}

// --- no maximise -------------------------------------------------------------------------------
// Each way is first shown to maximise a window that may be maximised, the control window. After
// the game's try the control's try follows: once the desktop has maximised the control it has
// dealt with the game's try too, and the game's window must be as it was.

using NoMaximise = OnDesktop;

TEST_P(NoMaximise, ByAnyWayTheDesktopOffers) {
    GameRun game(desktop());
    WindowFacts facts;
    ASSERT_NO_FATAL_FAILURE(startToTitle(game, facts));
    Process control;
    QString why;
    QTemporaryDir folder;
    ASSERT_TRUE(control.start({controlWindowPath()}, folder.path(), desktop().clientEnvironment(),
                              Process::Streams::Logged, folder.filePath("control.log"), why))
        << qPrintable(why);
    WindowFacts controlFacts;
    ASSERT_TRUE(
        waitFor([&] { return desktop().window(control.pid(), controlFacts); }, ControlLimit))
        << "no control window";
    const WindowFacts unmaximisedControl = controlFacts;
    ASSERT_TRUE(desktop().window(game.pid(), facts));
    const WindowFacts placed = facts;

    const auto controlMaximised = [&] {
        return desktop().window(control.pid(), controlFacts) && controlFacts.maximised &&
               controlFacts.frame.size() != unmaximisedControl.frame.size();
    };
    const auto controlBack = [&] {
        desktop().unmaximise(control.pid());
        return waitFor(
            [&] {
                return desktop().window(control.pid(), controlFacts) && !controlFacts.maximised &&
                       controlFacts.client == unmaximisedControl.client;
            },
            ControlLimit);
    };
    for (MaximisePath path : desktop().maximisePaths()) {
        const QString way = desktop().describePath(path);
        const QString controlNotDone = desktop().maximise(control.pid(), path);
        ASSERT_TRUE(controlNotDone.isEmpty()) << qPrintable(controlNotDone);
        ASSERT_TRUE(waitFor(controlMaximised, ControlLimit))
            << "a resizable window does not maximise by " << qPrintable(way)
            << ", so the check could not fail";
        say(QStringLiteral("ok: a resizable window does maximise by %1").arg(way));
        ASSERT_TRUE(controlBack()) << "the control window did not return from maximised";

        const QString notDone = desktop().maximise(game.pid(), path);
        if (!notDone.isEmpty())
            say(QStringLiteral("the game's window: %1").arg(notDone));
        desktop().maximise(control.pid(), path);
        ASSERT_TRUE(waitFor(controlMaximised, ControlLimit))
            << "the control window did not maximise after the game's try by " << qPrintable(way);
        // Looked at with the control back in its place, where it covers nothing of the game.
        ASSERT_TRUE(controlBack()) << "the control window did not return from maximised";
        ASSERT_TRUE(desktop().window(game.pid(), facts));
        EXPECT_FALSE(facts.maximised) << qPrintable(way);
        EXPECT_EQ(facts.client, placed.client) << qPrintable(way);
        EXPECT_EQ(facts.frame, placed.frame) << qPrintable(way);
        say(QStringLiteral("ok: %1 leaves the game's window at (%2, %3), %4 by %5")
                .arg(way)
                .arg(facts.client.x())
                .arg(facts.client.y())
                .arg(facts.client.width())
                .arg(facts.client.height()));
    }
    control.terminate();
    ASSERT_TRUE(game.waitFrame(Kind::Title, why))
        << "the title after the tries: " << qPrintable(why);
}

// --- closing ---------------------------------------------------------------------------------
// Every way out, again and again: each run must end with status 0 at once. Under openbox and
// sway many times, half of them with a session bus; elsewhere ten times on the title screen.

using Closing = OnDesktop;

enum class Way { Title, Play, Zero, Box };

QString describe(Way way) {
    switch (way) {
    case Way::Title: return QStringLiteral("closed on the title screen");
    case Way::Play: return QStringLiteral("closed during a game");
    case Way::Zero: return QStringLiteral("0, then closed");
    case Way::Box: return QStringLiteral("OK on the start-up box");
    }
    return {};
}

// Starts the game on one CPU, the last this test may use: its threads then take turns as on a
// busy machine, and a race between them at exit shows far more often. The test's own thread
// keeps to that CPU only while it forks.
bool startOnOneCpu(GameRun& game, GameRun::Folder folder, const QStringList& extra, QString& why) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return game.start(why, QByteArrayLiteral("0\r\n"), folder, extra);
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            last = cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(last, &one);
    sched_setaffinity(0, sizeof one, &one);
    const bool started = game.start(why, QByteArrayLiteral("0\r\n"), folder, extra);
    sched_setaffinity(0, sizeof allowed, &allowed);
    return started;
}

// One start and one way out; false with the reason when it did not end with status 0 in time.
bool endOnce(Desktop& desktop, Way way, const QStringList& extra, std::chrono::milliseconds& took,
             QByteArray& printed, QString& why) {
    GameRun game(desktop);
    const auto folder =
        way == Way::Box ? GameRun::Folder::WithoutScore : GameRun::Folder::WithScore;
    if (!startOnOneCpu(game, folder, extra, why))
        return false;
    WindowFacts facts;
    if (!game.waitWindow(facts)) {
        why = QStringLiteral("no window");
        return false;
    }
    if (way == Way::Box) {
        if (!waitFor([&] { return desktop.window(game.pid(), facts) && facts.focused; },
                     SettleLimit)) {
            why = QStringLiteral("the box never had the focus");
            return false;
        }
        desktop.key(game.pid(), QStringLiteral("Return"));
    } else {
        if (!game.waitFrame(Kind::Title, why))
            return false;
        if (way != Way::Title) {
            desktop.key(game.pid(), QStringLiteral("Return"));
            if (!game.waitFrame(Kind::Play, why))
                return false;
        }
        if (way == Way::Zero) {
            desktop.key(game.pid(), QStringLiteral("0"));
            if (!game.waitFrame(Kind::Title, why))
                return false;
        }
        desktop.close(game.pid());
    }
    const bool ended = game.endsWithZero(EndLimit, why);
    took = game.endedAfter;
    printed = game.log();
    return ended;
}

int startsOfEachWay() {
    bool given = false;
    const int starts = qEnvironmentVariableIntValue("PARUMONA_EXIT_STARTS", &given);
    return given && starts > 0 ? starts : 30;
}

// A session bus of the test's own, at address.
void startBus(Process& bus, const QTemporaryDir& folder, QString& address) {
    address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus"));
    QString why;
    ASSERT_TRUE(bus.start(
        {QStringLiteral("dbus-daemon"), QStringLiteral("--session"), QStringLiteral("--nofork"),
         QStringLiteral("--nopidfile"), QStringLiteral("--address=") + address},
        folder.path(), {}, Process::Streams::Logged, folder.filePath(QStringLiteral("bus.log")),
        why))
        << qPrintable(why);
    ASSERT_TRUE(
        waitFor([&] { return QFile::exists(folder.filePath(QStringLiteral("bus"))); }, SettleLimit))
        << "dbus-daemon did not start";
}

// Each way out, starts times; every other run with the session bus at busAddress, if there is one.
// The game alone gets gameEnvironment; what says how it went begins with label.
void endEachWay(Desktop& desktop, const std::vector<Way>& ways, int starts,
                const QString& busAddress, const QStringList& gameEnvironment, const QString& label,
                bool printsNothingElse) {
    for (Way way : ways) {
        int ended = 0;
        std::chrono::milliseconds slowest{0};
        QStringList problems, unknownLines;
        for (int run = 1; run <= starts; ++run) {
            // Given a bus, every other run has it and the others none; given none, the game keeps
            // the session's, as it would there (under a compositor of its own).
            const bool withBus = !busAddress.isEmpty() && run % 2 == 0;
            QStringList extra = gameEnvironment;
            if (!busAddress.isEmpty())
                extra << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") +
                             (withBus ? busAddress : QString());
            std::chrono::milliseconds took{0};
            QByteArray printed;
            QString why;
            const bool endedOnce = endOnce(desktop, way, extra, took, printed, why);
            for (const QByteArray& line : printed.split('\n'))
                if (!line.isEmpty() && line != KnownTeardownLine)
                    unknownLines << QString::fromLocal8Bit(line);
            if (endedOnce) {
                ++ended;
                slowest = std::max(slowest, took);
            } else {
                problems << QStringLiteral("run %1 (%2): %3")
                                .arg(run)
                                .arg(withBus ? "bus" : "none", why);
            }
        }
        const QString what = label + describe(way);
        EXPECT_TRUE(problems.isEmpty())
            << qPrintable(what) << ": " << ended << " of " << starts << " ended with status 0\n  "
            << qPrintable(problems.join(QStringLiteral("\n  ")));
        if (problems.isEmpty())
            say(QStringLiteral("ok: %1, %2 times: each ended with status 0 (slowest %3 ms)")
                    .arg(what)
                    .arg(starts)
                    .arg(slowest.count()));
        // Under a compositor of its own the game prints nothing else.
        if (printsNothingElse) {
            EXPECT_TRUE(unknownLines.isEmpty())
                << "the game printed: " << qPrintable(unknownLines.join(u'\n'));
            if (unknownLines.isEmpty())
                say(QStringLiteral("ok: Qt printed nothing else"));
        }
    }
}

TEST_P(Closing, EveryWayEndsWithStatusZero) {
    const QString name = QString::fromLatin1(GetParam());
    const bool many = name == u"openbox" || name == u"sway";
    QTemporaryDir busFolder;
    Process bus;
    QString busAddress;
    if (many) {
        ASSERT_NO_FATAL_FAILURE(startBus(bus, busFolder, busAddress));
        endEachWay(desktop(), {Way::Title, Way::Play, Way::Zero, Way::Box}, startsOfEachWay(),
                   busAddress, {}, {}, false);
    } else {
        endEachWay(desktop(), {Way::Title}, Closings, {}, {}, {}, true);
    }
}

// Qt's Wayland event threads slowed down (tests/shell/wake_delay.cpp): the race at exit then shows
// in a good part of the runs of a program that tears Qt down. The slowed threads lose the key of
// a box, so the box is left out.
using SlowedClosing = OnDesktop;

TEST_P(SlowedClosing, EndsWithStatusZero) {
    const QString library = qEnvironmentVariable("PARUMONA_WAKE_DELAY_LIBRARY");
    ASSERT_FALSE(library.isEmpty()) << "PARUMONA_WAKE_DELAY_LIBRARY names no library";
    QTemporaryDir busFolder;
    Process bus;
    QString busAddress;
    ASSERT_NO_FATAL_FAILURE(startBus(bus, busFolder, busAddress));
    constexpr int Share = 3;  // of the starts of each way in the loop above
    endEachWay(desktop(), {Way::Title, Way::Zero}, (startsOfEachWay() + Share - 1) / Share,
               busAddress, {QStringLiteral("LD_PRELOAD=") + library},
               QStringLiteral("event threads slowed, "), false);
}

INSTANTIATE_TEST_SUITE_P(Desktops, TitleFrame,
                         testing::Values("openbox", "sway", "gnome_shell", "kwin"), desktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, Keys, testing::Values("openbox", "sway", "gnome_shell", "kwin"),
                         desktopName);
// sway has no way to maximise: sway_test.cpp shows that it tiles a window it may size instead.
INSTANTIATE_TEST_SUITE_P(Desktops, NoMaximise, testing::Values("openbox", "gnome_shell", "kwin"),
                         desktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, Closing,
                         testing::Values("openbox", "sway", "gnome_shell", "kwin"), desktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, SlowedClosing, testing::Values("sway"), desktopName);

}  // namespace
}  // namespace desktoptest
