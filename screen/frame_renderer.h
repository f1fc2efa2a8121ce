// Composes a whole frame from the game state and presents it.
#pragma once

#include <QRect>
#include <functional>

#include "rules/game.h"
#include "screen/picture.h"
#include "screen/sprite_strip.h"

namespace screen {

class FrameRenderer {
public:
    // recordBestScore runs in every game-over frame after its text; if it throws, the frame is
    // not presented and the exception goes on to the caller.
    FrameRenderer(const SpriteStrip& imageList1, const SpriteStrip& imageList2,
                  std::function<void()> recordBestScore);

    // Draws the frame for state.Mode on Image1, then copies PresentRect of Image1 onto Image2.
    void Redraw(const rules::GameState& state, Picture& Image1, Picture& Image2,
                const QRect& PresentRect);
};

}  // namespace screen
