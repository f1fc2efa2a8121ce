// The texts the player sees when "score.dat" lets the game down (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace shell {

inline constexpr const char* ScoreFileName = "score.dat";

std::string cannotOpenMessage();
// lineText is the first line already decoded to UTF-8; it is substituted, never used as a format.
std::string notAnIntegerMessage(std::string_view lineText);
std::string cannotCreateMessage();
std::string writeErrorMessage();

}  // namespace shell
