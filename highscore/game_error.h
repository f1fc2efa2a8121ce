// The one error type the game's own code raises, and the texts it carries when "score.dat" or a
// built-in picture lets the game down (UTF-8).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace highscore {

class GameError : public std::runtime_error {
public:
    explicit GameError(const std::string& message) : std::runtime_error(message) {}  // UTF-8 text
};

inline constexpr const char* ScoreFileName = "score.dat";

std::string cannotOpenMessage();
// lineText is the first line already decoded to UTF-8; it is substituted, never used as a format.
std::string notAnIntegerMessage(std::string_view lineText);
std::string cannotCreateMessage();
std::string writeErrorMessage();
// fileName names the picture the program carries, missing, damaged or of the wrong size.
std::string pictureMessage(std::string_view fileName);

}  // namespace highscore
