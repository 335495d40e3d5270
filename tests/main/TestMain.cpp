// Test entry: real widgets need a Qt application; without a display they use the offscreen
// platform.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    InitWidgetToolkit(argc, argv);
    return RUN_ALL_TESTS();
}
