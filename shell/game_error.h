// The one error type the game's own code raises; the application's default handler shows it.
#pragma once

#include <stdexcept>
#include <string>

namespace shell {

class GameError : public std::runtime_error {
public:
    explicit GameError(const std::string& message) : std::runtime_error(message) {}  // UTF-8 text
};

}  // namespace shell
