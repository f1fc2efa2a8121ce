// The game's title: the window's caption and the caption of every error box.
#pragma once

namespace screen {

inline constexpr char GameTitle[] = "ぱるもな";  // UTF-8

}  // namespace screen
