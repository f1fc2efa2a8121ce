// How errors reach the player: a message box with the game's title, the error icon and OK.
#pragma once

#include <QString>

namespace shell {

void showErrorBox(const QString& text);

// Tests put a recorder here, as nobody is there to press OK.
using ErrorDisplay = void (*)(const QString& text);
inline ErrorDisplay errorDisplay = &showErrorBox;

// Shows the exception being handled (call it inside a catch block): the text of the game's
// errors and of any standard exception, an empty text for anything else.
void showCurrentException();

}  // namespace shell
