// What each image of the two built-in sprite strips shows, and the strips' shapes.
#pragma once

#include "game.h"

namespace screen {

// ImageList1: square cells. The first are the board's cell codes (rules/game.h), drawn by their
// code; after the walls come the side panel's pieces: the next box's upper corners and the arrow
// into it.
inline constexpr int CellSide = 36;
inline constexpr int NextBoxTopLeft = 9, NextBoxTopRight = 10, NextArrow = 11;
inline constexpr int CellCount = rules::CellCodeCount;
static_assert(NextBoxTopLeft == rules::WallFloorRight + 1 && NextArrow + 1 == rules::CellCleared,
              "the panel's pieces lie between the walls and the cleared-cell marker");

// ImageList2: the side panel's labels, two cells wide.
inline constexpr int LabelWidth = 2 * CellSide, LabelHeight = CellSide;
inline constexpr int LabelNext = 0, LabelLevel = 1, LabelScore = 2, LabelChainLit = 3,
                     LabelChainUnlit = 4;
inline constexpr int LabelCount = LabelChainUnlit + 1;

}  // namespace screen
