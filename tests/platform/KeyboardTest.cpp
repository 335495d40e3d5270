// The class library's keyboard, as a user meets it: real key events sent to the widget that has
// the focus of an active window (offscreen), never calls on the controls themselves.
#include <functional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/vcl/Vcl.h"

namespace {

struct Window : TForm {
    Window() : TForm(nullptr) { SetBounds(0, 0, 420, 320); }
    void Open()
    {
        Show();
        Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Widget()));
    }
};

QWidget* Keyboard() { return QApplication::focusWidget(); }

void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(Keyboard(), nullptr) << "no widget has the keyboard";
    QTest::keyClick(Keyboard(), static_cast<Qt::Key>(key), modifiers);
}

void Tab() { Press(Qt::Key_Tab); }
void BackTab() { Press(Qt::Key_Backtab, Qt::ShiftModifier); }

// The name of the control that has the keyboard.
std::string Focused()
{
    TControl* c = ControlOfWidget(Keyboard());
    return c ? std::string(c->Name) : std::string("(none)");
}

template <class T>
T* Make(TForm& form, TWinControl* parent, const char* name, int top)
{
    auto* c = new T(&form, parent);
    c->Name = name;
    c->SetBounds(8, top, 90, 24);
    return c;
}

// A form with an edit above a button that counts its clicks.
struct EditAndButton : Window {
    explicit EditAndButton(const char* button)
    {
        Make<TEdit>(*this, this, "Edit", 10);
        Button = Make<TButton>(*this, this, button, 50);
        Button->OnClick = [this](TObject*) { ++Clicks; };
    }
    TButton* Button;
    int Clicks = 0;
};

// Enter clicks the button that has the keyboard, whatever its kind; with the keyboard elsewhere,
// Enter goes to the Default button unless the control uses it, Escape always to the Cancel button.
TEST(KeyboardTest, EnterAndEscapeReachTheButtonsTheClassLibraryGivesThem)
{
    struct Case {
        const char* what;
        bool withDefault, withCancel;
        const char* focus;   // a control's name
        int key;
        std::vector<std::string> clicked;
    };
    const Case cases[] = {
        {"Enter on a plain button", true, true, "Plain", Qt::Key_Return, {"Plain"}},
        {"keypad Enter on a plain button", false, false, "Plain", Qt::Key_Enter, {"Plain"}},
        {"Enter on the Default button", true, true, "Ok", Qt::Key_Return, {"Ok"}},
        {"Enter on the Cancel button", true, true, "Cancel", Qt::Key_Return, {"Cancel"}},
        {"Enter on a closed drop-down list", true, true, "List", Qt::Key_Return, {"Ok"}},
        {"Enter on an edit box", true, true, "Edit", Qt::Key_Return, {"Ok"}},
        {"Enter on an edit box of a form without a Default", false, true, "Edit", Qt::Key_Return, {}},
        {"Enter on a drop-down list of a form without a Default", false, true, "List", Qt::Key_Return, {}},
        {"Escape on an edit box", true, true, "Edit", Qt::Key_Escape, {"Cancel"}},
        {"Escape on the Default button", true, true, "Ok", Qt::Key_Escape, {"Cancel"}},
        {"Escape in a form without a Cancel", true, false, "List", Qt::Key_Escape, {}},
    };
    for (const Case& c : cases) {
        Window form;
        std::vector<std::string> clicked;
        Make<TEdit>(form, &form, "Edit", 8);
        auto* list = new TComboBox(&form, &form, TComboBox::Style::DropDownList);
        list->Name = "List";
        list->SetBounds(8, 40, 90, 21);
        list->Items.Add("English");
        list->ItemIndex = 0;
        auto* group = new TGroupBox(&form, &form);   // buttons in a container answer as well
        group->SetBounds(120, 8, 200, 200);
        auto* plain = Make<TButton>(form, group, "Plain", 20);
        auto* ok = Make<TButton>(form, group, "Ok", 60);
        auto* cancel = Make<TButton>(form, group, "Cancel", 100);
        ok->Default = c.withDefault;
        cancel->Cancel = c.withCancel;
        for (TButton* b : {plain, ok, cancel}) b->OnClick = [&clicked, b](TObject*) { clicked.push_back(b->Name); };
        form.Open();
        static_cast<TWinControl*>(form.FindComponent(c.focus))->SetFocus();
        Press(c.key);
        EXPECT_EQ(clicked, c.clicked) << c.what;
        EXPECT_EQ(list->ItemIndex, 0) << c.what;
    }
}

// A control disabled while it has the keyboard (a command locking its window) leaves the keyboard
// with no control, so keys typed meanwhile act on nothing; enabled again, it gets the keyboard
// back, as the class library's form keeps its active control. So also when a box took the
// keyboard meanwhile and gave it back (Qt would hand the window's keyboard to its first control),
// and when its container was disabled with it; not when the user put it elsewhere meanwhile.
TEST(KeyboardTest, AControlDisabledWithTheKeyboardGetsItBackWhenEnabledAgain)
{
    enum class Meanwhile { Nothing, ABoxTookTheKeyboard, TheUserClickedTheEdit };
    const struct {
        const char* what;
        bool container;   // the group holding the button is disabled, not the button
        Meanwhile meanwhile;
        const char* after;
    } cases[] = {
        {"nothing happens", false, Meanwhile::Nothing, "Write"},
        {"a box takes the keyboard", false, Meanwhile::ABoxTookTheKeyboard, "Write"},
        {"a box takes the keyboard from the group's button", true, Meanwhile::ABoxTookTheKeyboard, "Write"},
        {"the user clicks into the edit", false, Meanwhile::TheUserClickedTheEdit, "Edit"},
    };
    for (const auto& c : cases) {
        Window form;
        auto* grid = Make<TStringGrid>(form, &form, "Grid", 8);   // the window's first control
        grid->SetBounds(8, 8, 200, 120);
        grid->RowCount = 5;
        auto* group = new TGroupBox(&form, &form);
        group->SetBounds(220, 8, 180, 100);
        auto* write = Make<TButton>(form, group, "Write", 20);
        auto* edit = Make<TEdit>(form, &form, "Edit", 150);
        int clicks = 0;
        write->OnClick = [&clicks](TObject*) { ++clicks; };
        form.Open();
        write->SetFocus();
        TControl* locked = c.container ? static_cast<TControl*>(group) : write;
        locked->Enabled = false;
        EXPECT_TRUE(!Keyboard() || Keyboard() == form.Widget()) << c.what << ": no control has the keyboard";
        if (c.meanwhile == Meanwhile::ABoxTookTheKeyboard) {
            QWidget box;
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            box.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            box.hide();
            form.Widget()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
        } else if (c.meanwhile == Meanwhile::TheUserClickedTheEdit) {
            QTest::mouseClick(edit->Widget(), Qt::LeftButton);
        }
        const int row = grid->Row;
        if (Keyboard()) {
            QTest::keyClick(Keyboard(), Qt::Key_Down);
            QTest::keyClick(Keyboard(), Qt::Key_Return);
        }
        EXPECT_EQ(int(grid->Row), row) << c.what << ": the grid's selection stays";
        locked->Enabled = true;
        EXPECT_EQ(Focused(), c.after) << c.what;
        Press(Qt::Key_Return);
        EXPECT_EQ(clicks, c.after == std::string("Write") ? 1 : 0) << c.what;
    }
}

// Boxes without an owner, one right after another (a command's reason box, then its failure box):
// after the last, the keyboard is back in the main window where it was, so its shortcuts answer.
TEST(KeyboardTest, BoxesOneAfterAnotherGiveTheKeyboardBackToTheMainWindow)
{
    struct MainWindow : Window {
        explicit MainWindow(TComponent*) {}
    };
    MainWindow* main = nullptr;
    Application->CreateForm(main);
    auto* edit = Make<TEdit>(*main, main, "Edit", 8);
    main->Open();
    edit->SetFocus();
    for (const char* text : {"Cannot open serial device", "TimeOut Error, Please retry again."}) {
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            // The box belongs to the main window, so Qt counts it active (QWindow::isActive) while
            // the main window still has the keyboard: it is waited for as the widgets' active window.
            ASSERT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        MessageBox(nullptr, text, "Error", MB_OK | MB_ICONERROR);
    }
    EXPECT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    EXPECT_EQ(Focused(), "Edit");
    Application->DestroyForms();
}

// A form closed and shown again is the active window, the keyboard on the control that had it,
// also where the window system still counts the form as the window with the keyboard (nobody
// took it meanwhile) and so reports no change.
TEST(KeyboardTest, AFormShownAgainHasTheKeyboardWhereItWas)
{
    EditAndButton form("Ok");
    form.Open();
    form.Button->SetFocus();
    form.Close();
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    EXPECT_EQ(QApplication::activeWindow(), form.Widget());
    EXPECT_EQ(Focused(), "Ok");
    Press(Qt::Key_Return);
    EXPECT_EQ(form.Clicks, 1);
}

// A modal form with OK and Cancel kinds ends with their result by Enter and Escape.
TEST(KeyboardTest, DefaultAndCancelButtonsEndAModalForm)
{
    for (const auto& [key, result] : {std::pair{Qt::Key_Return, mrOk}, std::pair{Qt::Key_Escape, mrCancel}}) {
        Window form;
        auto* list = new TComboBox(&form, &form, TComboBox::Style::DropDownList);
        list->SetBounds(8, 8, 200, 21);
        list->Items.Add("English");
        auto* ok = Make<TButton>(form, &form, "Ok", 60);
        auto* cancel = Make<TButton>(form, &form, "Cancel", 100);
        ok->ModalResult = mrOk;
        ok->Default = true;
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
        const int k = key;
        QTimer::singleShot(0, [&form, k] {
            if (QTest::qWaitForWindowActive(form.Widget())) Press(k);
        });
        EXPECT_EQ(form.ShowModal(), result);
    }
}

// Tab walks the controls container by container, each in its own order, skipping what is no tab
// stop (labels, up-down arrows, tool buttons, hidden and disabled controls); a grid is one stop
// and Shift+Tab walks back.
TEST(KeyboardTest, TabFollowsTheContainersAndLeavesGrids)
{
    Window form;
    auto* bar = new TToolBar(&form, &form);
    bar->SetBounds(0, 0, 420, 30);
    auto* tool = new TToolButton(&form, bar);
    tool->Name = "Tool";
    tool->SetBounds(0, 2, 40, 23);
    auto* second = new TGroupBox(&form, &form);
    second->SetBounds(8, 40, 120, 250);
    auto* first = new TGroupBox(&form, &form);
    first->SetBounds(140, 40, 120, 250);
    // Created out of the containers' order: the containers decide.
    Make<TButton>(form, first, "A1", 20);
    Make<TButton>(form, second, "B1", 20);
    Make<TLabel>(form, first, "Label", 50);
    Make<TEdit>(form, first, "A2", 80);
    auto* updown = Make<TUpDown>(form, first, "Arrows", 110);
    Make<TButton>(form, second, "B2", 50);
    Make<TButton>(form, second, "Hidden", 80)->Visible = false;
    Make<TButton>(form, second, "Disabled", 110)->Enabled = false;
    auto* grid = Make<TStringGrid>(form, &form, "Grid", 40);
    grid->SetBounds(270, 40, 140, 120);
    Make<TButton>(form, &form, "Last", 180)->Left = 270;
    first->BringToFront();   // the stacking order is no tab order

    form.Open();
    std::vector<std::string> forward, backward;
    for (int i = 0; i < 8; ++i) {
        forward.push_back(Focused());
        Tab();
    }
    for (int i = 0; i < 8; ++i) {
        backward.push_back(Focused());
        BackTab();
    }
    const std::vector<std::string> order = {"B1", "B2", "A1", "A2", "Grid", "Last", "B1", "B2"};
    EXPECT_EQ(forward, order);
    EXPECT_EQ(backward, (std::vector<std::string>{"A1", "B2", "B1", "Last", "Grid", "A2", "A1", "B2"}));

    // The arrow keys still move inside the grid, and the up-down still answers its clicks.
    grid->SetFocus();
    grid->Row = 1;
    Press(Qt::Key_Down);
    EXPECT_EQ(int(grid->Row), 2);
    int steps = 0;
    updown->OnClick = [&steps](TObject*, TUDBtnType) { ++steps; };
    for (auto* arrow : updown->Widget()->findChildren<QWidget*>()) QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(Focused(), "Grid") << "a click on a tool button or an arrow leaves the keyboard where it was";
    QTest::mouseClick(tool->Widget(), Qt::LeftButton);
    EXPECT_EQ(Focused(), "Grid");
}

// A form that another window holds (an installer page in its frame) is part of that window's tab
// order, at the place its container has there.
TEST(KeyboardTest, AFormHeldByAnotherTabsAsPartOfIt)
{
    Window frame;
    auto* pagePanel = new TPanel(&frame, &frame);
    pagePanel->SetBounds(0, 0, 420, 200);
    auto* buttons = new TPanel(&frame, &frame);
    buttons->SetBounds(0, 220, 420, 60);
    Make<TButton>(frame, buttons, "Back", 10);
    Make<TButton>(frame, buttons, "Next", 10)->Left = 120;
    TForm page(nullptr);
    page.SetParentWindow(pagePanel);
    Make<TEdit>(page, &page, "Folder", 10);
    Make<TButton>(page, &page, "Browse", 40);
    page.Show();
    frame.Open();
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        order.push_back(Focused());
        Tab();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Folder", "Browse", "Back", "Next", "Folder"}));
}

// The buttons of one container are one group: Tab enters it at the checked button, the arrow keys
// move the check (running its click) and wrap, and Tab leaves the group.
TEST(KeyboardTest, ArrowKeysMoveTheCheckWithinARadioGroup)
{
    Window form;
    auto* accept = Make<TRadioButton>(form, &form, "Accept", 10);
    auto* decline = Make<TRadioButton>(form, &form, "Decline", 40);
    auto* next = Make<TButton>(form, &form, "Next", 80);
    std::vector<std::string> clicks;
    for (TRadioButton* r : {accept, decline}) r->OnClick = [&clicks, r](TObject*) { clicks.push_back(r->Name); };
    form.Open();
    next->SetFocus();
    Tab();
    EXPECT_EQ(Focused(), "Accept") << "with none checked, Tab enters the group at its first button";
    EXPECT_FALSE(accept->Checked()) << "entering the group checks nothing";

    decline->Checked = true;
    clicks.clear();
    next->SetFocus();
    BackTab();
    EXPECT_EQ(Focused(), "Decline") << "Tab enters the group at its checked button";
    Press(Qt::Key_Up);
    EXPECT_EQ(Focused(), "Accept");
    EXPECT_TRUE(accept->Checked());
    EXPECT_FALSE(decline->Checked());
    Press(Qt::Key_Up);   // wraps
    EXPECT_EQ(Focused(), "Decline");
    EXPECT_TRUE(decline->Checked());
    Press(Qt::Key_Right);
    EXPECT_EQ(Focused(), "Accept");
    EXPECT_EQ(clicks, (std::vector<std::string>{"Accept", "Decline", "Accept"}));
    Tab();
    EXPECT_EQ(Focused(), "Next") << "one Tab leaves the group";
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(accept->Widget());
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::RadioButton);
}

// A choice from the opened list leaves the field's whole text selected, shown from its start, so
// a digit typed next replaces the choice.
TEST(KeyboardTest, TypingAfterAChoiceFromTheOpenedListReplacesIt)
{
    Window form;
    auto* list = new TComboBox(&form, &form);
    list->SetBounds(10, 10, 60, 21);
    for (const char* item : {"0  J_TC", "1  K_TC", "7  PT", "9  PTDN"}) list->Items.Add(item);
    list->Text = "1  K_TC";
    int changes = 0;
    list->OnChange = [&changes](TObject*) { ++changes; };
    form.Open();
    list->SetFocus();
    auto* box = static_cast<QComboBox*>(list->Widget());
    QLineEdit* field = box->lineEdit();
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box->view()->window()));
    QTest::keyClick(box->view(), Qt::Key_Up);
    QTest::keyClick(box->view(), Qt::Key_Return);
    ASSERT_EQ(list->Text(), "0  J_TC");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(field->selectedText(), "0  J_TC");
    EXPECT_EQ(field->cursorPosition(), 0) << "the text shows from its start";
    Press(Qt::Key_7);
    // The typed digit replaced the whole choice, and the list completes it to the one item it begins.
    EXPECT_EQ(list->Text(), "7  PT");
    EXPECT_EQ(list->ItemIndex, 2);
    EXPECT_GT(changes, 1) << "the typing is the user's change";
}

// However an opened drop-down closes without a choice, the list keeps its item and the keyboard,
// with its whole text selected, as after a choice: the digit typed next replaces the text (not
// goes into it where the caret stood) and is one choice of the item it begins. Alt+Up opens and
// closes the drop-down as Alt+Down and F4 do, and none of them chooses what is highlighted.
TEST(KeyboardTest, ADropDownClosedWithoutAChoiceLeavesTheTextSelected)
{
    enum class Close { ByKey, ClickOnTheForm, ClickOnTheArrow };
    struct Case {
        const char* what;
        TComboBox::Style style;
        int openKey;
        Close close;
        int closeKey;
        Qt::KeyboardModifiers closeModifiers;
    };
    const auto edit = TComboBox::Style::DropDown, fixed = TComboBox::Style::DropDownList;
    const Case cases[] = {
        {"Escape", edit, Qt::Key_Down, Close::ByKey, Qt::Key_Escape, Qt::NoModifier},
        {"Alt+Up", edit, Qt::Key_Down, Close::ByKey, Qt::Key_Up, Qt::AltModifier},
        {"Alt+Down", edit, Qt::Key_Down, Close::ByKey, Qt::Key_Down, Qt::AltModifier},
        {"F4", edit, Qt::Key_Down, Close::ByKey, Qt::Key_F4, Qt::NoModifier},
        {"opened by Alt+Up, closed by Alt+Up", edit, Qt::Key_Up, Close::ByKey, Qt::Key_Up, Qt::AltModifier},
        {"opened by F4, closed by Escape", edit, Qt::Key_F4, Close::ByKey, Qt::Key_Escape, Qt::NoModifier},
        {"a click on the form", edit, Qt::Key_Down, Close::ClickOnTheForm, 0, Qt::NoModifier},
        {"a click on the list's arrow", edit, Qt::Key_Down, Close::ClickOnTheArrow, 0, Qt::NoModifier},
        {"Alt+Up on a list without a text field", fixed, Qt::Key_Up, Close::ByKey, Qt::Key_Up, Qt::AltModifier},
        {"Escape on a list without a text field", fixed, Qt::Key_Down, Close::ByKey, Qt::Key_Escape, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window form;
        auto* list = new TComboBox(&form, &form, c.style);
        list->Name = "List";
        list->SetBounds(10, 10, 90, 21);
        for (const char* item : {"0  RAMP", "1  DLL", "2  JUMP", "3  END"}) list->Items.Add(item);
        list->ItemIndex = 1;
        int changes = 0;
        list->OnChange = [&changes](TObject*) { ++changes; };
        auto* cancel = Make<TButton>(form, &form, "Cancel", 200);   // the form's Escape, not the list's
        cancel->Cancel = true;
        int cancels = 0;
        cancel->OnClick = [&cancels](TObject*) { ++cancels; };
        form.Open();
        list->SetFocus();
        auto* box = static_cast<QComboBox*>(list->Widget());
        QLineEdit* field = box->lineEdit();
        if (field) field->setCursorPosition(1);   // the caret inside the text, as a click leaves it
        Press(c.openKey, c.openKey == Qt::Key_F4 ? Qt::NoModifier : Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box->view()->window()));
        Press(Qt::Key_Down);   // the next item highlighted, not chosen
        switch (c.close) {
        case Close::ByKey: Press(c.closeKey, c.closeModifiers); break;
        case Close::ClickOnTheForm:
            QTest::mouseClick(form.Widget()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
            break;
        case Close::ClickOnTheArrow:
            QTest::mouseClick(form.Widget()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              box->mapTo(form.Widget(), QPoint(box->width() - 4, box->height() / 2)));
            break;
        }
        EXPECT_FALSE(box->view()->isVisible()) << "the drop-down is closed";
        EXPECT_EQ(list->Text(), "1  DLL");
        EXPECT_EQ(changes, 0) << "nothing was chosen";
        EXPECT_EQ(cancels, 0) << "the key closed the list only";
        EXPECT_EQ(Focused(), "List");
        if (field) {
            EXPECT_EQ(field->selectedText(), "1  DLL") << "the whole text selected";
            EXPECT_EQ(field->cursorPosition(), 0) << "shown from its start";
        }
        Press(Qt::Key_2);
        EXPECT_EQ(list->Text(), "2  JUMP") << "the digit replaced the text and completed to its item";
        EXPECT_EQ(list->ItemIndex, 2);
        EXPECT_EQ(changes, 1) << "one choice";
    }
}

// A window busy with a command takes no input but a close: typing, Enter on a button and a choice
// from a list's opened drop-down go nowhere, and the keyboard stays where it was. Once the command
// is over the same keys act again.
TEST(KeyboardTest, AWindowThatRefusesInputTakesOnlyItsClose)
{
    EditAndButton form("Button");
    auto* list = new TComboBox(&form, &form);
    list->SetBounds(8, 90, 90, 21);
    for (const char* item : {"0  J_TC", "1  K_TC"}) list->Items.Add(item);
    list->Text = "1  K_TC";
    int closes = 0;
    form.OnClose = [&closes](TObject*, TCloseAction& action) {
        ++closes;
        action = TCloseAction::caNone;
    };
    form.Open();
    auto* edit = static_cast<TEdit*>(form.FindComponent("Edit"));
    auto* box = static_cast<QComboBox*>(list->Widget());
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refusing" : "taking input again");
        form.RefuseUserInput(refused);
        edit->Text = "5";
        edit->SetFocus();
        Press(Qt::Key_End);
        Press(Qt::Key_5);
        EXPECT_EQ(edit->Text(), refused ? "5" : "55");
        EXPECT_EQ(Focused(), "Edit");
        form.Button->SetFocus();
        Press(Qt::Key_Return);
        EXPECT_EQ(form.Clicks, refused ? 0 : 1);
        form.Clicks = 0;
        list->Text = "1  K_TC";
        list->SetFocus();
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box->view()->window()));
        QTest::keyClick(box->view(), Qt::Key_Up);
        QTest::keyClick(box->view(), Qt::Key_Return);
        EXPECT_EQ(list->Text(), refused ? "1  K_TC" : "0  J_TC");
        box->hidePopup();
        edit->SetFocus();
        Press(Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(closes, 1) << "the close is taken";
        closes = 0;
    }
}

// Alt+F4 is the close box by keyboard, from whichever control has the keyboard (a list without a
// text field too, which keeps the keys it has no use for): the form's close handling decides, a
// modal form closes as cancelled, and a modal form without a close box stays for its buttons.
TEST(KeyboardTest, AltF4ClosesAsTheCloseBoxDoes)
{
    using Maker = std::function<TWinControl*(TForm&)>;
    const auto list = [](TComboBox::Style style) -> Maker {
        return [style](TForm& form) {
            auto* c = new TComboBox(&form, &form, style);
            c->SetBounds(8, 40, 90, 21);
            for (const char* item : {"9600", "19200"}) c->Items.Add(item);
            c->ItemIndex = 0;
            return c;
        };
    };
    const struct {
        const char* what;
        Maker make;
    } controls[] = {
        {"an edit box", [](TForm& form) { return Make<TEdit>(form, &form, "", 40); }},
        {"a masked edit box", [](TForm& form) { return Make<TMaskEdit>(form, &form, "", 40); }},
        {"a list with a text field", list(TComboBox::Style::DropDown)},
        {"a list without a text field", list(TComboBox::Style::DropDownList)},
        {"a button", [](TForm& form) { return Make<TButton>(form, &form, "", 40); }},
        {"a radio button", [](TForm& form) { return Make<TRadioButton>(form, &form, "", 40); }},
        {"a grid", [](TForm& form) { return Make<TStringGrid>(form, &form, "", 40); }},
        {"a list box",
         [](TForm& form) {
             auto* c = Make<TListBox>(form, &form, "", 40);
             c->Items.Add("English");
             return c;
         }},
        {"a memo", [](TForm& form) { return Make<TMemo>(form, &form, "", 40); }},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.what);
        Window form;
        Make<TButton>(form, &form, "First", 8);
        TWinControl* control = c.make(form);
        control->Name = "Control";
        int closes = 0;
        form.OnClose = [&closes](TObject*, TCloseAction&) { ++closes; };
        form.Open();
        control->SetFocus();
        ASSERT_EQ(Focused(), "Control");
        Press(Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(form.Visible());

        // A modal form with a close box (the link settings, the installer's language dialog).
        Window dialog;
        dialog.BorderStyle = TFormBorderStyle::bsDialog;
        dialog.BorderIcons = biSystemMenu;
        Make<TButton>(dialog, &dialog, "Ok", 8)->ModalResult = mrOk;
        c.make(dialog)->Name = "Control";
        QTimer::singleShot(0, [&dialog] {
            if (!QTest::qWaitForWindowActive(dialog.Widget())) return;
            static_cast<TWinControl*>(dialog.FindComponent("Control"))->SetFocus();
            Press(Qt::Key_F4, Qt::AltModifier);
            if (dialog.ModalResult() == mrNone) dialog.ModalResult = mrOk;   // the test goes on
        });
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
    }

    Window dialog;
    dialog.BorderIcons = 0;
    auto* ok = Make<TButton>(dialog, &dialog, "Ok", 10);
    ok->ModalResult = mrOk;
    QTimer::singleShot(0, [&dialog] {
        if (!QTest::qWaitForWindowActive(dialog.Widget())) return;
        Press(Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(dialog.Visible()) << "no close box: the buttons decide";
        Press(Qt::Key_Return);   // the keyboard starts on OK, its only control
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
}

// Alt+F4 on a message box or a file dialog, sent to the control that has its keyboard: the box
// answers as its Escape does, the file dialog is cancelled, as by their close boxes under a
// window manager.
TEST(KeyboardTest, AltF4ClosesABoxOrAFileDialogAsItsCloseBoxDoes)
{
    auto altF4 = [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        Press(Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(dialog->isVisible());
        if (dialog->isVisible()) Press(Qt::Key_Escape);   // the test goes on
    };
    const std::pair<int, int> boxes[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}};
    for (const auto& [flags, answer] : boxes) {
        QTimer::singleShot(0, altF4);
        EXPECT_EQ(MessageBox(nullptr, "Read successfully !", "OK", flags), answer) << flags;
    }

    QTimer::singleShot(0, altF4);
    std::string chosen;
    FileDialogCall open;
    open.Title = "Open";
    open.Filter = "Parameter files|*.set";
    EXPECT_FALSE(CurrentModalSeam().FileDialog(open, chosen));
    EXPECT_EQ(chosen, "");
}

// A close that reaches a box before the user has seen it (it came with the window system's news of
// the box, ahead of its first paint) was given for the window the user saw: that window closes and
// the box goes with it, answered as cancelled. Once the box has been seen, a close is the box's.
// Each close comes as the window system's: Alt+F4 to the box's window through the application (as
// a key for a window that a box blocks, it would be dropped there), the window manager's close as
// a spontaneous close of the box.
TEST(KeyboardTest, ACloseThatReachesABoxBeforeItIsSeenClosesTheWindowBehindIt)
{
    struct Case {
        const char* what;
        bool seen;                       // the close comes once the box has been seen
        void (*close)(QWidget* box);
        bool unowned = false;            // a box without owner, asked while no window is active
    };
    const auto altF4 = [](QWidget* box) { QTest::keyClick(box->windowHandle(), Qt::Key_F4, Qt::AltModifier); };
    const auto closeBox = [](QWidget* box) {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);   // as the window system's, which sendEvent is not
        qApp->notify(box, &close);
    };
    const Case cases[] = {
        {"Alt+F4 as the box appears", false, altF4},
        {"the window manager's close as the box appears", false, closeBox},
        {"Alt+F4 on the box seen", true, altF4},
        {"Alt+F4 as a box without owner appears right after another closed", false, altF4, true},
    };
    // Acts on each box shown: queued behind its showing, as input that came with it.
    class AsABoxAppears : public QObject {
    public:
        explicit AsABoxAppears(std::function<void(QWidget*)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
                QPointer<QWidget> box = static_cast<QWidget*>(watched);
                QMetaObject::invokeMethod(this, [this, box] { if (box) act_(box); }, Qt::QueuedConnection);
            }
            return false;
        }

    private:
        std::function<void(QWidget*)> act_;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window form;
        auto* write = Make<TButton>(form, &form, "Write", 10);
        int answer = 0;
        bool closingAtAnswer = false;
        write->OnClick = [&](TObject*) {
            if (c.unowned) {
                // As between two boxes: the window system has not activated the window behind yet.
                QT_WARNING_PUSH
                QT_WARNING_DISABLE_DEPRECATED
                QApplication::setActiveWindow(nullptr);
                QT_WARNING_POP
            }
            answer = MessageBox(c.unowned ? nullptr : form.Handle(), "Write successfully !", "OK", MB_OKCANCEL);
            closingAtAnswer = form.CloseRequested();
            if (!closingAtAnswer) form.ModalResult = mrOk;
        };
        AsABoxAppears user([&c](QWidget* box) {
            if (c.seen) {
                // Drawn, and the news of it handled: what comes now the user saw it for.
                ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
            }
            c.close(box);
        });
        QTimer::singleShot(0, [write] { write->Click(); });
        const TModalResult result = form.ShowModal();
        EXPECT_EQ(answer, IDCANCEL);
        EXPECT_EQ(closingAtAnswer, !c.seen) << "the close went to the wrong window";
        EXPECT_EQ(result, c.seen ? mrOk : mrCancel);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Keeping a window above the others re-creates it in the window system; the keyboard stays in it,
// on the same control (the installer's finish page is made so while its Finish has the keyboard).
TEST(KeyboardTest, AWindowMadeToStayOnTopKeepsTheKeyboard)
{
    EditAndButton form("Finish");
    form.Open();
    form.Button->SetFocus();
    form.FormStyle = TFormStyle::fsStayOnTop;
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), form.Widget());
    EXPECT_EQ(Focused(), "Finish");
    Press(Qt::Key_Return);
    EXPECT_EQ(form.Clicks, 1);
}

} // namespace
