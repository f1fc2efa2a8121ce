// A picture control: a widget that shows its own 360 by 360 bitmap.
#pragma once

#include <QImage>
#include <QWidget>

namespace screen {

inline constexpr int PictureSize = 360;

class Picture : public QWidget {
public:
    explicit Picture(QWidget* parent = nullptr);

    QImage& canvas() { return picture_; }  // Format_RGB32, PictureSize square
    const QImage& canvas() const { return picture_; }

    // Copies src of source onto dest of this picture (clipped to both) and marks it for repainting.
    void CopyRect(const QRect& dest, const QImage& source, const QRect& src);

protected:
    // Shows the picture centred at the largest whole scale that fits the widget's device pixels,
    // unsmoothed, black round it.
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

}  // namespace screen
