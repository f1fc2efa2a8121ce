// Text input through the desktop's input method, which the game, reading keys and never text,
// does without.
#pragma once

namespace shell {

// Keeps Qt's Wayland text-input warnings off standard error: Qt 6.8 warns whenever a compositor
// ends the text-input focus of a window that has just gone, as GNOME Shell does when the game is
// closed, and the game has no text field for that focus to matter to. Rules in
// QT_LOGGING_RULES still win.
void silenceTextInputWarnings();

}  // namespace shell
