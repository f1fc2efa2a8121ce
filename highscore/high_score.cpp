#include "high_score.h"

#include "game_error.h"
#include "score_file.h"
#include "score_text.h"

namespace highscore {

void LoadBestScore(rules::GameState& state, ScoreHolder& score) {
    takeScoreFileBytes(readScoreFile(), state, score);
}

void takeScoreFileBytes(std::string_view bytes, rules::GameState& state, ScoreHolder& score) {
    score.text = normaliseLineBreaks(bytes);
    score.BestScoreText = score.text.substr(0, firstLineLength(score.text));
    const std::optional<int32_t> value = parseScoreInteger(score.BestScoreText);
    if (!value)
        throw GameError(notAnIntegerMessage(decodeCp932(score.BestScoreText)));
    state.BestScore = *value;
}

void RecordBestScore(rules::GameState& state, ScoreHolder& score) {
    if (state.Score <= state.BestScore)
        return;
    // Memory first: when the write fails the run still knows its best score.
    state.BestScore = state.Score;
    score.BestScoreText = std::to_string(state.Score);
    score.text.replace(0, firstLineLength(score.text), score.BestScoreText);
    replaceScoreFile(score.text);
}

}  // namespace highscore
