// The messages the player reads when "score.dat" cannot be written, spelt out here rather than
// taken from the code they check; and the message a step raises.
#pragma once

#include <functional>
#include <string>

#include "game_error.h"

namespace testing_support {

inline const std::string cannotCreate = "ファイル score.dat を作成できません";
inline const std::string writeError = "ストリームへの書き込みエラー";

// The message of the GameError a step raises, or an empty text when it raises none.
inline std::string errorMessageOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const highscore::GameError& error) {
        return error.what();
    }
    return {};
}

}  // namespace testing_support
