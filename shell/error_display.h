// How errors reach the player: a message box with the game's title, the error icon and OK.
#pragma once

#include <QString>

namespace shell {

void showErrorBox(const QString& text);

// Tests put a recorder here, as nobody is there to press OK.
using ErrorDisplay = void (*)(const QString& text);
inline ErrorDisplay errorDisplay = &showErrorBox;

// The text for the exception being handled (call it inside a catch block): a game error's
// message, a short note when memory ran out, and a note of an unexpected error for anything
// else, whose type or English description would mean nothing to a player.
QString currentErrorText();

// Shows the exception being handled at once. Only for start-up, before the event loop runs.
void showCurrentException();

// Shows the exception being handled from the event loop, once the failing handler has returned:
// a box opened inside a handler would hold up that handler, and inside a clock tick the clock.
void showCurrentExceptionLater() noexcept;

}  // namespace shell
