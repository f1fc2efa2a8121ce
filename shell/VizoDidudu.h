// The main window: it wires the clock and the keys to the rules and the renderer.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "frame_renderer.h"
#include "game.h"
#include "high_score.h"
#include "picture.h"
#include "release_filter.h"
#include "sprite_strip.h"
#include "virtual_key.h"

namespace shell {

// The one game of the process; it lives for the whole run.
inline rules::GameState Game;

// Both sides of the presenting copy; all zero until FormCreate sets it.
inline QRect PresentRect;

class TForm1;
extern TForm1* Form1;  // set when construction starts, null again if it fails

inline constexpr int TimerInterval = 100;  // ms
inline constexpr int ClientSize = 360;
// PresentRect's height: a row of cells more than the pictures hold, whose rows copy nothing.
inline constexpr int PresentHeight = 396;
inline constexpr int WindowLeft = 275, WindowTop = 151;  // outer top-left corner

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window, arms the clock, sets up the rules and reads "score.dat". Throws
    // GameError when "score.dat" cannot be read or the clock cannot be started; start-up shows
    // it and ends.
    TForm1();
    ~TForm1() override;

    screen::SpriteStrip ImageList1;
    screen::Picture Image1;  // hidden: every frame is composed here
    screen::Picture Image2;  // shows the last presented frame
    screen::SpriteStrip ImageList2;
    highscore::ScoreHolder score;
    QTimer Timer1;

    // The event handlers. An error in one ends that handler only: it is shown from the event
    // loop once the handler has returned, and nothing of it leaves the handler.
    void FormCreate() noexcept;
    void FormKeyDown(uint16_t key) noexcept;
    void FormKeyUp(uint16_t key) noexcept;
    void FormPaint() noexcept;
    void Timer1Timer() noexcept;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // The window is fixed-size but follows the window manager into fullscreen and back; it is
    // never maximised.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void deliverHeldRelease();
    void refuseMaximised();

    screen::FrameRenderer renderer_;
    const ScanCodes scanCodes_ = platformScanCodes();
    ReleaseFilter releases_;
    QTimer releaseWait_;
};

}  // namespace shell
