// Write Data on family E controllers of both variants, end to end: the exact order of the
// requests, the values read back, the lock and the alarm delays.
#include <gtest/gtest.h>

#include <map>

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/link/LinkState.h"
#include "tests/calivo/writing/WriteEndToEndFixture.h"

namespace {

using Strings = std::vector<std::string>;

const Strings SinglesApplied = {"8+1 applied", "9+1 applied", "10+1 applied", "16+1 applied", "17+1 applied"};

Strings Concat(Strings a, const Strings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(WriteEndToEndTest, FamilyEWritesBothVariantsInTheirOrderAndReadsBackEqual)
{
    struct Case {
        int Code;
        Strings Blocks;
    } cases[] = {
        {3850, {"0+3 applied", "5+15 applied", "20+11 applied", "33+7 applied", "42+2 applied", "51+1 applied",
                "56+9 applied", "70+8 applied"}},
        {3750, {"0+3 applied", "5+15 applied", "20+11 applied", "33+7 applied", "42+8 applied", "51+14 applied",
                "66+3 applied", "70+8 applied", "124+4 applied"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        TearDown();
        SetUp();
        StartWith({"--slave", "1=" + std::to_string(c.Code)});
        ASSERT_EQ(ModelCode, c.Code);
        // SP1 (register 0) and the set-point high limit (17): new values the controller does not hold.
        SetValue(16, 1, "123.4");
        SetValue(16, 18, "987.6");
        const Strings edited = Values(16, 20);
        WriteData();
        EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
        EXPECT_EQ(Writes(), Concat(SinglesApplied, c.Blocks));
        ReadData();
        EXPECT_EQ(Values(16, 20), edited);
        EXPECT_EQ(Value(16, 1), "123.4");
    }
}

// The 35-hundreds models show a raw 0x00FF of registers 19 and 34 as -1; it goes back as it came.
TEST_F(WriteEndToEndTest, FamilyEMinusOneOfThe35HundredsGoesBackAsItCame)
{
    StartWith({"--slave", "1=3550", "--set", "1:19=255"});
    ASSERT_EQ(Value(16, 20), "-1");
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
    std::string block5;
    for (const std::string& line : WriteLogLines())
        if (line.find(" start=5 ") != std::string::npos)
            block5 = line;
    // Registers 5 to 19: the fifteenth word is register 19.
    const std::size_t words = block5.find("words=");
    ASSERT_NE(words, std::string::npos) << block5;
    EXPECT_EQ(block5.substr(words + 6 + 14 * 5, 4), "00FF") << block5;
    EXPECT_EQ(Writes().back(), "124+3 applied");
}

TEST_F(WriteEndToEndTest, FamilyELockRefusesBeforeAnyWrite)
{
    struct Case {
        int Lock;
        int Pass;
        const char* Box;  // empty: written
    } cases[] = {
        {1234, 0, "Warning: Rumvel/Sivlan can not write!"},
        {1234, 1234, ""},
        {6482, 0, "Warning: Home Page write only!"},
        {6482, 6482, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Lock) + "/" + std::to_string(c.Pass));
        TearDown();
        SetUp();
        StartWith({"--slave", "1=3850", "--set", "1:78=" + std::to_string(c.Lock), "--set",
                   "1:4=" + std::to_string(c.Pass)});
        WriteData();
        if (*c.Box) {
            EXPECT_EQ(Dialogs->BoxSummaries(), Strings{c.Box});
            EXPECT_TRUE(Dialogs->Boxes.at(0).HasOwner);
            EXPECT_TRUE(Writes().empty());
        } else {
            EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
            EXPECT_EQ(Writes().size(), 13u);
        }
        EXPECT_TRUE(Form1->WriteReg->Enabled);
        EXPECT_TRUE(Form1->ReadRegister->Enabled);
    }
}

// A controller of the page's series but another model (the one at the address replaced before
// Write Data) gets the registers of the page's model: the alarm delays and the event output after
// them (124 to 127) from a 3740's page, none from a 3715's. A refusal of them is no success.
TEST_F(WriteEndToEndTest, FamilyEPageModelDecidesTheRegistersOfAnotherModelOfItsSeries)
{
    const Strings throughBlock70 =
        Concat(SinglesApplied, {"0+3 applied", "5+15 applied", "20+11 applied", "33+7 applied", "42+8 applied",
                                "51+14 applied", "66+3 applied", "70+8 applied"});
    struct Case {
        int Page;
        int Controller;
        const char* Fault;  // empty: none
        const char* Box;
        Strings After;      // the writes after the block from 70
    } cases[] = {
        {3740, 3715, "", "OK: Wrote successfully !", {"124+4 applied"}},
        {3715, 3740, "", "OK: Wrote successfully !", {}},
        {3740, 3715, "1:124:16=refuse", "Error: TimeOut Error, Please retry again.",
         {"124+4 fault-refused", "124+4 fault-refused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Page) + " to " + std::to_string(c.Controller) + " " + c.Fault);
        TearDown();
        SetUp();
        StartWith({"--slave", "1=" + std::to_string(c.Page)});
        ASSERT_EQ(ModelCode, c.Page);
        std::vector<std::string> replacement{"--slave", "1=" + std::to_string(c.Controller)};
        if (*c.Fault)
            replacement.insert(replacement.end(), {"--fault", c.Fault});
        Sim.reset();
        Link->Hangup();
        Link->Restart();
        Sim = std::make_unique<SimProcess>(Link->EndB(), replacement);
        WriteData();
        EXPECT_EQ(Dialogs->BoxSummaries(), Strings{c.Box});
        EXPECT_EQ(Writes(), Concat(throughBlock70, c.After));
    }
}

// A page opened from a file shows the file's rows under the model its PROG record names, which
// need not be the model whose rows the file holds. The controllers at 1 and 2 hold PROG 37.50,
// so a file saved from the 3715's page opens as a 3750 with the 3715's RESVD rows at 124 to 127;
// the 3715 at 4 holds 35.15, so its file (a 3715's rows) opens on the 3515 at 3 as a 3515. Rows
// shown as RESVD are written to no controller; rows shown as parameters are, with the file's
// values (the 3740 at 2 holds A1DL to MAEO 0.30, 0.45, 0.59 and 1, words 30, 45, 59 and 1).
TEST_F(WriteEndToEndTest, FamilyEFilesRowsShownAsReservedAreNotWritten)
{
    StartWith({"--slave", "1=3715", "--set", "1:134=3750", "--slave", "2=3740", "--set", "2:134=3750", "--set",
               "2:124=30", "--set", "2:125=45", "--set", "2:126=59", "--set", "2:127=1", "--slave", "3=3515",
               "--slave", "4=3715", "--set", "4:134=3515"},
              4);
    ASSERT_EQ(Form1->PageControl1->PageCount(), 4);
    const auto showTab = [](int address) {
        Form1->PageControl1->UserSelectTab(address - 1);
        ASSERT_EQ(CurrentSlaveAddress, address);
    };
    // The page of each controller saved as a file, Save File As as the user runs it.
    std::map<int, std::string> files;
    for (int address = 1; address <= 4; ++address) {
        showTab(address);
        files[address] = (Folder() / ("addr" + std::to_string(address) + ".set")).string();
        Dialogs->Boxes.clear();
        Dialogs->QueueFile(files[address]);
        Form1->SaveFileAs1->Click();
        ASSERT_EQ(Dialogs->BoxSummaries(),
                  Strings{"Save File AS: " + files[address] + " is saved successfully."});
    }

    struct Case {
        int SavedFrom;
        int WrittenTo;
        int Model;             // the model the opened file's PROG names
        const char* Alarm;     // the write of the alarm delays, or "" for none
    } cases[] = {
        {1, 2, 3750, ""},
        {1, 1, 3750, ""},
        {2, 1, 3750, "slave=1 start=124 words=001E,002D,003B,0001 result=applied"},
        {2, 2, 3750, "slave=2 start=124 words=001E,002D,003B,0001 result=applied"},
        {4, 3, 3515, ""},
        {3, 3, 3515, "slave=3 start=124 words=0000,0000,0000 result=applied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("file of ADDR " + std::to_string(c.SavedFrom) + " written to ADDR " + std::to_string(c.WrittenTo));
        showTab(c.WrittenTo);
        Dialogs->Boxes.clear();
        Dialogs->QueueFile(files[c.SavedFrom]);
        Form1->OpenFile1->Click();
        ASSERT_TRUE(Dialogs->Boxes.empty()) << Dialogs->BoxSummaries()[0];
        ASSERT_EQ(ModelCode, c.Model);
        ForgetWrites();
        WriteData();
        EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
        std::string alarm;
        for (const std::string& line : WriteLogLines()) {
            EXPECT_EQ(line.rfind("slave=" + std::to_string(c.WrittenTo) + " ", 0), 0u) << line;
            if (line.find(" start=12") != std::string::npos) alarm += line;
        }
        EXPECT_EQ(alarm, c.Alarm);
    }
}

TEST_F(WriteEndToEndTest, FamilyEAlarmDelayOutOfRangeIsRefusedWithNothingWritten)
{
    StartWith({"--slave", "1=3750"});
    // A2DL (register 125, grid 20 row 18) at 99.60: hours.minutes beyond 99.59.
    SetValue(20, 18, "99.60");
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"Error: A2DL Value out of range"});
    EXPECT_FALSE(Dialogs->Boxes.at(0).HasOwner);
    EXPECT_TRUE(Writes().empty());
    SetValue(20, 18, "99.59");
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
}

TEST_F(WriteEndToEndTest, FamilyEFailedStepEndsTheRunWithItsMessage)
{
    struct Case {
        int Code;
        const char* Fault;
        const char* Box;
        Strings Writes;
        int Revalidate;
    } cases[] = {
        {3750, "1:10:16=refuse", "Error: Write DP Error, Please retry again.",
         {"8+1 applied", "9+1 applied", "10+1 fault-refused", "10+1 fault-refused"}, 1},
        {3850, "1:10:16=refuse", "Error: TimeOut Error, Please retry again.",
         {"8+1 applied", "9+1 applied", "10+1 fault-refused", "10+1 fault-refused"}, 1},
        // The block from 5 fails after the first block went: everything before stays written.
        {3750, "1:5:16=refuse", "Error: TimeOut Error, Please retry again.",
         Concat(SinglesApplied, {"0+3 applied", "5+15 fault-refused", "5+15 fault-refused"}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Code) + " " + c.Fault);
        TearDown();
        SetUp();
        StartWith({"--slave", "1=" + std::to_string(c.Code), "--fault", c.Fault});
        WriteData();
        EXPECT_EQ(Dialogs->BoxSummaries(), Strings{c.Box});
        EXPECT_FALSE(Dialogs->Boxes.at(0).HasOwner);
        EXPECT_EQ(Writes(), c.Writes);
        EXPECT_EQ(RevalidateOnSelect, c.Revalidate);
        EXPECT_TRUE(Form1->WriteReg->Enabled);
    }
}

}  // namespace
