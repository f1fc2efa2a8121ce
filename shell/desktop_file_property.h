// The X11 property that ties a window to its desktop entry for docks and window managers.
#pragma once

class QWidget;

namespace shell {

// Names the application's desktop file (QGuiApplication::desktopFileName) in the window's
// _KDE_NET_WM_DESKTOP_FILE on X11, unless the window carries one already; elsewhere it does
// nothing. Call it before the window is first mapped, so the window manager sees it from the start.
void setDesktopFileProperty(QWidget& window);

}  // namespace shell
