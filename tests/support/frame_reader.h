// Tells which of the game's frames a screenshot shows, where and at what whole scale. The
// candidates are drawn by the game's own renderer and compared pixel for pixel, so the frames'
// layout is known here only through the code that draws them.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <vector>

#include "frame_renderer.h"
#include "game.h"
#include "picture.h"
#include "sprite_strip.h"

namespace testsupport {

struct FrameReading {
    enum class Kind { None, Title, Play, GameOver, HighScore };
    Kind kind = Kind::None;
    QPoint at;               // the frame's upper-left corner in the screenshot
    int scale = 0;           // each pixel of the frame is a scale by scale block
    QSize shot;              // the screenshot's size
    rules::GameState state;  // for a play frame, a state that draws exactly that frame
    QString why;             // for None, what stood against each kind
};

// One line for a shell: "KIND X Y SCALE WxH", then for a play frame the state's fields as
// name=value; "none: WHY" when no frame is found.
QString describe(const FrameReading& reading);

class FrameReader {
public:
    FrameReader();  // needs a QApplication

    FrameReading read(const QImage& shot);

    // A frame exactly as the game draws it for the state.
    const QImage& draw(const rules::GameState& state);

    // The play state the reader starts from: a fresh game's empty well.
    static rules::GameState freshPlay();

private:
    bool placeAndSample(const QImage& shot, QPoint at, int scale, QImage& frame,
                        QString& why) const;
    bool readPlay(const QImage& frame, rules::GameState& state, QString& why);
    // Pixels in which the state's frame differs from frame, counted from the nearest one so far.
    int difference(const QImage& frame, const rules::GameState& state);
    void takeAsNearest(const QImage& frame);  // the frame drawn last becomes the nearest
    static int rowDifference(const QImage& frame, const QImage& drawn, int y);

    screen::SpriteStrip imageList1_, imageList2_;
    screen::Picture image1_, image2_;
    screen::FrameRenderer renderer_;
    QImage title_, gameOver_, highScore_, freshPlay_;
    std::vector<bool> playFixed_;   // pixels that every play frame has as in freshPlay_
    QImage nearest_;                // the search's nearest play frame so far
    std::vector<int> nearestRows_;  // and its differing pixels, row by row
};

}  // namespace testsupport
