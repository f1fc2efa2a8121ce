// The GNOME-like title bar is asked for on GNOME alone, only where Qt has it, and never over a
// choice already made. The program carries a qt.conf whose plugin folder is the test's own, so
// that both a Qt with the decoration and one without it can be had on any machine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLibraryInfo>

#include "window_decoration.h"

#ifndef DECORATION_PLUGINS
#error "DECORATION_PLUGINS, the qt.conf's plugin folder, must be defined"
#endif

namespace {

constexpr char Variable[] = "QT_WAYLAND_DECORATION";

struct DecorationRow {
    const char* currentDesktop;  // XDG_CURRENT_DESKTOP, or null for none
    const char* chosen;          // QT_WAYLAND_DECORATION before, or null for none
    const char* installed;       // the one decoration plugin Qt has
    const char* expected;        // QT_WAYLAND_DECORATION after, or null for none
};

constexpr DecorationRow Rows[] = {
    {"GNOME", nullptr, "adwaita", "adwaita"},     {"ubuntu:GNOME", nullptr, "adwaita", "adwaita"},
    {"GNOME", nullptr, "bradient", nullptr},  // Debian 12's Qt
    {"GNOME", "bradient", "adwaita", "bradient"}, {"KDE", nullptr, "adwaita", nullptr},
    {nullptr, nullptr, "adwaita", nullptr},
};

void setOrUnset(const char* name, const char* value) {
    if (value)
        qputenv(name, value);
    else
        qunsetenv(name);
}

TEST(PreferDesktopDecoration, AsksForAdwaitaOnGnomeWhereQtHasIt) {
    const QString plugins = QStringLiteral(DECORATION_PLUGINS);
    ASSERT_EQ(QLibraryInfo::path(QLibraryInfo::PluginsPath), plugins)
        << "the program's qt.conf did not take";
    const QString folder = plugins + QStringLiteral("/wayland-decoration-client");
    for (const DecorationRow& row : Rows) {
        SCOPED_TRACE(std::string("XDG_CURRENT_DESKTOP=") +
                     (row.currentDesktop ? row.currentDesktop : "(none)") + ", " + Variable + "=" +
                     (row.chosen ? row.chosen : "(none)") + ", Qt has " + row.installed);
        ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
        QFile plugin(folder + QStringLiteral("/lib%1.so").arg(QLatin1String(row.installed)));
        ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
        plugin.close();
        setOrUnset("XDG_CURRENT_DESKTOP", row.currentDesktop);
        setOrUnset(Variable, row.chosen);

        shell::preferDesktopDecoration();

        if (row.expected)
            EXPECT_EQ(qgetenv(Variable), QByteArray(row.expected));
        else
            EXPECT_FALSE(qEnvironmentVariableIsSet(Variable)) << qgetenv(Variable).toStdString();
    }
}

}  // namespace
