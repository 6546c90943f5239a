// GoogleTest main for tests of widgets and of code that needs a Qt application: runs
// the tests inside a private sandbox with a QApplication on the offscreen platform.
#include "TestSupport.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    sa::test::setUpSandbox();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    sa::test::tearDownSandbox(rc != 0);
    return rc;
}
