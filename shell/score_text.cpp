/*
 * Both public functions step through the bytes by characterLength, so a CR or LF counts as a break
 * only where a character starts.
 */
#include "shell/score_text.h"

namespace shell {

namespace {

bool isLineBreakByte(char byte)
{
    return byte == '\r' || byte == '\n';
}

// Bytes taken by the character at the start of text: 2 for a double-byte character, else 1.
size_t characterLength(std::string_view text)
{
    // A lead byte that ends the text counts as 1, so callers never step past the end; text must
    // not be empty.
    return isLeadByte(static_cast<unsigned char>(text.front())) && text.size() > 1 ? 2 : 1;
}

}  // namespace

bool isLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string normaliseLineBreaks(std::string_view bytes)
{
    // Without a zero byte, find gives npos and substr keeps everything.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t length = characterLength(bytes);
        if (length == 1 && isLineBreakByte(bytes.front())) {
            // CR LF is taken as one break, while LF CR becomes two.
            if (bytes.starts_with("\r\n"))
                length = 2;
            text += "\r\n";
        } else {
            text += bytes.substr(0, length);
        }
        bytes.remove_prefix(length);
    }
    return text;
}

size_t firstLineLength(std::string_view text)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = characterLength(text.substr(at));
        if (length == 1 && isLineBreakByte(text[at]))
            break;
        at += length;
    }
    return at;
}

}  // namespace shell
