// The rules of Write Multiple: the refused models, the model register and the branch of the
// per-address run.
#include <gtest/gtest.h>

#include "calivo/writing/rules/WriteMultipleRules.h"

namespace {

// Each case checks all three rules for one model code, and refusal does not follow from the
// branch. For example, 3700 is taken with model register 140 and branch E1, while 3715 keeps
// branch E1 but is refused. A code such as 600 reads register 71 yet has no branch.
TEST(WriteMultipleRules, RefusalModelRegisterAndBranchByModelCode)
{
    struct Case {
        int code;
        bool refused;
        int modelRegister;
        WriteBranch branch;
    } cases[] = {
        {150, false, 140, WriteBranch::C},    {250, false, 140, WriteBranch::D1},  {500, false, 140, WriteBranch::None},
        {550, false, 140, WriteBranch::D2},   {600, false, 71, WriteBranch::None}, {650, false, 71, WriteBranch::A},
        {1150, false, 71, WriteBranch::A},    {1450, false, 140, WriteBranch::A},  {2250, false, 140, WriteBranch::F},
        {3315, false, 71, WriteBranch::B},    {3450, false, 71, WriteBranch::B},   {3500, false, 140, WriteBranch::None},
        {3501, true, 140, WriteBranch::None}, {3650, true, 140, WriteBranch::D1},  {3699, true, 140, WriteBranch::D1},
        {3700, false, 140, WriteBranch::E1},  {3715, true, 140, WriteBranch::E1},  {3850, true, 140, WriteBranch::E2},
        {3900, false, 140, WriteBranch::None}, {6215, false, 140, WriteBranch::F}, {8550, false, 140, WriteBranch::F},
    };
    // Streaming the code names the failing model in the test output, since one loop covers every
    // case.
    for (const Case& c : cases) {
        EXPECT_EQ(WriteMultipleRefuses(c.code), c.refused) << c.code;
        EXPECT_EQ(WriteMultipleModelRegister(c.code), c.modelRegister) << c.code;
        EXPECT_EQ(PerAddressWriteBranch(c.code), c.branch) << c.code;
    }
}

}  // namespace
