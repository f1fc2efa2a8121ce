// The picture control: pixel-for-pixel copies, clipped, and sharp centred painting at any size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>

#include "picture.h"

namespace {

using screen::Picture;

// Every pixel different from its neighbours, so that any shift or smoothing shows.
QImage pattern(QImage::Format format) {
    QImage image(360, 360, format);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 360; ++x)
            image.setPixel(x, y, qRgba(x & 0xff, y & 0xff, (x * 7 + y * 13) & 0xff, 0xff));
    return image;
}

TEST(PictureTest, StartsBlackAtItsFixedSize) {
    Picture picture;
    EXPECT_EQ(picture.canvas().size(), QSize(360, 360));
    EXPECT_EQ(picture.canvas().format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.canvas().pixel(0, 0), 0xff000000u);
    EXPECT_EQ(picture.canvas().pixel(359, 359), 0xff000000u);
    EXPECT_EQ(picture.size(), QSize(360, 360));
}

// A rectangle reaching past either picture moves only the pixels both pictures hold.
TEST(PictureTest, CopyRectMovesPixelsOneToOneClippedToBothPictures) {
    const QImage source = pattern(QImage::Format_RGB32);
    struct Row {
        QRect dest, src, moved;  // moved: where the pixels land on the picture
    };
    const Row rows[] = {
        {QRect(0, 0, 360, 396), QRect(0, 0, 360, 396), QRect(0, 0, 360, 360)},
        {QRect(350, 340, 30, 30), QRect(0, 0, 30, 30), QRect(350, 340, 10, 20)},
        {QRect(10, 20, 40, 40), QRect(-5, 330, 40, 40), QRect(15, 20, 35, 30)},
        {QRect(-10, -10, 20, 20), QRect(100, 100, 20, 20), QRect(0, 0, 10, 10)},
        {QRect(400, 0, 10, 10), QRect(0, 0, 10, 10), QRect()},
    };
    for (const Row& row : rows) {
        Picture picture;
        picture.CopyRect(row.dest, source, row.src);
        const QPoint shift = row.src.topLeft() - row.dest.topLeft();
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 360; ++x) {
                const QRgb expected = row.moved.contains(x, y)
                                          ? source.pixel(x + shift.x(), y + shift.y())
                                          : 0xff000000u;
                ASSERT_EQ(picture.canvas().pixel(x, y), expected)
                    << x << "," << y << " for dest " << row.dest.x() << "," << row.dest.y();
            }
    }
}

TEST(PictureTest, CopyRectOntoItselfMovesTheOldPixels) {
    const QImage source = pattern(QImage::Format_RGB32);
    for (const QPoint shift : {QPoint(7, 5), QPoint(-7, -5), QPoint(3, -4)}) {
        Picture picture;
        picture.CopyRect(picture.canvas().rect(), source, source.rect());
        const QRect src(100, 100, 50, 50);
        picture.CopyRect(src.translated(shift), picture.canvas(), src);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(picture.canvas().pixel(src.x() + shift.x() + x, src.y() + shift.y() + y),
                          source.pixel(src.x() + x, src.y() + y))
                    << x << "," << y << " shifted " << shift.x() << "," << shift.y();
    }
}

TEST(PictureTest, CopyRectKeepsThePictureOpaque) {
    QImage source(4, 4, QImage::Format_ARGB32);
    source.fill(qRgba(10, 20, 30, 0));
    Picture picture;
    picture.CopyRect(QRect(0, 0, 4, 4), source, QRect(0, 0, 4, 4));
    EXPECT_EQ(picture.canvas().pixel(3, 3), qRgb(10, 20, 30));
    EXPECT_EQ(picture.canvas().format(), QImage::Format_RGB32);
}

// Where the frame lands on widgets of several sizes at the screen's scale factor (CTest runs this
// at 1, 1.5 and 2): centred at the largest whole scale that fits the device pixels, each picture
// pixel a sharp square, black round it. The frame's corner is in device pixels; 1280 by 1024
// device pixels is a fullscreen window.
TEST(PictureTest, ShowsTheFrameCentredAtTheLargestWholeScale) {
    struct Row {
        qreal factor;
        QSize widget;  // logical pixels
        int scale, left, top;
    };
    const Row rows[] = {
        {1, {360, 360}, 1, 0, 0},   {1, {540, 540}, 1, 90, 90},
        {1, {720, 720}, 2, 0, 0},   {1, {1280, 1024}, 2, 280, 152},
        {1.5, {240, 240}, 1, 0, 0}, {1.5, {360, 360}, 1, 90, 90},
        {1.5, {480, 480}, 2, 0, 0}, {1.5, {853, 683}, 2, 279, 152},  // 1279.5 by 1024.5
        {2, {180, 180}, 1, 0, 0},   {2, {270, 270}, 1, 90, 90},
        {2, {360, 360}, 2, 0, 0},   {2, {640, 512}, 2, 280, 152},
    };
    const QImage source = pattern(QImage::Format_RGB32);
    const qreal factor = qApp->devicePixelRatio();
    int checked = 0;
    for (const Row& row : rows) {
        if (!qFuzzyCompare(row.factor, factor))
            continue;
        SCOPED_TRACE(testing::Message() << "factor " << factor << ", " << row.widget.width()
                                        << " by " << row.widget.height());
        Picture picture;
        picture.resize(row.widget);
        picture.CopyRect(QRect(0, 0, 360, 360), source, QRect(0, 0, 360, 360));
        const QImage shown = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), (QSizeF(row.widget) * factor).toSize());
        const QRect frame(row.left, row.top, 360 * row.scale, 360 * row.scale);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb expected =
                    frame.contains(x, y)
                        ? source.pixel((x - row.left) / row.scale, (y - row.top) / row.scale)
                        : 0xff000000u;
                ASSERT_EQ(shown.pixel(x, y), expected) << x << "," << y;
            }
        ++checked;
    }
    EXPECT_EQ(checked, 4) << "no rows for scale factor " << factor;
}

}  // namespace
