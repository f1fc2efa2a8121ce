// The application's default handler: an error leaving an event handler is shown, and the event
// loop goes on.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>
#include <stdexcept>

#include "form_fixture.h"
#include "game_error.h"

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

using ErrorDisplay = FormTest;

TEST_F(ErrorDisplay, ErrorsFromHandlersAreShownWithTheirText) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* text;
    };
    const Case cases[] = {
        {"game error", [] { throw highscore::GameError("ストリームへの書き込みエラー"); },
         "ストリームへの書き込みエラー"},
        {"standard exception", [] { throw std::out_of_range("index"); }, "index"},
        {"anything else", [] { throw 42; }, ""},
    };
    for (const Case& c : cases) {
        errors.clear();
        Thrower thrower;
        thrower.raise = c.raise;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&thrower);
        EXPECT_EQ(thrower.events, 2) << c.name << ": the loop stopped after the error";
        ASSERT_EQ(errors.size(), 2u) << c.name;
        EXPECT_EQ(errors[0], QString::fromUtf8(c.text)) << c.name;
    }
}

}  // namespace
