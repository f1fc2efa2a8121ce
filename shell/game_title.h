// The game's title: the caption of the window and of every error box.
#pragma once

namespace shell {

inline constexpr char GameTitle[] = "ぱるもな";  // UTF-8

}  // namespace shell
