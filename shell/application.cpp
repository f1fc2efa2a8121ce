#include "application.h"

#include <QIcon>
#include <QPixmap>

#include "error_display.h"
#include "game_title.h"
#include "sprite_strip.h"

namespace shell {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt appends the display name to every caption unless the caption is the display name
    // itself; with the title as both, the window and the error boxes read just "ぱるもな".
    setApplicationName(QStringLiteral("parumona"));
    setApplicationDisplayName(QString::fromUtf8(GameTitle));
    setDesktopFileName(QStringLiteral("net.parumona.Parumona"));
    // The error boxes have no parent window; they take the vase from the application. A damaged
    // vase leaves the application without one: the window then loads it again, and start-up
    // shows that error as it shows any other.
    try {
        setWindowIcon(QIcon(QPixmap::fromImage(screen::loadWindowIcon())));
    } catch (...) {
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // The handlers catch their own errors; this is for whatever escapes elsewhere.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentExceptionLater();
        return false;
    }
}

std::unique_ptr<TForm1> createMainForm() {
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (...) {
        showCurrentException();  // at once, as no event loop follows
        return nullptr;
    }
    form->FormCreate();  // an error there is shown once the event loop runs
    form->show();
    return form;
}

}  // namespace shell
