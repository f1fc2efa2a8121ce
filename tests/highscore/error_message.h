// The message of the GameError a step raises, or an empty text when it raises none.
#pragma once

#include <functional>
#include <string>

#include "game_error.h"

namespace testing_support {

inline std::string errorMessageOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const highscore::GameError& error) {
        return error.what();
    }
    return {};
}

}  // namespace testing_support
