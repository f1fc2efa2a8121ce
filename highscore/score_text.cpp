#include "score_text.h"

#include <iconv.h>
#include <cerrno>

namespace highscore {

// Line breaks and the first line.

namespace {

bool isLineBreakByte(char byte) { return byte == '\r' || byte == '\n'; }

// Bytes taken by the character at the start of text: 2 for a double-byte character, else 1.
size_t characterLength(std::string_view text) {
    return isLeadByte(static_cast<unsigned char>(text.front())) && text.size() > 1 ? 2 : 1;
}

}  // namespace

bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string normaliseLineBreaks(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t length = characterLength(bytes);
        if (length == 1 && isLineBreakByte(bytes.front())) {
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

size_t firstLineLength(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = characterLength(text.substr(at));
        if (length == 1 && isLineBreakByte(text[at]))
            break;
        at += length;
    }
    return at;
}

// The integer syntax.

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the hexadecimal prefix at the start of text, 0 when there is none.
size_t hexPrefixLength(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X"))
        return 2;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return 1;
    return 0;
}

std::optional<int32_t> parseHexDigits(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> parseDecimalDigits(std::string_view digits, bool negative) {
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
    const int64_t signedValue =
        negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return static_cast<int32_t>(signedValue);
}

}  // namespace

std::optional<int32_t> parseScoreInteger(std::string_view line) {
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

// Decoding for a message.

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Owns one conversion descriptor; iconv_open failing would mean glibc lacks its CP932 module.
class Cp932Decoder {
public:
    Cp932Decoder() : descriptor_(iconv_open("UTF-8", "CP932")) {}
    ~Cp932Decoder() {
        if (valid())
            iconv_close(descriptor_);
    }
    Cp932Decoder(const Cp932Decoder&) = delete;
    Cp932Decoder& operator=(const Cp932Decoder&) = delete;

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return descriptor_; }

private:
    iconv_t descriptor_;
};

}  // namespace

std::string decodeCp932(std::string_view bytes) {
    Cp932Decoder decoder;
    std::string text;
    if (!decoder.valid()) {
        // Without the converter the message still shows the ASCII part of the line.
        for (const char c : bytes)
            text += static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1)
                                                         : ReplacementCharacter;
        return text;
    }
    // One character of code page 932 gives at most three bytes of UTF-8.
    std::string buffer(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        const size_t result = iconv(decoder.get(), &in, &inLeft, &out, &outLeft);
        text.append(buffer.data(), static_cast<size_t>(out - buffer.data()));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: skip the one byte that stopped the conversion.
            text += ReplacementCharacter;
            ++in;
            --inLeft;
        }
    }
    return text;
}

namespace {

constexpr std::string_view Ellipsis = "\u2026";

bool isUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

}  // namespace

std::string quotedFirstLine(std::string_view line) {
    // A character of code page 932 takes at most two bytes, and a byte that does not decode
    // becomes a character of its own, so this many bytes hold the characters to be quoted.
    const std::string_view head = line.substr(0, 2 * MaxQuotedCharacters);
    std::string text = decodeCp932(head);
    size_t characters = 0;
    size_t at = 0;
    while (at < text.size() && characters < MaxQuotedCharacters) {
        ++at;
        while (at < text.size() && isUtf8Continuation(text[at]))
            ++at;
        ++characters;
    }
    if (at < text.size() || head.size() < line.size()) {
        text.resize(at);
        text += Ellipsis;
    }
    return text;
}

}  // namespace highscore
