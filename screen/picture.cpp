#include "picture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace screen {

namespace {

// Where the picture is shown on a widget of deviceSize device pixels: centred, at the largest whole
// scale that fits (never below 1), so that every pixel of the art is a sharp square.
QRect frameRect(QSize deviceSize) {
    const int scale = std::max(1, std::min(deviceSize.width(), deviceSize.height()) / PictureSize);
    const int side = PictureSize * scale;
    return QRect(std::max(0, (deviceSize.width() - side) / 2),
                 std::max(0, (deviceSize.height() - side) / 2), side, side);
}

}  // namespace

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
    // Drawn in device pixels: a fractional ratio would put the frame's edges between pixels, and
    // nearest-neighbour scaling by a fractional factor would make the art's blocks uneven.
    const qreal ratio = devicePixelRatioF();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    // At a fractional ratio the widget may end inside a device pixel; the frame keeps to the
    // whole ones, and the black reaches the partial one.
    const int deviceWidth = static_cast<int>(std::floor(width() * ratio + 1e-6));
    const int deviceHeight = static_cast<int>(std::floor(height() * ratio + 1e-6));
    const QRect frame = frameRect(QSize(deviceWidth, deviceHeight));
    const int outerWidth = deviceWidth + 1, outerHeight = deviceHeight + 1;

    // The black round the frame: above, below, left and right of it.
    painter.fillRect(QRect(0, 0, outerWidth, frame.top()), Qt::black);
    painter.fillRect(QRect(0, frame.bottom() + 1, outerWidth, outerHeight), Qt::black);
    painter.fillRect(QRect(0, frame.top(), frame.left(), frame.height()), Qt::black);
    painter.fillRect(QRect(frame.right() + 1, frame.top(), outerWidth, frame.height()), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(frame, picture_);
}

}  // namespace screen
