// The program against the simulator through the real register server on a pseudo-terminal pair.
#include <filesystem>

#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

// Runs the program against the simulator through the real register server on a pseudo-terminal
// pair and checks what a scan leaves behind: tab captions, the selected address and model, the
// grids shown, and the boxes. Each test starts the simulator with its slaves, shows the window
// (which runs the scan), then selects tabs or stops the simulator and checks the state again.
class ScanEndToEndTest : public ProgramFixture {
protected:
    // The second argument is the last address scanned, so slaves at 1, 5 and 9 fall inside the
    // scan of 1 to 10.
    void StartWith(const std::vector<std::string>& simOptions) { StartWithSimulator(simOptions, 10); }
    std::vector<std::string> TabCaptions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < Form1->PageControl1->PageCount(); ++i) out.push_back(Form1->PageControl1->Pages(i)->Caption);
        return out;
    }
    // Lists the grid numbers, 1 to 27, that the current model shows; each family has its own set,
    // checked after each tab change below.
    std::vector<int> VisibleGrids() const
    {
        std::vector<int> out;
        for (int n = 1; n <= 27; ++n)
            if (Form1->Grid(n)->Visible) out.push_back(n);
        return out;
    }
};

TEST_F(ScanEndToEndTest, ThreeFamiliesAreFoundNamedAndSetUp)
{
    StartWith({"--slave", "1=1150", "--slave", "5=3715", "--slave", "9=150"});
    Form1->Show();   // showing the window runs the scan
    // Only the connected first tab gets its bracketed name at once; Addr5 and Addr9 gain theirs
    // once selected, as checked below.
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Addr1[Kilvar]", "Addr5", "Addr9"}));
    EXPECT_EQ(CurrentSlaveAddress, 1);
    EXPECT_EQ(ModelCode, 1150);
    EXPECT_EQ(VisibleGrids(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Form1->Caption(), "Calivo Controller Setup");

    // A screenshot of the real window for people to look at.
    std::filesystem::create_directories(CALIVO_ARTIFACT_DIR);
    Form1->Widget()->grab().save(QString(CALIVO_ARTIFACT_DIR) + "/main-window-family-A.png");

    Form1->PageControl1->UserSelectTab(1);
    EXPECT_EQ(CurrentSlaveAddress, 5);
    EXPECT_EQ(ModelCode, 3715);
    EXPECT_EQ(TabCaptions()[1], "Addr5[Rumvel]");
    EXPECT_EQ(VisibleGrids(), (std::vector<int>{16, 17, 18, 19, 20, 21}));

    Form1->PageControl1->UserSelectTab(2);
    EXPECT_EQ(ModelCode, 150);
    EXPECT_EQ(TabCaptions()[2], "Addr9[Morvik]");
    EXPECT_EQ(VisibleGrids(), (std::vector<int>{7, 8, 9, 10, 11, 12}));
    Form1->Widget()->grab().save(QString(CALIVO_ARTIFACT_DIR) + "/main-window-family-C.png");
    // Passes if no box was shown, or if the last one does not contain "FAILED!".
    EXPECT_TRUE(Dialogs->BoxSummaries().empty() ||
                Dialogs->BoxSummaries().back().find("FAILED!") == std::string::npos);
}

TEST_F(ScanEndToEndTest, AnEmptyBusEndsWithReadFailed)
{
    // Address 200 lies past the scan's last address 10, so the scan finds no controller.
    StartWith({"--slave", "200=1150"});
    Form1->Show();
    ASSERT_FALSE(Dialogs->Boxes.empty());
    EXPECT_EQ(Dialogs->BoxSummaries().back(), "Error: Read failed. Please try again. !");
    EXPECT_EQ(Form1->PageControl1->PageCount(), 0);
}

TEST_F(ScanEndToEndTest, AControllerThatStopsAnsweringFailsTheConnection)
{
    StartWith({"--slave", "1=1150"});
    Form1->Show();
    ASSERT_EQ(ModelCode, 1150);
    Sim->Stop();
    Dialogs->Boxes.clear();
    // With the simulator stopped, the check fails; it disables Read and Write but leaves
    // ToolButton8 (Rescan) enabled for reconnecting.
    EXPECT_FALSE(CheckConnection());
    EXPECT_EQ(Dialogs->BoxSummaries(),
              (std::vector<std::string>{"FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE RECONNECT BUTTON!"}));
    EXPECT_FALSE(Form1->ReadRegister->Enabled);
    EXPECT_FALSE(Form1->WriteData1->Enabled);
    EXPECT_TRUE(Form1->ToolButton8->Enabled);
}

} // namespace
