// A small window that may be resized and maximised, for the desktop tests to show that a way of
// maximising works on the desktop before they show that it leaves the game's window as it is. Its
// client area is one colour that nothing else on the screen has, so that a test finds it in a
// picture of the screen where the desktop does not say where windows are.
#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {
constexpr int Width = 240, Height = 160;
constexpr QRgb Colour = 0xffff00ff;
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("control"));
    window.resize(Width, Height);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(Colour));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.move(0, 0);  // in the corner, clear of the game's window in the middle
    window.show();
    return QApplication::exec();
}
