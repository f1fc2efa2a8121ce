#include "picture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace screen {

Picture::Picture(QWidget* parent)
    : QWidget(parent),
      picture_(PictureSize, PictureSize, QImage::Format_RGB32) {
    picture_.fill(Qt::black);
    resize(PictureSize, PictureSize);
    // The picture covers the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Picture::CopyRect(const QRect& dest, const QImage& source, const QRect& src) {
    // Pixel for pixel, so both rectangles count by the smaller of their sizes.
    const QSize size(std::min(dest.width(), src.width()), std::min(dest.height(), src.height()));
    const QPoint shift = dest.topLeft() - src.topLeft();
    const QRect from = QRect(src.topLeft(), size) & source.rect() &
                       (QRect(dest.topLeft(), size) & picture_.rect()).translated(-shift);
    if (from.isEmpty())
        return;

    const bool direct =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32;
    if (direct) {
        // Plain rows of 0xAARRGGBB; the picture keeps no alpha of its own.
        const bool opaque = source.format() == QImage::Format_RGB32;
        const auto bytes = static_cast<size_t>(from.width()) * sizeof(QRgb);
        // Rows run bottom-up when moving down, so a picture copied onto itself reads each row
        // before overwriting it.
        const bool downward = shift.y() > 0;
        for (int i = 0; i < from.height(); ++i) {
            const int y = downward ? from.bottom() - i : from.top() + i;
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + from.left();
            auto* out =
                reinterpret_cast<QRgb*>(picture_.scanLine(y + shift.y())) + from.left() + shift.x();
            if (opaque) {
                std::memmove(out, in, bytes);
            } else {
                for (int x = 0; x < from.width(); ++x)
                    out[x] = in[x] | 0xff000000u;
            }
        }
    } else {
        QPainter painter(&picture_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(from.translated(shift).topLeft(), source, from);
    }
    update();
}

void Picture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // Each picture pixel becomes a whole square of device pixels: nearest-neighbour scaling by a
    // fractional factor would make the art's blocks uneven.
    const qreal deviceWidth = width() * ratio, deviceHeight = height() * ratio;
    const int scale = std::max(
        1, static_cast<int>(std::floor(std::min(deviceWidth, deviceHeight) / PictureSize + 1e-6)));
    const int side = PictureSize * scale;
    const int left = std::max(0, static_cast<int>(deviceWidth - side) / 2);
    const int top = std::max(0, static_cast<int>(deviceHeight - side) / 2);
    const QRectF target(left / ratio, top / ratio, side / ratio, side / ratio);

    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (side < deviceWidth || side < deviceHeight)
        painter.fillRect(rect(), Qt::black);  // the margin round a picture smaller than the widget
    painter.drawImage(target, picture_);
}

}  // namespace screen
