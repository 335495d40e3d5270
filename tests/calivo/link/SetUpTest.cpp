// The model set-up: family, default definitions, grids and tab caption.
#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ModelSetUp.h"
#include "tests/support/ProgramFixture.h"

namespace {

// SetUpTest copies every family's default parameter file into the test folder and writes model
// names into Product.ini. It then adds a sheet Addr12 by hand, giving set-up a tab whose caption
// it can extend.
class SetUpTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        for (std::string_view model : DefaultFileModels()) CopyFromBin(DefaultParameterFileName(model));
        WriteFile("Product.ini", "[ModelNo]\nBrelko=B-35\nRumvel=R-37\nCadmer=C-36\nPardox=P-5\nKilvar=K-11\n");
        StartProgram();
        sheet = new TTabSheet(Form1);
        sheet->Name = "Addr12";
        sheet->Caption = "Addr12";
        sheet->PageControl = Form1->PageControl1;
    }
    // Identifies a controller reporting `code` at address 12 and lets the connection check run
    // the set-up, as a connect does.
    void Connect(int code)
    {
        // Address 12 matches the name of the sheet added in SetUp, so set-up works on that tab.
        CurrentSlaveAddress = 12;
        Fake->SetRegister(12, 5, 3);
        Fake->SetRegister(12, 140, static_cast<uint16_t>(code));
        Dialogs->Boxes.clear();
        // CheckConnection reads the identification from the fake. The cases show it then runs the
        // set-up that fills the grids, places them and sets the caption.
        CheckConnection();
    }
    std::vector<int> VisibleGrids() const
    {
        std::vector<int> out;
        for (int n = 1; n <= 27; ++n)
            if (Form1->Grid(n)->Visible) out.push_back(n);
        return out;
    }
    TTabSheet* sheet = nullptr;
};

TEST_F(SetUpTest, EachFamilyGetsItsFileNameGridsAndPlacement)
{
    // The caption appends the family's Product.ini name in brackets, and families 1 and 22 have no
    // entry, so their brackets stay empty. Three-grid families step 200 pixels apart and six-grid
    // families 150; all sit 30 below PageControl1's top.
    struct Case {
        int code;
        int family;
        std::string caption;
        std::vector<int> grids;
        std::vector<int> lefts;
    } cases[] = {
        {1150, 11, "Addr12[K-11]", {1, 2, 3}, {10, 210, 410}},
        {3515, 35, "Addr12[B-35]", {16, 17, 18, 19, 20, 21}, {10, 160, 310, 460, 610, 760}},
        {3715, 37, "Addr12[R-37]", {16, 17, 18, 19, 20, 21}, {10, 160, 310, 460, 610, 760}},
        {3650, 36, "Addr12[C-36]", {13, 14, 15}, {10, 210, 410}},
        {550, 2, "Addr12[P-5]", {13, 14, 15}, {10, 210, 410}},
        {150, 1, "Addr12[]", {7, 8, 9, 10, 11, 12}, {10, 160, 310, 460, 610, 760}},
        {2215, 22, "Addr12[]", {22, 23, 24, 25, 26, 27}, {10, 160, 310, 460, 610, 760}},
    };
    for (const auto& c : cases) {
        Connect(c.code);
        EXPECT_EQ(FamilyNumber, c.family) << c.code;
        EXPECT_EQ(sheet->Caption(), c.caption) << c.code;
        EXPECT_EQ(VisibleGrids(), c.grids) << c.code;
        for (size_t i = 0; i < c.grids.size(); ++i) {
            EXPECT_EQ(Form1->Grid(c.grids[i])->Left, Form1->PageControl1->Left + c.lefts[i]);
            EXPECT_EQ(Form1->Grid(c.grids[i])->Top, Form1->PageControl1->Top + 30);
        }
        EXPECT_EQ(std::string(Form1->Grid(c.grids[0])->Cells[0][0]), "ADDR") << c.code;
        EXPECT_EQ(LoadedModelCode, c.code);
        EXPECT_EQ(Form1->Progress->Position, 0);
        EXPECT_TRUE(Form1->ReadRegister->Enabled);
        EXPECT_EQ(DataReadBySetUp, 1);
        // DataReadBySetUp is reset, so the next case's check of 1 comes from its own set-up.
        DataReadBySetUp = 0;
    }
}

TEST_F(SetUpTest, UnsupportedCodesAreReportedAndKeepReadAndWriteDisabled)
{
    // A good connect to 1150 first sets FamilyNumber to 11. Each unsupported code must leave that
    // value, while clearing LoadedModelCode, disabling reads and writes and blanking the grids.
    Connect(1150);
    for (int code : {2450, 4350, 3600, 9000}) {
        Connect(code);
        ASSERT_EQ(Dialogs->Boxes.size(), 1u) << code;
        EXPECT_NE(Dialogs->Boxes[0].Text.find(std::to_string(code)), std::string::npos);
        EXPECT_EQ(LoadedModelCode, 0);
        EXPECT_EQ(FamilyNumber, 11);   // as the last set-up left it
        for (TToolButton* b : {Form1->ReadRegister, Form1->WriteReg, Form1->ToolButton1}) EXPECT_FALSE(b->Enabled);
        EXPECT_FALSE(Form1->WriteData1->Enabled);
        EXPECT_EQ(std::string(Form1->StringGrid1->Cells[1][1]), " ");   // the grids are blank
        EXPECT_TRUE(Form1->FileOldOpen->Enabled);
    }
}

TEST_F(SetUpTest, AMissingDefaultFileIsReportedAndNothingOfThePreviousModelStays)
{
    Connect(1150);
    const std::string previousName = Form1->StringGrid1->Cells[1][1];
    ASSERT_NE(previousName, " ");
    // Removing this file breaks the set-up of 3315. Grids 1-6 must then be blank in every row
    // rather than keep the names 1150 left there.
    std::filesystem::remove(Folder() / "default-Nepric(oC).set");
    Connect(3315);
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_NE(Dialogs->Boxes[0].Text.find("default-Nepric(oC).set"), std::string::npos);
    EXPECT_EQ(LoadedModelCode, 0);
    for (int n = 1; n <= 6; ++n)
        for (int r = 0; r <= 27; ++r) EXPECT_EQ(std::string(Form1->Grid(n)->Cells[1][r]), " ");
    EXPECT_FALSE(Form1->ReadRegister->Enabled);
    EXPECT_FALSE(Form1->WriteReg->Enabled);
}

} // namespace
