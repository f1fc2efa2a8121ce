/*
 * Turns the bytes of a screenshot file into a Format_RGB32 image. The bytes are first tested for
 * an XWD header; those that have one are unpacked here by the header's own masks, byte order and
 * row length, and the rest go to Qt's image reader. Once bytes are taken for XWD, a failure is
 * final and Qt is not tried. Failures come back as a null image with the reason in why, which is
 * left untouched on success.
 */
#include "screenshot.h"

#include <QBuffer>
#include <QImageReader>
#include <array>
#include <bit>
#include <cstdint>

namespace testsupport {

namespace {

// The fields of an XWD header, each a 32-bit big-endian number, in the order the format gives.
enum XwdField {
    HeaderSize,
    FileVersion,
    PixmapFormat,
    PixmapDepth,
    PixmapWidth,
    PixmapHeight,
    XOffset,
    ByteOrder,
    BitmapUnit,
    BitmapBitOrder,
    BitmapPad,
    BitsPerPixel,
    BytesPerLine,
    VisualClass,
    RedMask,
    GreenMask,
    BlueMask,
    BitsPerRgb,
    ColormapEntries,
    ColourCount,
    // The enumerators are indexes into the header array, so their order must not change. The five
    // fields after ColourCount are not used and have no names, which is why the count is set by
    // hand.
    XwdFieldCount = 25
};
constexpr uint32_t XwdVersion = 7, ZPixmap = 2, MostSignificantFirst = 1;
constexpr uint32_t TrueColour = 4, DirectColour = 5;
constexpr int XwdColourSize = 12;  // pixel, red, green, blue, flags and a pad byte

uint32_t bigEndian32(const uchar* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// One channel of a pixel by its mask, widened or narrowed to 8 bits.
int channel(uint32_t pixel, uint32_t mask) {
    // The mask must not be zero, or the shift would be 32 and top zero; readXwd refuses such files
    // beforehand. Adding top / 2 rounds to the nearest value: with mask 0x1f a 16 gives (16 * 255
    // + 15) / 31 = 132, and an 8-bit channel stays as it is.
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t value = (pixel & mask) >> shift;
    const uint32_t top = (uint32_t{1} << bits) - 1;
    return static_cast<int>((value * 255 + top / 2) / top);
}

// The format has no signature, so the version in the second field has to serve. A PNG has
// 0x0d0a1a0a there. The length is tested first, which keeps the read inside the bytes.
bool looksLikeXwd(const QByteArray& bytes) {
    const int headerBytes = XwdFieldCount * 4;
    return bytes.size() >= headerBytes &&
           bigEndian32(reinterpret_cast<const uchar*>(bytes.constData()) + 4 * FileVersion) ==
               XwdVersion;
}

}  // namespace

QImage readXwd(const QByteArray& bytes, QString& why) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const auto size = static_cast<size_t>(bytes.size());
    if (size < XwdFieldCount * 4u) {
        why = QStringLiteral("an XWD file shorter than its header");
        return {};
    }
    std::array<uint32_t, XwdFieldCount> header{};
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = bigEndian32(data + 4 * i);

    const uint32_t bitsPerPixel = header[BitsPerPixel];
    const uint32_t visual = header[VisualClass];
    if (header[FileVersion] != XwdVersion || header[PixmapFormat] != ZPixmap ||
        (visual != TrueColour && visual != DirectColour) ||
        (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) || header[RedMask] == 0 ||
        header[GreenMask] == 0 || header[BlueMask] == 0) {
        why = QStringLiteral("an XWD file of a kind not read here (format %1, visual %2, %3 bits)")
                  .arg(header[PixmapFormat])
                  .arg(visual)
                  .arg(bitsPerPixel);
        return {};
    }
    const uint64_t width = header[PixmapWidth], height = header[PixmapHeight];
    const uint64_t stride = header[BytesPerLine];
    const uint64_t pixelBytes = bitsPerPixel / 8;
    const uint64_t start =
        uint64_t{header[HeaderSize]} + uint64_t{header[ColourCount]} * XwdColourSize;
    // A row may be longer than its pixels, as padding is allowed, but not shorter. The limit of
    // 32768 a side keeps the casts to int in range, and the 64-bit sums cannot wrap round and let
    // a file that is too short pass.
    if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15 ||
        stride < width * pixelBytes || start + stride * height > size) {
        why = QStringLiteral("an XWD file whose pixels do not fit its size");
        return {};
    }

    const bool msbFirst = header[ByteOrder] == MostSignificantFirst;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (uint64_t y = 0; y < height; ++y) {
        const uchar* row = data + start + y * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (uint64_t x = 0; x < width; ++x) {
            const uchar* p = row + x * pixelBytes;
            uint32_t pixel = 0;
            for (uint64_t b = 0; b < pixelBytes; ++b) {
                // Bytes are collected from the most significant down. For the other order they are
                // taken from the pixel's end: 56 34 12 00 becomes 0x00123456.
                const uint32_t byte = p[msbFirst ? b : pixelBytes - 1 - b];
                pixel = pixel << 8 | byte;
            }
            out[x] = qRgb(channel(pixel, header[RedMask]), channel(pixel, header[GreenMask]),
                          channel(pixel, header[BlueMask]));
        }
    }
    return image;
}

QImage readScreenshot(const QByteArray& bytes, QString& why) {
    if (looksLikeXwd(bytes))
        return readXwd(bytes, why);
    QBuffer buffer;
    buffer.setData(bytes);
    // The reader opens the buffer itself, and finds the format from the content, as there is no
    // file name to go by.
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        why = QStringLiteral("no picture: %1").arg(reader.errorString());
        return {};
    }
    // Gives Qt's pictures the same pixel format as readXwd's, so callers can compare pixels
    // without regard to the source.
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace testsupport
