// The end of the program once its window is gone.
#pragma once

namespace shell {

// Ends the process at once with status 0, without tearing down the application object. Call it
// only after the window and everything the game owns have been destroyed: nothing is saved at
// exit, so all that is left is the toolkit's own state.
[[noreturn]] void endProcess();

}  // namespace shell
