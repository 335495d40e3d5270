// The frame of Write Data around the families' branches, on the in-memory register server.
#include <gtest/gtest.h>

#include <stdexcept>

#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "sim/RegisterMaps.h"
#include "calivo/common/EditState.h"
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

// Whatever throws in the middle of a write (here the register server itself), the event dispatch
// shows it and the run's guard puts back what the run took: the commands, the progress bar, the
// label and the slave address.
TEST_F(WriteRunTest, AnExceptionOnTheWayLeavesTheCommandsUsableAndTheAddressBack)
{
    for (std::string_view model : DefaultFileModels()) CopyFromBin(DefaultParameterFileName(model));
    CopyFromBin("Product.ini");
    sim::RegisterStore store;
    sim::InitRegisters(1150, store);
    for (int r = 0; r < 160; ++r) Fake->SetRegister(4, r, store.holding[static_cast<size_t>(r)]);
    StartProgram();
    CurrentSlaveAddress = 4;
    Form1->ConnectBtnClick(Form1);
    ASSERT_EQ(ModelCode, 1150);
    int writes = 0;
    Fake->WriteStatus = [&](const FakeCommServer::Call&) -> int {
        if (++writes == 3) throw std::runtime_error("The link went away");
        return 1;
    };
    Dialogs->Boxes.clear();
    Form1->WriteReg->Click();
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_EQ(Dialogs->Boxes[0].Text, "The link went away.");
    EXPECT_EQ(writes, 3);
    for (TToolButton* b : {Form1->ReadRegister, Form1->WriteReg}) EXPECT_TRUE(b->Enabled) << b->Name;
    for (TMenuItem* m : {Form1->ReadData1, Form1->WriteData1}) EXPECT_TRUE(m->Enabled) << m->Name;
    EXPECT_EQ(Form1->Progress->Position, 0);
    EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), " ");
    EXPECT_EQ(CurrentSlaveAddress, 4);

    // And the next run is not refused as if one were still going on.
    Fake->WriteStatus = nullptr;
    Dialogs->Boxes.clear();
    Form1->WriteReg->Click();
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
}

// The writers' own commit: a list over a cell with no item chosen leaves the cell as it was
// ("-1" is no option number), a chosen item goes in as its number, and either way the edit is
// no longer pending afterwards.
TEST_F(WriteRunTest, TheWritersCommitNeverStoresANonChoice)
{
    StartProgram();
    struct Case {
        int itemIndex;
        const char* expected;
    } cases[] = {{-1, "3"}, {2, "2"}};
    for (const Case& c : cases) {
        Form1->Grid(13)->Cells[2][5] = "3";
        EditGrid = 13;
        EditCol = 2;
        EditRow = 5;
        Form1->ComboBox1->Items.Clear();
        for (const char* item : {"0  A", "1  B", "2  C", "3  D"}) Form1->ComboBox1->Items.Add(item);
        Form1->ComboBox1->ItemIndex = c.itemIndex;
        Form1->ComboBox1->Visible = true;
        CommitPendingEditForWrite({13, 14});
        EXPECT_EQ(std::string(Form1->Grid(13)->Cells[2][5]), c.expected) << c.itemIndex;
        EXPECT_FALSE(Form1->ComboBox1->Visible);
        EXPECT_EQ(EditGrid, 0);
    }
}

} // namespace
