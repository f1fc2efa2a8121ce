#include "VizoDidudu.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "clock_start.h"
#include "desktop_file_property.h"
#include "game_error.h"
#include "game_title.h"
#include "handler_guard.h"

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
    // The vase: the application's icon, which a window without one of its own shows, so that
    // it is decoded once for the window and the error boxes.
    if (QGuiApplication::windowIcon().isNull())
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
    if (!clockStart(Timer1))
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

void TForm1::FormCreate() noexcept {
    guarded([this] {
        PresentRect = QRect(0, 0, ClientSize, PresentHeight);
        renderer_.Redraw(Game, Image1, Image2, PresentRect);
    });
}

void TForm1::FormKeyDown(uint16_t key) noexcept {
    guarded([this, key] {
        // Start-up lays out the title frame alone; the first key may start a game, whose frames
        // must not allocate, so what they need is ready before it takes effect.
        renderer_.prepareOtherFrames();
        Game.PressKey(key);
        renderer_.Redraw(Game, Image1, Image2, PresentRect);
    });
}

void TForm1::FormKeyUp(uint16_t key) noexcept {
    guarded([key] { Game.ReleaseKey(key); });
}

void TForm1::FormPaint() noexcept {
    // Qt paints the visible picture right after its window, in the same pass and from its own
    // bitmap, so nothing is left to do here (and nothing that could fail); repainting it from
    // inside this paint would recurse.
}

void TForm1::Timer1Timer() noexcept {
    guarded([this] {
        if (Game.SequencerStep())
            renderer_.Redraw(Game, Image1, Image2, PresentRect);
    });
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Auto-repeated presses are presses: the rules decide what a held key does.
    releaseWait_.stop();
    if (std::optional<uint16_t> due = releases_.beforePress(event->key(), event->timestamp()))
        FormKeyUp(*due);
    FormKeyDown(virtualKey(*event, scanCodes_));
}

void TForm1::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat())  // X11 sends these; the game's keys know only real releases
        return;
    const uint16_t key = virtualKey(*event, scanCodes_);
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

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool was =
        static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen;
    const bool is = windowState() & Qt::WindowFullScreen;
    // A window manager keeps a window at its fixed size even when it makes it fullscreen, so the
    // limits are lifted while it is; the frame then shows centred at the largest whole scale.
    if (is && !was) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A Wayland compositor's size for the fullscreen window arrives with the new state, while
        // the limits still hold, and Qt cuts it down to them; that size is the screen's. (An X11
        // window manager sizes the window itself once the limits are gone, and a resize of ours
        // would move it off the screen's corner.)
        const QScreen* where = screen();
        if (where && QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
            resize(where->size());
    }
    if (was && !is) {
        setFixedSize(ClientSize, ClientSize);
        // By the outer corner, as at start-up: the decoration a window manager takes away in
        // fullscreen is not yet back, so move() would place the client area there instead.
        if (QWindow* window = windowHandle())
            window->setFramePosition(QPoint(WindowLeft, WindowTop));
    }
    // Asked of the widget itself; the platform's requests stop at refuseMaximised.
    if (windowState() & Qt::WindowMaximized)
        setWindowState(windowState() & ~Qt::WindowMaximized);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The platform window exists by now, and is mapped right after this event.
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::windowStateChanged, this, &TForm1::refuseMaximised,
                Qt::UniqueConnection);
    setDesktopFileProperty(*this);
}

void TForm1::refuseMaximised() {
    // Whoever asks (Qt's own title bar, a compositor, a window manager), the fixed-size window is
    // not maximised: the state is taken back as soon as it is set, before the widget hears of it,
    // and a compositor that has maximised the window restores it to where it was.
    QWindow* window = windowHandle();
    if (window && (window->windowStates() & Qt::WindowMaximized))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMaximized);
}

void TForm1::resizeEvent(QResizeEvent*) {
    // The pictures cover the client area at any size; Image2 centres the frame in it.
    Image1.setGeometry(rect());
    Image2.setGeometry(rect());
}

}  // namespace shell
