// Write Data and Write Multiple send the page the user saw when the command started, its pending
// edit committed into it, or nothing: never values the identification before the write read over
// the page, never an edit typed for another controller. The program, the real register server and
// calivo-sim on a pseudo-terminal pair; the simulator is started again between the steps as the
// controllers that go quiet, answer again with other values or are replaced by other models.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/editing/Encoders.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

// Three controllers of one series. The first holds SP1 (register 0) 600.0 and PB (register 17)
// 15.0 when its page is saved, and 400.0 and 16.0 once it answers again after the line was quiet.
constexpr std::uint16_t SavedSp1 = 25999, SavedPb = 150, LaterSp1 = 23999, LaterPb = 160;
constexpr int TiGrid = 22, TiRow = 19, TiRegister = 18;

std::vector<std::string> Controllers(std::uint16_t sp1, std::uint16_t pb, const std::string& first = "4401")
{
    return {"--slave", "1=" + first, "--slave",  "2=4401", "--slave", "3=4401",
            "--set",   "1:0=" + std::to_string(sp1), "--set", "1:17=" + std::to_string(pb)};
}

enum class Start {
    Connected,       // the scan of 1 to 3 connected Addr1 (4401)
    KnownState,      // connected, page saved, the line went quiet, ReScan found nothing, controllers back
    NeverConnected,  // the program's scan found no controller; the controllers answer later
};
enum class Page {
    SavedFile,     // Open File of the page saved while connected
    DefaultFile,   // Open File of the default file of the series (its PROG gives 4450)
    Controller,    // the page read from the controller
    None,          // nothing opened
};
enum class Command { WriteData, WriteMultiple1To3, WriteMultiple2To3 };

struct Case {
    const char* Name;
    Start From;
    Page Shown;
    bool TypeTi;               // TI typed as 555 and left in its edit box
    const char* Replacement;   // the controller at 1 replaced by this model before the command
    Command Run;
    std::vector<int> Written;  // the addresses that must get the page
    std::string Box;           // the box of an address that gets nothing ("" when all are written)
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.Name; }

class PageWriteEndToEndTest : public ProgramFixture, public ::testing::WithParamInterface<Case> {
protected:
    void Rescan()
    {
        Dialogs->Boxes.clear();
        Form1->ToolButton8Click(Form1);
    }
    void OpenFile(const std::string& path)
    {
        Dialogs->Boxes.clear();
        Dialogs->QueueFile(path);
        Form1->OpenFile1->Click();
        ASSERT_TRUE(Dialogs->Boxes.empty()) << Dialogs->BoxSummaries()[0];
    }
    void TypePendingTi()
    {
        ASSERT_TRUE(Form1->Grid(TiGrid)->SelectCell(2, TiRow));
        ASSERT_TRUE(Form1->Edit1->Visible);
        Form1->Edit1->Text = "555";
    }
    // The words of the page on screen, register by register, as the user saw it.
    std::map<int, std::uint16_t> PageWords(bool tiPending) const
    {
        std::map<int, std::uint16_t> words;
        for (int reg = 0; reg <= 155; ++reg) words[reg] = static_cast<std::uint16_t>(EncodeValueGrids22To27(reg));
        if (tiPending) words[TiRegister] = 555;
        return words;
    }
    void RunCommand(Command c)
    {
        Dialogs->Boxes.clear();
        if (c == Command::WriteData) {
            Form1->WriteReg->Click();
            return;
        }
        const int first = c == Command::WriteMultiple1To3 ? 1 : 2;
        Dialogs->OnModal("Form5", [first](TForm& f) {
            auto& d = static_cast<TForm5&>(f);
            d.MaskEdit1->Text = std::to_string(first);
            d.MaskEdit2->Text = "3";
            d.Button1->Click();
        });
        Form1->ToolButton1->Click();
    }
    // Register -> word of every write each slave received from the restarted simulator.
    std::map<int, std::map<int, std::uint16_t>> WrittenBySlave() const
    {
        std::map<int, std::map<int, std::uint16_t>> out;
        for (const std::string& line : Sim->WriteLogLines()) {
            int slave = 0, start = 0;
            char words[2048] = {};
            if (std::sscanf(line.c_str(), "slave=%d start=%d words=%2047[0-9A-F,]", &slave, &start, words) != 3)
                continue;
            std::string all = words;
            int reg = start;
            for (std::size_t at = 0; at < all.size(); at += 5)
                out[slave][reg++] = static_cast<std::uint16_t>(std::stoul(all.substr(at, 4), nullptr, 16));
        }
        return out;
    }
};

TEST_P(PageWriteEndToEndTest, TheControllersGetThePageAsShownOrNothing)
{
    const Case c = GetParam();
    const std::string saved = (Folder() / "saved.set").string();
    if (c.From == Start::NeverConnected) {
        StartWithSimulator({"--slave", "1=4401", "--silent", "1"}, 1);
        Form1->Show();
        ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Error: Read failed. Please try again. !"});
    } else {
        StartWithSimulator(Controllers(SavedSp1, SavedPb), 3);
        Form1->Show();
        ASSERT_EQ(CurrentSlaveAddress, 1);
        ASSERT_EQ(ModelCode, 4401);
        Dialogs->Boxes.clear();
        Dialogs->QueueFile(saved);
        Form1->SaveFileAs1->Click();
        ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Save File AS: " + saved + " is saved successfully."});
    }
    if (c.From == Start::KnownState) {
        RestartSimulator({"--slave", "1=4401", "--slave", "2=4401", "--slave", "3=4401", "--silent", "1", "--silent",
                          "2", "--silent", "3"});
        Rescan();
        ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Error: Read failed. Please try again. !"});
        ASSERT_EQ(Form1->PageControl1->PageCount(), 0);
    }

    if (c.Shown == Page::SavedFile) OpenFile(saved);
    if (c.Shown == Page::DefaultFile) OpenFile((Folder() / "default-UlmoraX(oC).set").string());
    if (c.From == Start::NeverConnected) {
        ASSERT_EQ(std::string(Form1->PageControl1->ActivePage()->Name), "EditMode");
        // The user's own page: the default file with the values typed in.
        Form1->Grid(22)->Cells[2][1] = "600.0";
        Form1->Grid(22)->Cells[2][18] = "15.0";
    }
    if (c.TypeTi) TypePendingTi();

    std::map<int, std::uint16_t> page;
    if (c.Shown != Page::None) {
        page = PageWords(c.TypeTi);
        if (c.Shown == Page::SavedFile || c.From == Start::NeverConnected) {
            ASSERT_EQ(page[0], SavedSp1);
            ASSERT_EQ(page[17], SavedPb);
        }
    }
    if (c.From != Start::Connected || c.Replacement) {
        std::vector<std::string> options = Controllers(LaterSp1, LaterPb, c.Replacement ? c.Replacement : "4401");
        RestartSimulator(options);
    }

    RunCommand(c.Run);

    const auto written = WrittenBySlave();
    std::set<int> reached;
    for (const auto& [slave, regs] : written) reached.insert(slave);
    EXPECT_EQ(reached, std::set<int>(c.Written.begin(), c.Written.end()));
    for (int slave : c.Written) {
        SCOPED_TRACE("slave " + std::to_string(slave));
        const auto it = written.find(slave);
        ASSERT_NE(it, written.end());
        EXPECT_EQ(it->second.count(0), 1u);
        EXPECT_EQ(it->second.count(17), 1u);
        for (const auto& [reg, word] : it->second) EXPECT_EQ(word, page.at(reg)) << "register " << reg;
        if (c.TypeTi) {
            EXPECT_EQ(it->second.count(TiRegister), 1u);
        }
    }

    std::vector<std::string> boxes(c.Written.size(), "OK: Wrote successfully !");
    if (!c.Box.empty()) boxes.insert(boxes.begin(), c.Box);
    EXPECT_EQ(Dialogs->BoxSummaries(), boxes);
    EXPECT_EQ(CurrentSlaveAddress, c.From == Start::NeverConnected ? 0 : 1);

    if (!c.Box.empty() && c.Shown != Page::None) {
        // What was on screen is still there, the pending edit included.
        EXPECT_EQ(PageWords(false)[0], page[0]);
        EXPECT_EQ(bool(Form1->Edit1->Visible), c.TypeTi);
    }
}

const char* const OtherSeries1150 = "Warning: ADDR 1 holds model 1150, of another series than the page shown (model 4401): "
                                    "nothing was written to it. Read Data shows that controller's parameters.";

INSTANTIATE_TEST_SUITE_P(
    Writes, PageWriteEndToEndTest,
    ::testing::Values(
        Case{"SavedFileToTheControllerBackAfterAQuietLine", Start::KnownState, Page::SavedFile, false, nullptr,
             Command::WriteData, {1}, ""},
        Case{"SavedFileToARangeAfterAQuietLine", Start::KnownState, Page::SavedFile, false, nullptr,
             Command::WriteMultiple1To3, {1, 2, 3}, ""},
        Case{"SavedFileToARangeWithoutTheLastConnected", Start::KnownState, Page::SavedFile, false, nullptr,
             Command::WriteMultiple2To3, {2, 3}, ""},
        Case{"SavedFileWithAPendingEditAfterAQuietLine", Start::KnownState, Page::SavedFile, true, nullptr,
             Command::WriteData, {1}, ""},
        Case{"DefaultFileToARangeAfterAQuietLine", Start::KnownState, Page::DefaultFile, false, nullptr,
             Command::WriteMultiple1To3, {1, 2, 3}, ""},
        Case{"FileOfAProgramThatNeverConnectedToARange", Start::NeverConnected, Page::DefaultFile, false, nullptr,
             Command::WriteMultiple1To3, {1, 2, 3}, ""},
        Case{"PendingEditForAControllerReplacedByAnotherSeries", Start::Connected, Page::Controller, true, "4201",
             Command::WriteData, {},
             "Warning: ADDR 1 holds model 4201, of another series than the page shown (model 4401): nothing was "
             "written to it. Read Data shows that controller's parameters."},
        Case{"FileForAControllerReplacedByAnotherSeries", Start::Connected, Page::SavedFile, false, "1150",
             Command::WriteData, {}, OtherSeries1150},
        Case{"NoPageAfterAQuietLine", Start::KnownState, Page::None, false, "1150", Command::WriteData, {},
             "Warning: No parameter page is shown, so nothing was written to ADDR 1. Read Data shows that "
             "controller's parameters; Open File shows a file's."}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
