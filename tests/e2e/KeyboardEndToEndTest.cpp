// The program worked by keyboard alone against the simulator through the real register server:
// every key goes to the widget that has the keyboard, as the window system would send it.
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

QWidget* Keyboard() { return QApplication::focusWidget(); }

std::string Focused()
{
    TControl* c = ControlOfWidget(Keyboard());
    return c ? std::string(c->Name) : std::string("(none)");
}

void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(Keyboard(), nullptr) << "no widget has the keyboard";
    QTest::keyClick(Keyboard(), static_cast<Qt::Key>(key), modifiers);
}

void Type(const char* text)
{
    ASSERT_NE(Keyboard(), nullptr) << "no widget has the keyboard";
    QTest::keyClicks(Keyboard(), text);
}

class KeyboardEndToEndTest : public ProgramFixture {};

// The scan dialog: the keyboard starts on the start address with its text selected, Tab goes
// Start, End, OK past the arrows, and Enter on OK sends the probe. Then the main window: Tab from
// the page tabs into the grid, the arrow keys to SP1, whose edit box Shift+Tab reaches; the typed
// value goes to the controller with F7 and comes back with F6.
TEST_F(KeyboardEndToEndTest, ScanEditAndWriteAFamilyAValueWithTheKeyboardAlone)
{
    StartWithSimulator({"--slave", "1=1150"}, 1);
    std::vector<std::string> stops;
    Dialogs->OnModal("Form5", [&stops](TForm& f) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
        stops.push_back(Focused());
        Type("1");   // replaces the selected "1"
        Press(Qt::Key_Tab);
        stops.push_back(Focused());
        Type("1");
        Press(Qt::Key_Tab);
        stops.push_back(Focused());
        Press(Qt::Key_Return);
    });
    Form1->Show();
    EXPECT_EQ(stops, (std::vector<std::string>{"MaskEdit1", "MaskEdit2", "Button1"}));
    ASSERT_EQ(Form1->PageControl1->PageCount(), 1) << "the probe found the controller";
    ASSERT_EQ(ModelCode, 1150);

    Form1->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    EXPECT_EQ(Focused(), "PageControl1") << "no tool button takes the keyboard";
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), "StringGrid1");
    Press(Qt::Key_Down);
    Press(Qt::Key_Up);
    ASSERT_EQ(int(Form1->StringGrid1->Row), 1);
    ASSERT_TRUE(Form1->Edit1->Visible) << "SP1 takes a typed value";
    const std::string before = Form1->Edit1->Text;
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), "PageControl1");
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(Focused(), "Edit1");
    const bool tenths = before.find('.') != std::string::npos;
    Type(tenths ? "123.4" : "123");   // replaces the whole text, selected on entry
    Dialogs->Boxes.clear();
    Press(Qt::Key_F7);
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
    bool wroteSp1 = false;
    for (const std::string& line : Sim->WriteLogLines())
        if (line.find("start=0 ") != std::string::npos && line.find("applied") != std::string::npos) wroteSp1 = true;
    EXPECT_TRUE(wroteSp1);

    Form1->StringGrid1->Cells[2][1] = "";
    Press(Qt::Key_F6);
    EXPECT_EQ(std::string(Form1->StringGrid1->Cells[2][1]), tenths ? "123.4" : "123") << "was " << before;
}

// A command pressed by its F-key while the keyboard is in a cell's edit box or list ends with the
// keyboard on that cell's grid, the cell still selected. The command puts the editor away (its
// edit written or dropped), but the keyboard must not pass on to the device tabs, where the next
// arrow key would connect to another controller.
TEST_F(KeyboardEndToEndTest, ACommandStartedInACellEditorLeavesTheKeyboardOnThatCell)
{
    StartWithSimulator({"--slave", "1=1150"}, 1);
    DialogsTakeTheKeyboard();
    Form1->Show();
    ASSERT_EQ(ModelCode, 1150);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    struct Case {
        const char* what;
        int row;   // SP1 takes a typed value, OUT1 a choice from its list
        const char* editor;
        Qt::Key key;
        const char* box;
    };
    const Case cases[] = {
        {"Write Data from the edit box", 1, "Edit1", Qt::Key_F7, "OK: Wrote successfully !"},
        {"Read Data from the edit box", 1, "Edit1", Qt::Key_F6, "OK: Read successfully !"},
        {"Write Data from the list", 18, "ComboBox1", Qt::Key_F7, "OK: Wrote successfully !"},
        {"Read Data from the list", 18, "ComboBox1", Qt::Key_F6, "OK: Read successfully !"},
        {"Write Multiple from the edit box", 1, "Edit1", Qt::Key_F8, "OK: Wrote successfully !"},
    };
    for (const Case& c : cases) {
        Form1->StringGrid1->SetFocus();
        Form1->StringGrid1->Row = c.row + 1;
        Press(Qt::Key_Up);
        ASSERT_EQ(int(Form1->StringGrid1->Row), c.row) << c.what;
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(Focused(), c.editor) << c.what;
        if (c.key == Qt::Key_F8)
            Dialogs->OnModal("Form5", [](TForm& f) {
                auto& d = static_cast<TForm5&>(f);
                d.MaskEdit1->Text = "1";
                d.MaskEdit2->Text = "1";
                d.Button1->Click();
            });
        Dialogs->Boxes.clear();
        Press(c.key);
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{c.box}) << c.what;
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget())) << c.what;
        EXPECT_EQ(Focused(), "StringGrid1") << c.what;
        EXPECT_EQ(int(Form1->StringGrid1->Row), c.row) << c.what;
        EXPECT_EQ(int(Form1->PageControl1->ActivePageIndex), 0) << c.what;
    }
}

// A Rescan that finds nothing (the controller has gone) takes the device tabs, and the control
// that had the keyboard with them, while the busy notice and the failure box are up; the notice
// closes last. The keyboard is then back on the main window: F9 pressed on whatever has it opens
// the settings.
TEST_F(KeyboardEndToEndTest, TheKeyboardIsBackOnTheMainWindowAfterARescanThatFindsNothing)
{
    StartWithSimulator({"--slave", "1=1150"}, 1);
    DialogsTakeTheKeyboard();
    Form1->Show();
    ASSERT_EQ(Form1->PageControl1->PageCount(), 1);
    Dialogs->Boxes.clear();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    Form1->StringGrid1->SetFocus();
    ASSERT_EQ(Sim->Stop(), 0);

    Press(Qt::Key_F5);
    ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Error: Read failed. Please try again. !"});
    ASSERT_EQ(Form1->PageControl1->PageCount(), 0);
    ASSERT_FALSE(Form3->Visible());
    QTest::qWait(100);   // the window system's answers to what the program asked arrive first
    QWidget* target = Keyboard() ? Keyboard() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window has the keyboard";
    EXPECT_EQ(target->window(), Form1->Widget());
    const std::size_t modals = Dialogs->Modals.size();
    QTest::keyClick(target, Qt::Key_F9);
    ASSERT_EQ(Dialogs->Modals.size(), modals + 1) << "F9 opened nothing";
    EXPECT_EQ(Dialogs->Modals.back().FormName, "Form4");
}

} // namespace
