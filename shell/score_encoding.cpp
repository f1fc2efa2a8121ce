#include "shell/score_encoding.h"

#include <cerrno>
#include <iconv.h>

namespace shell {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Owns one conversion descriptor; iconv_open failing would mean glibc lacks its CP932 module.
class Cp932Decoder {
public:
    Cp932Decoder() : descriptor_(iconv_open("UTF-8", "CP932")) {}
    ~Cp932Decoder()
    {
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

std::string decodeCp932(std::string_view bytes)
{
    Cp932Decoder decoder;
    std::string text;
    if (!decoder.valid()) {
        // Without the converter the message still shows the ASCII part of the line.
        for (const char c : bytes)
            text += static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1) : ReplacementCharacter;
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

}  // namespace shell
