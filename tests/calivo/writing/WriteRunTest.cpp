// The frame of Write Data around the families' branches, on the in-memory register server.
#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/editing/EditState.h"
#include "calivo/link/LinkState.h"
#include "calivo/writing/WriteRun.h"
#include "tests/support/ProgramFixture.h"

namespace {

class WriteRunTest : public ProgramFixture {};

// A controller that no longer answers: the connection check says so, nothing is written, and
// the commands stay disabled as the check left them (the run adds nothing of its own).
TEST_F(WriteRunTest, AFailedConnectionCheckEndsTheRunWithItsOwnMessageOnly)
{
    StartProgram();
    CurrentSlaveAddress = 7;
    ModelCode = 1150;
    for (auto* handler : {+[] { Form1->WriteRegister(Form1->WriteReg); }, +[] { Form1->WriteData1Click(Form1); },
                          +[] { WriteRegisterAtAddress(); }}) {
        Dialogs->Boxes.clear();
        Form1->ProgressLabel->Caption = "x";
        handler();
        EXPECT_EQ(Dialogs->BoxSummaries(),
                  std::vector<std::string>{"FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK "
                                           "THE RECONNECT BUTTON!"});
        EXPECT_TRUE(Fake->CallsOf("Write").empty());
        EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), " ");
        for (TToolButton* b : {Form1->ReadRegister, Form1->WriteReg}) EXPECT_FALSE(b->Enabled) << b->Name;
        for (TMenuItem* m : {Form1->ReadData1, Form1->WriteData1}) EXPECT_FALSE(m->Enabled) << m->Name;
        EXPECT_EQ(RevalidateOnSelect, 0);
        EXPECT_EQ(CurrentSlaveAddress, 7);
    }
}

} // namespace
