// The game with standard error closed (2>&-), and with all three standard streams closed, while
// Qt prints a warning at start-up (an unknown style) and a line on every key (the shortcut map's
// debug output). Each time the window must answer keys through a whole game, the desktop's close
// must end it with status 0, and score.dat must hold exactly what the record wrote: no warning
// may reach the display connection or the file. A first run with standard error kept shows that
// Qt does print.
#include <QDir>
#include <QRegularExpression>

#include "on_desktop.h"

namespace desktoptest {
namespace {

constexpr std::chrono::milliseconds GameLimit{180000};
constexpr int DropsBetweenLooks = 8;
const QByteArray Note = QByteArrayLiteral("the player's note");

struct StreamsRow {
    Process::Streams streams;
    const char* what;
};

constexpr StreamsRow StreamsRows[] = {
    {Process::Streams::Logged, "standard error kept"},
    {Process::Streams::StandardErrorClosed, "standard error closed"},
    {Process::Streams::AllClosed, "all three standard streams closed"},
};

using ClosedStreams = OnDesktop;

TEST_P(ClosedStreams, LeaveTheGameAndItsRecordWhole) {
    for (const StreamsRow& row : StreamsRows) {
        SCOPED_TRACE(row.what);
        GameRun game(desktop());
        QString why;
        // -1 is beaten by any game, so the end of the game writes the file.
        ASSERT_TRUE(game.start(why, "-1\r\n" + Note + "\r\n", GameRun::Folder::WithScore,
                               {QStringLiteral("QT_STYLE_OVERRIDE=nosuchstyle"),
                                QStringLiteral("QT_LOGGING_RULES=qt.gui.shortcutmap=true")},
                               row.streams))
            << qPrintable(why);
        ASSERT_TRUE(game.waitWindow()) << "no window appeared";
        ASSERT_TRUE(game.waitFrame(Kind::Title, why)) << "title frame: " << qPrintable(why);
        desktop().key(game.pid(), QStringLiteral("Return"));
        ASSERT_TRUE(game.waitFrame(Kind::Play, why)) << "play frame: " << qPrintable(why);
        // Columns dropped until the game is over; every key is one more line of Qt's output.
        const bool over = waitFor(
            [&] {
                for (int drop = 0; drop < DropsBetweenLooks; ++drop)
                    desktop().key(game.pid(), QStringLiteral("Down"));
                game.shot = desktop().shoot(game.pid());
                game.seen = frameReader().read(game.shot);
                return game.seen.kind == Kind::GameOver || game.seen.kind == Kind::HighScore;
            },
            GameLimit);
        ASSERT_TRUE(over) << "the game did not end: "
                          << qPrintable(testsupport::describe(game.seen));
        say(QStringLiteral("%1: game over").arg(QString::fromLatin1(row.what)));

        desktop().close(game.pid());
        ASSERT_TRUE(game.endsWithZero(SettleLimit, why)) << "after the close: " << qPrintable(why);

        const QByteArray score = fileBytes(game.folder() + QStringLiteral("/score.dat"));
        const QByteArray first = score.left(score.indexOf("\r\n"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$"))
                        .match(QString::fromLatin1(first))
                        .hasMatch() &&
                    score == first + "\r\n" + Note + "\r\n")
            << "score.dat is not what the record wrote: " << score.toStdString();
        EXPECT_EQ(
            QDir(game.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("score.dat")});
        const QByteArray log = game.log();
        if (row.streams == Process::Streams::Logged) {
            EXPECT_TRUE(log.contains("nosuchstyle"))
                << "Qt said nothing of the style: " << log.left(500).toStdString();
            EXPECT_TRUE(log.toLower().contains("shortcut"))
                << "Qt said nothing on the keys: " << log.left(500).toStdString();
        } else if (row.streams == Process::Streams::StandardErrorClosed) {
            EXPECT_TRUE(log.isEmpty())
                << "output on standard output: " << log.left(500).toStdString();
        }
        say(QStringLiteral(
                "ok: %1: a whole game, status 0 at the close, score.dat as the record wrote it")
                .arg(QString::fromLatin1(row.what)));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClosedStreams,
                         testing::Values("openbox", "sway", "gnome_shell", "kwin"), desktopName);

}  // namespace
}  // namespace desktoptest
