// The best score kept in "score.dat" in the current working directory.
#pragma once

#include <string>
#include <string_view>

#include "game.h"

namespace highscore {

// In-memory copy of "score.dat": its bytes (code page 932) with every line break made CR LF.
struct ScoreHolder {
    std::string text;
    std::string BestScoreText;  // the first line as read, later the decimal text last written
};

// Reads "score.dat" into the holder and sets BestScore. Throws GameError with the player's message.
void LoadBestScore(rules::GameState& state, ScoreHolder& score);

// The part of LoadBestScore after the file's bytes are in: fills the holder and BestScoreText,
// then sets BestScore or throws GameError with the not-an-integer message.
void takeScoreFileBytes(std::string_view bytes, rules::GameState& state, ScoreHolder& score);

// When Score beats BestScore: raises BestScore, replaces the first line and rewrites "score.dat".
// Throws GameError when the file cannot be written; the old file is then left as it was.
void RecordBestScore(rules::GameState& state, ScoreHolder& score);

}  // namespace highscore
