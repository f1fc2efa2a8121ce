// The game's own window, started as the program starts it, with a second listener on its clock
// that times the ticks over a game kept in play (a finished game is restarted at once).
// Usage: tick_probe TICKS   (run in a folder with a "score.dat")
#include <cstdlib>

#include "application.h"
#include "tick_log.h"

int main(int argc, char** argv) {
    shell::Application application(argc, argv);
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 600;
    TickLog log(ticks);
    std::unique_ptr<shell::TForm1> form = shell::createMainForm();
    if (!form)
        return 1;
    form->FormKeyDown(rules::KeyEnter);
    QObject::connect(&form->Timer1, &QTimer::timeout, [&] {
        if (shell::Game.Mode == rules::ModeGameOver) {
            form->FormKeyDown(rules::KeyEnter);
            form->FormKeyDown(rules::KeyEnter);
        }
        if (log.tick()) {
            log.print("game", 100);
            QApplication::quit();
        }
    });
    application.exec();
    return 0;
}
