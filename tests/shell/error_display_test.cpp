// What the error box says, and that an error is shown from the event loop, after the handler it
// came from has returned.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>

#include "error_display.h"
#include "form_fixture.h"
#include "game_error.h"
#include "handler_guard.h"

namespace {

// Throws what it was given from its event handler, once per event.
class Thrower : public QObject {
public:
    std::function<void()> raise;
    int events = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++events;
        raise();
        return true;
    }
};

struct Failure {
    const char* name;
    std::function<void()> raise;
    const char* text;
};

// A player reads the game's messages; a type name or an English description means nothing, and
// an empty box tells nothing at all.
constexpr const char* Unexpected = "予期しないエラーが発生しました";
const Failure Failures[] = {
    {"game error", [] { throw highscore::GameError("ストリームへの書き込みエラー"); },
     "ストリームへの書き込みエラー"},
    {"out of memory", [] { throw std::bad_alloc(); }, "メモリが足りません"},
    {"standard exception", [] { throw std::out_of_range("index"); }, Unexpected},
    // The game's error is a runtime_error too; another one is still not the game's.
    {"runtime error", [] { throw std::runtime_error("basic_ios::clear"); }, Unexpected},
    {"bare standard exception", [] { throw std::exception(); }, Unexpected},
    {"anything else", [] { throw 42; }, Unexpected},
};

using ErrorDisplay = FormTest;

TEST_F(ErrorDisplay, AHandlersErrorIsShownOnceFromTheEventLoop) {
    for (const Failure& f : Failures) {
        errors.clear();
        shell::guarded(f.raise);
        EXPECT_TRUE(errors.empty()) << f.name << ": shown inside the handler";
        showQueuedErrors();
        ASSERT_EQ(errors.size(), 1u) << f.name;
        EXPECT_EQ(errors[0], QString::fromUtf8(f.text)) << f.name;
    }
}

TEST_F(ErrorDisplay, AStartUpErrorIsShownAtOnceWithTheSameText) {
    for (const Failure& f : Failures) {
        errors.clear();
        try {
            f.raise();
        } catch (...) {
            shell::showCurrentException();
        }
        ASSERT_EQ(errors.size(), 1u) << f.name;
        EXPECT_EQ(errors[0], QString::fromUtf8(f.text)) << f.name;
        showQueuedErrors();
        EXPECT_EQ(errors.size(), 1u) << f.name << ": shown twice";
    }
}

// The window's handlers catch their own errors; the application catches what any other lets out.
TEST_F(ErrorDisplay, AnErrorLeavingAnyOtherHandlerIsShownAndTheLoopGoesOn) {
    Thrower thrower;
    thrower.raise = Failures[0].raise;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    EXPECT_EQ(thrower.events, 2) << "the loop stopped after the error";
    showQueuedErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], QString::fromUtf8(Failures[0].text));
}

}  // namespace
