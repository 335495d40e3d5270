// Read Data against the simulator through the real register server on a pseudo-terminal pair:
// one controller of every family, each read after its tab is selected, one register of each
// checked where it lands.
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

class ReadEndToEndTest : public ProgramFixture {
protected:
    void StartWith(const std::vector<std::string>& simOptions, int lastAddress)
    {
        StartWithSimulator(simOptions, lastAddress);
        Form1->Show();   // showing the window runs the scan
    }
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

#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterRecord.h"

namespace {

// The simulator starts every controller at the defaults of the model's definitions, the same
// definitions the default parameter file carries as values. So after a connect, every VALUE
// cell that shows a number must show the default value of its record: an oracle that owes
// nothing to the program's decoders. The identification registers are the exception: the
// simulator puts the selector and the model code there.
TEST_F(ReadEndToEndTest, EveryNumericValueCellShowsTheDefinitionsDefault)
{
    const int codes[] = {1150, 3315, 150, 250, 550, 3715, 3815, 2215, 6215};
    std::vector<std::string> options;
    for (size_t i = 0; i < std::size(codes); ++i)
        options.insert(options.end(), {"--slave", std::to_string(i + 1) + "=" + std::to_string(codes[i])});
    StartWith(options, static_cast<int>(std::size(codes)));
    ASSERT_EQ(Form1->PageControl1->PageCount(), static_cast<int>(std::size(codes)));
    for (size_t i = 0; i < std::size(codes); ++i) {
        SCOPED_TRACE(codes[i]);
        if (i > 0) Form1->PageControl1->UserSelectTab(static_cast<int>(i));
        ASSERT_EQ(ModelCode, codes[i]);
        const ModelSetUpRow* row = FindModelSetUpRow(codes[i]);
        ASSERT_NE(row, nullptr);
        int compared = 0;
        for (int g = row->FirstGrid; g <= row->LastGrid; ++g) {
            TStringGrid* grid = Form1->Grid(g);
            for (int r = 1; r <= 27; ++r) {
                const std::string name = grid->Cells[1][r];
                const std::string value = grid->Cells[2][r];
                if (name == " " || name == "RESVD" || name == "RESERVED" || name == "DATE") continue;
                EXPECT_NE(value, "????") << "grid " << g << " row " << r << " " << name;
                double shown = 0;
                if (!TryStrToFloat(value, shown)) continue;   // option words, dates, "BPLS"
                const int record = 27 * (g - row->FirstGrid) + r;
                const ParameterRecord& rec = ParameterTable[static_cast<size_t>(record)];
                const int reg = StrToInt(rec.AddrString());
                if (reg == 5 || reg == 57 || reg == 71 || reg == 140 || name == "PROG") continue;
                const double expected = rec.Value;
                EXPECT_NEAR(shown, expected, 1e-6) << "grid " << g << " row " << r << " " << name << " shows " << value;
                ++compared;
            }
        }
        EXPECT_GT(compared, 40);
    }
}

} // namespace
