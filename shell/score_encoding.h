// Code page 932 to UTF-8, for showing the file's text in a message.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Every byte that does not decode (a stray trail byte, an unmapped pair, a lead byte at the
// end) becomes U+FFFD, so that any file gives a valid message.
std::string decodeCp932(std::string_view bytes);

}  // namespace shell
