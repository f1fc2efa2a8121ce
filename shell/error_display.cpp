#include "error_display.h"

#include "game_title.h"

#include <QMessageBox>
#include <exception>

namespace shell {

void showErrorBox(const QString& text) {
    QMessageBox::critical(nullptr, QString::fromUtf8(GameTitle), text, QMessageBox::Ok);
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
