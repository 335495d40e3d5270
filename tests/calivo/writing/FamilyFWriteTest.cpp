// Write Data on family F controllers, end to end against calivo-sim: the order of the requests,
// the low/high pairs, the lock, the S16sb mode and the values the rules refuse.
#include <algorithm>

#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/common/BlockReads.h"
#include "calivo/common/EditState.h"
#include "calivo/link/LinkState.h"
#include "calivo/writing/WriteRun.h"
#include "tests/calivo/writing/WriteEndToEndFixture.h"

namespace {

using Strings = std::vector<std::string>;

// The registers of the requests, in order, and whether every one was applied.
std::vector<int> RegistersWritten(const Strings& writes, bool* allApplied)
{
    std::vector<int> regs;
    *allApplied = true;
    for (const std::string& w : writes) {
        regs.push_back(std::stoi(w.substr(0, w.find('+'))));
        *allApplied = *allApplied && w.find(" applied") != std::string::npos && w.find("+1 ") != std::string::npos;
    }
    return regs;
}

long IndexOf(const std::vector<int>& regs, int reg, long from)
{
    const auto it = std::find(regs.begin() + from, regs.end(), reg);
    return it == regs.end() ? -1 : it - regs.begin();
}

// Ulmora (family 42) at its defaults: a K thermocouple in degrees C, one decimal, limits -200.0
// to 1370.0, every option slot off.
TEST_F(WriteEndToEndTest, FamilyFWritesEveryWritableRegisterAndReadsBackEqual)
{
    StartWith({"--slave", "1=4250"});
    ASSERT_EQ(ModelCode, 4250);
    SetValue(22, 1, "250.5");    // SP1
    SetValue(22, 19, "35");      // TI (register 18)
    const Strings edited = Values(22, 27);
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
    bool allApplied = false;
    const std::vector<int> regs = RegistersWritten(Writes(), &allApplied);
    EXPECT_TRUE(allApplied);
    // Input type, unit twice, the limits; then the final pass in register order: every register
    // but the read-only ones (10, 61 to 71, 76, 114, 115, 128 to 133, 138 to 140) and those the
    // settings switch off (the second to seventh set points, the alarm blocks of alarm functions
    // that are off, option-slot and heater-break registers, the soft-start values).
    const std::vector<int> expected = {8,   9,   9,   13,  14,  0,   8,   9,   13,  14,  15,  16,  17,  18,  19,
                                       20,  21,  22,  24,  26,  28,  40,  41,  47,  48,  72,  73,  74,  75,  77,
                                       78,  79,  80,  81,  82,  83,  84,  85,  86,  95,  96,  97,  98,  99,  100,
                                       101, 102, 103, 104, 105, 127, 134, 135, 136, 137, 141, 142, 143, 144, 145,
                                       146, 148, 149, 151};
    EXPECT_EQ(regs, expected);
    ReadData();
    EXPECT_EQ(Values(22, 27), edited);
}

TEST_F(WriteEndToEndTest, FamilyFRaisedPairsGoHighFirstInTheFirstWritesAndTheFinalPass)
{
    StartWith({"--slave", "1=4250"});
    // A linear input with its scale moved above the present high (100.0), and limits above the
    // present high limit (1370.0): low first, the controller would refuse both.
    SetValue(22, 9, "15");
    SetValue(22, 12, "600.0");
    SetValue(22, 13, "900.0");
    SetValue(22, 14, "2000.0");
    SetValue(22, 15, "3000.0");
    SetValue(22, 1, "2500.0");
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
    bool allApplied = false;
    const std::vector<int> regs = RegistersWritten(Writes(), &allApplied);
    EXPECT_TRUE(allApplied);
    ASSERT_GE(regs.size(), 5u);
    EXPECT_EQ(std::vector<int>(regs.begin(), regs.begin() + 5), (std::vector<int>{8, 9, 9, 14, 13}));
    const long at12 = IndexOf(regs, 12, 5);
    ASSERT_NE(at12, -1);
    EXPECT_EQ(IndexOf(regs, 11, 5), at12 + 1);
    EXPECT_EQ(IndexOf(regs, 13, 5), IndexOf(regs, 14, 5) + 1);
    ReadData();
    EXPECT_EQ(Value(22, 12), "600");
    EXPECT_EQ(Value(22, 14), "2000");
}

TEST_F(WriteEndToEndTest, FamilyFLockIsTheControllersOwn)
{
    struct Case {
        int Lock;
        int Pass;
        const char* Box;
        bool Owned;
    } cases[] = {
        {1234, 0, "Error: Control protection.It can't write!", false},
        {6482, 0, "Warning: Home Page write only!", true},
        {1234, 1234, "OK: Wrote successfully !", true},
        {6482, 6482, "OK: Wrote successfully !", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Lock) + "/" + std::to_string(c.Pass));
        TearDown();
        SetUp();
        StartWith({"--slave", "1=4250", "--set", "1:133=" + std::to_string(c.Lock), "--set",
                   "1:132=" + std::to_string(c.Pass)});
        WriteData();
        EXPECT_EQ(Dialogs->BoxSummaries(), Strings{c.Box});
        EXPECT_EQ(Dialogs->Boxes.at(0).HasOwner, c.Owned);
        EXPECT_EQ(Writes().empty(), std::string(c.Box).rfind("OK", 0) != 0);
        EXPECT_TRUE(Form1->WriteReg->Enabled);
    }
}

// Write Multiple's run for another address: the lock is that controller's, not the one of the
// image the connected controller left.
TEST_F(WriteEndToEndTest, FamilyFLockOfTheAddressBeingWritten)
{
    StartWith({"--slave", "1=4250", "--slave", "2=4250", "--set", "2:133=1234"}, 2);
    ASSERT_EQ(CurrentSlaveAddress, 1);
    Dialogs->Boxes.clear();
    CurrentSlaveAddress = 2;
    WriteRegisterAtAddress();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"Error: Control protection.It can't write!"});
    EXPECT_TRUE(Writes().empty());

    // The open controller is written whole, but for its link settings.
    Dialogs->Boxes.clear();
    CurrentSlaveAddress = 1;
    SetValue(25, 23, "1");   // OFS1 1: the link settings would be written by Write Data
    WriteRegisterAtAddress();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
    bool allApplied = false;
    const std::vector<int> regs = RegistersWritten(Writes(), &allApplied);
    EXPECT_TRUE(allApplied);
    for (int r = 109; r <= 113; ++r)
        EXPECT_EQ(IndexOf(regs, r, 0), -1) << r;
    EXPECT_NE(IndexOf(regs, 103, 0), -1);
}

TEST_F(WriteEndToEndTest, FamilyFS16sbModeWritesOnlyRegister103)
{
    StartWith({"--slave", "1=4250", "--set", "1:103=2"});
    ASSERT_EQ(S16sbMode, 1);
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"Warning: Can not write in S16b Mode"});
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Form1->WriteReg->Enabled);

    SetValue(25, 23, "0");
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote S16sb Mode successfully !"});
    EXPECT_EQ(Writes(), Strings{"103+1 applied"});
    EXPECT_EQ(S16sbMode, 0);

    ForgetWrites();
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
    EXPECT_GT(Writes().size(), 50u);

    ForgetWrites();
    SetValue(25, 23, "2");
    SetValue(22, 1, "300.0");
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote S16sb Mode Sccessfully !"});
    EXPECT_EQ(Writes(), Strings{"103+1 applied"});
    EXPECT_EQ(S16sbMode, 1);
}

TEST_F(WriteEndToEndTest, FamilyFRefusedValuesAreReportedTogetherAndNeverAsSuccess)
{
    StartWith({"--slave", "1=4250"});
    SetValue(25, 24, "1");       // OFS2: loop 1 on the second option slot
    SetValue(26, 9, "1");        // HBEN (register 116): heater break on
    SetValue(26, 11, "130.0");   // HB1T (118): above 120.0
    SetValue(26, 10, "0.0");     // HBHY (117): below 0.1
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(),
              Strings{"Warning: Addr 117 Value Out Of Range.\nAddr 118 Value Out Of Range.\n"
                      "These registers were not written; the others were written."});
    EXPECT_TRUE(Dialogs->Boxes.at(0).HasOwner);
    bool allApplied = false;
    const std::vector<int> regs = RegistersWritten(Writes(), &allApplied);
    EXPECT_TRUE(allApplied);
    EXPECT_EQ(IndexOf(regs, 117, 0), -1);
    EXPECT_EQ(IndexOf(regs, 118, 0), -1);
    EXPECT_NE(IndexOf(regs, 116, 0), -1);
}

TEST_F(WriteEndToEndTest, FamilyFCommitsTheOpenEditorBeforeItWrites)
{
    StartWith({"--slave", "1=4250"});
    Form1->Edit1->Text = "260";
    Form1->Edit1->Visible = true;
    EditGrid = 22;
    EditCol = 2;
    EditRow = 1;
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
    EXPECT_FALSE(Form1->Edit1->Visible);
    EXPECT_EQ(EditGrid, 0);
    ReadData();
    EXPECT_EQ(Value(22, 1), "260");
}

// Every value is encoded before the first request: a cell that is not a number ends the run
// with nothing written, wherever the cell is.
TEST_F(WriteEndToEndTest, FamilyFCellThatIsNotANumberStopsTheRunBeforeAnyWrite)
{
    StartWith({"--slave", "1=4250"});
    SetValue(27, 1, "abc");   // OFTH (register 135), late in the final pass
    WriteData();
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_NE(Dialogs->Boxes[0].Text.find("'abc' is not a valid"), std::string::npos) << Dialogs->Boxes[0].Text;
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Form1->WriteReg->Enabled);
    EXPECT_TRUE(Form1->ReadRegister->Enabled);
}

TEST_F(WriteEndToEndTest, FamilyFRuleCheckOfTheLimitsStopsEverything)
{
    StartWith({"--slave", "1=4250"});
    SetValue(22, 14, "1400.0");   // SP1L above SP1H (1370.0)
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"Warning: Addr 13 Value Incorrect."});
    EXPECT_TRUE(Writes().empty());
}

TEST_F(WriteEndToEndTest, FamilyFFailedRegisterEndsTheRun)
{
    StartWith({"--slave", "1=4250", "--fault", "1:15:16=refuse"});
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"Error: Addr 15 value incorrect."});
    const Strings writes = Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(Strings(writes.end() - 2, writes.end()), (Strings{"15+1 fault-refused", "15+1 fault-refused"}));
}

}  // namespace
