#include "VizoDidudu.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPalette>
#include <QPixmap>

#include "error_display.h"
#include "game_error.h"
#include "game_title.h"
#include "virtual_key.h"

namespace shell {

TForm1* Form1 = nullptr;

namespace {

// A held key's release and its repeated press come within microseconds; this only bounds how
// long a real release waits when no other key event comes first.
constexpr int ReleaseWait = 40;  // ms

constexpr Qt::WindowFlags WindowButtons = Qt::Window | Qt::CustomizeWindowHint |
                                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Form1 names the window from the first moment of its construction on.
QWidget* beginConstruction(TForm1* form) {
    Form1 = form;
    return nullptr;  // the window has no parent
}

// The pictures cover the client area and never take the focus, so every key reaches the window.
void fillClientArea(QWidget& picture, bool visible) {
    picture.setGeometry(0, 0, ClientSize, ClientSize);
    picture.setFocusPolicy(Qt::NoFocus);
    picture.setAttribute(Qt::WA_TransparentForMouseEvents);
    picture.setVisible(visible);
}

}  // namespace

TForm1::TForm1() try
    : QWidget(beginConstruction(this), WindowButtons),
      ImageList1(screen::loadImageList1()),
      Image1(this),
      Image2(this),
      ImageList2(screen::loadImageList2()),
      renderer_(ImageList1, ImageList2, [this] { highscore::RecordBestScore(Game, score); }) {
    setWindowTitle(QString::fromUtf8(GameTitle));
    setWindowIcon(QIcon(QPixmap::fromImage(screen::loadWindowIcon())));
    setFixedSize(ClientSize, ClientSize);
    move(WindowLeft, WindowTop);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    fillClientArea(Image1, false);
    fillClientArea(Image2, true);

    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setInterval(TimerInterval);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1.start();
    if (!Timer1.isActive())
        throw highscore::GameError("タイマーを取得できません");

    releaseWait_.setParent(this);  // found by name in tests
    releaseWait_.setObjectName(QStringLiteral("releaseWait"));
    releaseWait_.setSingleShot(true);
    releaseWait_.setInterval(ReleaseWait);
    connect(&releaseWait_, &QTimer::timeout, this, &TForm1::deliverHeldRelease);

    Game.InitGameState();
    highscore::LoadBestScore(Game, score);
} catch (...) {
    Form1 = nullptr;
}  // the exception goes on to whoever built the window

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate() {
    PresentRect = QRect(0, 0, ClientSize, 396);
    renderer_.Redraw(Game, Image1, Image2, PresentRect);
}

void TForm1::FormKeyDown(uint16_t key) {
    Game.PressKey(key);
    renderer_.Redraw(Game, Image1, Image2, PresentRect);
}

void TForm1::FormKeyUp(uint16_t key) { Game.ReleaseKey(key); }

void TForm1::FormPaint() {
    // Qt paints the visible picture right after its window, in the same pass and from its own
    // bitmap, so nothing is left to do here; repainting it from inside this paint would recurse.
}

// The two handlers whose Redraw can record a best score catch its error themselves: an error
// unwinding Qt's own frames, mostly built without exception support, skips their clean-up and
// leaks what they hold.
void TForm1::Timer1Timer() try {
    if (Game.SequencerStep())
        renderer_.Redraw(Game, Image1, Image2, PresentRect);
} catch (...) {
    showCurrentException();
}

void TForm1::keyPressEvent(QKeyEvent* event) try {
    // Auto-repeated presses are presses: the rules decide what a held key does.
    releaseWait_.stop();
    if (std::optional<uint16_t> due = releases_.beforePress(event->key(), event->timestamp()))
        FormKeyUp(*due);
    FormKeyDown(virtualKey(event->key(), event->modifiers() & Qt::KeypadModifier));
} catch (...) {
    showCurrentException();
}

void TForm1::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat())  // X11 sends these; the game's keys know only real releases
        return;
    const uint16_t key = virtualKey(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (std::optional<uint16_t> due = releases_.hold(event->key(), key, event->timestamp()))
        FormKeyUp(*due);
    releaseWait_.start();
}

void TForm1::deliverHeldRelease() {
    if (std::optional<uint16_t> due = releases_.take())
        FormKeyUp(*due);
}

bool TForm1::focusNextPrevChild(bool) {
    return false;  // Tab is a key like any other, and there is nothing to move the focus to
}

void TForm1::paintEvent(QPaintEvent*) { FormPaint(); }

}  // namespace shell
