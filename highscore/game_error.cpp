#include "game_error.h"

namespace highscore {

namespace {

// Replaces the one "%s" of a message with value, as plain text; a pattern without one is kept.
std::string substitute(std::string_view pattern, std::string_view value) {
    const size_t at = pattern.find("%s");
    if (at == std::string_view::npos)
        return std::string(pattern);
    std::string message(pattern.substr(0, at));
    message += value;
    message += pattern.substr(at + 2);
    return message;
}

}  // namespace

std::string cannotOpenMessage() { return substitute("ファイル %s は開けません", ScoreFileName); }

std::string notAnIntegerMessage(std::string_view lineText) {
    return substitute("'%s' は整数ではありません", lineText);
}

std::string cannotCreateMessage() {
    return substitute("ファイル %s を作成できません", ScoreFileName);
}

std::string writeErrorMessage() { return "ストリームへの書き込みエラー"; }

std::string pictureMessage(std::string_view fileName) {
    return substitute("画像 %s を読み込めません", fileName);
}

}  // namespace highscore
