/*
 * Reads a line as a 32-bit integer: parseScoreInteger skips leading spaces and one sign, then the
 * prefix decides between the hexadecimal and the decimal reader. Both need at least one digit and
 * accept nothing after the digits, so even a trailing space gives nullopt, as does a value out of
 * range.
 */
#include "shell/score_syntax.h"

namespace shell {

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the hexadecimal prefix at the start of text, 0 when there is none.
size_t hexPrefixLength(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        return 2;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return 1;
    return 0;
}

std::optional<int32_t> parseHexDigits(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Checked after every digit, so value never exceeds UINT32_MAX before the next
        // multiplication and cannot wrap in 64 bits, however long the line.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    // The digits are a 32-bit pattern, so the upper half turns negative: FFFFFFFF gives -1,
    // 80000000 gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> parseDecimalDigits(std::string_view digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    // The magnitude of INT32_MIN is one more than INT32_MAX.
    const uint64_t limit = negative ? uint64_t{1} << 31 : INT32_MAX;
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit)
            return std::nullopt;
    }
    // Negated in 64 bits, as the magnitude 2147483648 does not fit int32_t until its sign is
    // applied.
    const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return static_cast<int32_t>(signedValue);
}

}  // namespace

std::optional<int32_t> parseScoreInteger(std::string_view line)
{
    size_t at = 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) {
        negative = line[at] == '-';
        ++at;
    }
    const std::string_view rest = line.substr(at);
    if (const size_t prefix = hexPrefixLength(rest))
        return parseHexDigits(rest.substr(prefix));
    return parseDecimalDigits(rest, negative);
}

}  // namespace shell
