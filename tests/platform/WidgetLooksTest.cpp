// What the user sees of the widget layer: the file dialog's filter texts, a group box's caption
// and frame against its children, the text shown by a narrow combo box and its height, the
// designed colours, and a disabled form. Real widgets, rendered under the offscreen platform.
#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QAbstractScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/vcl/Fonts.h"
#include "platform/vcl/Vcl.h"

namespace {

struct Window : TForm {
    Window() : TForm(nullptr)
    {
        SetBounds(0, 0, 400, 300);
        SetFont({"MS Sans Serif", -11, clDefault, false});
    }
};

TEST(DialogFilterTest, ADescriptionThatNamesItsPatternsIsShownOnce)
{
    const struct {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"Controller Parameter Files(*.set)|*.set|Profiler File(*.pst)|*.pst",
         "Controller Parameter Files(*.set);;Profiler File(*.pst)"},
        {"Txt File(*.txt)|*.txt", "Txt File(*.txt)"},
        {"Text (*.txt) |*.txt", "Text (*.txt) "},
        {"Both (*.a *.b)|*.b;*.a", "Both (*.a *.b)"},
        // Patterns Qt would not read as the filter's own: the real ones are added.
        {"Both|*.a;*.b", "Both (*.a *.b)"},
        {"Both(*.a;*.b)|*.a;*.b", "Both(*.a;*.b) (*.a *.b)"},
        {"Text (*.txt)|*.log", "Text (*.txt) (*.log)"},
        {"Text (*.TXT)|*.txt", "Text (*.TXT) (*.txt)"},
        {"Backups (version 2)|*.bak", "Backups (version 2) (*.bak)"},
        {"Anything|", "Anything ()"},
    };
    for (const auto& c : cases) EXPECT_EQ(VclFilterToQt(c.filter), c.qt) << c.filter;
}

// The real dialog lists each filter once and still filters by the pattern the description names.
TEST(DialogFilterTest, TheOpenDialogListsTheFiltersOnceAndFiltersByTheirPatterns)
{
    SetModalSeam(nullptr);   // the real dialogs
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Controller Parameter Files(*.set)|*.set|Profiler File(*.pst)|*.pst";
    dialog.FilterIndex = 2;
    std::string listed, selected, modelFilters;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        if (auto* types = d->findChild<QComboBox*>("fileTypeCombo"))
            for (int i = 0; i < types->count(); ++i) listed += types->itemText(i).toStdString() + "\n";
        selected = d->selectedNameFilter().toStdString();
        if (auto* model = d->findChild<QFileSystemModel*>()) modelFilters = model->nameFilters().join(' ').toStdString();
        d->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(listed, "Controller Parameter Files(*.set)\nProfiler File(*.pst)\n");
    EXPECT_EQ(selected, "Profiler File(*.pst)");
    EXPECT_EQ(modelFilters, "*.pst");
}

// Rows of `image` within columns [x0, x1) that hold a pixel unlike the background.
std::vector<int> InkRows(const QImage& image, int x0, int x1, int y0, int y1)
{
    const QRgb background = image.pixel(image.width() / 2, image.height() / 2);
    std::vector<int> rows;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.pixel(x, y) != background) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// The windows put a group box's first row of controls at a top of 16 (the editors' buttons and
// labels, the set-up pages' edits sit a little lower): they must sit below the frame line and
// the caption, which lies on that line.
TEST(GroupBoxTest, TheCaptionLiesOnTheFrameLineAndChildrenAtTop16SitBelowBoth)
{
    for (const char* caption : {"Global Data", ""}) {
        Window form;
        auto* box = new TGroupBox(&form, &form);
        box->Caption = caption;
        box->SetBounds(24, 32, 289, 209);
        form.Show();
        const QImage image = box->Widget()->grab().toImage();

        // The frame's top line, far right of the caption.
        const std::vector<int> frameRows = InkRows(image, 260, 261, 0, 60);
        ASSERT_FALSE(frameRows.empty()) << caption;
        const int frameTop = frameRows.front();
        EXPECT_LT(frameTop, 16) << caption;
        if (*caption) {
            const int captionWidth = QFontMetrics(box->Widget()->font()).horizontalAdvance(caption);
            const std::vector<int> captionRows = InkRows(image, 8, 8 + captionWidth, 0, 60);
            ASSERT_FALSE(captionRows.empty());
            EXPECT_LT(captionRows.front(), frameTop);
            EXPECT_GT(captionRows.back(), frameTop);
            EXPECT_LT(captionRows.back(), 16);
        }

        // Children are placed from the box's top-left corner, as the windows give them.
        auto* button = new TButton(&form, box);
        button->SetBounds(16, 16, 105, 41);
        EXPECT_EQ(button->Widget()->mapTo(form.Widget(), QPoint(0, 0)), QPoint(24 + 16, 32 + 16));
        form.Close();
    }
}

// A narrow list shows the start of its item ("0  NONE" shows "0  N..."), however the item got
// there: put by code as text or as item index, or picked by the user.
TEST(ComboBoxLooksTest, ANarrowListShowsTheStartOfItsItem)
{
    const std::vector<std::pair<const char*, std::function<void(TComboBox&)>>> ways = {
        {"Text", [](TComboBox& c) { c.Text = "0  NONE"; }},
        {"ItemIndex", [](TComboBox& c) { c.ItemIndex = 0; }},
        {"user's pick",
         [](TComboBox& c) {
             c.ItemIndex = 1;
             QTest::keyClick(c.Widget(), Qt::Key_Up);
         }},
        {"items refilled", [](TComboBox& c) {
             c.Text = "0  NONE";
             c.Items.Clear();
             c.Items.Add("0  NONE");
         }}};
    for (const auto& [way, put] : ways) {
        Window form;
        auto* list = new TComboBox(&form, &form);
        list->SetFont({"", -15, clDefault, false});
        list->Items.Add("0  NONE");
        list->Items.Add("1  1--4");
        list->SetBounds(10, 10, 69, 21);
        form.Show();
        put(*list);
        auto* field = static_cast<QComboBox*>(list->Widget())->lineEdit();
        ASSERT_EQ(field->text(), "0  NONE") << way;
        field->grab();   // lays the text out as it is painted
        const QRect inside = field->contentsRect();
        EXPECT_EQ(field->cursorPositionAt(QPoint(inside.left() + 4, inside.center().y())), 0) << way;
        form.Close();
    }
}

// Showing a text's start must not move the user's typing: a change handler that refills the
// list (as a segment list refills from the controller) leaves the typed text and its cursor.
TEST(ComboBoxLooksTest, TypingGoesOnWhereItWasWhenTheListIsRefilled)
{
    Window form;
    auto* list = new TComboBox(&form, &form);
    list->SetBounds(10, 10, 57, 24);
    list->OnChange = [list](TObject*) {
        list->Items.Clear();
        for (int n = 0; n < 16; ++n) list->Items.Add(std::to_string(n));
    };
    form.Show();
    auto* field = static_cast<QComboBox*>(list->Widget())->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, "13");
    EXPECT_EQ(list->Text(), "13");
    form.Close();
}

// A disabled form refuses the user's input, but unlike a disabled Qt widget it paints as before:
// the installer's copy page keeps its texts, pictures and progress bar while it works.
TEST(DisabledFormTest, RefusesInputButPaintsAsBefore)
{
    Window form;
    form.SetFont({"", -11, 8656149, false});
    auto* label = new TLabel(&form, &form);
    label->SetBounds(10, 10, 200, 16);
    label->Caption = "Installing";
    auto* bar = new TProgressBar(&form, &form);
    bar->SetBounds(10, 40, 200, 17);
    bar->Position = 60;
    auto* button = new TButton(&form, &form);
    button->SetBounds(10, 70, 100, 25);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    form.Show();
    const QImage labelBefore = label->Widget()->grab().toImage();
    const QImage barBefore = bar->Widget()->grab().toImage();

    form.Enabled = false;
    EXPECT_FALSE(form.Enabled);
    EXPECT_TRUE(button->Enabled) << "its controls keep their own state";
    EXPECT_EQ(label->Widget()->grab().toImage(), labelBefore);
    EXPECT_EQ(bar->Widget()->grab().toImage(), barBefore);
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    QTest::keyClick(button->Widget(), Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    form.CloseBoxPressed();
    EXPECT_TRUE(form.Visible) << "nor does its close box close it";

    form.Enabled = true;
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    form.Close();
}

// A list, with or without an edit field, is as high as the class library makes it for its font
// (the font's line and 8 pixels: 21 in the 8-point face, 24 in a 15-pixel one), whatever height
// code gives it, so the overlay list over a 15-pixel grid row still shows "1  K_TC" with its
// underscore, and lists side by side are equally high.
TEST(ComboBoxLooksTest, ListsAreAsHighAsTheClassLibraryMakesThemForTheirFont)
{
    const struct {
        TFontSpec font;
        int height;
    } cases[] = {{{"MS Sans Serif", -11, clDefault, false}, 21},
                 {{"Tahoma", -11, clDefault, false}, 21},
                 {{"MS Sans Serif", -15, clDefault, false}, 24}};
    for (const TComboBox::Style style : {TComboBox::Style::DropDown, TComboBox::Style::DropDownList}) {
        for (const auto& c : cases) {
            const std::string what = c.font.Name + " " + std::to_string(c.font.Height) +
                                     (style == TComboBox::Style::DropDown ? " with a text field" : " without");
            Window form;
            auto* list = new TComboBox(&form, &form, style);
            list->Items.Add("1  K_TC");
            list->ItemIndex = 0;
            list->SetFont(c.font);
            list->SetBounds(20, 20, 70, 15);
            list->Height = 15;
            form.Show();
            const QImage image = form.ClientWidget()->grab().toImage();
            const QRgb face = image.pixel(5, 5);
            // Down the middle of the box, from above its top to below its bottom.
            int top = 10;
            while (top < 60 && image.pixel(40, top) == face) ++top;
            EXPECT_EQ(top, 20) << what;
            // To the last row drawn: a list without a text field paints its inside in the face.
            int bottom = 60;
            while (bottom > top && image.pixel(40, bottom - 1) == face) --bottom;
            EXPECT_EQ(bottom - top, c.height) << what;
            EXPECT_EQ(int(list->Height), c.height) << what;
            EXPECT_EQ(int(list->Width), 70) << what;
            if (const QLineEdit* field = static_cast<QComboBox*>(list->Widget())->lineEdit()) {
                EXPECT_GE(field->height(), field->fontMetrics().height()) << "the whole text shows";
            }
            form.Close();
        }
    }
    // A larger font after the height was set grows the box with it; a taller height gives nothing.
    Window form;
    auto* list = new TComboBox(&form, &form);
    list->SetBounds(10, 10, 70, 21);
    list->SetFont({"", -25, clDefault, false});
    EXPECT_GT(int(list->Height), 25);
    auto* fixed = new TComboBox(&form, &form, TComboBox::Style::DropDownList);
    fixed->SetBounds(10, 40, 70, 30);
    EXPECT_EQ(int(fixed->Height), 21) << "the settings window's lists, given 24, stand 21 high beside its device box";
}

// A list drops down below its box, as wide as the box, showing DropDownCount lines (8 unless
// code sets another) of its items, long ones cut at the right; with or without a text field.
TEST(ComboBoxLooksTest, TheDropDownShowsEightLinesBelowTheBoxAndIsAsWideAsTheBox)
{
    for (auto style : {TComboBox::Style::DropDown, TComboBox::Style::DropDownList}) {
        Window form;
        auto* list = new TComboBox(&form, &form, style);
        for (int n = 0; n < 16; ++n) list->Items.Add(std::to_string(n) + "  a long option text that is cut");
        list->ItemIndex = 0;
        list->SetBounds(20, 20, 90, 21);
        form.Show();
        auto* box = static_cast<QComboBox*>(list->Widget());
        box->showPopup();
        QWidget* dropDown = box->view()->window();
        ASSERT_TRUE(dropDown->isVisible());
        const QImage image = dropDown->grab().toImage();
        EXPECT_EQ(image.width(), 90);
        EXPECT_EQ(dropDown->geometry().left(), box->mapToGlobal(QPoint(0, 0)).x());
        EXPECT_GE(dropDown->geometry().top(), box->mapToGlobal(QPoint(0, box->height())).y() - 1) << "below the box";
        // One run of ink rows per line of text shown, in the column of the items' first letters.
        const QImage items = box->view()->viewport()->grab().toImage();
        const QRgb background = items.pixel(items.width() - 1, items.height() - 1);
        int lines = 0;
        bool inLine = false;
        for (int y = 0; y < items.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < 12 && !ink; ++x) ink = items.pixel(x, y) != background;
            if (ink && !inLine) ++lines;
            inLine = ink;
        }
        EXPECT_EQ(lines, 8);
        EXPECT_TRUE(box->view()->verticalScrollBar()->isVisible()) << "the rest is scrolled to";
        box->hidePopup();
        list->DropDownCount = 12;
        EXPECT_EQ(int(list->DropDownCount), 12);
        form.Close();
    }
}

// The drop-down of a list as narrow as its box cuts a long item at the right, as the class
// library's does, instead of taking letters out of its middle.
TEST(ComboBoxLooksTest, ANarrowDropDownCutsItsItemsAtTheRight)
{
    auto itemImage = [](int width) {
        Window form;
        auto* list = new TComboBox(&form, &form);
        list->Items.Add("0  NONEXISTENT");
        list->SetBounds(10, 10, width, 21);
        form.Show();
        auto* box = static_cast<QComboBox*>(list->Widget());
        box->showPopup();
        QAbstractItemView* view = box->view();
        const QRect item = view->visualRect(view->model()->index(0, 0));
        const QImage image = view->viewport()->grab(item).toImage();
        box->hidePopup();
        form.Close();
        return image;
    };
    const QImage narrow = itemImage(50), wide = itemImage(300);
    // The first 40 pixels show the start of the text in both, the same.
    ASSERT_GE(narrow.width(), 40);
    EXPECT_EQ(narrow.copy(0, 0, 40, narrow.height()), wide.copy(0, 0, 40, wide.height()));
}

// The designed colours reach what the user sees: a grid's cells and a memo's text area take the
// colour the form gives them, not the toolkit's white.
TEST(DesignedColourTest, GridCellsAndMemoTextAreaTakeTheirColour)
{
    Window form;
    auto* grid = new TStringGrid(&form, &form);
    grid->SetBounds(10, 10, 200, 100);
    grid->SetColor(clBtnFace);
    auto* memo = new TMemo(&form, &form);
    memo->SetBounds(220, 10, 150, 100);
    memo->SetColor(cl3DLight);
    form.Show();
    auto* table = static_cast<QTableWidget*>(grid->Widget());
    const QRect cell = table->visualRect(table->model()->index(2, 2));
    const QImage cells = table->viewport()->grab().toImage();
    EXPECT_EQ(cells.pixelColor(cell.center()), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(cells.pixelColor(cells.width() - 3, cells.height() - 3), QColor(0xF0, 0xF0, 0xF0)) << "below the cells";
    auto* text = static_cast<QAbstractScrollArea*>(memo->Widget());
    const QImage area = text->viewport()->grab().toImage();
    EXPECT_EQ(area.pixelColor(area.width() / 2, area.height() / 2), QColor(0xE3, 0xE3, 0xE3));
    form.Close();
}

// A grid draws a cell's text from 2 pixels below the cell's top, whatever the row's height: in
// the editors' 20- and 24-pixel rows it sits as high as in the main window's 15-pixel ones.
TEST(GridLooksTest, CellTextStartsTwoPixelsBelowTheCellTopInRowsOfAnyHeight)
{
    // Where a text's ink begins when the text is drawn from the top of an image.
    QImage reference(60, 40, QImage::Format_RGB32);
    reference.fill(Qt::white);
    const QFont font = DesignedFont("MS Sans Serif", -11, false);
    {
        QPainter painter(&reference);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 60, 40), Qt::AlignLeft | Qt::AlignTop, "SGTY");
    }
    int inkBelowTop = 0;
    while (inkBelowTop < 40 && InkRows(reference, 0, 60, inkBelowTop, inkBelowTop + 1).empty()) ++inkBelowTop;

    for (int rowHeight : {15, 20, 24}) {
        Window form;
        auto* grid = new TStringGrid(&form, &form);
        grid->ColCount = 2;
        grid->RowCount = 3;
        grid->FixedCols = 1;
        grid->FixedRows = 0;
        grid->DefaultRowHeight = rowHeight;
        grid->SetBounds(10, 10, 200, 100);
        grid->Cells[0][1] = "SGTY";
        form.Show();
        auto* table = static_cast<QTableWidget*>(grid->Widget());
        const QImage image = table->viewport()->grab().toImage();
        const TRect cell = grid->CellRect(0, 1);
        const QRgb background = image.pixel(cell.Left + 50, cell.Top + 1);
        int ink = cell.Top;
        auto rowHasInk = [&](int y) {
            for (int x = cell.Left; x < cell.Left + 50; ++x)
                if (image.pixel(x, y) != background) return true;
            return false;
        };
        while (ink < cell.Bottom && !rowHasInk(ink)) ++ink;
        EXPECT_EQ(ink - cell.Top, 2 + inkBelowTop) << "row height " << rowHeight;
        form.Close();
    }
}

// The main window's tool bar spans the client width ("at the top, full width") at any window
// size, with its edge lines at the top and the bottom and none at its ends.
TEST(ToolBarLooksTest, TheToolBarSpansTheClientWidthWithEdgeLinesAboveAndBelow)
{
    Window form;
    auto* bar = new TToolBar(&form, &form);
    bar->SetBounds(0, 0, 300, 33);
    form.Show();
    for (int width : {400, 520}) {
        form.Width = width;
        QCoreApplication::processEvents();
        const QImage image = form.ClientWidget()->grab().toImage();
        ASSERT_EQ(image.width(), width);
        EXPECT_EQ(int(bar->Width), width);
        for (int x : {0, width / 2, width - 1}) {
            EXPECT_EQ(QColor(image.pixel(x, 0)), QColor(160, 160, 160)) << width << " at " << x;
            EXPECT_EQ(QColor(image.pixel(x, 1)), QColor(255, 255, 255)) << width << " at " << x;
            EXPECT_EQ(QColor(image.pixel(x, 31)), QColor(160, 160, 160)) << width << " at " << x;
            EXPECT_EQ(QColor(image.pixel(x, 32)), QColor(255, 255, 255)) << width << " at " << x;
        }
        // Between the lines the bar is the window's face to its very edge.
        const QRgb face = image.pixel(width / 2, 16);
        for (int x = width - 12; x < width; ++x) EXPECT_EQ(image.pixel(x, 16), face) << width << " at " << x;
    }
    form.Close();
}

} // namespace

namespace {

// The button that has the keyboard draws the class library's dotted rectangle inside its edge in
// its text colour, so the focus shows also where the style's highlight matches the form's colour
// (the link settings window's blue).
TEST(ButtonLooksTest, TheFocusedButtonShowsADottedRectangleOnAnyFormColour)
{
    Window form;
    form.SetColor(clBackground);
    auto* edit = new TEdit(&form, &form);
    edit->SetBounds(10, 10, 80, 21);
    auto* button = new TButton(&form, &form);
    button->SetBounds(10, 50, 97, 25);
    button->Caption = "Save and Exit";
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    auto darkInLeftColumn = [button] {
        const QImage image = button->Widget()->grab().toImage();
        int dark = 0;
        for (int y = 5; y < image.height() - 5; ++y)
            if (qGray(image.pixel(3, y)) < 64) ++dark;
        return dark;
    };
    edit->SetFocus();
    EXPECT_EQ(darkInLeftColumn(), 0) << "no rectangle without the keyboard";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(button->Focused());
    const int dark = darkInLeftColumn();
    EXPECT_GE(dark, 4) << "a dotted line down the left of the caption area";
    EXPECT_LE(dark, 12) << "dotted, not solid";
}

} // namespace

namespace {

// Alt alone puts the menu bar in its keyboard mode: the first title is drawn highlighted, as the
// class library draws it, and Right moves the highlight to the next, so a keyboard user sees where
// Enter or Down will go. Escape leaves the bar, highlighting nothing, the keyboard back where it was.
TEST(MenuLooksTest, AltHighlightsTheTitleTheKeyboardIsOn)
{
    Window form;
    auto* menu = new TMainMenu(&form);
    for (const char* caption : {"File", "System", "Help"}) {
        auto* title = new TMenuItem(&form);
        title->Caption = caption;
        auto* item = new TMenuItem(&form);
        item->Caption = "Open";
        title->Add(item);
        menu->Add(title);
    }
    form.SetMenu(menu);
    auto* edit = new TEdit(&form, &form);
    edit->SetBounds(10, 10, 80, 21);
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    edit->SetFocus();
    auto* bar = form.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> titles = bar->actions();
    ASSERT_EQ(titles.size(), 3);
    // The share of a title's place drawn in the highlight colour.
    auto highlighted = [bar](QAction* title) {
        const QImage image = bar->grab().toImage();
        const QColor highlight = bar->palette().color(QPalette::Highlight);
        const QRect r = bar->actionGeometry(title);
        int painted = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                        std::abs(c.blue() - highlight.blue()) < 24)
                    ++painted;
            }
        return double(painted) / (r.width() * r.height());
    };
    auto shown = [&] {
        std::vector<bool> out;
        for (QAction* t : titles) out.push_back(highlighted(t) > 0.4);
        return out;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false})) << "Alt: the first title";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false})) << "Alt, Right: the second title";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false})) << "Escape leaves the bar";
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
}

} // namespace
