// The program's entry: the application, its one window and the event loop.
#include <csignal>

#include "application.h"
#include "process_end.h"
#include "standard_streams.h"
#include "text_input.h"
#include "window_decoration.h"

int main(int argc, char** argv) {
    // Before anything opens a descriptor, so that none of ours can become standard error.
    shell::fillClosedStandardStreams();

    // Past a file-size limit a write should fail with a message, not end the game.
    std::signal(SIGXFSZ, SIG_IGN);

    shell::preferDesktopDecoration();
    shell::silenceTextInputWarnings();
    shell::Application application(argc, argv);
    if (std::unique_ptr<shell::TForm1> form = shell::createMainForm())
        application.exec();  // until the window is closed
    // The window and all it owns are destroyed by now; the application is left to the system
    // (see endProcess). Status 0 also after a start-up error, which has been shown.
    shell::endProcess();
}
