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

// Reads "score.dat" into the holder and sets BestScore. Throws GameError with the player's
// message, and nothing else.
void LoadBestScore(rules::GameState& state, ScoreHolder& score);

// The part of LoadBestScore after the file's bytes are in: fills the holder and BestScoreText,
// then sets BestScore or throws GameError with the not-an-integer message (quoting at most the
// start of the line). A text that a record could not write back within MaxScoreFileBytes is
// refused with the cannot-open message.
void takeScoreFileBytes(std::string_view bytes, rules::GameState& state, ScoreHolder& score);

// When Score beats BestScore: raises BestScore and, under the folder's lock, reads "score.dat"
// again. When the file's first line is an integer not below Score, nothing is written, and
// BestScore, BestAtStart and the holder take the file's value and text; otherwise the file's
// current text (or the held one, when the file is missing, unreadable or has no integer first
// line) gets Score as its first line and replaces "score.dat". Throws GameError, and nothing
// else, when the file cannot be written or the lock not had in time; the old file is then left
// as it was (see replaceScoreFile for the one exception).
void RecordBestScore(rules::GameState& state, ScoreHolder& score);

}  // namespace highscore
