// The command sequence guard on the real main window: one run at a time, and on every exit the
// commands, the address and the progress bar are put back.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/RegisterLink.h"
#include "platform/vcl/Forms.h"
#include "tests/support/ProgramFixture.h"

namespace {

class CommandSequenceTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartProgram();
    }
    bool running = false;
};

TEST_F(CommandSequenceTest, ASecondRunIsRefusedUntilTheFirstEnds)
{
    {
        CommandSequence first(running);
        ASSERT_TRUE(first.Acquired());
        CommandSequence second(running);
        EXPECT_FALSE(second.Acquired());
    }
    EXPECT_FALSE(running);
    CommandSequence again(running);
    EXPECT_TRUE(again.Acquired());
    again.End();
    EXPECT_FALSE(running);
}

// The same sequence ends by a return and by an exception: both put back the same.
TEST_F(CommandSequenceTest, EveryExitPutsBackWhatTheSequenceChanged)
{
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "exception" : "return");
        Form1->WriteReg->Enabled = true;
        Form1->ToolButton1->Enabled = false;   // disabled before: stays disabled
        Form1->WriteData1->Enabled = true;
        Form1->ConnectBtn->Enabled = true;
        CurrentSlaveAddress = 3;
        std::string steps;
        auto command = [&] {
            CommandSequence seq(running);
            ASSERT_TRUE(seq.Acquired());
            seq.Disable({Form1->WriteReg, Form1->ToolButton1});
            seq.Disable({Form1->WriteData1});
            seq.Disable({Form1->ConnectBtn});
            seq.KeepDisabled(Form1->ConnectBtn);
            seq.RestoreSlaveAddress();
            seq.ResetProgress();
            seq.OnExit([&] { steps += "1"; });
            seq.OnExit([&] { steps += "2"; });
            seq.OnException([&] { steps += "x"; });
            EXPECT_FALSE(Form1->WriteReg->Enabled);
            EXPECT_FALSE(Form1->WriteData1->Enabled);
            CurrentSlaveAddress = 40;
            Form1->Progress->Max = 10;
            Form1->Progress->Position = 6;
            if (throws) throw std::runtime_error("lost link");
        };
        if (throws)
            EXPECT_THROW(command(), std::runtime_error);
        else
            command();
        EXPECT_EQ(steps, throws ? "x21" : "21");
        EXPECT_TRUE(Form1->WriteReg->Enabled);
        EXPECT_TRUE(Form1->WriteData1->Enabled);
        EXPECT_FALSE(Form1->ToolButton1->Enabled);
        EXPECT_FALSE(Form1->ConnectBtn->Enabled);
        EXPECT_EQ(CurrentSlaveAddress, 3);
        EXPECT_EQ(static_cast<int>(Form1->Progress->Position), 0);
        EXPECT_FALSE(running);
    }
}

// The window closed while a command waits: its next request ends it silently, unless it has
// begun writing a controller, which it then finishes; no box shows meanwhile, and the close runs
// when the outermost command has ended.
TEST_F(CommandSequenceTest, AClosedWindowStopsTheNextRequestUnlessAControllerIsBeingWritten)
{
    Fake->SetRegister(1, 0, 7);
    for (bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "writing" : "reading");
        Fake->Calls.clear();
        int closes = 0;
        {
            CommandSequence outer(running);
            bool innerRunning = false;
            CommandSequence inner(innerRunning);
            ASSERT_TRUE(inner.Acquired()) << "a command the running one calls itself is not refused";
            if (writing) inner.CompleteBeforeClose();
            CommandSequence::CloseWhenIdle([&closes] { ++closes; });
            EXPECT_EQ(MessageBox(nullptr, "Wrote successfully !", "OK", MB_OK), IDOK);
            EXPECT_EQ(MessageBox(nullptr, "Overwrite?", "Warning", MB_YESNO), IDNO);
            EXPECT_TRUE(Dialogs->Boxes.empty());
            if (writing) {
                EXPECT_EQ(WriteWords(1, 3, {1}), 1);
                EXPECT_TRUE(ReadBlock(1, 0, 1).Complete);
            } else {
                EXPECT_THROW(ReadBlock(1, 0, 1), EAbort);
                EXPECT_THROW(WriteWords(1, 3, {1}), EAbort);
                EXPECT_THROW(inner.CompleteBeforeClose(), EAbort);
            }
            inner.End();
            EXPECT_EQ(closes, 0) << "closed under a running command";
            if (writing) {
                EXPECT_THROW(ReadBlock(1, 0, 1), EAbort) << "the write's controller is done";
            }
        }
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(Fake->Calls.size(), writing ? 2u : 0u);
        Application->DestroyForms();
        StartProgram();
    }
}

} // namespace
