// Feeds arbitrary bytes to the reading of "score.dat" and checks what must hold for any file:
// no crash, only the not-an-integer message (as valid UTF-8, quoting at most 64 characters of
// the line), a held text that reading again leaves as it is, and a recorded first line that
// reads back as written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game_error.h"
#include "high_score.h"
#include "score_file.h"
#include "score_text.h"

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

size_t codePoints(std::string_view utf8) {
    size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    return count;
}

bool isValidUtf8(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = 0;
        uint32_t codePoint = 0;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
        } else {
            return false;
        }
        if (at + length > text.size())
            return false;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    rules::GameState state;
    state.BestScore = INT32_MIN;
    highscore::ScoreHolder score;
    bool isInteger = true;
    try {
        highscore::takeScoreFileBytes(bytes, state, score);
    } catch (const highscore::GameError& error) {
        isInteger = false;
        const std::string message = error.what();
        if (message == highscore::cannotOpenMessage()) {
            // Only a text that a record could not write back within the bound is refused.
            require(score.text.empty() && highscore::normaliseLineBreaks(bytes).size() + 4 >
                                              highscore::MaxScoreFileBytes);
            return 0;
        }
        const std::string quoted = highscore::quotedFirstLine(score.BestScoreText);
        require(message == highscore::notAnIntegerMessage(quoted));
        require(isValidUtf8(message));
        // The whole line when it is short, else its start and the ellipsis.
        const std::string whole = highscore::decodeCp932(score.BestScoreText);
        if (codePoints(whole) <= highscore::MaxQuotedCharacters)
            require(quoted == whole);
        else
            require(codePoints(quoted) == highscore::MaxQuotedCharacters + 1 &&
                    quoted.ends_with("\u2026") &&
                    whole.starts_with(quoted.substr(0, quoted.size() - 3)));
    }

    // The holder is exactly what the next start-up reads back from a written file.
    require(highscore::normaliseLineBreaks(score.text) == score.text);
    require(score.BestScoreText == score.text.substr(0, highscore::firstLineLength(score.text)));
    require(score.text.size() >= bytes.substr(0, bytes.find('\0')).size());
    if (!isInteger)
        return 0;

    // A recorded best score reads back as itself and carries the rest of the text unchanged.
    const std::string rest = score.text.substr(score.BestScoreText.size());
    const int32_t recorded = state.BestScore == INT32_MAX ? 0 : state.BestScore + 1;
    const std::string written = std::to_string(recorded) + rest;
    rules::GameState nextRun;
    highscore::ScoreHolder nextScore;
    highscore::takeScoreFileBytes(written, nextRun, nextScore);
    require(nextRun.BestScore == recorded);
    require(nextScore.text == written);
    return 0;
}
