// The yardstick: a bare Qt program with one fixed 360 by 360 window and a 100 ms timer.
// Usage: bare_window [TICKS]   (with TICKS, prints the timer's periods after that many and ends)
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "tick_log.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 0;
    TickLog log(ticks);

    QWidget window;
    window.setFixedSize(360, 360);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (ticks > 0 && log.tick()) {
            log.print("bare", 100);
            QApplication::quit();
        }
    });
    timer.start();
    window.show();
    return application.exec();
}
