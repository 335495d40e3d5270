// Test entry: real widgets need a Qt application; without a display they use the offscreen
// platform. A fault of a dialog script fails the test that runs it.
#include <cstdlib>

#include <gtest/gtest.h>

#include "harness/ScriptedDialogs.h"
#include "platform/vcl/Forms.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ScriptedDialogs::SetFaultReport([](const std::string& fault) { ADD_FAILURE() << fault; });
    InitWidgetToolkit(argc, argv);
    return RUN_ALL_TESTS();
}
