// The profile editor's lists beside a screen reader: the program on an X display whose
// accessibility bus has a client watching the focus (ScreenReaderDesktop), which holds every key
// back until the client has seen it. Keys come from the X server, as a user's. A choice made in a
// list's opened drop-down (Alt+Down, an arrow, Enter) is one command, as without the screen
// reader: one identification and at most one box; afterwards the list has the keyboard with its
// whole text selected, so the next key is a new choice.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/profiles/Unit7.h"
#include "calivo/profiles/Unit8.h"
#include "tests/support/EditorEndToEnd.h"
#include "tests/support/ScreenReaderDesktop.h"

namespace {

using namespace editor_e2e;

// Handles events until `done` holds (bounded), then a while longer: a second command, were one to
// come, comes once the screen reader's client has answered for the key.
template <class Done>
void Settle(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 15000) QTest::qWait(10);
    QTest::qWait(1000);
}

QComboBox* Box(TComboBox* list) { return static_cast<QComboBox*>(list->Widget()); }
std::string SelectedText(TComboBox* list) { return Box(list)->lineEdit()->selectedText().toStdString(); }

// Alt+Down opens the list, Down moves to the next item, Enter chooses it: each key once the one
// before has taken effect, or Down and Enter typed ahead, 40 ms apart.
enum class Pace { KeyByKey, TypedAhead };
void ChooseNextInDropDown(TComboBox* list, Pace pace = Pace::KeyByKey)
{
    ScreenReaderDesktop::PressKeys({"alt+Down"});
    Settle([&] { return Box(list)->view()->isVisible(); });
    ASSERT_TRUE(Box(list)->view()->isVisible()) << "Alt+Down opens the list";
    if (pace == Pace::TypedAhead) return ScreenReaderDesktop::PressKeys({"Down", "Return"});
    const int next = Box(list)->view()->currentIndex().row() + 1;
    ScreenReaderDesktop::PressKeys({"Down"});
    Settle([&] { return Box(list)->view()->currentIndex().row() == next; });
    ASSERT_EQ(Box(list)->view()->currentIndex().row(), next) << "Down moves to the next item";
    ScreenReaderDesktop::PressKeys({"Return"});
}

enum class DropDownList { SegmentType, ProfileNo };
struct DropDownCase {
    const char* Name;
    DropDownList List;
    bool OtherSeries;   // a controller of another series has taken the editor's address
    Pace Keys;
};
std::ostream& operator<<(std::ostream& out, const DropDownCase& c) { return out << c.Name; }

class ScreenReaderEndToEndTest : public EditorEndToEndTest {
protected:
    static long Identifications(const std::vector<std::string>& requests)
    {
        return std::count(requests.begin(), requests.end(), Identification[0]);
    }

    // The profile editor shown for the controller at address 2, active, with the keyboard on `list`.
    void InProfileEditor(DropDownList which, const std::function<void(TForm7&, TComboBox*)>& play)
    {
        ASSERT_TRUE(QAccessible::isActive()) << "the accessibility bridge talks to the screen reader";
        Connect(ProfileModels);
        InEditor("Form7", [&](TForm& form) {
            auto& f = static_cast<TForm7&>(form);
            f.Widget()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
            TComboBox* list = f.ComboBox1;
            if (which == DropDownList::SegmentType) {
                f.StringGrid3->SelectCell(1, 0);   // the list over SGTY's value
                list = f.ComboBox3;
                ASSERT_TRUE(list->Visible);
            }
            // A click into the list's text, as the user's, leaves the pointer over the list.
            const QPoint text = Box(list)->mapToGlobal(QPoint(Box(list)->width() / 3, Box(list)->height() / 2));
            ScreenReaderDesktop::Click(text.x(), text.y());
            Settle([&] { return ControlOfWidget(QApplication::focusWidget()) == list; });
            ASSERT_EQ(ControlOfWidget(QApplication::focusWidget()), list);
            play(f, list);
            EXPECT_FALSE(ScreenReaderDesktop::FocusMoves().empty()) << "the screen reader was told of the focus";
        });
    }
};

class ScreenReaderDropDownTest : public ScreenReaderEndToEndTest, public ::testing::WithParamInterface<DropDownCase> {};

TEST_P(ScreenReaderDropDownTest, AChoiceInTheOpenedListIsOneCommand)
{
    const DropDownCase c = GetParam();
    InProfileEditor(c.List, [&](TForm7&, TComboBox* list) {
        const std::string shown = list->Text;
        const int next = list->ItemIndex + 1;
        if (c.OtherSeries) Replace(ProfileModels, Then::OtherSeries);
        Dialogs->Boxes.clear();
        DialogsTakeTheKeyboard();
        const size_t from = Requests().size();

        ChooseNextInDropDown(list, c.Keys);
        const size_t expected = c.OtherSeries ? 2 : c.List == DropDownList::SegmentType ? 3 : 9;
        Settle([&] { return Requests(from).size() >= expected && !Box(list)->view()->isVisible(); });

        const std::vector<std::string> requests = Requests(from);
        EXPECT_EQ(Identifications(requests), 1) << "one command, so one identification";
        EXPECT_EQ(requests.size(), expected);
        if (c.OtherSeries) {
            const bool reads = c.List == DropDownList::SegmentType;
            EXPECT_EQ(Dialogs->BoxSummaries(),
                      std::vector<std::string>{OtherSeriesBox(ProfileModels, reads ? "nothing was read from it."
                                                                                   : "nothing was written to it.")});
            EXPECT_EQ(std::string(list->Text), shown) << "the list shows again what the grids show";
            EXPECT_EQ(Sim->WriteLogLines(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{});
            EXPECT_EQ(list->ItemIndex, next);
        }
        EXPECT_EQ(ControlOfWidget(QApplication::focusWidget()), list) << "the keyboard stays on the list";
        EXPECT_EQ(SelectedText(list), std::string(list->Text)) << "its whole text selected";
    });
}

INSTANTIATE_TEST_SUITE_P(
    DropDowns, ScreenReaderDropDownTest,
    ::testing::Values(DropDownCase{"SegmentType_SameSeries", DropDownList::SegmentType, false, Pace::KeyByKey},
                      DropDownCase{"SegmentType_SameSeries_TypedAhead", DropDownList::SegmentType, false, Pace::TypedAhead},
                      DropDownCase{"SegmentType_OtherSeries", DropDownList::SegmentType, true, Pace::KeyByKey},
                      DropDownCase{"ProfileNo_OtherSeries", DropDownList::ProfileNo, true, Pace::KeyByKey},
                      DropDownCase{"ProfileNo_OtherSeries_TypedAhead", DropDownList::ProfileNo, true, Pace::TypedAhead}),
    [](const ::testing::TestParamInfo<DropDownCase>& info) { return std::string(info.param.Name); });

// A profile chosen in the opened list and written; the digit typed next replaces it and is the
// next choice.
TEST_F(ScreenReaderEndToEndTest, TypingAfterAChoiceInTheOpenedListReplacesIt)
{
    InProfileEditor(DropDownList::ProfileNo, [&](TForm7&, TComboBox* list) {
        ASSERT_EQ(std::string(list->Text), "1");
        size_t from = Requests().size();
        ChooseNextInDropDown(list);
        Settle([&] { return Sim->WriteLogLines().size() >= 1 && Requests(from).size() >= 9; });
        EXPECT_EQ(Identifications(Requests(from)), 1);
        EXPECT_EQ(std::string(list->Text), "2");
        EXPECT_EQ(SelectedText(list), "2") << "the choice is selected";

        from = Requests().size();
        ScreenReaderDesktop::PressKeys({"3"});
        Settle([&] { return Sim->WriteLogLines().size() >= 2 && Requests(from).size() >= 9; });
        EXPECT_EQ(Identifications(Requests(from)), 1) << "the typed digit is one more command";
        EXPECT_EQ(Sim->WriteLogLines(), (std::vector<std::string>{"slave=2 start=86 words=0002 result=applied",
                                                                 "slave=2 start=86 words=0003 result=applied"}));
        EXPECT_EQ(std::string(list->Text), "3");
    });
}

// The list over SGTY's value opened and closed without a choice (the next item highlighted
// meanwhile): nothing runs, and the list has its whole text selected, so the digit typed next is
// the type chosen, one command, and Segment Data's Write writes that type with its own rows.
class ScreenReaderClosedDropDownTest : public ScreenReaderEndToEndTest,
                                       public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenReaderClosedDropDownTest, TheDigitTypedNextIsTheTypeWritten)
{
    // The registers after SGTY (92) that each segment type's rows use.
    const std::vector<std::vector<int>> rowsOfType = {{93, 94, 95, 96}, {95, 96, 97}, {98, 99}, {99, 100}};
    InProfileEditor(DropDownList::SegmentType, [&](TForm7& f, TComboBox* list) {
        const std::string shown = list->Text;
        const int type = (list->ItemIndex + 2) % 4;   // neither the one shown nor the one highlighted
        Dialogs->Boxes.clear();
        DialogsTakeTheKeyboard();
        size_t from = Requests().size();

        ScreenReaderDesktop::PressKeys({"alt+Down"});
        Settle([&] { return Box(list)->view()->isVisible(); });
        ASSERT_TRUE(Box(list)->view()->isVisible()) << "Alt+Down opens the list";
        ScreenReaderDesktop::PressKeys({"Down", GetParam()});
        Settle([&] { return !Box(list)->view()->isVisible(); });
        EXPECT_FALSE(Box(list)->view()->isVisible()) << GetParam() << " closes the list";
        EXPECT_EQ(Requests(from), std::vector<std::string>{}) << "nothing was chosen";
        EXPECT_EQ(std::string(list->Text), shown);
        EXPECT_EQ(ControlOfWidget(QApplication::focusWidget()), list) << "the keyboard stays on the list";
        EXPECT_EQ(SelectedText(list), shown) << "its whole text selected";

        ScreenReaderDesktop::PressKeys({std::to_string(type)});
        Settle([&] { return Requests(from).size() >= 3; });
        EXPECT_EQ(Identifications(Requests(from)), 1) << "the digit is one command";
        EXPECT_EQ(Requests(from).size(), 3u) << "the identification and the decimal point";
        EXPECT_EQ(list->ItemIndex, type);
        ASSERT_EQ(std::string(list->Text).substr(0, 1), std::to_string(type));

        from = Requests().size();
        f.Button3->Click();   // Segment Data's Write
        Settle([&] { return !Dialogs->BoxSummaries().empty(); });
        EXPECT_EQ(Identifications(Requests(from)), 1);
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Write successfully !"});
        const std::vector<std::string> log = Sim->WriteLogLines();
        std::vector<std::string> written;
        for (const std::string& line : log) written.push_back(line.substr(0, line.find(" words=")));
        std::vector<std::string> expected = {"slave=2 start=92"};
        for (const int reg : rowsOfType[static_cast<size_t>(type)])
            expected.push_back("slave=2 start=" + std::to_string(reg));
        EXPECT_EQ(written, expected) << "the type typed, with its own rows";
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], "slave=2 start=92 words=000" + std::to_string(type) + " result=applied");
    });
}

// Keys typed while an editor reads from a controller that does not answer at once go nowhere, as
// they do without the screen reader, which hands them back only after the read has ended: they
// must not act then. In the profile editor Tab, Tab and a digit would choose a profile (written
// at once); in the program editor Tab and Enter would press Write.
struct TypeAheadCase {
    const char* Name;
    const Controllers* Models;
    const char* Form;
    const char* Fault;   // the read's first request goes unanswered twice
    bool Opening;        // typed while the editor opens (its showing reads), else during Read
    std::vector<std::string> Keys;
    const char* Request;   // the request that waits
};
std::ostream& operator<<(std::ostream& out, const TypeAheadCase& c) { return out << c.Name; }

class ScreenReaderTypeAheadTest : public ScreenReaderEndToEndTest, public ::testing::WithParamInterface<TypeAheadCase> {};

TEST_P(ScreenReaderTypeAheadTest, KeysTypedWhileAnEditorReadsGoNowhere)
{
    const TypeAheadCase c = GetParam();
    ASSERT_TRUE(QAccessible::isActive());
    Connect(*c.Models);
    std::vector<std::string> slow = Simulated(c.Models->Shown, *c.Models, c.Models->ShownValues);
    slow.insert(slow.end(), {"--fault", c.Fault});
    pid_t typing = 0;
    if (c.Opening) {
        RestartSimulator(slow);
        Form1->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
        typing = ScreenReaderDesktop::PressKeysLater(1000, c.Keys);
    }
    InEditor(c.Form, [&](TForm& f) {
        TButton* read = c.Form == std::string("Form7") ? static_cast<TForm7&>(f).Button1 : static_cast<TForm8&>(f).Button1;
        if (!c.Opening) {
            f.Widget()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
            RestartSimulator(slow);
            typing = ScreenReaderDesktop::PressKeysLater(500, c.Keys);
            const QPoint centre = read->Widget()->mapToGlobal(read->Widget()->rect().center());
            ScreenReaderDesktop::Click(centre.x(), centre.y());
        }
        Dialogs->Boxes.clear();
        DialogsTakeTheKeyboard();
        // Events are handled once the read has ended; the keys came while it waited.
        Settle([&] { return Requests().size() >= 5; });
        ScreenReaderDesktop::WaitFor(typing);
        QTest::qWait(3000);   // the screen reader's answers for the keys came long before

        const std::vector<std::string> requests = Requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), c.Request), 3) << "the read waited for two tries";
        EXPECT_EQ(Identifications(requests), 1) << "the read alone identified the controller";
        EXPECT_EQ(Sim->WriteLogLines(), std::vector<std::string>{}) << "nothing was written";
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{});
        EXPECT_EQ(ControlOfWidget(QApplication::focusWidget()), read) << "the keyboard stays on Read";
        if (c.Form == std::string("Form7")) {
            EXPECT_EQ(std::string(static_cast<TForm7&>(f).ComboBox1->Text), "1") << "no profile was chosen";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Editors, ScreenReaderTypeAheadTest,
    ::testing::Values(TypeAheadCase{"ProfileRead", &ProfileModels, "Form7", "2:80:3=silence*2", false, {"Tab", "Tab", "3"},
                                    "read slave=2 fc=3 start=80 count=5"},
                      TypeAheadCase{"ProgramRead", &ProgramModels, "Form8", "2:8:3=silence*2", false, {"Tab", "Return"},
                                    "read slave=2 fc=3 start=8 count=3"},
                      TypeAheadCase{"ProgramOpening", &ProgramModels, "Form8", "2:8:3=silence*2", true, {"Tab", "Return"},
                                    "read slave=2 fc=3 start=8 count=3"}),
    [](const ::testing::TestParamInfo<TypeAheadCase>& info) { return std::string(info.param.Name); });

// A main-window list opened and closed by keys typed in bursts (5 ms apart, faster than the
// screen reader answers for each): Alt+Down opens the list's drop-down, never the menu, and a digit
// typed right after the key that closes the drop-down reaches the list, where it chooses.
TEST_F(ScreenReaderEndToEndTest, KeysTypedInBurstsOpenAndCloseAMainWindowList)
{
    ASSERT_TRUE(QAccessible::isActive());
    StartWithSimulator({"--slave", "1=1150"}, 1);
    DialogsTakeTheKeyboard();
    Form1->Show();
    ASSERT_EQ(ModelCode, 1150);
    Form1->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    Form1->StringGrid1->SetFocus();
    Form1->StringGrid1->SelectCell(2, 18);   // OUT1 takes a choice from its list
    TComboBox* list = Form1->ComboBox1;
    ASSERT_TRUE(list->Visible);
    const QPoint text = Box(list)->mapToGlobal(QPoint(Box(list)->width() / 3, Box(list)->height() / 2));
    ScreenReaderDesktop::Click(text.x(), text.y());
    Settle([&] { return ControlOfWidget(QApplication::focusWidget()) == list; });
    ASSERT_EQ(ControlOfWidget(QApplication::focusWidget()), list);

    for (const char* close : {"Escape", "alt+Up", "alt+Down", "Escape", "alt+Up", "alt+Down"}) {
        ScreenReaderDesktop::PressKeys({"alt+Down"}, 5);
        Settle([&] { return QApplication::activePopupWidget() != nullptr; });
        ASSERT_TRUE(Box(list)->view()->isVisible()) << "Alt+Down opens the drop-down";
        EXPECT_EQ(QApplication::activePopupWidget(), Box(list)->view()->window()) << "and no menu";
        const int digit = list->ItemIndex == 1 ? 0 : 1;
        ScreenReaderDesktop::PressKeys({close, std::to_string(digit)}, 5);
        Settle([&] { return list->ItemIndex == digit && !QApplication::activePopupWidget(); });
        EXPECT_FALSE(QApplication::activePopupWidget()) << close << " closes the drop-down";
        ASSERT_EQ(list->ItemIndex, digit) << "the digit typed after " << close << " chose its item";
        EXPECT_EQ(ControlOfWidget(QApplication::focusWidget()), list);
    }
}

INSTANTIATE_TEST_SUITE_P(CloseKeys, ScreenReaderClosedDropDownTest,
                         ::testing::Values("Escape", "alt+Up", "alt+Down", "F4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '+'), name.end());
                             return name;
                         });

}  // namespace
