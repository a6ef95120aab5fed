#include <QApplication>

#include <gtest/gtest.h>

// One application object for all widget tests of a test program; windows are drawn offscreen unless
// the caller chose a platform.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
