// Text input through the desktop's input method, which the game, reading keys and never text,
// does without.
#pragma once

namespace shell {

// On Wayland, asks Qt to bind no text-input protocol, unless somebody chose one: the game has no
// text field, and Qt 6.8 warns on standard error when the compositor ends a text-input focus on
// a window that has just gone, as GNOME Shell does when the game is closed. Must run before the
// application object is made, as Qt reads the choice when its Wayland platform starts.
void doWithoutTextInput();

}  // namespace shell
