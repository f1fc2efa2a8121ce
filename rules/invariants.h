// A consistency check of the whole state, cheap enough to run after every tick and key.
#pragma once

#include "game.h"

namespace rules {

// For a state that has been through InitGameState: returns nullptr when every invariant holds,
// otherwise a short fixed text naming the first one that fails. It allocates nothing, so a soak
// may call it inside a loop that must not allocate. A game counts as started once Level is above
// 0: StartGame sets it to 1 and nothing ever lowers it.
const char* checkInvariants(const GameState& s);

}  // namespace rules
