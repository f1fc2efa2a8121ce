#include "sprite_strip.h"

#include <QFileInfo>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstring>

#include "game_error.h"
#include "sprite_cells.h"

// The pictures live in the screen library's resources; a static library's resources have to be
// registered by name before first use.
static void initSpriteResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(sprites);
        return true;
    }();
    (void)done;
}

namespace screen {

namespace {

constexpr int PerRow = 4;  // images per row of a sheet
constexpr int IconSide = 32;

// The sheet that holds count images of width by height, PerRow to a row.
constexpr QSize sheetSize(int width, int height, int count) {
    return {PerRow * width, (count + PerRow - 1) / PerRow * height};
}

bool isOpaque(QRgb pixel) { return qAlpha(pixel) != 0; }

}  // namespace

SpriteStrip::SpriteStrip(const QImage& sheet, int width, int height, int count)
    : sheet_(sheet.convertToFormat(QImage::Format_ARGB32)),
      width_(width),
      height_(height),
      count_(count) {
    // An image the sheet does not fully hold is never drawn; the loaders make sure that
    // cannot happen for the built-in strips.
    const int rows = count_ > 0 ? (count_ + PerRow - 1) / PerRow : 0;
    if (width_ <= 0 || height_ <= 0 || sheet_.width() < PerRow * width_ ||
        sheet_.height() < rows * height_)
        count_ = 0;
    solid_.assign(static_cast<size_t>(std::max(count_, 0)), true);
    for (int i = 0; i < count_; ++i) {
        const QPoint o = origin(i);
        bool solid = true;
        for (int y = 0; y < height_ && solid; ++y) {
            const auto* row =
                reinterpret_cast<const QRgb*>(sheet_.constScanLine(o.y() + y)) + o.x();
            solid = std::all_of(row, row + width_, isOpaque);
        }
        solid_[static_cast<size_t>(i)] = solid;
    }
}

QPoint SpriteStrip::origin(int index) const {
    return {(index % PerRow) * width_, (index / PerRow) * height_};
}

QImage SpriteStrip::image(int index) const {
    if (index < 0 || index >= count_)
        return {};
    return sheet_.copy(QRect(origin(index), QSize(width_, height_)));
}

void SpriteStrip::Draw(QImage& canvas, int x, int y, int index) const {
    if (index < 0 || index >= count_)
        return;
    // Only fully opaque pixels are ever written, and those read the same in all three formats.
    const QImage::Format f = canvas.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        return;
    // Clip the image's rectangle to the canvas.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width_, canvas.width());
    const int bottom = std::min(y + height_, canvas.height());
    if (left >= right || top >= bottom)
        return;

    const QPoint o = origin(index);
    const int srcX = o.x() + (left - x), srcY = o.y() + (top - y);
    const int run = right - left;
    const qsizetype srcStride = sheet_.bytesPerLine();
    const qsizetype dstStride = canvas.bytesPerLine();
    const uchar* src = sheet_.constBits() + srcY * srcStride + srcX * 4;
    uchar* dst = canvas.bits() + top * dstStride + left * 4;  // detaches the canvas once, if shared

    // Opaque pixels carry alpha 255, so they are valid RGB32 pixels as they stand.
    if (solid_[static_cast<size_t>(index)]) {
        for (int row = top; row < bottom; ++row, src += srcStride, dst += dstStride)
            std::memcpy(dst, src, static_cast<size_t>(run) * 4);
        return;
    }
    for (int row = top; row < bottom; ++row, src += srcStride, dst += dstStride) {
        const auto* s = reinterpret_cast<const QRgb*>(src);
        auto* d = reinterpret_cast<QRgb*>(dst);
        for (int i = 0; i < run; ++i)
            if (isOpaque(s[i]))
                d[i] = s[i];
    }
}

namespace {

// Read as PNG straight away: left to guess, Qt would first load every image plugin to ask it.
QImage decodePng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace

QImage loadPicture(const QString& path, QSize size) {
    initSpriteResources();
    const QImage image = decodePng(path);
    if (image.isNull() || image.size() != size)
        throw highscore::GameError(
            highscore::pictureMessage(QFileInfo(path).fileName().toStdString()));
    return image.convertToFormat(QImage::Format_ARGB32);
}

namespace {

QImage loadBuiltIn(const char* name, QSize size) {
    return loadPicture(QString::fromUtf8(PictureFolder) + u'/' + QLatin1String(name), size);
}

}  // namespace

SpriteStrip loadImageList1() {
    return SpriteStrip(loadBuiltIn("imagelist1.png", sheetSize(CellSide, CellSide, CellCount)),
                       CellSide, CellSide, CellCount);
}

SpriteStrip loadImageList2() {
    return SpriteStrip(
        loadBuiltIn("imagelist2.png", sheetSize(LabelWidth, LabelHeight, LabelCount)), LabelWidth,
        LabelHeight, LabelCount);
}

QImage loadWindowIcon() { return loadBuiltIn("icon.png", QSize(IconSide, IconSide)); }

}  // namespace screen
