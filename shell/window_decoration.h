// The title bar Qt draws itself on a Wayland desktop that draws none for it.
#pragma once

namespace shell {

// On GNOME, asks Qt for its GNOME-like title bar (the "adwaita" decoration) when this Qt has it
// and nobody chose one: Qt's default there looks like no GNOME window. Must run before the
// application object is made, as Qt reads the choice when its Wayland platform starts.
void preferDesktopDecoration();

}  // namespace shell
