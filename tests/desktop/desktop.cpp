/*
 * Turns a desktop's name into a new adapter, and a maximise path into words for messages. Without
 * PARUMONA_COMPOSITOR_DESKTOPS, "gnome_shell" and "kwin" give null like any unknown name.
 */
#include "desktop.h"

#include "openbox_desktop.h"
#include "sway_desktop.h"
#ifdef PARUMONA_COMPOSITOR_DESKTOPS
#include "gnome_shell_desktop.h"
#include "kwin_desktop.h"
#endif

namespace desktoptest {

QString describe(MaximisePath path) {
    switch (path) {
    case MaximisePath::Request: return QStringLiteral("a program's maximise request");
    case MaximisePath::TitleBarDoubleClick:
        return QStringLiteral("a double click on the title bar");
    case MaximisePath::MaximiseButton: return QStringLiteral("the title bar's maximise button");
    case MaximisePath::Shortcut: return QStringLiteral("Super+Up");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

// Names must match exactly, case included; the caller owns the result and has to call start()
// itself.
std::unique_ptr<Desktop> makeDesktop(const QString& name) {
    if (name == u"openbox")
        return std::make_unique<OpenboxDesktop>();
    if (name == u"sway")
        return std::make_unique<SwayDesktop>();
#ifdef PARUMONA_COMPOSITOR_DESKTOPS
    if (name == u"gnome_shell")
        return std::make_unique<GnomeShellDesktop>();
    if (name == u"kwin")
        return std::make_unique<KWinDesktop>();
#endif
    return nullptr;
}

}  // namespace desktoptest
