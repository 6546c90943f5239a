// GoogleTest main for tests without a GUI: runs the tests inside a private sandbox.
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    sa::test::setUpSandbox();
    int rc = RUN_ALL_TESTS();
    sa::test::tearDownSandbox(rc != 0);
    return rc;
}
