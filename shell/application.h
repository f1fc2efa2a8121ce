// The application object: the game's title, start-up, and the default display of errors.
#pragma once

#include <QApplication>
#include <memory>

#include "VizoDidudu.h"

namespace shell {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // An error that leaves an event handler ends that handler only: it is shown, and the event
    // loop and the game go on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Builds the main window, runs its creation event and shows it with the title frame in it. An
// error while building is shown and gives null: the program then ends without a window. An
// error in the creation event is shown and start-up goes on.
std::unique_ptr<TForm1> createMainForm();

}  // namespace shell
