// Frames drawn without the game's renderer, by Qt's own text drawing and the sprite strips, for
// tests that must show what a frame holds.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include "game.h"
#include "sprite_strip.h"

namespace testsupport {

// The game's face, or the stand-in that this machine has for it, 35 pixels high.
inline QFont referenceFont() {
    QFont font;
    font.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    font.setPixelSize(35);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

// What Qt itself draws for a white text placed by its cell's upper-left corner on black.
inline void drawReferenceText(QImage& image, int x, int y, const char* text) {
    const QFont font = referenceFont();
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), QString::fromUtf8(text));
}

// The title screen: the title, the green vase, the notice and the way back, on black.
inline QImage titleFrameReference(const screen::SpriteStrip& cells) {
    QImage frame(360, 360, QImage::Format_RGB32);
    frame.fill(Qt::black);
    drawReferenceText(frame, 113, 72, "ぱるもな");
    cells.Draw(frame, 162, 162, rules::VaseGreen);
    drawReferenceText(frame, 48, 252, "Enterでスタート");
    drawReferenceText(frame, 123, 288, "0=ﾀｲﾄﾙ");
    return frame;
}

// The game-over screen: its one line at (x, 162), on black.
inline QImage gameOverFrameReference(int x, const char* text) {
    QImage frame(360, 360, QImage::Format_RGB32);
    frame.fill(Qt::black);
    drawReferenceText(frame, x, 162, text);
    return frame;
}

}  // namespace testsupport
