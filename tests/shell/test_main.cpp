// The window tests need the game's own application object: its notify is what shows errors.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    shell::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
