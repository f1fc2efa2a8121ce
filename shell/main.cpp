// The program's entry: the application, its one window and the event loop.
#include "shell/application.h"

int main(int argc, char** argv) {
    shell::Application application(argc, argv);
    if (std::unique_ptr<shell::TForm1> form = shell::createMainForm())
        application.exec();  // until the window is closed
    return 0;  // also after a start-up error, which has been shown
}
