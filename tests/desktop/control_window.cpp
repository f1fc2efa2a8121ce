// A small window that may be resized and maximised, for the desktop tests to show that a way of
// maximising works on the desktop before they show that it leaves the game's window as it is.
#include <QApplication>
#include <QWidget>

namespace {
constexpr int Width = 240, Height = 160;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("control"));
    window.resize(Width, Height);
    window.move(0, 0);  // in the corner, clear of the game's window in the middle
    window.show();
    return QApplication::exec();
}
