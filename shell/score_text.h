// The text of "score.dat" as bytes of code page 932: its line breaks and its first line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

// Lead bytes of the double-byte characters of code page 932.
bool isLeadByte(unsigned char byte);

// The held text made from a file's bytes: cut at the first zero byte, and every line break
// (CR LF, lone LF, lone CR) written as CR LF. A double-byte character is stepped over whole, so
// that its second byte is never taken for a line break. Applying it twice changes nothing.
std::string normaliseLineBreaks(std::string_view bytes);

// Number of bytes before the first line break of a held text: all of it when there is none.
size_t firstLineLength(std::string_view text);

}  // namespace shell
