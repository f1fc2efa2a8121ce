// The text of "score.dat" as bytes of code page 932: its line breaks, its first line, the integer
// syntax of that line, and its decoding for a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace highscore {

// Lead bytes of the double-byte characters of code page 932.
bool isLeadByte(unsigned char byte);

// The held text made from a file's bytes: cut at the first zero byte, and every line break
// (CR LF, lone LF, lone CR) written as CR LF. A double-byte character is stepped over whole, so
// that its second byte is never taken for a line break. Applying it twice changes nothing.
std::string normaliseLineBreaks(std::string_view bytes);

// Number of bytes before the first line break of a held text: all of it when there is none.
size_t firstLineLength(std::string_view text);

// Leading spaces, at most one sign, then decimal digits within the signed 32-bit range or a
// hexadecimal form ("$", "x", "X", "0x", "0X" and up to 32 bits of digits, taken as the bit
// pattern; a sign before it has no effect), and nothing after. Anything else gives nullopt.
std::optional<int32_t> parseScoreInteger(std::string_view line);

// Code page 932 to UTF-8, for showing the file's text in a message. Every byte that does not
// decode (a stray trail byte, an unmapped pair, a lead byte at the end) becomes U+FFFD, so
// that any file gives a valid message.
std::string decodeCp932(std::string_view bytes);

// The longest part of a first line that a message quotes, in characters after decoding.
inline constexpr size_t MaxQuotedCharacters = 64;

// A first line as a message quotes it: decoded to UTF-8, at most MaxQuotedCharacters characters
// (code points) of it, followed by "…" when the line had more. Work and result stay small
// whatever the length of the line.
std::string quotedFirstLine(std::string_view line);

}  // namespace highscore
