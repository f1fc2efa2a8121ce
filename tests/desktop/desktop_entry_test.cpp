// The menu entry read as a desktop reads it: the command its Exec line runs, and the keys of its
// main group.
#include <gtest/gtest.h>

#include "desktop_entry.h"

namespace desktoptest {
namespace {

struct ExecRow {
    const char* exec;
    QStringList command;  // empty where the line must be refused
};

TEST(DesktopEntry, ExecLinesBecomeTheCommandsADesktopRuns) {
    const ExecRow rows[] = {
        {"parumona-launcher", {"parumona-launcher"}},
        {"parumona-launcher %U", {"parumona-launcher"}},
        {"game --a %f --b %i %c %k", {"game", "--a", "--b"}},
        {"game 100%% %%f", {"game", "100%", "%f"}},
        {"game  \t --x %", {"game", "--x"}},
        {"%U", {}},
        {"", {}},
        {"\"my game\" --x", {}},
        {"game 'a b'", {}},
        {"game a\\ b", {}},
    };
    for (const ExecRow& row : rows) {
        QString why;
        EXPECT_EQ(execCommand(QString::fromUtf8(row.exec), why), row.command) << row.exec;
        EXPECT_EQ(why.isEmpty(), !row.command.isEmpty()) << row.exec << ": " << qPrintable(why);
    }
}

TEST(DesktopEntry, KeysAreReadFromTheMainGroupAlone) {
    const QByteArray entry =
        "# Exec=comment\n"
        "[Desktop Action New]\n"
        "Exec=other\n"
        "[Desktop Entry]\n"
        "Name[ja]=ぱるもな\n"
        "Name=Parumona\n"
        "Exec=parumona-launcher\n"
        "[Other Group]\n"
        "StartupWMClass=other\n";
    EXPECT_EQ(entryValue(entry, QStringLiteral("Exec")), QStringLiteral("parumona-launcher"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Name")), QStringLiteral("Parumona"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Name[ja]")), QString::fromUtf8("ぱるもな"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("StartupWMClass")), QString());
}

}  // namespace
}  // namespace desktoptest
