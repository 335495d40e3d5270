// The widget behaviours the program depends on, on real Qt widgets.
#include <clocale>
#include <functional>
#include <map>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "harness/ScriptedDialogs.h"
#include "platform/com/Variant.h"
#include "platform/vcl/Vcl.h"

namespace {

struct Window : TForm {
    Window() : TForm(nullptr) { SetBounds(0, 0, 400, 300); }
};

class WidgetTest : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    Window form;
};

TEST_F(WidgetTest, GridCellsAreColumnFirstAndSelectCellRunsBeforeTheSelectionMoves)
{
    auto* g = new TStringGrid(&form, &form);
    g->ColCount = 3;
    g->RowCount = 28;
    g->FixedCols = 2;
    g->FixedRows = 1;
    g->Cells[2][5] = "42";
    EXPECT_EQ(std::string(g->Cells[2][5]), "42");
    EXPECT_EQ(std::string(g->Cells[5][2]), "");

    std::vector<std::string> seen;
    g->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
        seen.push_back(std::to_string(c) + "," + std::to_string(r) + " from " + std::to_string(g->Row));
        can = r != 7;
    };
    EXPECT_TRUE(g->SelectCell(2, 4));
    EXPECT_EQ(g->Row, 4);
    EXPECT_FALSE(g->SelectCell(2, 7));   // refused: the selection stays
    EXPECT_EQ(g->Row, 4);
    EXPECT_FALSE(g->SelectCell(1, 9));   // fixed column: nothing runs
    EXPECT_EQ(seen, (std::vector<std::string>{"2,4 from 1", "2,7 from 4"}));
}

// The editors set their grids up with no fixed row, which leaves the current cell on row 1 with
// no editor over it: the user's click there must still open one, and typing must not carry the
// selection off to a cell that starts with the typed text.
TEST_F(WidgetTest, AClickOnTheCurrentCellRunsSelectCellAndTypingMovesNothing)
{
    auto* g = new TStringGrid(&form, &form);
    g->SetBounds(0, 0, 250, 130);
    g->ColCount = 2;
    g->RowCount = 5;
    g->FixedCols = 1;
    g->FixedRows = 1;
    g->FixedRows = 0;
    ASSERT_EQ(g->Row, 1);
    std::vector<int> rows;
    g->OnSelectCell = [&](TObject*, int, int r, bool&) { rows.push_back(r); };
    form.Show();
    auto* table = static_cast<QTableWidget*>(g->Widget());
    const auto click = [table](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 1)).center());
    };
    click(1);
    click(3);
    click(3);
    click(0);
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 3, 0}));
    EXPECT_EQ(g->Row, 0);

    // Typing into the grid moves nothing, even when another cell starts with the typed text.
    g->Cells[1][2] = "28";
    g->Cells[1][4] = "25";
    table->setFocus();
    QTest::keyClicks(table, "25");
    EXPECT_EQ(g->Row, 0);
    EXPECT_EQ(rows.size(), 4u);
    form.Close();
}

// A dialog of a modal editor belongs to the editor: belonging to the main window, it would lift the
// main window over the editor on a desktop with a window manager.
TEST_F(WidgetTest, DialogsBelongToTheirOwnerOrToTheModalWindowInFront)
{
    SetModalSeam(nullptr);   // the real dialogs
    Window editor;
    editor.Show();
    QWidget* boxParent = nullptr;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxParent = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        }
    });
    EXPECT_EQ(MessageBox(editor.Handle(), "Wrote successfully !", "OK", MB_OK), IDOK);
    EXPECT_EQ(boxParent, editor.Widget());
    editor.Close();

    Window modal;
    QWidget* fileDialogParent = nullptr;
    bool chose = true;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                fileDialogParent = d->parentWidget();
                d->reject();
            }
        });
        FileDialogCall call;
        call.Save = true;
        call.Title = "Save As";
        std::string chosen;
        chose = CurrentModalSeam().FileDialog(call, chosen);
        modal.ModalResult = mrOk;
    });
    EXPECT_EQ(modal.ShowModal(), mrOk);
    EXPECT_FALSE(chose);
    EXPECT_EQ(fileDialogParent, modal.Widget());
    SetModalSeam(&dialogs);
}

TEST_F(WidgetTest, GridCellRectanglesFollowWidthsHeightsAndGridLines)
{
    auto* g = new TStringGrid(&form, &form);
    g->ColCount = 3;
    g->RowCount = 28;
    g->DefaultRowHeight = 15;
    g->ColWidths[0] = 36;
    g->ColWidths[1] = 63;
    g->ColWidths[2] = 74;
    g->RowHeights[1] = 16;
    TRect r = g->CellRect(2, 3);
    EXPECT_EQ(r.Left, 36 + 1 + 63 + 1);
    EXPECT_EQ(r.Top, 15 + 1 + 16 + 1 + 15 + 1);
    EXPECT_EQ(r.Width(), 74);
    EXPECT_EQ(r.Height(), 15);
}

TEST_F(WidgetTest, PageControlOnChangeFiresOnlyForTheUsersChoice)
{
    auto* pc = new TPageControl(&form, &form);
    int changes = 0;
    pc->OnChange = [&](TObject*) { ++changes; };
    auto* a = new TTabSheet(&form);
    a->Name = "Addr1";
    a->Caption = "Addr1";
    a->PageControl = pc;
    auto* b = new TTabSheet(&form);
    b->Caption = "Addr5";
    b->PageControl = pc;
    pc->ActivePageIndex = 1;
    pc->ActivePage = a;
    EXPECT_EQ(changes, 0);
    pc->UserSelectTab(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pc->ActivePage(), b);
    delete b;   // deleting a sheet removes its tab, silently
    EXPECT_EQ(pc->PageCount(), 1);
    EXPECT_EQ(changes, 1);
    b = new TTabSheet(&form);
    b->Caption = "Addr9[Kilvar]";
    b->PageControl = pc;
    EXPECT_EQ(pc->Pages(1)->Caption(), "Addr9[Kilvar]");
}

TEST_F(WidgetTest, ComboBoxOnChangeFiresOnlyForTheUsersChoice)
{
    auto* cb = new TComboBox(&form, &form);
    int changes = 0;
    cb->OnChange = [&](TObject*) { ++changes; };
    cb->Items.Add("0  NONE");
    cb->Items.Add("1  DTMR");
    cb->ItemIndex = 1;
    cb->Text = "0  NONE";
    EXPECT_EQ(changes, 0);
    cb->UserSelect(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cb->ItemIndex, 1);
    EXPECT_EQ(cb->Text(), "1  DTMR");
}

// An editable list's text decides its item, as typed or as set by code; leaving the text field
// is no choice, and the completion of a typed item is part of the key that it completes: one
// change, with the completed text.
TEST_F(WidgetTest, EditableListTextDecidesTheItem)
{
    auto* cb = new TComboBox(&form, &form);
    auto* other = new TButton(&form, &form);
    other->SetBounds(0, 60, 80, 25);
    for (const char* item : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "3  END"}) cb->Items.Add(item);
    std::vector<int> changes;
    cb->OnChange = [&](TObject*) { changes.push_back(cb->ItemIndex); };
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    QLineEdit* field = static_cast<QComboBox*>(cb->Widget())->lineEdit();

    cb->ItemIndex = 3;
    const struct {
        const char* typed;
        const char* text;
        std::vector<int> changes;
    } cases[] = {{"7", "7", {6}}, {"0", "0", {-1}}, {"", "", {-1}}, {"3 ", "3  END", {2, 9}}};
    for (const auto& c : cases) {
        changes.clear();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        if (*c.typed) QTest::keyClicks(field, c.typed);
        else QTest::keyClick(field, Qt::Key_Delete);
        EXPECT_EQ(std::string(cb->Text), c.text) << c.typed;
        EXPECT_EQ(changes, c.changes) << c.typed;
    }

    changes.clear();
    cb->Text = "5";
    EXPECT_EQ(cb->ItemIndex, 4);
    cb->Text = "57";
    EXPECT_EQ(cb->ItemIndex, -1);
    cb->Text = "2";
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());
    QTest::mouseClick(static_cast<QPushButton*>(other->Widget()), Qt::LeftButton);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(changes, std::vector<int>{}) << "a click into the field and out again is no choice";
    EXPECT_EQ(cb->ItemIndex, 1);
}

// A handler that puts the list back on another item (a choice refused), by its item or by its
// text, hears of the key once: the line edit's own later report of the typed text is no second
// choice. The text put back is selected, so the next key typed is another choice, and it is what
// the list completes from: Enter, which takes the completion, keeps it.
TEST_F(WidgetTest, ATypedChoicePutBackByItsHandlerIsOneChange)
{
    std::vector<std::string> changes;
    std::vector<TComboBox*> lists;
    for (const bool byText : {false, true}) {
        auto* cb = new TComboBox(&form, &form);
        cb->SetBounds(0, byText ? 40 : 0, 80, 24);
        for (const char* item : {"1", "2", "3"}) cb->Items.Add(item);
        cb->ItemIndex = 0;
        cb->OnChange = [&changes, cb, byText](TObject*) {
            changes.push_back(cb->Text);
            if (byText) cb->Text = "1";
            else cb->ItemIndex = 0;
        };
        lists.push_back(cb);
    }
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    for (TComboBox* cb : lists) {
        changes.clear();
        cb->SetFocus();
        static_cast<QComboBox*>(cb->Widget())->lineEdit()->selectAll();
        QTest::keyClick(QApplication::focusWidget(), '3');
        EXPECT_EQ(changes, std::vector<std::string>{"3"});
        EXPECT_EQ(std::string(cb->Text), "1");
        QTest::keyClick(QApplication::focusWidget(), '2');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(changes, (std::vector<std::string>{"3", "2"}));
        EXPECT_EQ(std::string(cb->Text), "1");
    }
}

// A choice that is not typed (an arrow key, the wheel, a pick from the list) runs a handler that
// greys the list while its command runs (which takes the field's selection with the keyboard) and
// leaves the choice, puts the list back on another item, or puts back the text it had: whichever,
// the list that has the keyboard again has its whole text selected, so the next key replaces it.
TEST_F(WidgetTest, AListHasItsTextSelectedAfterAChoiceItsHandlerGreyedItFor)
{
    enum class Ending { Kept, SetBack, TextPutBack };
    auto* cb = new TComboBox(&form, &form);
    cb->SetBounds(0, 0, 80, 24);
    for (const char* item : {"1", "2", "3", "4"}) cb->Items.Add(item);
    Ending ending = Ending::Kept;
    cb->OnChange = [&](TObject*) {
        cb->Enabled = false;
        QTest::qWait(20);
        if (ending == Ending::SetBack) cb->ItemIndex = 0;
        if (ending == Ending::TextPutBack) cb->Text = std::string(cb->Text);
        cb->Enabled = true;
        cb->SetFocus();
    };
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    auto* box = static_cast<QComboBox*>(cb->Widget());
    const std::vector<std::pair<const char*, std::function<void()>>> choices = {
        {"Down", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); }},
        {"Up", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); }},
        {"wheel", [&] {
             QWheelEvent wheel(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(box, &wheel);
         }},
        {"pick", [&] { cb->UserSelect(2); }}};
    for (const Ending e : {Ending::Kept, Ending::SetBack, Ending::TextPutBack}) {
        for (const auto& [name, choose] : choices) {
            ending = e;
            cb->ItemIndex = 1;
            cb->SetFocus();
            box->lineEdit()->setCursorPosition(0);
            choose();
            EXPECT_EQ(ControlOfWidget(QApplication::focusWidget()), cb) << name;
            EXPECT_EQ(box->lineEdit()->selectedText().toStdString(), std::string(cb->Text))
                << name << " with the choice " << (e == Ending::Kept ? "kept" : e == Ending::SetBack ? "set back" : "put back");
        }
    }
}

TEST_F(WidgetTest, ProgressBarClampsLikeTheWindowsControl)
{
    auto* p = new TProgressBar(&form, &form);
    p->Position = 150;
    EXPECT_EQ(p->Position, 100);
    p->Position = -3;
    EXPECT_EQ(p->Position, 0);
}

TEST_F(WidgetTest, HandlerExceptionsAreShownInTheExceptionBoxAndTheProgramGoesOn)
{
    Application->Title = "Calivo.";
    auto* b = new TButton(&form, &form);
    int runs = 0;
    b->OnClick = [&](TObject*) {
        ++runs;
        throw Exception("'' is not a valid integer value");
    };
    b->Click();
    b->Click();
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "'' is not a valid integer value.");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Calivo.");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONSTOP);
}

TEST_F(WidgetTest, ModalFormsRunThroughTheSeamAndCloseByModalResult)
{
    auto* dlg = new Window();
    dlg->Name = "Dialog";
    auto* ok = new TButton(dlg, dlg);
    ok->ModalResult = mrOk;
    int shows = 0, closes = 0;
    dlg->OnShow = [&](TObject*) { ++shows; };
    dlg->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    dialogs.OnModal("Dialog", [&](TForm&) { ok->Click(); });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(dlg->Visible);
    delete dlg;
}

// A script that leaves its form open is a fault of the test itself: the seam reports it and the
// tests' entry makes that a failure of the running test; the form is cancelled.
TEST_F(WidgetTest, AScriptThatLeavesItsFormOpenFailsTheTest)
{
    Window dlg;
    dlg.Name = "Dialog";
    dialogs.OnModal("Dialog", [](TForm&) {});
    TModalResult result = mrNone;
    EXPECT_NONFATAL_FAILURE(result = dlg.ShowModal(), "form Dialog is still open after its script");
    EXPECT_EQ(result, mrCancel);
}

// What the window manager is told of a form's border: which boxes its title bar offers and
// whether the window may change size. A single or dialog border keeps the designed size, so the
// window can be neither resized nor maximised.
TEST_F(WidgetTest, BorderStylesAndIconsReachTheWindowManager)
{
    using B = TFormBorderStyle;
    const struct {
        const char* name;
        B style;
        TBorderIcons icons;
        bool close, minimise, maximise, fixed, frame;
    } cases[] = {
        {"sizeable", B::bsSizeable, biSystemMenu | biMinimize | biMaximize, true, true, true, false, true},
        {"single, system menu only", B::bsSingle, biSystemMenu, true, false, false, true, true},
        {"single, all icons", B::bsSingle, biSystemMenu | biMinimize | biMaximize, true, true, false, true, true},
        {"dialog", B::bsDialog, biSystemMenu | biMinimize | biMaximize, true, false, false, true, true},
        {"no icons", B::bsSizeable, 0, false, false, false, false, true},
        {"no border", B::bsNone, 0, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        Window form;
        form.BorderStyle = c.style;
        form.BorderIcons = c.icons;
        form.SetBounds(10, 10, 300, 200);
        form.Show();
        const Qt::WindowFlags flags = form.Widget()->windowFlags();
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.close) << c.name;
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.minimise) << c.name;
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.maximise) << c.name;
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), !c.frame) << c.name;
        // The caption stays without icons: the scan dialog reports bad ranges in it.
        if (c.frame) {
            EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint)) << c.name;
        }
        const QWidget* w = form.Widget();
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixed) << c.name;
        EXPECT_EQ(w->size(), QSize(300, 200)) << c.name;
        // Code still sizes a fixed window; the user cannot.
        form.ClientHeight = 250;
        EXPECT_EQ(w->height(), 250) << c.name;
        if (c.fixed) {
            EXPECT_EQ(w->maximumSize(), QSize(300, 250)) << c.name;
        }
        form.Close();
    }
}

// Every modal window belongs to the window that opened it: the main window, or the modal window
// in front of it, also for a box the program shows without naming an owner. A window manager is
// told so (on X, WM_TRANSIENT_FOR and the dialog type) and keeps the dialog above that window. A
// modal form offers no minimise box, which would put it away with its owner blocked behind
// nothing; its other boxes stay as designed, and shown on its own it is a window as designed.
TEST_F(WidgetTest, ModalWindowsBelongToTheWindowThatOpenedThem)
{
    struct Seen {
        QWindow* owner = nullptr;
        Qt::WindowType type = Qt::Widget;
        bool minimise = false, maximise = false, close = false;
    };
    std::map<std::string, Seen> seen;
    const auto look = [&seen](const std::string& name, QWidget* w) {
        const Qt::WindowFlags flags = w->windowFlags();
        seen[name] = {w->windowHandle() ? w->windowHandle()->transientParent() : nullptr, w->windowType(),
                      flags.testFlag(Qt::WindowMinimizeButtonHint), flags.testFlag(Qt::WindowMaximizeButtonHint),
                      flags.testFlag(Qt::WindowCloseButtonHint)};
    };
    // A real box or file dialog, looked at as it shows and then cancelled.
    const auto real = [&look](const std::string& name, const std::function<void()>& ask) {
        SetModalSeam(nullptr);
        QTimer::singleShot(0, [&look, name] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            look(name, dialog);
            qobject_cast<QDialog*>(dialog)->reject();
        });
        ask();
    };
    struct MainWindow : TForm {
        explicit MainWindow(TComponent* owner) : TForm(owner) { SetBounds(0, 0, 400, 300); }
    };
    struct Forms {
        ~Forms() { Application->DestroyForms(); }
    } forms;
    MainWindow* main = nullptr;
    Application->CreateForm(main);
    main->Show();
    Window scan, settings, inner;
    scan.Name = "Scan";   // as the scan dialog: a sizeable border without boxes
    scan.BorderIcons = 0;
    settings.Name = "Settings";   // the designed boxes, all three
    inner.Name = "Inner";
    inner.BorderStyle = TFormBorderStyle::bsDialog;
    inner.BorderIcons = biSystemMenu;
    const auto answer = [&](TForm& f) {
        look(f.Name, f.Widget());
        f.ModalResult = mrOk;
    };
    dialogs.OnModal("Scan", answer);
    dialogs.OnModal("Inner", answer);
    dialogs.OnModal("Settings", [&](TForm& f) {
        answer(f);
        inner.ShowModal();
        real("box of the modal form", [] { MessageBox(nullptr, "Write successfully !", "OK", MB_OK); });
        SetModalSeam(&dialogs);
    });
    scan.ShowModal();
    settings.ShowModal();
    real("box without owner", [] { MessageBox(nullptr, "Read successfully !", "OK", MB_OK); });
    real("file dialog", [] {
        std::string chosen;
        CurrentModalSeam().FileDialog(FileDialogCall{}, chosen);
    });
    SetModalSeam(&dialogs);

    QWindow* const mainWindow = main->Widget()->windowHandle();
    QWindow* const settingsWindow = settings.Widget()->windowHandle();
    const struct {
        const char* name;
        QWindow* owner;
        bool maximise, close;
    } cases[] = {
        {"Scan", mainWindow, false, false},
        {"Settings", mainWindow, true, true},
        {"Inner", settingsWindow, false, true},
        {"box of the modal form", settingsWindow, false, true},
        {"box without owner", mainWindow, false, true},
        {"file dialog", mainWindow, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(seen.count(c.name), 1u) << "not shown";
        const Seen& s = seen[c.name];
        EXPECT_NE(s.owner, nullptr);
        EXPECT_EQ(s.owner, c.owner);
        EXPECT_EQ(s.type, Qt::Dialog);
        EXPECT_FALSE(s.minimise);
        EXPECT_EQ(s.maximise, c.maximise);
        if (std::string(c.name) != "file dialog") {
            EXPECT_EQ(s.close, c.close);
        }
    }

    settings.Show();   // on its own: a window as designed, of no other window
    look("Settings", settings.Widget());
    EXPECT_EQ(seen["Settings"].owner, nullptr);
    EXPECT_EQ(seen["Settings"].type, Qt::Window);
    EXPECT_TRUE(seen["Settings"].minimise);
    settings.Close();
}

// A window designed partly off a smaller screen comes onto it whole, at its own size.
TEST_F(WidgetTest, AWindowPlacedPartlyOffTheScreenMovesOntoIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint designed[] = {{area.right() - 100, area.top() + 20}, {area.left() - 50, area.bottom() - 40}};
    for (const QPoint& at : designed) {
        Window form;
        form.SetBounds(at.x(), at.y(), 400, 300);
        form.Show();
        const QRect frame = form.Widget()->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << at.x() << "," << at.y() << " frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " area " << area.width() << "x" << area.height();
        EXPECT_EQ(form.Widget()->size(), QSize(400, 300));
        form.Close();
    }
    Window inside;
    inside.SetBounds(area.left() + 30, area.top() + 40, 200, 100);
    inside.Show();
    EXPECT_EQ(inside.Widget()->pos(), QPoint(area.left() + 30, area.top() + 40)) << "a window on the screen stays put";
    inside.Close();
}

// A second start brings a minimised window back: Restore takes the minimised state off every
// window of the program (a window manager minimises a window's boxes with it), and only that.
TEST_F(WidgetTest, RestoreBringsMinimisedWindowsBack)
{
    form.Show();
    Window box;
    box.Show();
    form.Widget()->setWindowState(form.Widget()->windowState() | Qt::WindowMinimized | Qt::WindowMaximized);
    box.Widget()->showMinimized();
    ASSERT_TRUE(form.Widget()->isMinimized() && box.Widget()->isMinimized());
    Application->Restore();
    EXPECT_FALSE(form.Widget()->isMinimized());
    EXPECT_FALSE(box.Widget()->isMinimized());
    EXPECT_TRUE(form.Widget()->isMaximized()) << "a maximised window comes back maximised";
    EXPECT_TRUE(form.Widget()->isVisible());
    box.Close();
    form.Close();
}

TEST_F(WidgetTest, UpDownKeepsItsPositionInRange)
{
    auto* ud = new TUpDown(&form, &form);
    ud->Min = 1;
    ud->Max = 255;
    ud->Position = 255;
    ud->Click(TUDBtnType::btNext);
    EXPECT_EQ(ud->Position, 255);
    ud->Position = 1;
    ud->Click(TUDBtnType::btPrev);
    EXPECT_EQ(ud->Position, 1);
    ud->Position = 300;
    EXPECT_EQ(ud->Position, 255);
}

TEST_F(WidgetTest, MenuShortcutsAndDisabledItems)
{
    auto* menu = new TMainMenu(&form);
    auto* file = new TMenuItem(&form);
    file->Caption = "File";
    auto* exit = new TMenuItem(&form);
    exit->Caption = "Exit";
    exit->ShortCut = ShortCutF(4);
    int clicks = 0;
    exit->OnClick = [&](TObject*) { ++clicks; };
    file->Add(exit);
    menu->Add(file);
    form.SetMenu(menu);
    EXPECT_EQ(ShortCutToText(exit->ShortCut), "F4");
    ASSERT_EQ(menu->FindShortCut(ShortCutF(4)), exit);
    exit->Click();
    exit->Enabled = false;
    exit->Click();
    EXPECT_EQ(clicks, 1);
}

TEST(VariantTest, ByteArraysHaveLowerBoundZero)
{
    Variant v = VarArrayCreateBytes(0, 2);
    v.Put(0, 1);
    v.Put(1, 44);
    EXPECT_TRUE(VarIsArray(v));
    EXPECT_EQ(VarArrayHighBound(v), 2);
    EXPECT_EQ(v.Bytes(), (std::vector<uint8_t>{1, 44, 0}));
    EXPECT_THROW(v.Get(3), EVariantError);
    Variant empty;
    EXPECT_FALSE(VarIsArray(empty));
    EXPECT_THROW(VarArrayHighBound(empty), EVariantError);
}

} // namespace
