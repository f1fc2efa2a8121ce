/*
 * Gives the tests a running desktop and the steps they share for reaching a known frame of the
 * game. A test's SetUp asks for its desktop by name, which is started at the first request and
 * then reused, or remembered as failed. The game helpers wait for frames read from the window and
 * judge them against the rules, so a test goes on from a state it has seen and not from a delay.
 */
#include "on_desktop.h"

#include <map>
#include <memory>

#include "key_outcome.h"

namespace desktoptest {

namespace {

// Bounds the search for a column that shows a rotation, in newGameThatTurns.
constexpr int NewGameTries = 6;

// The result of one start: a running desktop, or a null one with the reason.
struct Session {
    std::unique_ptr<Desktop> desktop;
    QString why;  // why it did not start
};

// The static map owns the desktops until the program ends, so the returned pointer stays valid for
// every test. It is null when the desktop did not start.
Desktop* session(const QString& name, QString& why) {
    static std::map<QString, Session> sessions;
    auto found = sessions.find(name);
    if (found == sessions.end()) {
        Session made{makeDesktop(name), {}};
        if (!made.desktop)
            made.why = QStringLiteral("no adapter for the desktop %1").arg(name);
        else if (!made.desktop->start(made.why))
            made.desktop.reset();
        else
            say(QStringLiteral("%1 runs").arg(name));
        // Failures are stored too, so later tests skip at once with the same reason and no second
        // start.
        found = sessions.emplace(name, std::move(made)).first;
    }
    why = found->second.why;
    return found->second.desktop.get();
}

}  // namespace

QString caption() { return QString::fromUtf8("ぱるもな"); }

void OnDesktop::SetUp() {
    QString why;
    desktop_ = session(QString::fromLatin1(GetParam()), why);
    if (desktop_)
        return;
    // Under CI=true the skip fails (tests/support/ci_skip.cpp).
    GTEST_SKIP() << GetParam() << " cannot start here: " << qPrintable(why);
}

// A failed ASSERT leaves only this function; the caller must check for a fatal failure itself.
void OnDesktop::startToTitle(GameRun& game, WindowFacts& facts) {
    QString why;
    ASSERT_TRUE(game.start(why)) << qPrintable(why);
    ASSERT_TRUE(game.waitWindow(facts)) << "no window of the game appeared";
    ASSERT_TRUE(game.waitFrame(Kind::Title, why)) << "no title frame: " << qPrintable(why);
}

std::string desktopName(const testing::TestParamInfo<const char*>& info) { return info.param; }

// The kind is checked before the state is used, and why names the first check that failed.
bool playAt(const FrameReading& reading, int column, QString& why) {
    if (reading.kind != Kind::Play || reading.at != QPoint(0, 0) || reading.scale != 1) {
        why = QStringLiteral("not a play frame at (0, 0): ") + testsupport::describe(reading);
        return false;
    }
    if (reading.state.Chain != rules::LandingChain) {
        why = QStringLiteral("the chain indicator is not unlit: ") + testsupport::describe(reading);
        return false;
    }
    if (reading.state.PieceX != column) {
        why = QStringLiteral("the column is in column %1, not %2: %3")
                  .arg(reading.state.PieceX)
                  .arg(column)
                  .arg(testsupport::describe(reading));
        return false;
    }
    return true;
}

// Both ends of the columns and rows belong to the well, hence <= in both loops.
bool wellEmpty(const rules::GameState& state) {
    for (int c = rules::WellLeft; c <= rules::WellRight; ++c)
        for (int r = rules::WellTop; r <= rules::WellBottom; ++r)
            if (state.Board[c][r] != rules::CellEmpty)
                return false;
    return true;
}

// before must be the state seen just before the key was sent, as each new frame is compared with
// what that one press makes of it.
bool waitForPress(GameRun& game, const rules::GameState& before, uint16_t key, int column,
                  QString& why) {
    return game.waitFrame(
        [&](const FrameReading& reading, QString& not_) {
            if (!playAt(reading, column, not_))
                return false;
            if (reachedByPress(before, key, reading.state))
                return true;
            not_ = QStringLiteral("not what one press makes of the column: ") +
                   testsupport::describe(reading);
            return false;
        },
        why);
}

// A column of one colour looks the same after a rotation, so a test of turning could not tell
// whether the key worked. Such a game is given up with 0 and another is started.
void newGameThatTurns(GameRun& game, Desktop& desktop) {
    QString why;
    for (int attempt = 0; attempt < NewGameTries; ++attempt) {
        desktop.key(game.pid(), QStringLiteral("0"));
        ASSERT_TRUE(game.waitFrame(Kind::Title, why)) << "title after 0: " << qPrintable(why);
        desktop.key(game.pid(), QStringLiteral("Return"));
        ASSERT_TRUE(
            game.waitFrame([](const FrameReading& reading,
                              QString& not_) { return playAt(reading, rules::SpawnColumn, not_); },
                           why))
            << "play frame: " << qPrintable(why);
        ASSERT_TRUE(wellEmpty(game.seen.state)) << "a new game's well is not empty";
        if (rotationShows(game.seen.state))
            return;
    }
    FAIL() << NewGameTries << " new games each began with one colour thrice";
}

}  // namespace desktoptest
