/*
 * Converts between board codes and picture characters through one shared symbol table, and lays
 * out both kinds of well text alike, so that a board and an expected picture compare as strings.
 */
#include "well.h"

#include <cstddef>
#include <cstring>

namespace rules::test {

namespace {

// A symbol's position is its cell code, so the order must follow the codes from CellEmpty to
// VaseGreen.
constexpr std::string_view Symbols = ".YRBG";

char SymbolOf(int32_t code) {
    if (code >= CellEmpty && code <= VaseGreen)
        return Symbols[static_cast<size_t>(code)];
    if (code == CellCleared)
        return '*';
    return '?';
}

}  // namespace

GameState newGame(uint32_t seed) {
    GameState s;
    s.InitGameState();
    s.seedRandom(seed);
    s.StartGame();
    return s;
}

int32_t codeOf(char symbol) {
    if (symbol == '*')
        return CellCleared;
    // 'R' is found at index 2, which is its code; an unknown character gives -1.
    const size_t at = Symbols.find(symbol);
    return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

void setWell(GameState& s, const WellPicture& picture) {
    // The board is indexed column first, the picture row first; column WellLeft reads character 0.
    for (int32_t r = WellTop; r <= WellBottom; ++r)
        for (int32_t c = WellLeft; c <= WellRight; ++c)
            s.Board[c][r] =
                codeOf(picture[static_cast<size_t>(r)][static_cast<size_t>(c - WellLeft)]);
}

std::string well(const GameState& s) {
    std::string text;
    for (int32_t r = WellTop; r <= WellBottom; ++r) {
        text += '\n';
        for (int32_t c = WellLeft; c <= WellRight; ++c)
            text += SymbolOf(s.Board[c][r]);
    }
    return text;
}

std::string well(const WellPicture& picture) {
    std::string text;
    for (std::string_view row : picture) {
        text += '\n';
        text += row;
    }
    return text;
}

bool sameState(const GameState& a, const GameState& b) {
    // The integer members form one block from Board to DirDY; the generator follows it.
    constexpr size_t first = offsetof(GameState, Board);
    // One past DirDY's last byte; a member declared outside the block needs its own comparison, as
    // Random has.
    constexpr size_t end = offsetof(GameState, DirDY) + sizeof(GameState::DirDY);
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    return std::memcmp(pa + first, pb + first, end - first) == 0 && a.Random == b.Random;
}

}  // namespace rules::test
