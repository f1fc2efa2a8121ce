// Composes a whole frame from the game state and presents it.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

#include "game.h"
#include "picture.h"
#include "sprite_strip.h"

namespace screen {

class FrameRenderer {
public:
    // recordBestScore runs in every game-over frame before its text is chosen; if it throws,
    // the frame is not presented and the exception goes on to the caller.
    // Lays out the title frame's texts only: that is all the first frame needs.
    FrameRenderer(const SpriteStrip& imageList1, const SpriteStrip& imageList2,
                  std::function<void()> recordBestScore);

    // Lays out, once, what the play and game-over frames need: their texts and the panel's
    // digits. Redraw does it when a frame needs it, but that frame then allocates; calling it
    // before the first key's frame keeps every frame of play free of allocation.
    void prepareOtherFrames();

    // Draws the frame for state.Mode on Image1, then copies PresentRect of Image1 onto Image2.
    void Redraw(const rules::GameState& state, Picture& Image1, Picture& Image2,
                const QRect& PresentRect);

private:
    // A text laid out and rasterised once: its opaque cell (advance by font height) and the
    // coverage of its letters, which may reach a little outside the cell.
    struct Text {
        QImage ink;      // Format_Grayscale8, 0 = background, 255 = full letter colour
        QPoint inkAt;    // upper-left corner of ink, relative to the cell's upper-left corner
        int width = 0;   // advance
        int height = 0;  // font height
    };

    static Text layOut(const QFont& font, const QString& text);
    static void drawInk(QImage& canvas, const Text& text, int x, int y);
    static void fillCell(QImage& canvas, int x, int y, int width, int height);
    void TextOut(QImage& canvas, int x, int y, const Text& text) const;
    void numberOut(QImage& canvas, int y, int32_t value) const;
    static void FrameRect(QImage& canvas, const QRect& rect, QRgb colour);

    void drawTitleFrame(QImage& canvas) const;
    void drawPlayFrame(const rules::GameState& state, QImage& canvas) const;
    void drawGameOverFrame(const rules::GameState& state, QImage& canvas) const;

    SpriteStrip imageList1_, imageList2_;
    std::function<void()> recordBestScore_;
    QFont font_;
    Text title_, notice_, backToTitle_;
    bool othersPrepared_ = false;  // what prepareOtherFrames lays out:
    Text highScore_, gameOver_;
    static constexpr int Digits = 10, MinusGlyph = Digits;
    std::array<Text, Digits + 1> numberGlyphs_;  // "0" to "9", then "-"
};

}  // namespace screen
