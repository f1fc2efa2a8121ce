// The desktop tests' program. Run one desktop's tests with --gtest_filter='*/NAME'; CTest runs
// one test per desktop.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // The frame reader draws offscreen; the programs started get the desktop's platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
