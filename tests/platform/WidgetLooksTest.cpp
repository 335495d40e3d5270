// What the user sees of the widget layer: the file dialog's filter texts, a group box's caption
// and frame against its children, and the text shown by a narrow combo box. Real widgets,
// rendered under the offscreen platform.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace
