// Write Multiple against calivo-sim through the real register server on a pseudo-terminal pair:
// the user's edited set reaches every controller of the range, whatever each held before; a
// controller of another series, a silent address and an address that stops answering its model
// register are told and never written with another controller's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

std::string Hex(std::uint16_t w)
{
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w);
    return b;
}

// The word of a family A value that follows a sensor input (one decimal).
std::uint16_t SensorWord(double v) { return static_cast<std::uint16_t>(std::lround((v + 1999.9) * 10)); }

class WriteMultipleEndToEndTest : public ProgramFixture {
protected:
    void Start(const std::vector<std::string>& options, int lastAddress)
    {
        StartWithSimulator(options, lastAddress);
        Form1->Show();
        ASSERT_EQ(CurrentSlaveAddress, 2);
        ASSERT_EQ(ModelCode, 1150);
    }
    // SP1 250 committed, SPHI 1200 still pending in the edit box.
    void EditSet()
    {
        Form1->Grid(1)->Cells[2][1] = "250.0";
        EditGrid = 1;
        EditCol = 2;
        EditRow = 11;
        Form1->Edit1->Text = "1200.0";
        Form1->Edit1->Visible = true;
    }
    // Runs the command over the range; returns the boxes it showed.
    std::vector<std::string> WriteMultiple(int start, int end)
    {
        Dialogs->OnModal("Form5", [start, end](TForm& f) {
            auto& d = static_cast<TForm5&>(f);
            d.MaskEdit1->Text = std::to_string(start);
            d.MaskEdit2->Text = std::to_string(end);
            d.Button1->Click();
        });
        Dialogs->Boxes.clear();
        written_ = Sim->WriteLogLines().size();
        Form1->ToolButton1->Click();
        return Dialogs->BoxSummaries();
    }
    // The block of registers 0-51 each slave received since the last command.
    std::map<int, std::string> Blocks() const
    {
        std::map<int, std::string> out;
        const std::vector<std::string> all = Sim->WriteLogLines();
        for (std::size_t i = written_; i < all.size(); ++i) {
            int slave = 0, start = 0;
            char words[1024] = {};
            if (std::sscanf(all[i].c_str(), "slave=%d start=%d words=%1023[0-9A-F,]", &slave, &start, words) == 3 &&
                start == 0 && std::string(words).size() > 20)
                out[slave] = words;
        }
        return out;
    }
    std::size_t WritesSince() const { return Sim->WriteLogLines().size() - written_; }

private:
    std::size_t written_ = 0;
};

TEST_F(WriteMultipleEndToEndTest, TheEditedSetReachesEveryControllerOfTheRange)
{
    // Three controllers of one series, each with a set point of its own (the third a variant of
    // the model: it keeps the set loaded, not its own), one of another series, and an address
    // that takes writes but never answers.
    Start({"--slave", "2=1150", "--slave", "3=1150", "--set", "3:0=" + std::to_string(SensorWord(30)), "--slave",
           "4=1155", "--set", "4:0=" + std::to_string(SensorWord(40)), "--slave", "5=3315", "--slave", "6=1150",
           "--silent", "6"},
          6);
    EditSet();
    const std::vector<std::string> boxes = WriteMultiple(2, 4);
    EXPECT_EQ(boxes, std::vector<std::string>(3, "OK: Wrote successfully !"));
    const std::map<int, std::string> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    for (int slave : {2, 3, 4}) {
        ASSERT_TRUE(blocks.count(slave)) << slave;
        EXPECT_EQ(blocks.at(slave), blocks.at(2)) << slave;
    }
    EXPECT_EQ(blocks.at(2).substr(0, 4), Hex(SensorWord(250)));
    EXPECT_EQ(blocks.at(2).substr(50, 4), Hex(SensorWord(1200)));  // register 10, the pending edit
    EXPECT_EQ(CurrentSlaveAddress, 2);
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][1]), "250.0");

    EXPECT_EQ(WriteMultiple(2, 5), std::vector<std::string>{"OK: Some Controller Type Different"});
    EXPECT_EQ(WritesSince(), 0u);
    EXPECT_EQ(WriteMultiple(4, 6), std::vector<std::string>{"OK: Some ADDR Error"});
    EXPECT_EQ(WritesSince(), 0u);
    EXPECT_EQ(CurrentSlaveAddress, 2);

    // The controllers now hold the set: the tab of address 4 reads it back.
    Form1->PageControl1->UserSelectTab(2);
    ASSERT_EQ(CurrentSlaveAddress, 4);
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][1]), "250");
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][11]), "1200");
}

// The one profile model Write Multiple takes (3700): an edit still open in the edit box reaches
// every controller from grids 16 to 19 and is dropped from grid 20 (the cell keeps its text);
// every address gets the five single registers and the blocks of its run, nothing above 77.
TEST_F(WriteMultipleEndToEndTest, FamilyEOver3700TakesAPendingEditButNotOneOfGrid20)
{
    struct Case {
        int grid, row;
        const char* typed;
        bool committed;
    } cases[] = {
        {16, 1, "123.4", true},    // SP1, register 0
        {20, 1, "4321", false},    // register 108
    };
    const std::vector<std::string> run = {"8+1", "9+1", "10+1", "16+1", "17+1", "0+3", "5+15", "20+11",
                                          "33+7", "42+8", "51+14", "66+3", "70+8"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        TearDown();
        SetUp();
        StartWithSimulator({"--slave", "2=3700", "--slave", "3=3700"}, 3);
        Form1->Show();
        ASSERT_EQ(ModelCode, 3700);
        const std::string before = Form1->Grid(c.grid)->Cells[2][c.row];
        ASSERT_NE(before, c.typed);
        EditGrid = c.grid;
        EditCol = 2;
        EditRow = c.row;
        Form1->Edit1->Text = c.typed;
        Form1->Edit1->Visible = true;

        EXPECT_EQ(WriteMultiple(2, 3), std::vector<std::string>(2, "OK: Wrote successfully !"));
        EXPECT_FALSE(Form1->Edit1->Visible);
        EXPECT_EQ(EditGrid, 0);
        EXPECT_EQ(std::string(Form1->Grid(c.grid)->Cells[2][c.row]), c.committed ? c.typed : before);
        std::map<int, std::vector<std::string>> requests;
        std::map<int, std::string> block0;
        for (const std::string& line : Sim->WriteLogLines()) {
            int slave = 0, start = 0;
            char words[1024] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "slave=%d start=%d words=%1023[0-9A-F,]", &slave, &start, words), 3)
                << line;
            const std::string w = words;
            requests[slave].push_back(std::to_string(start) + "+" +
                                      std::to_string(1 + std::count(w.begin(), w.end(), ',')));
            if (start == 0) block0[slave] = w;
        }
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[2], run);
        EXPECT_EQ(requests[3], run);
        EXPECT_EQ(block0[2], block0[3]);
        if (c.committed) {
            EXPECT_EQ(block0[2].substr(0, 4), Hex(1234));
        }
    }
}

// An address whose model register goes unanswered is reported and skipped; the address after
// it still gets the user's set, not its own values.
TEST_F(WriteMultipleEndToEndTest, AnAddressThatStopsAnsweringIsSkippedAndTheNextGetsTheUsersSet)
{
    Start({"--slave", "2=1150", "--slave", "3=1150", "--silent-reg", "3:71", "--slave", "4=1150", "--set",
           "4:0=" + std::to_string(SensorWord(40))},
          4);
    EditSet();
    const std::vector<std::string> boxes = WriteMultiple(2, 4);
    EXPECT_EQ(boxes, (std::vector<std::string>{"OK: Some ADDR Find An Error", "OK: Wrote successfully !",
                                               "Warning: ADDR 3 did not answer: nothing was written to it.",
                                               "OK: Wrote successfully !"}));
    const std::map<int, std::string> blocks = Blocks();
    EXPECT_EQ(blocks.count(3), 0u);
    ASSERT_TRUE(blocks.count(2) && blocks.count(4));
    EXPECT_EQ(blocks.at(4), blocks.at(2));
    EXPECT_EQ(blocks.at(4).substr(0, 4), Hex(SensorWord(250)));
    EXPECT_EQ(CurrentSlaveAddress, 2);
}

// A controller that answered the probes but fails the connection check of its own run (here
// its identification register goes silent) ends the range there: the grids the check blanked
// get the user's set back, and no later address is written with values of its own.
TEST_F(WriteMultipleEndToEndTest, AnAddressFailingItsConnectionCheckEndsTheRange)
{
    Start({"--slave", "2=1150", "--slave", "3=1150", "--fault", "3:5:3=silence", "--slave", "4=1150"}, 4);
    EditSet();
    const std::vector<std::string> boxes = WriteMultiple(2, 4);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "OK: Wrote successfully !",
                         "FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE RECONNECT BUTTON!",
                         "Warning: Write Multiple stopped at ADDR 3: ADDR 4 to 4 were not written."}));
    const std::map<int, std::string> blocks = Blocks();
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks.count(2), 1u);
    EXPECT_EQ(CurrentSlaveAddress, 2);
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][1]), "250.0");
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][11]), "1200.0");
}

}  // namespace
