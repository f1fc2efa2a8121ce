// The application object: the game's title, start-up, and the default display of errors.
#pragma once

#include <QApplication>
#include <memory>

#include "VizoDidudu.h"

namespace shell {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // The last resort for an error that leaves an event handler: the window's handlers catch
    // their own, so this is for anything else. It is shown from the event loop, and the loop and
    // the game go on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Builds the main window, runs its creation event and shows it with the title frame in it. An
// error while building is shown at once and gives null: the program then ends without a window.
// An error in the creation event is shown once the event loop runs, and start-up goes on.
std::unique_ptr<TForm1> createMainForm();

}  // namespace shell
