#include "shell/error_display.h"

#include <QMessageBox>
#include <exception>

#include "screen/game_title.h"

namespace shell {

void showErrorBox(const QString& text) {
    QMessageBox::critical(nullptr, QString::fromUtf8(screen::GameTitle), text, QMessageBox::Ok);
}

void showCurrentException() {
    QString text;
    try {
        throw;
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
    }
    errorDisplay(text);
}

}  // namespace shell
