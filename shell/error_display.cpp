#include "error_display.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <new>

#include "game_error.h"
#include "game_title.h"

namespace shell {

void showErrorBox(const QString& text) {
    QMessageBox::critical(nullptr, QString::fromUtf8(GameTitle), text, QMessageBox::Ok);
}

QString currentErrorText() {
    try {
        throw;
    } catch (const highscore::GameError& error) {
        return QString::fromUtf8(error.what());
    } catch (const std::bad_alloc&) {
        return QStringLiteral("メモリが足りません");  // static text: nothing to allocate
    } catch (...) {
        // The game cannot say more of an error of Qt's or the library's: its type or English
        // description would mean nothing to a player.
        return QStringLiteral("予期しないエラーが発生しました");
    }
}

void showCurrentException() { errorDisplay(currentErrorText()); }

void showCurrentExceptionLater() noexcept {
    try {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [text = currentErrorText()] { errorDisplay(text); },
            Qt::QueuedConnection);
    } catch (...) {
        // Not even the note could be queued: with no memory left no box could open either, and
        // the game goes on.
    }
}

}  // namespace shell
