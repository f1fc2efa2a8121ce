// The fair yardstick for the game's start-up: a bare Qt program that does what the game's first
// frame needs and nothing more. Its window is the game's (caption, icon, fixed 360 by 360,
// black), its clock the game's (a precise 100 ms timer whose ticks draw nothing, as outside play),
// and before it shows the window it composes the title frame on a picture: the title, the notice
// and the way back in the game's face at 35 pixels, the green vase from the cells' strip. The
// face is the one the game takes (the requested one where the system has it, else IPAPGothic),
// and the pictures are decoded from the same built-in PNG files in the same way.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

QImage decode(const char* path) {
    QImageReader reader(QString::fromLatin1(path), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QFont titleFont() {
    const QStringList installed = QFontDatabase::families();
    QString family = QStringLiteral("IPAPGothic");
    for (const char* name : {"ＭＳ Ｐゴシック", "MS PGothic"})
        if (installed.contains(QString::fromUtf8(name), Qt::CaseInsensitive)) {
            family = QString::fromUtf8(name);
            break;
        }
    QFont font(family);
    font.setPixelSize(35);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

class TitleScreen : public QWidget {
public:
    TitleScreen() : frame_(360, 360, QImage::Format_RGB32) {
        setWindowTitle(QString::fromUtf8("ぱるもな"));
        setWindowIcon(QIcon(QPixmap::fromImage(decode(":/assets/icon.png"))));
        setFixedSize(360, 360);
        setAttribute(Qt::WA_OpaquePaintEvent);

        const QImage cells = decode(":/assets/imagelist1.png");
        const QFont font = titleFont();
        const int ascent = QFontMetrics(font).ascent();
        frame_.fill(Qt::black);
        QPainter painter(&frame_);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(113, 72 + ascent, QString::fromUtf8("ぱるもな"));
        painter.drawImage(162, 162, cells, 0, 36, 36, 36);  // the green vase
        painter.drawText(48, 252 + ascent, QString::fromUtf8("Enterでスタート"));
        painter.drawText(123, 288 + ascent, QString::fromUtf8("0=ﾀｲﾄﾙ"));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, frame_); }

private:
    QImage frame_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TitleScreen window;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(100);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    window.show();
    return application.exec();
}
