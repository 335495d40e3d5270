// Read Data against the simulator through the real register server on a pseudo-terminal pair:
// one controller of every family, each read after its tab is selected, one register of each
// checked where it lands.
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/PtyLink.h"
#include "tests/support/SimProcess.h"

namespace {

class ReadEndToEndTest : public ProgramFixture {
protected:
    void StartWith(const std::vector<std::string>& simOptions, int lastAddress)
    {
        sim = std::make_unique<SimProcess>(link.EndB(), simOptions);
        for (std::string_view model : DefaultFileModels()) CopyFromBin(DefaultParameterFileName(model));
        for (const char* f : {"Product.ini", "Title.ini"}) CopyFromBin(f);
        WriteFile("CommServer.ini", "[Modbus_RS232]\r\nDevice=" + link.EndA() + "\r\n");
        UseFakeServer = false;
        StartProgram();
        // The server's time-outs are real, so the program's waits are too.
        Clock.reset();
        Dialogs->OnModal("Form5", [lastAddress](TForm& f) {
            auto& d = static_cast<TForm5&>(f);
            d.MaskEdit1->Text = "1";
            d.MaskEdit2->Text = std::to_string(lastAddress);
            d.Button1->Click();
        });
        Form1->Show();   // showing the window runs the scan
    }
    PtyLink link;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(ReadEndToEndTest, EveryFamilyReadsAndShowsItsRegisters)
{
    struct Case {
        int address, code;
        int reg, raw;
        int grid, row;
        const char* shown;
    } cases[] = {
        {1, 1150, 58, 3795, 3, 5, "10.3.14"},    // A: DATE, a plain register on grid 3
        {2, 3315, 58, 3795, 6, 5, "10.3.14"},    // B: the same layout on grids 4-6
        {3, 150, 127, 3795, 11, 20, "10.3.14"},  // C: DATE on grid 11
        {4, 250, 58, 3795, 15, 5, "10.3.14"},    // D: slot 58 always ends as the date
        {5, 3715, 124, 1230, 20, 17, "12.30"},   // E: hours and minutes
        {6, 6215, 147, 75, 27, 13, "01.15"},     // F: minutes and seconds
    };
    std::vector<std::string> options;
    for (const auto& c : cases) {
        const std::string a = std::to_string(c.address);
        options.insert(options.end(), {"--slave", a + "=" + std::to_string(c.code), "--set",
                                       a + ":" + std::to_string(c.reg) + "=" + std::to_string(c.raw)});
    }
    StartWith(options, 6);
    ASSERT_EQ(Form1->PageControl1->PageCount(), 6);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.code);
        if (i > 0) Form1->PageControl1->UserSelectTab(static_cast<int>(i));
        ASSERT_EQ(ModelCode, c.code);
        // The set-up read the controller already; Read Data reads it again.
        Form1->Grid(c.grid)->Cells[2][c.row] = "stale";
        Dialogs->Boxes.clear();
        Form1->ReadClick(Form1);
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Read successfully !"});
        EXPECT_EQ(std::string(Form1->Grid(c.grid)->Cells[2][c.row]), c.shown);
        for (TToolButton* b : {Form1->ReadRegister, Form1->WriteReg, Form1->ToolButton1, Form1->ToolButton8})
            EXPECT_TRUE(b->Enabled) << b->Name;
    }
}

} // namespace
