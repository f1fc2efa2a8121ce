#include "application.h"

#include "error_display.h"
#include "game_title.h"

namespace shell {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt appends the display name to every caption unless the caption is the display name
    // itself; with the title as both, the window and the error boxes read just "ぱるもな".
    setApplicationName(QStringLiteral("parumona"));
    setApplicationDisplayName(QString::fromUtf8(GameTitle));
    setDesktopFileName(QStringLiteral("net.parumona.Parumona"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}

std::unique_ptr<TForm1> createMainForm() {
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (...) {
        showCurrentException();
        return nullptr;
    }
    try {
        form->FormCreate();
    } catch (...) {
        showCurrentException();
    }
    form->show();
    return form;
}

}  // namespace shell
