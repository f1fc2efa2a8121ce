// The window at the scale factors of an ordinary, a fractional and a doubled display (CTest runs
// this suite at 1, 1.5 and 2 on a 1280 by 1024 offscreen screen): the frame fills it at the largest
// whole scale, fullscreen lifts the fixed size until it ends, and nothing maximises it.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "form_fixture.h"

namespace {

constexpr QRgb Black = 0xff000000u;
const QSize Fixed(360, 360);
const QSize Unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

class WindowSize : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        writeScoreFile("0\r\n");
        start();
        // While the test waits for the platform, the frame stays the one it compares with.
        ASSERT_NO_FATAL_FAILURE(holdClock());
        press(Qt::Key_Return);  // a play frame: tiles and text to the window's edges
        ASSERT_EQ(shell::Game.Mode, rules::ModePlaying);
    }

    // As a window manager does it: the platform reports the new state, and Qt tells the widget.
    void windowManagerSets(Qt::WindowStates state, QSize size) {
        form->windowHandle()->setWindowStates(state);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->size() == size; }, 5000))
            << form->width() << " by " << form->height();
    }
};

TEST_F(WindowSize, ShowsThePresentedFrameCentredAtTheLargestWholeScale) {
    struct Row {
        qreal factor;
        bool fullScreen;
        QSize window;          // logical pixels
        int scale, left, top;  // device pixels
    };
    const Row rows[] = {
        {1, false, {360, 360}, 1, 0, 0},      {1, true, {1280, 1024}, 2, 280, 152},
        {1.5, false, {360, 360}, 1, 90, 90},   // 540 by 540 device pixels
        {1.5, true, {853, 683}, 2, 279, 152},  // 1279.5 by 1024.5: whole pixels only
        {2, false, {360, 360}, 2, 0, 0},      {2, true, {640, 512}, 2, 280, 152},
    };
    const qreal factor = form->devicePixelRatioF();
    int checked = 0;
    for (const Row& row : rows) {
        if (!qFuzzyCompare(row.factor, factor))
            continue;
        SCOPED_TRACE(testing::Message()
                     << "factor " << factor << (row.fullScreen ? ", fullscreen" : ""));
        if (row.fullScreen)
            windowManagerSets(Qt::WindowFullScreen, row.window);
        ASSERT_EQ(form->size(), row.window);
        EXPECT_EQ(form->Image2.geometry(), form->rect());

        const QImage& frame = form->Image2.canvas();
        const QImage shown = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), (QSizeF(row.window) * factor).toSize());
        const QRect place(row.left, row.top, 360 * row.scale, 360 * row.scale);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb expected = place.contains(x, y) ? frame.pixel((x - row.left) / row.scale,
                                                                         (y - row.top) / row.scale)
                                                           : Black;
                ASSERT_EQ(shown.pixel(x, y), expected) << x << "," << y;
            }
        ++checked;
    }
    EXPECT_EQ(checked, 2) << "no rows for scale factor " << factor;
}

TEST_F(WindowSize, FullscreenLiftsTheFixedSizeUntilItEnds) {
    EXPECT_EQ(form->minimumSize(), Fixed);
    EXPECT_EQ(form->maximumSize(), Fixed);

    const QSize screen = form->screen()->geometry().size();
    windowManagerSets(Qt::WindowFullScreen, screen);
    EXPECT_EQ(form->minimumSize(), QSize(0, 0));
    EXPECT_EQ(form->maximumSize(), Unlimited);
    EXPECT_EQ(form->Image1.geometry(), form->rect());
    EXPECT_EQ(form->Image2.geometry(), form->rect());

    windowManagerSets(Qt::WindowNoState, Fixed);
    EXPECT_EQ(form->minimumSize(), Fixed);
    EXPECT_EQ(form->maximumSize(), Fixed);
    // Back where it started. At a fractional factor the logical corner lies between device
    // pixels, and Qt's rounding on the way there and back may leave it one logical pixel off.
    const qreal factor = form->devicePixelRatioF();
    const int slack = qFuzzyCompare(factor, std::round(factor)) ? 0 : 1;
    const auto nearStart = [&] {
        return std::abs(form->x() - 275) <= slack && std::abs(form->y() - 151) <= slack;
    };
    EXPECT_TRUE(QTest::qWaitFor(nearStart, 5000)) << form->x() << "," << form->y();
    EXPECT_EQ(form->Image2.geometry(), QRect(0, 0, 360, 360));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// However it is asked, by the platform (a title bar's button, a compositor's or window manager's
// shortcut) or of the widget, the window is not maximised: it stays where it is, at its size.
TEST_F(WindowSize, IsNeverMaximised) {
    const QPoint place = form->pos();
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"by the platform", [&] { form->windowHandle()->setWindowStates(Qt::WindowMaximized); }},
        {"of the widget", [&] { form->showMaximized(); }},
    };
    for (const auto& [who, request] : requests) {
        SCOPED_TRACE(who);
        request();
        QCoreApplication::processEvents();  // the platform's report of the state
        EXPECT_EQ(form->windowState(), Qt::WindowNoState);
        EXPECT_EQ(form->windowHandle()->windowStates(), Qt::WindowNoState);
        EXPECT_EQ(form->pos(), place);
        EXPECT_EQ(form->size(), Fixed);
        EXPECT_EQ(form->minimumSize(), Fixed);
        EXPECT_EQ(form->maximumSize(), Fixed);
    }
    // Fullscreen is not maximised, and still lifts the limits.
    windowManagerSets(Qt::WindowFullScreen | Qt::WindowMaximized,
                      form->screen()->geometry().size());
    EXPECT_EQ(form->windowState(), Qt::WindowFullScreen);
    EXPECT_EQ(form->maximumSize(), Unlimited);
    windowManagerSets(Qt::WindowNoState, Fixed);
}

// Minimised, the window keeps asking for its fixed size, and comes back at it.
TEST_F(WindowSize, MinimisedKeepsTheFixedSize) {
    form->windowHandle()->setWindowStates(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->windowState() == Qt::WindowMinimized; }, 5000));
    EXPECT_EQ(form->minimumSize(), Fixed);
    EXPECT_EQ(form->maximumSize(), Fixed);
    EXPECT_EQ(form->Image2.geometry(), form->rect());
    windowManagerSets(Qt::WindowNoState, Fixed);
    EXPECT_EQ(form->minimumSize(), Fixed);
}

}  // namespace
