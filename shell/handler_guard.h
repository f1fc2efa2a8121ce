// Where the game's code meets Qt: an error ends the handler it comes from and never passes into
// Qt's own frames, which are not built to let exceptions through.
#pragma once

#include "error_display.h"

namespace shell {

// Runs one event handler's work; an error it raises is shown from the event loop afterwards.
template <typename Work>
void guarded(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
        showCurrentExceptionLater();
    }
}

}  // namespace shell
