// The fair yardstick for the first frame: a bare Qt program with the game's window (caption, icon,
// fixed 360 by 360, black) and a 100 ms timer that paints the title screen straight onto the
// window: the game's Japanese texts in the same face, found by Qt's font matching, and a tile of
// its sprite strips, both of which it decodes from its resources as the game does.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

class TitleScreen : public QWidget {
public:
    TitleScreen()
        : cells_(QStringLiteral(":/assets/imagelist1.png")),
          labels_(QStringLiteral(":/assets/imagelist2.png")) {
        setWindowTitle(QString::fromUtf8("ぱるもな"));
        setWindowIcon(QIcon(QStringLiteral(":/assets/icon.png")));
        setFixedSize(360, 360);
        setAttribute(Qt::WA_OpaquePaintEvent);
        font_.setFamilies({QStringLiteral("IPAPGothic")});
        font_.setPixelSize(35);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setFont(font_);
        painter.setPen(Qt::white);
        const int ascent = painter.fontMetrics().ascent();
        painter.drawText(113, 72 + ascent, QString::fromUtf8("ぱるもな"));
        painter.drawImage(162, 162, cells_, 0, 36, 36, 36);  // the green vase
        painter.drawText(48, 252 + ascent, QString::fromUtf8("Enterでスタート"));
        painter.drawText(123, 288 + ascent, QString::fromUtf8("0=ﾀｲﾄﾙ"));
    }

private:
    QImage cells_, labels_;
    QFont font_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TitleScreen window;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(100);
    timer.start();
    window.show();
    return application.exec();
}
