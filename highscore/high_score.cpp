#include "high_score.h"

#include <algorithm>
#include <exception>

#include "game_error.h"
#include "score_file.h"
#include "score_lock.h"
#include "score_text.h"

namespace highscore {

namespace {

constexpr size_t digitCount(int32_t value) { return value < 10 ? 1 : 1 + digitCount(value / 10); }

// The longest first line that a record writes.
constexpr size_t MaxWrittenFirstLine = digitCount(rules::ScoreCap);

// The file as it is now, read as at start-up into a holder of its own; false when it is
// missing, cannot be read, or its first line is no integer.
bool readAgain(const std::string& path, rules::GameState& now, ScoreHolder& text) {
    try {
        takeScoreFileBytes(readScoreFile(path.c_str()), now, text);
        return true;
    } catch (const GameError&) {
        return false;
    }
}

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
        const std::string path = scoreFilePath();
        // Under the lock, the file is read again: another copy of the game may have recorded,
        // and the player may have added lines, since start-up.
        const ScoreLock lock(directoryOf(path));
        rules::GameState now;
        ScoreHolder current;
        if (readAgain(path, now, current)) {
            if (now.BestScore >= state.Score) {
                // Beaten or matched elsewhere: this game was no record after all.
                state.BestScore = now.BestScore;
                state.BestAtStart = std::max(state.BestAtStart, now.BestScore);
                score = std::move(current);
                return;
            }
            score.text = std::move(current.text);
        }
        score.BestScoreText = std::to_string(state.Score);
        score.text.replace(0, firstLineLength(score.text), score.BestScoreText);
        replaceScoreFile(path, score.text, lock.folder());
    } catch (const GameError&) {
        throw;
    } catch (const std::exception&) {
        // Memory runs out before the file is touched, if at all: writing it allocates nothing.
        throw GameError(cannotCreateMessage());
    }
}

}  // namespace highscore
