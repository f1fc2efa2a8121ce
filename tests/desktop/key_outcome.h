// What a key did in a running game, judged by the rules themselves: the play state a frame shows
// after the key must be one that the rules reach from the state shown before it by one press of
// the key, with the game's clock free to step before and after the press.
#pragma once

#include <cstdint>

#include "game.h"

namespace desktoptest {

// True when after follows from before by one press of key and any number of the clock's steps
// around it, with at most one landing (after a landing the next column's colours come from the
// game's own random numbers, which no frame shows).
bool reachedByPress(const rules::GameState& before, uint16_t key, const rules::GameState& after);

// True when the column shows its rotation: it has two colours or more.
bool rotationShows(const rules::GameState& state);

}  // namespace desktoptest
