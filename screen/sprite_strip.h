// A strip of equal-sized images, drawn by index through a 1-bit mask.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

namespace screen {

class SpriteStrip {
public:
    // sheet holds the images four to a row in index order; alpha is either 0 (transparent) or 255.
    SpriteStrip(const QImage& sheet, int width, int height, int count);

    int width() const { return width_; }
    int height() const { return height_; }
    int count() const { return count_; }
    QImage image(int index) const;  // one image, ARGB32, for tests and tools

    // Draws image `index` with its upper-left corner at (x, y); masked pixels keep the canvas,
    // pixels outside the canvas are clipped. canvas must be Format_RGB32 or
    // Format_ARGB32 (or its premultiplied form); on any other format nothing is drawn.
    void Draw(QImage& canvas, int x, int y, int index) const;

private:
    QPoint origin(int index) const;  // upper-left corner of image `index` in the sheet

    QImage sheet_;  // ARGB32
    int width_, height_, count_;
    std::vector<bool> solid_;  // per image: no masked pixel, so rows can be copied whole
};

// Decodes a picture and checks its size. Throws GameError naming the picture's file when it is
// missing, damaged or of another size.
QImage loadPicture(const QString& path, QSize size);

// Where the loaders below find the pictures: the ones built into the program. Tests point it
// at a folder of damaged copies, since the built-in ones cannot be damaged.
inline const char* PictureFolder = ":/assets";

// The strips and the icon built into the program; each throws as loadPicture does.
SpriteStrip
loadImageList1();  // 13 images of 36 by 36: the cells, the next box, the arrow, the marker
SpriteStrip loadImageList2();  // 5 images of 72 by 36: the panel's labels
QImage loadWindowIcon();       // 32 by 32 green vase

}  // namespace screen
