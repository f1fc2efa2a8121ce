/*
 * Runs each test inside a temporary working folder with fresh global game state, and collects
 * error texts in a list instead of opening boxes. SetUp must come before start(), since the window
 * works on the shared shell::Game and the current folder. Key events are sent straight to the
 * window, while queued errors wait until showQueuedErrors() delivers them.
 */
#include "form_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "application.h"
#include "error_display.h"
#include "frame_renderer.h"
#include "reference_frames.h"

std::vector<QString> FormTest::errors;

namespace {
// Opaque, because pixel() reports alpha ff for an image without an alpha channel and the
// comparison is exact.
constexpr QRgb Spoilt = 0xffff00ffu;
}

void FormTest::recordError(const QString& text) { errors.push_back(text); }

void FormTest::SetUp() {
    ASSERT_TRUE(folder_.isValid());
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path().toStdString());
    shell::Game = rules::GameState{};  // as at program start
    shell::PresentRect = QRect();
    errors.clear();
    shell::errorDisplay = &FormTest::recordError;
}

void FormTest::TearDown() {
    // The window goes first, while the recorder and the temporary folder are still in place.
    form.reset();
    showQueuedErrors();  // none may wait for a real box that nobody would close
    shell::errorDisplay = &shell::showErrorBox;
    // Leaves the temporary folder before folder_'s destructor removes it.
    std::filesystem::current_path(previousFolder_);
}

void FormTest::writeScoreFile(const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file on
    // return; binary mode keeps "\r\n" as given.
    std::ofstream("score.dat", std::ios::binary) << bytes;
}

// A missing file reads as an empty string, just like an empty one.
std::string FormTest::readScoreFile() const {
    std::ifstream in("score.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void FormTest::start() { form = shell::createMainForm(); }

void FormTest::holdClock() {
    ASSERT_NE(form, nullptr);
    form->Timer1.stop();
}

void FormTest::press(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                     quint64 timestamp) {
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, QString(), autoRepeat);
    event.setTimestamp(timestamp);
    // sendEvent is synchronous: the handler has run when press() returns.
    QCoreApplication::sendEvent(form.get(), &event);
}

void FormTest::release(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                       quint64 timestamp) {
    QKeyEvent event(QEvent::KeyRelease, qtKey, modifiers, QString(), autoRepeat);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(form.get(), &event);
}

void FormTest::settleReleases() {
    const auto* wait = form->findChild<QTimer*>(QStringLiteral("releaseWait"));
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wait->isActive(); }, 5000));
}

// Queued calls travel as MetaCall events; the null receiver takes in those of every object, and
// other event types stay queued.
void FormTest::showQueuedErrors() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

QImage FormTest::expectedFrame() const {
    screen::FrameRenderer renderer(screen::loadImageList1(), screen::loadImageList2(), [] {});
    screen::Picture image1, image2;
    renderer.Redraw(shell::Game, image1, image2, QRect(0, 0, 360, 396));
    return image2.canvas();
}

QImage FormTest::titleFrame() { return testsupport::titleFrameReference(screen::loadImageList1()); }

void FormTest::spoilVisibleFrame() { form->Image2.canvas().fill(Spoilt); }

// Both pixels must still hold the colour, so a frame drawn over either one gives false.
bool FormTest::visibleFrameSpoilt() const {
    const QImage& canvas = form->Image2.canvas();
    return canvas.pixel(0, 0) == Spoilt && canvas.pixel(359, 359) == Spoilt;
}
