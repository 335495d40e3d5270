// The main window as the user finds it, and the shut-down.
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/Unit4.h"
#include "calivo/catalogue/OptionCatalogue.h"
#include "tests/support/ProgramFixture.h"

namespace {

// Each test begins with the fixture's StartProgram and then inspects the global forms and the fake
// server and dialogs it provides.
class MainWindowTest : public ProgramFixture {};

TEST_F(MainWindowTest, FormsAreCreatedInStartUpOrderWithTheMainWindowFirst)
{
    StartProgram();
    EXPECT_EQ(Application->MainForm(), Form1);
    // ASSERT stops at the first null form, since the caption checks below would dereference it.
    for (TForm* f : std::initializer_list<TForm*>{Form1, Form2, Form3, Form4, Form5, Form6, Form7, Form8})
        ASSERT_NE(f, nullptr);
    EXPECT_EQ(Form5->Caption(), "Please input scan address. ");
    EXPECT_EQ(Form4->Caption(), "Setup Window");
    EXPECT_EQ(Form1->Caption(), "Form1");
    // The option lists exist before any connect, for files viewed without a controller.
    EXPECT_EQ(OptionTable1[13].Mnemonic, "COMM");
    // A count above zero shows the option catalogue was built at start-up and not at connect.
    EXPECT_GT(OptionTable1[13].OptionCount, 0);
}

TEST_F(MainWindowTest, BeforeAnyConnectionEditorsAndGridsAreHiddenAndCommandsEnabled)
{
    StartProgram();
    // Grids are numbered 1 to 27. Grids 1-6 and 13-15 are 177 wide and the rest 145: grid 14 gives
    // 177, grid 7 gives 145.
    for (int n = 1; n <= 27; ++n) {
        TStringGrid* g = Form1->Grid(n);
        ASSERT_NE(g, nullptr);
        EXPECT_FALSE(g->Visible) << n;
        EXPECT_EQ(g->ColCount, 3);
        EXPECT_EQ(g->RowCount, 28);
        EXPECT_EQ(g->Width, (n <= 6 || (n >= 13 && n <= 15)) ? 177 : 145) << n;
        EXPECT_EQ(g->Height, 457);
    }
    EXPECT_FALSE(Form1->ComboBox1->Visible);
    EXPECT_FALSE(Form1->Edit1->Visible);
    EXPECT_FALSE(Form1->OutOfRangeLabel->Visible);
    EXPECT_FALSE(Form1->Timer1->Enabled);
    for (TToolButton* b : {Form1->FileOldOpen, Form1->FileSaveAs, Form1->ReadRegister, Form1->WriteReg,
                           Form1->ToolButton1, Form1->ToolButton8}) {
        EXPECT_TRUE(b->Visible);
        EXPECT_TRUE(b->Enabled);
    }
    EXPECT_FALSE(Form1->ToolButton3->Visible);
    EXPECT_FALSE(Form1->Print1->Visible);
    EXPECT_FALSE(Form1->CompareFile1->Visible);
    EXPECT_EQ(Form1->ReadRegister->Hint(), "Read Data");
    EXPECT_EQ(Form1->ToolButton1->Hint(), "Write Multiple ADDR");
}

TEST_F(MainWindowTest, FunctionKeysReachTheirCommands)
{
    StartProgram();
    struct Case {
        int key;
        TMenuItem* item;
    } cases[] = {
        {2, Form1->OpenFile1},      {3, Form1->SaveFileAs1}, {4, Form1->Exit1},     {5, Form1->Rescan1},
        {6, Form1->ReadData1},      {7, Form1->WriteData1},  {8, Form1->WriteMultiple1},
        {9, Form1->Setup1},         {10, Form1->ReadMe1},    {11, Form1->About1},
    };
    // F2 to F11 are checked through the menu's shortcut lookup. A failure names the key, e.g.
    // "F7".
    for (const auto& c : cases) EXPECT_EQ(Form1->MainMenu1->FindShortCut(ShortCutF(c.key)), c.item) << "F" << c.key;
}

TEST_F(MainWindowTest, ConfigurationShowsTheLinkSettingsWindow)
{
    StartProgram();
    // Clicks the item F9 is bound to. Exactly one modal window should open, and it should be
    // Form4.
    Form1->MainMenu1->FindShortCut(ShortCutF(9))->Click();
    ASSERT_EQ(Dialogs->Modals.size(), 1u);
    EXPECT_EQ(Dialogs->Modals[0].FormName, "Form4");
}

TEST_F(MainWindowTest, ExitAndTheCloseBoxBothReleaseTheServerOnce)
{
    // Runs twice with a fresh start each time: once closing through Exit, once through the close
    // box.
    for (bool viaExit : {true, false}) {
        StartProgram();
        ASSERT_EQ(Fake->RefCount(), 3u);   // the installer's and the program's two
        Form1->Show();
        if (viaExit) Form1->Exit1->Click();
        else Form1->CloseBoxPressed();
        // After closing, the reference count is back to 1. Destroying the forms must not lower it
        // again, so the server is released exactly once.
        EXPECT_FALSE(Form1->ServerInterface.IsBound());
        EXPECT_EQ(Fake->RefCount(), 1u);
        Application->DestroyForms();
        EXPECT_EQ(Fake->RefCount(), 1u);
    }
}

} // namespace

#include <QApplication>
#include <QTest>

namespace {

class CommandPairsTest : public ProgramFixture {};

// What a command did, as the user and the controller see it.
struct Trace {
    std::vector<std::string> calls, boxes, modals;
    int fileDialogs = 0;
    // The defaulted comparison checks all four fields member by member; EXPECT_EQ of two traces
    // relies on it.
    bool operator==(const Trace&) const = default;
};

TEST_F(CommandPairsTest, EveryMenuItemDoesWhatItsToolButtonDoes)
{
    StartProgram();
    // Slave 1's registers are preset once. Each pair then runs its button first and its menu item
    // second against the same fake.
    Fake->SetRegister(1, 0, 1);
    Fake->SetRegister(1, 5, 3);
    Fake->SetRegister(1, 140, 9999);
    // Clears the fake's calls and all three dialog records, so the trace holds only this command's
    // effects. Each call is reduced to "op slave start".
    auto run = [&](const std::function<void()>& command) {
        Fake->Calls.clear();
        Dialogs->Boxes.clear();
        Dialogs->Modals.clear();
        Dialogs->FileDialogs.clear();
        command();
        Trace t;
        for (const auto& c : Fake->Calls) t.calls.push_back(c.Op + " " + std::to_string(c.Slave) + " " + std::to_string(c.Start));
        t.boxes = Dialogs->BoxSummaries();
        for (const auto& m : Dialogs->Modals) t.modals.push_back(m.FormName);
        t.fileDialogs = static_cast<int>(Dialogs->FileDialogs.size());
        return t;
    };
    struct Pair {
        TMenuItem* item;
        TToolButton* button;
    } pairs[] = {
        {Form1->Rescan1, Form1->ToolButton8},    {Form1->ReadData1, Form1->ReadRegister},
        {Form1->WriteData1, Form1->WriteReg},    {Form1->WriteMultiple1, Form1->ToolButton1},
        {Form1->OpenFile1, Form1->FileOldOpen},  {Form1->SaveFileAs1, Form1->FileSaveAs},
    };
    for (const auto& p : pairs) {
        Trace viaButton = run([&] { p.button->Click(); });
        Trace viaMenu = run([&] { p.item->Click(); });
        // A failing pair is named by its menu item's caption.
        EXPECT_EQ(viaMenu, viaButton) << p.item->Caption();
    }
}

TEST_F(CommandPairsTest, FunctionKeysPressedOnTheWindowReachTheirCommands)
{
    StartProgram();
    Form1->Show();
    // The window must be active for the simulated key presses to reach its shortcuts.
    QApplication::setActiveWindow(Form1->Widget());
    // F9 (Setup) should add Form4 and F11 (About) Form2, both after the scan dialog already
    // recorded.
    QTest::keyClick(Form1->Widget(), Qt::Key_F9);
    QTest::keyClick(Form1->Widget(), Qt::Key_F11);
    std::vector<std::string> shown;
    for (const auto& m : Dialogs->Modals) shown.push_back(m.FormName);
    EXPECT_EQ(shown, (std::vector<std::string>{"Form5", "Form4", "Form2"}));   // the scan's dialog first
}

} // namespace

#include "calivo/link/LinkState.h"

namespace {

class ProfilerMenuTest : public ProgramFixture {};

TEST_F(ProfilerMenuTest, TheEditorFollowsTheModelCode)
{
    StartProgram();
    struct Case {
        int code;
        const char* shown;
    } cases[] = {{3501, "Form7"}, {3899, "Form7"}, {3600, ""}, {4401, "Form8"}, {7399, "Form8"},
                 {8599, "Form8"}, {8600, ""},      {1150, ""}};
    for (const auto& c : cases) {
        Dialogs->Modals.clear();
        Dialogs->Boxes.clear();
        // The model code is set directly, with no connect, before the menu item is clicked.
        ModelCode = c.code;
        Form1->RumvelSivlan1->Click();
        if (*c.shown) {
            ASSERT_EQ(Dialogs->Modals.size(), 1u) << c.code;
            EXPECT_EQ(Dialogs->Modals[0].FormName, c.shown);
        } else {
            ASSERT_EQ(Dialogs->Boxes.size(), 1u) << c.code;
            EXPECT_EQ(Dialogs->BoxSummaries()[0], "Mismatch!: You select Controller not support Profiler!");
            // The box must be shown without an owner window.
            EXPECT_FALSE(Dialogs->Boxes[0].HasOwner);
        }
    }
}

} // namespace
