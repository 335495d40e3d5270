// The cell editor in the real window, connected through the real register server over a
// pseudo-terminal to simulated controllers of families A, C, E and F: what a selection commits,
// which editor it opens and where, and what the user sees.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/editing/OverlayEditors.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

enum Tab { TabA = 0, TabC = 1, TabE = 2, TabF = 3, TabB = 4, TabD = 5 };
enum class Shown { Nothing, List, Box };

class CellEditorTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartWithSimulator({"--slave", "1=1150", "--slave", "2=150", "--slave", "3=3715", "--slave", "4=6215",
                            "--slave", "5=3350", "--slave", "6=250"},
                           6);
        Form1->Show();  // the scan makes one tab per controller and connects the first
        ASSERT_EQ(Form1->PageControl1->PageCount(), 6);
        ASSERT_EQ(ModelCode, 1150);
    }

    static std::string Cell(int grid, int row) { return Form1->Grid(grid)->GetCell(2, row); }

    // Selects the VALUE cell as a click does: the grid's selection event, then the move.
    static void Select(int grid, int row) { Form1->Grid(grid)->SelectCell(2, row); }

    static void ToTab(int tab)
    {
        if (Form1->PageControl1->ActivePageIndex != tab) Form1->PageControl1->UserSelectTab(tab);
    }

    static Shown Editor()
    {
        const bool list = Form1->ComboBox1->Visible, box = Form1->Edit1->Visible;
        EXPECT_FALSE(list && box);
        return list ? Shown::List : box ? Shown::Box : Shown::Nothing;
    }

    // The cell's rectangle as the grid paints it, in the window's client coordinates.
    static QRect PaintedCell(int grid, int row)
    {
        auto* table = static_cast<QTableWidget*>(Form1->Grid(grid)->Widget());
        const QRect r = table->visualRect(table->model()->index(row, 2));
        return QRect(table->viewport()->mapTo(Form1->ClientWidget(), r.topLeft()), r.size());
    }

    static QWidget* ShownEditor()
    {
        return Form1->ComboBox1->Visible ? Form1->ComboBox1->Widget() : Form1->Edit1->Widget();
    }
};

// What the user does in the open editor before the next step.
struct Input {
    enum Kind { Nothing, Pick, Type } What = Nothing;
    int Item = -1;
    std::string Text;
};
Input Pick(int item) { return {Input::Pick, item, {}}; }
Input Type(std::string text) { return {Input::Type, -1, std::move(text)}; }

// A VALUE text put into a cell.
struct Put {
    int Grid, Row;
    std::string Text;
};

// How the edit is followed.
enum class Then { Select, TabAwayAndBack, ReadData, Rescan };

TEST_F(CellEditorTest, CommitsWhatTheOpenEditorHeldIntoItsOwnCell)
{
    struct Case {
        const char* What;
        Tab OnTab;
        int Grid, Row;
        std::vector<Put> Before;  // cell texts put in before the editor opens
        Shown Opens;
        Input Do;
        Then Next;
        int NextGrid, NextRow;
        std::optional<std::string> Committed;  // the edited cell afterwards (nothing: as it was)
        Shown After;
    } cases[] = {
        {"a picked item, then a cell of the same grid", TabA, 1, 5, {}, Shown::List, Pick(3), Then::Select, 1, 6,
         "3", Shown::List},
        {"typed text, then a cell of the other grid of the page", TabA, 1, 12, {}, Shown::Box, Type("5.5"),
         Then::Select, 2, 1, "5.5", Shown::List},
        {"O1FT typed while PB is not 0", TabA, 1, 20, {}, Shown::Box, Type("50"), Then::Select, 1, 21, "50",
         Shown::Box},
        {"O1FT reading BPLS opens on OFF while PB is 0", TabA, 1, 20, {{1, 15, "0"}, {1, 20, "BPLS"}},
         Shown::List, Pick(1), Then::Select, 1, 21, "1", Shown::Box},
        {"a value that is no item commits nothing", TabA, 1, 5, {{1, 5, "99"}}, Shown::List, {}, Then::Select, 1, 7, {},
         Shown::List},
        {"a row that opens nothing still commits", TabA, 2, 3, {}, Shown::Box, Type("7"), Then::Select, 2, 26, "7",
         Shown::Nothing},
        {"a tab change drops the edit", TabA, 1, 5, {}, Shown::List, Pick(3), Then::TabAwayAndBack, 1, 6, {},
         Shown::List},
        {"Read Data drops the edit", TabA, 1, 12, {}, Shown::Box, Type("9"), Then::ReadData, 1, 13, {}, Shown::List},
        {"a rescan drops the edit", TabA, 1, 12, {}, Shown::Box, Type("9"), Then::Rescan, 1, 13, {}, Shown::List},
        {"IN2 item 8 is option 20", TabC, 8, 16, {{8, 16, "20"}}, Shown::List, Pick(8), Then::Select, 8, 17, "20", Shown::List},
        {"IN2 item 3 is option 3", TabC, 8, 16, {}, Shown::List, Pick(3), Then::Select, 8, 1, "3", Shown::Box},
        {"typed text is not taken for a list index", TabE, 17, 27, {}, Shown::Box, Type("12.5"), Then::Select, 18,
         1, "12.5", Shown::Box},
        {"a read-only row opens nothing", TabE, 17, 7, {}, Shown::List, Pick(1), Then::Select, 17, 5, "1",
         Shown::Nothing},
        {"A1FN item 10 is option 12", TabF, 23, 8, {}, Shown::List, Pick(10), Then::Select, 26, 1, "12",
         Shown::Box},
        {"A1FN 14 opens on item 12", TabF, 23, 8, {{23, 8, "14"}}, Shown::List, {}, Then::Select, 23, 15, "14", Shown::List},
        {"family F text into its cell, read-only row next", TabF, 22, 1, {}, Shown::Box, Type("123.4"),
         Then::Select, 24, 10, "123.4", Shown::Nothing},
        {"family F tab change drops the edit", TabF, 22, 1, {}, Shown::Box, Type("77"), Then::TabAwayAndBack, 22,
         2, {}, Shown::Box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ToTab(c.OnTab);
        // Start on a cell of no family, so no edit of the previous case is pending.
        DropPendingEdit();
        for (const Put& p : c.Before) Form1->Grid(p.Grid)->SetCell(2, p.Row, p.Text);
        const std::string before = Cell(c.Grid, c.Row);
        Select(c.Grid, c.Row);
        ASSERT_EQ(Editor(), c.Opens);
        if (c.Do.What == Input::Pick) Form1->ComboBox1->UserSelect(c.Do.Item);
        if (c.Do.What == Input::Type) Form1->Edit1->Text = c.Do.Text;
        if (c.Next == Then::TabAwayAndBack) {
            ToTab(c.OnTab == TabA ? TabC : TabA);
            ToTab(c.OnTab);
        } else if (c.Next == Then::ReadData) {
            Form1->ReadClick(Form1);
        } else if (c.Next == Then::Rescan) {
            Form1->ToolButton8Click(Form1);
            ASSERT_EQ(Form1->PageControl1->PageCount(), 6);
        }
        const std::string reread = Cell(c.Grid, c.Row);
        Select(c.NextGrid, c.NextRow);
        EXPECT_EQ(Cell(c.Grid, c.Row), c.Committed.value_or(c.Next == Then::Select ? before : reread));
        EXPECT_EQ(Editor(), c.After);
    }
    // The box shown over the cell the last case selected holds that cell's text.
    EXPECT_EQ(std::string(Form1->Edit1->Text), Cell(22, 2));
}

TEST_F(CellEditorTest, OpensAListOnTheValueAndTheBoxWithTheText)
{
    Select(1, 5);  // INPT
    ASSERT_EQ(Editor(), Shown::List);
    EXPECT_EQ(Form1->ComboBox1->Items.Count(), 18);
    EXPECT_EQ(Form1->ComboBox1->ItemIndex, std::stoi(Cell(1, 5)));
    EXPECT_EQ(std::string(Form1->ComboBox1->Text), Form1->ComboBox1->Items[Form1->ComboBox1->ItemIndex]);
    EXPECT_EQ(EditGrid, 1);
    EXPECT_EQ(EditRow, 5);

    Select(1, 26);  // OUT2: three options withheld on this model
    EXPECT_EQ(Form1->ComboBox1->Items[4], " ");
    EXPECT_EQ(Form1->ComboBox1->Items[6], "6  PVHI");

    Select(1, 9);  // INHI
    ASSERT_EQ(Editor(), Shown::Box);
    EXPECT_EQ(std::string(Form1->Edit1->Text), Cell(1, 9));

    // A list row whose value is no whole number stops with the conversion error and shows no
    // editor; the edit made before was committed first and is not pending any more.
    Form1->Edit1->Text = "55";
    Form1->StringGrid1->SetCell(2, 6, "x");
    Dialogs->Boxes.clear();
    Select(1, 6);
    EXPECT_EQ(Editor(), Shown::Nothing);
    EXPECT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_EQ(Cell(1, 9), "55");
    EXPECT_EQ(EditRow, 9);
    Form1->StringGrid1->SetCell(2, 9, "60");
    Select(1, 10);
    EXPECT_EQ(Cell(1, 9), "60");
}

// Mouse on a real cell, then the list chosen with the mouse and with the keyboard.
TEST_F(CellEditorTest, MouseAndKeyboardChooseAnItem)
{
    auto* table = static_cast<QTableWidget*>(Form1->StringGrid1->Widget());
    const auto click = [table](int row) {
        const QRect r = table->visualRect(table->model()->index(row, 2));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
    };
    click(6);  // UNIT
    ASSERT_EQ(Editor(), Shown::List);
    EXPECT_EQ(EditRow, 6);
    auto* combo = static_cast<QComboBox*>(Form1->ComboBox1->Widget());

    // Mouse: open the drop-down and click its third line.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible());
    if (const char* dir = std::getenv("CALIVO_SCREENSHOT_DIR")) {
        std::filesystem::create_directories(dir);
        view->window()->grab().save(QString::fromStdString(std::string(dir) + "/familyA-dropdown.png"));
    }
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
    EXPECT_EQ(Form1->ComboBox1->ItemIndex, 2);
    click(7);  // DP: the choice lands in UNIT
    EXPECT_EQ(Cell(1, 6), "2");

    // Keyboard: the list has the focus, the down arrow moves to the next item.
    combo->setFocus();
    const int start = Form1->ComboBox1->ItemIndex;
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(Form1->ComboBox1->ItemIndex, start + 1);
    click(8);
    EXPECT_EQ(Cell(1, 7), std::to_string(start + 1));
}

// Every family's editors lie over the cell that the grid paints. With CALIVO_SCREENSHOT_DIR set,
// the window is saved there once per editor for a person to look at.
TEST_F(CellEditorTest, EditorsLieOverTheCellOfEveryFamily)
{
    struct Case {
        const char* Name;
        Tab OnTab;
        int Grid, Row;
        Shown Opens;
    } cases[] = {
        {"familyA-list", TabA, 1, 5, Shown::List}, {"familyA-box", TabA, 2, 3, Shown::Box},
        {"familyB-list", TabB, 4, 5, Shown::List}, {"familyB-box", TabB, 5, 3, Shown::Box},
        {"familyD-list", TabD, 13, 10, Shown::List}, {"familyD-box", TabD, 14, 1, Shown::Box},
        {"familyC-list", TabC, 8, 16, Shown::List}, {"familyC-box", TabC, 7, 1, Shown::Box},
        {"familyE-list", TabE, 18, 9, Shown::List}, {"familyE-box", TabE, 16, 1, Shown::Box},
        {"familyF-list", TabF, 23, 8, Shown::List}, {"familyF-box", TabF, 26, 1, Shown::Box},
    };
    const char* dir = std::getenv("CALIVO_SCREENSHOT_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ToTab(c.OnTab);
        Select(c.Grid, c.Row);
        ASSERT_EQ(Editor(), c.Opens);
        QApplication::processEvents();
        const QRect cell = PaintedCell(c.Grid, c.Row);
        const QRect editor = ShownEditor()->geometry();
        // The editor starts on the cell and covers it across. The edit box is as high as the
        // row; the list is as high as the class library makes it for its font (21), so it reaches
        // below the row, and its text field holds a whole line ("1  K_TC" keeps its underscore).
        EXPECT_LE(std::abs(editor.left() - cell.left()), 2);
        EXPECT_LE(std::abs(editor.top() - cell.top()), 2);
        EXPECT_LE(std::abs(editor.width() - cell.width()), 3);
        if (c.Opens == Shown::Box) {
            EXPECT_TRUE(editor.adjusted(-1, -1, 1, 1).contains(cell)) << cell.x() << "," << cell.y();
            EXPECT_LE(std::abs(editor.height() - cell.height()), 2);
        } else {
            EXPECT_GE(editor.bottom(), cell.bottom());
            const QLineEdit* field = static_cast<QComboBox*>(ShownEditor())->lineEdit();
            EXPECT_GE(field->height(), field->fontMetrics().height());
        }
        if (dir) {
            std::filesystem::create_directories(dir);
            Form1->Widget()->grab().save(QString::fromStdString(std::string(dir) + "/" + c.Name + ".png"));
        }
    }
}

}  // namespace
