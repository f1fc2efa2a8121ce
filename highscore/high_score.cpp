#include "high_score.h"

#include <exception>

#include "game_error.h"
#include "score_file.h"
#include "score_text.h"

namespace highscore {

namespace {

constexpr size_t digitCount(int32_t value) { return value < 10 ? 1 : 1 + digitCount(value / 10); }

// The longest first line that a record writes.
constexpr size_t MaxWrittenFirstLine = digitCount(rules::ScoreCap);

}  // namespace

void LoadBestScore(rules::GameState& state, ScoreHolder& score) {
    try {
        takeScoreFileBytes(readScoreFile(), state, score);
    } catch (const GameError&) {
        throw;
    } catch (const std::exception&) {
        // Running out of memory, say: the player reads why the game cannot start, not a name
        // from the C++ library.
        throw GameError(cannotOpenMessage());
    }
}

void takeScoreFileBytes(std::string_view bytes, rules::GameState& state, ScoreHolder& score) {
    std::string text = normaliseLineBreaks(bytes);
    const size_t firstLine = firstLineLength(text);
    // Refused when what a record writes back (its CR LF breaks can make it larger than the file)
    // would be too large to be read again.
    if (text.size() - firstLine + MaxWrittenFirstLine > MaxScoreFileBytes)
        throw GameError(cannotOpenMessage());
    score.text = std::move(text);
    score.BestScoreText = score.text.substr(0, firstLine);
    const std::optional<int32_t> value = parseScoreInteger(score.BestScoreText);
    if (!value)
        throw GameError(notAnIntegerMessage(quotedFirstLine(score.BestScoreText)));
    state.BestScore = *value;
}

void RecordBestScore(rules::GameState& state, ScoreHolder& score) {
    if (state.Score <= state.BestScore)
        return;
    // Memory first: when the write fails the run still knows its best score.
    state.BestScore = state.Score;
    try {
        score.BestScoreText = std::to_string(state.Score);
        score.text.replace(0, firstLineLength(score.text), score.BestScoreText);
        replaceScoreFile(score.text);
    } catch (const GameError&) {
        throw;
    } catch (const std::exception&) {
        // Memory runs out before the file is touched, if at all: writing it allocates nothing.
        throw GameError(cannotCreateMessage());
    }
}

}  // namespace highscore
