// Write Data on family C controllers, end to end against calivo-sim: the order of blocks and
// single registers, refused single registers, failed blocks and the device error after the write.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "calivo/Unit1.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "tests/calivo/writing/WriteEndToEndFixture.h"

namespace {

using Strings = std::vector<std::string>;

Strings Applied(const Strings& requests)
{
    Strings out;
    for (const std::string& r : requests)
        out.push_back(r + " applied");
    return out;
}

class FamilyCWrite : public WriteEndToEndTest {
protected:
    // A2DV (grid 7 row 6) edited to a value inside its limits, as a user would.
    void StartC(const std::vector<std::string>& options)
    {
        StartWith(options);
        SetValue(7, 6, "10");
    }
};

TEST_F(FamilyCWrite, WritesItsStepsInOrderAndReadsBackEqual)
{
    struct Case {
        int Code;
        Strings Requests;
    } cases[] = {
        // Register 47 only for model codes below 100; registers 14 to 24 from the 37th model on.
        {50, {"54+20", "35+1", "36+1", "37+1", "42+1", "43+1", "44+1", "32+3", "38+4", "47+1", "45+2", "48+6",
              "0+14", "14+11"}},
        {136, {"54+20", "35+1", "36+1", "37+1", "42+1", "43+1", "44+1", "32+3", "38+4", "45+2", "48+6", "0+14",
               "15+10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        TearDown();
        SetUp();
        StartC({"--slave", "1=" + std::to_string(c.Code)});
        ASSERT_EQ(ModelCode, c.Code);
        SetValue(7, 1, "321");     // SP1
        SetValue(7, 3, "250");     // A1SP
        const Strings edited = Values(7, 9);
        WriteData();
        EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
        EXPECT_EQ(Writes(), Applied(c.Requests));
        EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), "  ");
        ReadData();
        EXPECT_EQ(Values(7, 9), edited);
        EXPECT_EQ(Value(7, 1), "321");
    }
}

TEST_F(FamilyCWrite, RefusedSingleRegisterIsReportedNotSuccess)
{
    // One request for the register: a refusal goes once, an unanswered request the link's three
    // tries; Write Data sends it no second time, and the run goes on to the end.
    struct Case {
        const char* Fault;
        Strings Register36;
    } cases[] = {
        {"1:36:16=refuse", {"36+1 fault-refused"}},
        {"1:36:16=silence", {"36+1 fault-silence", "36+1 fault-silence", "36+1 fault-silence"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fault);
        TearDown();
        SetUp();
        StartC({"--slave", "1=150", "--fault", c.Fault});
        WriteData();
        EXPECT_EQ(Dialogs->BoxSummaries(),
                  Strings{"Error: Addr 36 value incorrect.\nThis register was not written; the others were written."});
        EXPECT_FALSE(Dialogs->Boxes.at(0).HasOwner);
        const Strings writes = Writes();
        ASSERT_EQ(writes.size(), 12u + c.Register36.size());
        EXPECT_EQ(Strings(writes.begin() + 2, writes.begin() + 2 + static_cast<long>(c.Register36.size())),
                  c.Register36);
        EXPECT_EQ(writes[2 + c.Register36.size()], "37+1 applied");
        EXPECT_EQ(writes.back(), "14+11 applied");
        EXPECT_TRUE(Form1->WriteReg->Enabled);
    }
}

TEST_F(FamilyCWrite, FailedBlockEndsTheRun)
{
    StartC({"--slave", "1=150", "--fault", "1:0:16=refuse"});
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"Error: TimeOut Error, Please retry again."});
    const Strings writes = Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(Strings(writes.end() - 2, writes.end()), (Strings{"0+14 fault-refused", "0+14 fault-refused"}));
    EXPECT_TRUE(Form1->ReadRegister->Enabled);
}

// A page the validator refuses (here A2DV outside its limits) sends nothing; the validator's
// blink tells the user.
TEST_F(FamilyCWrite, RefusedPageSendsNothing)
{
    // A2DV (register 5) at -1999.6 lies below its limit, so the validator flags the page.
    StartWith({"--slave", "1=150", "--set", "1:5=3"});
    WriteData();
    EXPECT_TRUE(Dialogs->BoxSummaries().empty());
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Form1->Timer1->Enabled);
    EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), "");
    EXPECT_TRUE(Form1->WriteReg->Enabled);
}

// The model register behind the decimals comes from the controller's registers as last read,
// whatever ModelCode holds: here that of a file of the series opened over the controller.
TEST_F(FamilyCWrite, TheModelRegisterIsTheControllersNotTheModelCode)
{
    StartC({"--slave", "1=150"});
    // The Morvik file with PROG (record 141) 1.99: a model 199 of the controller's series.
    const std::filesystem::path file = Folder() / "model199.set";
    std::vector<char> bytes;
    {
        std::ifstream in(Folder() / DefaultParameterFileName("Morvik"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(bytes.size(), 11520u);
    const double prog = 1.99;
    std::memcpy(bytes.data() + 141 * 72 + 16, &prog, sizeof prog);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Dialogs->QueueFile(file.string());
    Form1->OpenFile1->Click();
    ASSERT_EQ(ModelCode, 199);

    FamilyCSettings.ModelRegister = -1;
    WriteData();
    EXPECT_EQ(Dialogs->BoxSummaries(), Strings{"OK: Wrote successfully !"});
    EXPECT_EQ(ModelCode, 199);
    EXPECT_EQ(FamilyCSettings.ModelRegister, 150);
    EXPECT_EQ(Writes().back(), "14+11 applied") << "the file's model code decides the steps";
}

TEST_F(FamilyCWrite, ShowsTheDeviceErrorAfterTheWrite)
{
    struct Case {
        int Error;
        Strings Boxes;
    } cases[] = {
        {10, {"OK: Wrote successfully !", "Er 10: Er 10: See Document NO.UMMorvikAB for Corrective act."}},
        {4, {"OK: Wrote successfully !", "Er 4: Er 4: See Document NO.UMMorvikAB for Corrective act."}},
        {8, {"OK: Wrote successfully !"}},
        {0, {"OK: Wrote successfully !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        TearDown();
        SetUp();
        StartC({"--slave", "1=150", "--set", "1:139=" + std::to_string(c.Error)});
        WriteData();
        EXPECT_EQ(Dialogs->BoxSummaries(), c.Boxes);
        if (c.Boxes.size() > 1) {
            EXPECT_FALSE(Dialogs->Boxes.at(1).HasOwner);
            EXPECT_EQ(Dialogs->Boxes.at(1).Flags, MB_ICONERROR);
        }
    }
}

}  // namespace
