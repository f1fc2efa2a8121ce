/*
 * Sets an environment variable for Qt once three checks pass: no choice made yet, a GNOME session,
 * and the decoration's plugin file on disk.
 */
#include "window_decoration.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdlib>

namespace shell {

namespace {

constexpr char DecorationVariable[] = "QT_WAYLAND_DECORATION";
constexpr char GnomeLikeDecoration[] = "adwaita";

bool onGnome() {
    // A list such as "ubuntu:GNOME": Qt itself looks at its first entry only.
    const QList<QByteArray> desktops = qgetenv("XDG_CURRENT_DESKTOP").toUpper().split(':');
    // Whole entries are compared, after upper-casing: "ubuntu:GNOME" matches, "GNOME-Classic"
    // alone does not.
    return desktops.contains("GNOME");
}

bool qtHasDecoration(const char* name) {
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/wayland-decoration-client"));
    // For "adwaita" this looks for libadwaita.so.
    return !plugins.entryList({QStringLiteral("lib%1.so").arg(QLatin1String(name))}, QDir::Files)
                .isEmpty();
}

}  // namespace

void preferDesktopDecoration() {
    // A variable set to an empty value still counts as a choice.
    if (qEnvironmentVariableIsSet(DecorationVariable) || !onGnome() ||
        !qtHasDecoration(GnomeLikeDecoration))
        return;
    qputenv(DecorationVariable, GnomeLikeDecoration);
}

}  // namespace shell
