// Helpers that set up a game and its well from a picture, and read the well back as one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "game.h"

namespace rules::test {

// Rows 0 to 8 of the well, top first; in each row columns 1 to 6. '.' is empty, 'Y', 'R', 'B'
// and 'G' are the four vases, '*' a cleared vase.
using WellPicture = std::array<std::string_view, 9>;

// A state after InitGameState with a fixed seed, and a game started on it.
GameState newGame(uint32_t seed = 1);

// Writes the picture into the play area; walls and floor stay as they are.
void setWell(GameState& s, const WellPicture& picture);

// The play area as the picture that SetWell takes, one line per row, so that a failing
// comparison shows both wells.
std::string well(const GameState& s);
std::string well(const WellPicture& picture);

int32_t codeOf(char symbol);

// Names the cases of a table after their name field.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// True when every member of the two states is equal, the generator included.
bool sameState(const GameState& a, const GameState& b);

}  // namespace rules::test
