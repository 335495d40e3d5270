// One command at a time: from its key or click to its last box, nothing the user does starts
// another command inside it, changes the tab or edits the page it sends. The program, the real
// register server and calivo-sim on a pseudo-terminal pair; keys go to the widget that has the
// keyboard, as the window system sends them.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "tests/support/AtNextWait.h"
#include "tests/support/ProgramFixture.h"

namespace {

constexpr int TiGrid = 22, TiRow = 19, TiRegister = 18;   // family F (4401): TI

QWidget* Keyboard() { return QApplication::focusWidget(); }

std::string Focused()
{
    TControl* c = ControlOfWidget(Keyboard());
    return c ? std::string(c->Name) : std::string("(none)");
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(Keyboard(), nullptr) << "no widget has the keyboard";
    QTest::keyClick(Keyboard(), key, modifiers);
}

// A key held down: the press and its repeats, with no release between them.
void Hold(Qt::Key key, int repeats)
{
    ASSERT_NE(Keyboard(), nullptr) << "no widget has the keyboard";
    for (int i = 0; i < repeats; ++i)
        QTest::simulateEvent(Keyboard(), true, key, Qt::NoModifier, QString(), i > 0);
}

void Type(const char* text)
{
    ASSERT_NE(Keyboard(), nullptr) << "no widget has the keyboard";
    QTest::keyClicks(Keyboard(), text);
}

void ClickTab(int index)
{
    auto* bar = Form1->PageControl1->Widget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_LT(index, bar->count());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// The written words of one slave's writes in the simulator's write log: register -> word.
std::map<int, std::uint16_t> WrittenTo(const std::vector<std::string>& log, int slave)
{
    std::map<int, std::uint16_t> out;
    for (const std::string& line : log) {
        int s = 0, start = 0;
        char words[2048] = {};
        if (std::sscanf(line.c_str(), "slave=%d start=%d words=%2047[0-9A-F,]", &s, &start, words) != 3 || s != slave)
            continue;
        const std::string all = words;
        int reg = start;
        for (std::size_t at = 0; at < all.size(); at += 5)
            out[reg++] = static_cast<std::uint16_t>(std::stoul(all.substr(at, 4), nullptr, 16));
    }
    return out;
}

bool AnyRequestTo(const std::vector<std::string>& log, std::size_t from, int slave)
{
    const std::string tag = "slave=" + std::to_string(slave) + " ";
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].find(tag) != std::string::npos) return true;
    return false;
}

class OneCommandEndToEndTest : public ProgramFixture {
protected:
    void StartShown(const std::vector<std::string>& sim, int scanTo)
    {
        StartWithSimulator(sim, scanTo);
        DialogsTakeTheKeyboard();
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
        Dialogs->Boxes.clear();
    }
    // Into the edit box of a cell by keyboard: onto the row from below, then Shift+Tab past the tabs.
    void EnterEditBox(int grid, int row)
    {
        Form1->Grid(grid)->SetFocus();
        Form1->Grid(grid)->Row = row + 1;
        Press(Qt::Key_Up);
        ASSERT_EQ(int(Form1->Grid(grid)->Row), row);
        ASSERT_TRUE(Form1->Edit1->Visible);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(Focused(), "Edit1");
    }
};

// Input that reaches the program as the command's last box (or its file dialog) is asked for:
// the moment the widget layer takes in what the display delivered before the box shows. It must
// not run a command inside the one that asked, nor change the tab.
TEST_F(OneCommandEndToEndTest, ACommandRunsAloneUntilItsLastBoxIsAnswered)
{
    StartShown({"--slave", "1=1150", "--slave", "2=1150"}, 2);
    ASSERT_EQ(Form1->PageControl1->PageCount(), 2);
    ASSERT_EQ(CurrentSlaveAddress, 1);

    // What one Write Data sends, with nobody interfering.
    Form1->StringGrid1->SetFocus();
    std::size_t requestsBefore = Sim->LogLines().size();
    std::size_t writesBefore = Sim->WriteLogLines().size();
    Press(Qt::Key_F7);
    ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
    const std::size_t oneWriteRequests = Sim->LogLines().size() - requestsBefore;
    const std::size_t oneWriteWrites = Sim->WriteLogLines().size() - writesBefore;
    ASSERT_GT(oneWriteWrites, 0u);

    struct Case {
        const char* name;
        Qt::Key command;
        const char* file;   // the answer of the command's file dialog; null: no file dialog
        std::function<void()> meanwhile;
        std::vector<std::string> boxes;
        std::size_t requests, writes;
    };
    const std::vector<std::string> wrote = {"OK: Wrote successfully !"};
    const std::vector<Case> cases = {
        {"F7 held down", Qt::Key_F7, nullptr, [] { Hold(Qt::Key_F7, 5); }, wrote, oneWriteRequests, oneWriteWrites},
        {"F6 at the write's box", Qt::Key_F7, nullptr, [] { Press(Qt::Key_F6); }, wrote, oneWriteRequests, oneWriteWrites},
        {"F5 at the write's box", Qt::Key_F7, nullptr, [] { Press(Qt::Key_F5); }, wrote, oneWriteRequests, oneWriteWrites},
        {"a click on tab Addr2 at the write's box", Qt::Key_F7, nullptr, [] { ClickTab(1); }, wrote, oneWriteRequests,
         oneWriteWrites},
        {"F2 pressed twice", Qt::Key_F2, "", [] { Press(Qt::Key_F2); }, {}, 0, 0},
        {"F3 then F7", Qt::Key_F3, "", [] { Press(Qt::Key_F7); }, {}, 0, 0},
        {"F2 then F6", Qt::Key_F2, "", [] { Press(Qt::Key_F6); }, {}, 0, 0},
        {"F2 then F5", Qt::Key_F2, "", [] { Press(Qt::Key_F5); }, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form1->StringGrid1->SetFocus();
        ASSERT_EQ(Focused(), "StringGrid1");
        Dialogs->Boxes.clear();
        const std::size_t fileDialogs = Dialogs->FileDialogs.size();
        const std::size_t modals = Dialogs->Modals.size();
        if (c.file) Dialogs->QueueFile(c.file);
        requestsBefore = Sim->LogLines().size();
        writesBefore = Sim->WriteLogLines().size();
        // Once: a command run inside another would meet it again at its own box.
        Dialogs->WhenAsked = [&c, delivered = false]() mutable {
            if (!std::exchange(delivered, true)) c.meanwhile();
        };
        Press(c.command);
        Dialogs->WhenAsked = nullptr;
        QTest::qWait(50);   // whatever was left queued would act now

        EXPECT_EQ(Dialogs->BoxSummaries(), c.boxes);
        EXPECT_EQ(Dialogs->FileDialogs.size(), fileDialogs + (c.file ? 1 : 0));
        EXPECT_EQ(Dialogs->Modals.size(), modals) << "the scan dialog of a ReScan was shown";
        EXPECT_EQ(Sim->LogLines().size() - requestsBefore, c.requests);
        EXPECT_EQ(Sim->WriteLogLines().size() - writesBefore, c.writes);
        EXPECT_EQ(int(Form1->PageControl1->ActivePageIndex), 0);
        EXPECT_EQ(CurrentSlaveAddress, 1);
        EXPECT_EQ(ModelCode, 1150);
    }
}

// Family C's write ends with the controller's device error, read after the success box. A click
// on another tab as that box is asked neither reads the other controller first nor shows the
// first one's error over the other's page.
TEST_F(OneCommandEndToEndTest, FamilyCsEndReadsTheErrorOfTheControllerItWrote)
{
    StartShown({"--slave", "1=150", "--slave", "2=150", "--set", "1:139=3", "--set", "2:139=5"}, 2);
    ASSERT_EQ(ModelCode, 150);
    Form1->Grid(7)->SetFocus();
    const std::size_t requestsBefore = Sim->LogLines().size();
    Dialogs->WhenAsked = [delivered = false]() mutable {
        if (!std::exchange(delivered, true)) ClickTab(1);
    };
    Press(Qt::Key_F7);
    Dialogs->WhenAsked = nullptr;
    QTest::qWait(50);

    const std::vector<std::string> boxes = Dialogs->BoxSummaries();
    ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0], "OK: Wrote successfully !");
    EXPECT_EQ(boxes[1].rfind("Er 3: ", 0), 0u) << boxes[1];
    EXPECT_FALSE(AnyRequestTo(Sim->LogLines(), requestsBefore, 2)) << "the other controller was read";
    EXPECT_EQ(int(Form1->PageControl1->ActivePageIndex), 0);
    EXPECT_EQ(CurrentSlaveAddress, 1);
}

// Typing into the page while a write waits for its first answer: the keys go nowhere, and the
// controller gets the page as it was when the command began, with the edit pending then.
TEST_F(OneCommandEndToEndTest, TypingDuringAWriteLeavesTheWrittenPageAsItWasWhenTheCommandBegan)
{
    StartShown({"--slave", "1=4401"}, 1);
    ASSERT_EQ(ModelCode, 4401);
    EnterEditBox(TiGrid, TiRow);
    Type("5");
    ASSERT_EQ(std::string(Form1->Edit1->Text), "5");
    // The controller's identification before the write goes unanswered once.
    RestartSimulator({"--slave", "1=4401", "--fault", "1:*:3=silence*1"});
    const AtNextWait typing([this] { return !Sim->LogLines().empty(); }, [] { Type("55"); });
    Press(Qt::Key_F7);
    ASSERT_TRUE(typing.Done());

    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
    const auto written = WrittenTo(Sim->WriteLogLines(), 1);
    ASSERT_EQ(written.count(TiRegister), 1u);
    EXPECT_EQ(written.at(TiRegister), 5);
    EXPECT_EQ(std::string(Form1->Grid(TiGrid)->Cells[2][TiRow]), "5");
}

// A file command's key during a slow write is refused without a box: a box shown from inside
// the write would hold its next request (a controller left unlocked meanwhile) until answered.
TEST_F(OneCommandEndToEndTest, ARefusedKeyDuringASlowWriteLeavesTheWriteGoing)
{
    StartShown({"--slave", "1=1150"}, 1);
    RestartSimulator({"--slave", "1=1150", "--fault", "1:*:16=slow/5"});
    Form1->StringGrid1->SetFocus();
    const AtNextWait refused([this] { return !Sim->WriteLogLines().empty(); }, [] { Press(Qt::Key_F3); });
    Press(Qt::Key_F7);
    ASSERT_TRUE(refused.Done()) << "the write ended before the key";
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
    EXPECT_TRUE(Dialogs->FileDialogs.empty());
}

// After Open File (chosen, refused or cancelled) and ReScan the keyboard is where it was: on the
// grid's cell, or in the edit box a refused file left open. The next arrow key moves on the page;
// it does not change the tab, which would connect to another controller.
TEST_F(OneCommandEndToEndTest, OpenFileAndReScanLeaveTheKeyboardOnThePage)
{
    StartShown({"--slave", "1=4401"}, 1);
    ASSERT_EQ(ModelCode, 4401);
    const std::string sameSeries = (Folder() / "default-UlmoraX(oC).set").string();
    const std::string otherSeries = (Folder() / "default-Kilvar(oC).set").string();
    struct Case {
        const char* name;
        bool fromEditBox;   // TI typed as 555 and left in its edit box; else on the grid
        Qt::Key key;
        const char* file;   // F2's answer
        std::vector<std::string> boxes;
        const char* keyboard;   // where the keyboard is afterwards
    };
    const std::vector<Case> cases = {
        {"Open File chosen, from the grid", false, Qt::Key_F2, "same", {}, "StringGrid22"},
        {"Open File chosen, from the edit box", true, Qt::Key_F2, "same", {}, "StringGrid22"},
        {"Open File cancelled, from the grid", false, Qt::Key_F2, "", {}, "StringGrid22"},
        {"Open File cancelled, from the edit box", true, Qt::Key_F2, "", {}, "Edit1"},
        {"Open File refused, from the edit box", true, Qt::Key_F2, "other", {"Mismatch!: You selected a mismatched file!"},
         "Edit1"},
        {"ReScan from the grid", false, Qt::Key_F5, nullptr, {"OK: Read successfully !"}, "StringGrid22"},
        {"ReScan from the edit box", true, Qt::Key_F5, nullptr, {"OK: Read successfully !"}, "StringGrid22"},
    };
    Dialogs->OnModal("Form5", [](TForm& f) {
        auto& d = static_cast<TForm5&>(f);
        d.MaskEdit1->Text = "1";
        d.MaskEdit2->Text = "1";
        d.Button1->Click();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fromEditBox) {
            EnterEditBox(TiGrid, TiRow);
            Type("555");
        } else {
            Form1->Grid(TiGrid)->SetFocus();
            Form1->Grid(TiGrid)->Row = TiRow;
        }
        if (c.file) Dialogs->QueueFile(std::string(c.file) == "same" ? sameSeries : std::string(c.file) == "other" ? otherSeries : "");
        Dialogs->Boxes.clear();
        Press(c.key);
        EXPECT_EQ(Dialogs->BoxSummaries(), c.boxes);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
        EXPECT_EQ(Focused(), c.keyboard);
        if (std::string(c.keyboard) == "Edit1") {
            EXPECT_EQ(std::string(Form1->Edit1->Text), "555") << "the pending edit was dropped";
            Press(Qt::Key_Escape);   // leaves the edit for the next case
            Form1->Grid(TiGrid)->SetFocus();
        }
        const int row = Form1->Grid(TiGrid)->Row;
        Press(Qt::Key_Down);
        EXPECT_EQ(int(Form1->Grid(TiGrid)->Row), row + 1) << "the arrow key did not move on the page";
        EXPECT_EQ(int(Form1->PageControl1->ActivePageIndex), 0);
    }
}

// A file refused by Open File leaves a family F edit pending in its box, and Write Data then
// writes it.
TEST_F(OneCommandEndToEndTest, ARefusedOpenFileKeepsTheFamilyFEditThatWriteDataThenSends)
{
    StartShown({"--slave", "1=4401"}, 1);
    EnterEditBox(TiGrid, TiRow);
    Type("555");
    Dialogs->QueueFile((Folder() / "default-Kilvar(oC).set").string());
    Press(Qt::Key_F2);
    ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Mismatch!: You selected a mismatched file!"});
    ASSERT_TRUE(Form1->Edit1->Visible);
    Dialogs->Boxes.clear();
    Press(Qt::Key_F7);
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
    const auto written = WrittenTo(Sim->WriteLogLines(), 1);
    ASSERT_EQ(written.count(TiRegister), 1u);
    EXPECT_EQ(written.at(TiRegister), 555);
}

} // namespace
