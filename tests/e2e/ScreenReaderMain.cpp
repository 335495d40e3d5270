// Test entry of the tests beside a screen reader: the application is made on the X display of the
// desktop the environment starts (ScreenReaderDesktop), once its accessibility bus and a client
// watching the focus are up. Listing the tests starts nothing.
#include <gtest/gtest.h>

#include "harness/ScriptedDialogs.h"
#include "tests/support/ScreenReaderDesktop.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ScriptedDialogs::SetFaultReport([](const std::string& fault) { ADD_FAILURE() << fault; });
    ::testing::AddGlobalTestEnvironment(new ScreenReaderDesktop(argc, argv));
    return RUN_ALL_TESTS();
}
