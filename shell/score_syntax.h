// The integer syntax of the first line of "score.dat".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

// Leading spaces, at most one sign, then decimal digits within the signed 32-bit range or a
// hexadecimal form ("$", "x", "X", "0x", "0X" and up to 32 bits of digits, taken as the bit
// pattern; a sign before it has no effect), and nothing after. Anything else gives nullopt.
std::optional<int32_t> parseScoreInteger(std::string_view line);

}  // namespace shell
