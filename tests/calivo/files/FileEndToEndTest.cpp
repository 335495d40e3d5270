// The file commands with real controllers: calivo-sim behind the real register server on a
// pseudo-terminal pair. For a controller of every family: the page read from it is saved, read
// back by an independent reader, spoilt in the grids and opened again; a file of another family
// is refused and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "calivo/Unit1.h"
#include "calivo/common/NumberText.h"
#include "calivo/link/Branding.h"
#include "calivo/link/LinkState.h"
#include "tests/calivo/files/FileTestSupport.h"
#include "tests/support/ProgramFixture.h"

namespace {

namespace fs = std::filesystem;

class FileEndToEndTest : public ProgramFixture {};

TEST_F(FileEndToEndTest, EveryFamilysPageIsSavedAndOpenedAgainUnchanged)
{
    struct Case {
        int code;
        std::vector<int> grids;
        int grid, row;  // a cell the user changes before saving
        const char* typed;
    } cases[] = {
        {1150, {1, 2, 3}, 1, 2, "12.5"},
        {3315, {4, 5, 6}, 4, 2, "20.5"},
        {150, {7, 8, 9, 10, 11, 12}, 7, 1, "33"},
        {250, {13, 14, 15}, 13, 1, "45"},
        {3715, {16, 17, 18, 19, 20, 21}, 16, 1, "250.5"},
        {6215, {22, 23, 24, 25, 26, 27}, 22, 1, "150.5"},
    };
    std::vector<std::string> options;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        options.insert(options.end(), {"--slave", std::to_string(i + 1) + "=" + std::to_string(cases[i].code)});
    StartWithSimulator(options, static_cast<int>(std::size(cases)));
    Form1->Show();
    ASSERT_EQ(Form1->PageControl1->PageCount(), static_cast<int>(std::size(cases)));

    std::vector<std::string> saved;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.code);
        if (i > 0) Form1->PageControl1->UserSelectTab(static_cast<int>(i));
        ASSERT_EQ(ModelCode, c.code);
        ASSERT_EQ(VisibleGrids(), c.grids);
        Form1->Grid(c.grid)->Cells[2][c.row] = c.typed;
        const std::vector<std::string> shown = ValueCells(c.grids.front(), c.grids.back());

        const std::string path = (Folder() / ("model" + std::to_string(c.code) + ".set")).string();
        Dialogs->Boxes.clear();
        Dialogs->QueueFile(path);
        Form1->SaveFileAs1->Click();
        ASSERT_EQ(Dialogs->BoxSummaries(),
                  std::vector<std::string>{"Save File AS: " + path + " is saved successfully."});
        const auto bytes = FileBytes(path);
        ASSERT_EQ(bytes.size(), 11520u);
        const int record = 27 * (c.grid - c.grids.front()) + c.row;
        EXPECT_EQ(RawRecordAt(bytes, static_cast<std::size_t>(record)).Value, StrToFloat(c.typed));
        saved.push_back(path);

        for (int g : c.grids)
            for (int r = 1; r <= 27; ++r) Form1->Grid(g)->Cells[2][r] = "-7";
        Dialogs->QueueFile(path);
        Form1->OpenFile1->Click();
        ASSERT_EQ(Dialogs->BoxSummaries().size(), 1u) << Dialogs->BoxSummaries().back();
        // The file's PROG decides: a controller's names its own model.
        EXPECT_EQ(ModelCode, c.code);
        EXPECT_EQ(VisibleGrids(), c.grids);
        EXPECT_EQ(std::string(Form1->Caption), BaseCaption + "  " + path);
        const std::vector<std::string> reopened = ValueCells(c.grids.front(), c.grids.back());
        for (std::size_t k = 0; k < shown.size(); ++k) {
            double a = 0, b = 0;
            if (TryStrToFloat(shown[k], a)) {
                EXPECT_TRUE(TryStrToFloat(reopened[k], b) && a == b) << "cell " << k << ": " << shown[k] << " / "
                                                                     << reopened[k];
            }
        }
        // Reading the controller again is not refused: the table is the file's, of this model.
        Dialogs->Boxes.clear();
        Form1->ReadClick(Form1);
        for (const std::string& box : Dialogs->BoxSummaries())
            EXPECT_EQ(box.find("No parameter definitions"), std::string::npos) << box;
    }

    // On the family F controller, the family A file (and every other family's) is refused.
    Form1->PageControl1->UserSelectTab(5);
    ASSERT_EQ(ModelCode, 6215);
    const std::vector<std::string> before = ValueCells(22, 27);
    for (std::size_t i = 0; i + 1 < saved.size(); ++i) {
        SCOPED_TRACE(saved[i]);
        Dialogs->Boxes.clear();
        Dialogs->QueueFile(saved[i]);
        Form1->OpenFile1->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Mismatch!: You selected a mismatched file!"});
        EXPECT_EQ(ModelCode, 6215);
        EXPECT_EQ(VisibleGrids(), (std::vector<int>{22, 23, 24, 25, 26, 27}));
        EXPECT_EQ(ValueCells(22, 27), before);
    }
}

}  // namespace
