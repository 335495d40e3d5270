// The family E and F branches read the lock of the controller being written before they send
// anything; a controller that does not answer that read is not written.
#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

constexpr int Slave = 1;

class WriteBranchLinkTest : public ProgramFixture {
protected:
    void Connect(int code)
    {
        for (std::string_view model : DefaultFileModels())
            CopyFromBin(DefaultParameterFileName(model));
        StartProgram();
        CurrentSlaveAddress = Slave;
        Fake->SetRegister(Slave, 5, 3);
        Fake->SetRegister(Slave, 140, static_cast<uint16_t>(code));
        ASSERT_TRUE(CheckConnection());
        ASSERT_EQ(ModelCode, code);
        Fake->Calls.clear();
        Dialogs->Boxes.clear();
    }
};

TEST_F(WriteBranchLinkTest, NoAnswerToTheLockReadWritesNothing)
{
    struct Case {
        int Code;
        int LockRegister;
    } cases[] = {{4250, 133}, {3750, 78}, {3850, 78}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        TearDown();
        SetUp();
        Connect(c.Code);
        Fake->SilentRegisters[Slave] = {c.LockRegister};
        Form1->WriteReg->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Error: TimeOut Error, Please retry again."});
        EXPECT_TRUE(Fake->CallsOf("Write").empty());
        EXPECT_TRUE(Form1->WriteReg->Enabled);
        EXPECT_TRUE(Form1->ReadRegister->Enabled);
    }
}

}  // namespace
