// The two editors keep each controller's values to that controller: shown for another one whose
// reads then go unanswered, they show nothing and write nothing; shown again for the same one,
// they keep what it last showed. The program, the real register server and calivo-sim on a
// pseudo-terminal pair; the simulator is started again with the reads silenced between the two
// showings, as a controller that stops answering.
#include <functional>

#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "calivo/profiles/Unit7.h"
#include "calivo/profiles/Unit8.h"
#include "tests/support/ProgramFixture.h"

namespace {

enum class Editor { Profiles, Program };
// What happens between the first showing (on Addr5) and the second.
enum class Between {
    OtherTab,      // the Addr6 tab is chosen: the second showing is for Addr6
    Nothing,       // the second showing is for Addr5 again
    Rescan,        // a ReScan finds the same two controllers and connects to Addr5 again
};

struct Case {
    const char* Name;
    Editor Shown;
    Between Step;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.Name; }

// Two controllers of one kind with different values in every register the editor shows.
std::vector<std::string> Controllers(Editor e)
{
    if (e == Editor::Profiles)
        return {"--slave", "5=3715",     "--slave", "6=3701",     "--set", "5:80=1",    "--set", "5:81=2",
                "--set",   "5:82=130",   "--set",   "5:83=1",     "--set", "5:84=45",   "--set", "5:88=321",
                "--set",   "5:92=1",     "--set",   "5:97=215",   "--set", "6:80=2",    "--set", "6:81=0",
                "--set",   "6:82=1230",  "--set",   "6:83=3",     "--set", "6:84=5",    "--set", "6:88=77"};
    return {"--slave", "5=4401",  "--slave", "6=4401",  "--set", "5:161=1", "--set", "5:169=30",
            "--set",   "5:175=20123", "--set", "6:161=2", "--set", "6:169=77", "--set", "6:175=19999"};
}

// Every read the editor's showing makes of `address` goes unanswered. The profile editor's read
// of the decimal point answers again after the showing's two reads of it, so that its Writes get
// as far as the cells.
std::vector<std::string> Silenced(Editor e, int address)
{
    const std::string a = std::to_string(address);
    if (e == Editor::Profiles)
        return {"--fault", a + ":80:3=silence", "--fault", a + ":86:3=silence", "--fault", a + ":91:3=silence",
                "--fault", a + ":10:3=silence*6"};
    return {"--fault", a + ":161:3=silence"};
}

// What the window shows of a controller, cell by cell, with the selectors' texts.
std::vector<std::string> Shown(TForm& form)
{
    std::vector<std::string> out;
    if (auto* f = dynamic_cast<TForm7*>(&form)) {
        for (TStringGrid* g : {f->StringGrid1, f->StringGrid2, f->StringGrid3})
            for (int r = 0; r < g->RowCount; ++r) out.push_back(g->GetCell(1, r));
        out.push_back("Profile_No " + std::string(f->ComboBox1->Text));
        out.push_back("Segment_No " + std::string(f->ComboBox2->Text) + " of " + std::to_string(f->ComboBox2->Items.Count()));
    } else {
        auto& p = static_cast<TForm8&>(form);
        for (int col = 2; col < 12; col += 3)
            for (int r = 1; r < p.StringGrid1->RowCount; ++r) out.push_back(p.StringGrid1->GetCell(col, r));
    }
    return out;
}

// What Shown gives for a window that shows nothing of any controller: empty cells, and no
// profile or segment chosen.
std::vector<std::string> NothingShown(Editor e, size_t size)
{
    std::vector<std::string> out(size);
    if (e == Editor::Profiles) {
        out[size - 2] = "Profile_No ";
        out[size - 1] = "Segment_No  of 0";
    }
    return out;
}

class EditorValuesEndToEndTest : public ProgramFixture, public ::testing::WithParamInterface<Case> {
protected:
    // Opens the editor of the connected controller from the menu and plays the user in it.
    void InEditor(const std::function<void(TForm&)>& play)
    {
        ProgramFixture::InEditor(GetParam().Shown == Editor::Profiles ? "Form7" : "Form8", play);
    }
    std::vector<std::string> WritesTo(int address) const
    {
        std::vector<std::string> out;
        for (const std::string& line : Sim->WriteLogLines())
            if (line.starts_with("slave=" + std::to_string(address) + " ")) out.push_back(line);
        return out;
    }
};

TEST_P(EditorValuesEndToEndTest, AShowingWhoseReadsFailShowsOnlyThatControllersValues)
{
    const Case c = GetParam();
    const std::vector<std::string> controllers = Controllers(c.Shown);
    StartWithSimulator(controllers, 6);
    Form1->Show();
    ASSERT_EQ(CurrentSlaveAddress, 5);

    std::vector<std::string> first;
    InEditor([&](TForm& f) { first = Shown(f); });
    ASSERT_NE(first, NothingShown(c.Shown, first.size()));
    if (c.Shown == Editor::Profiles) {
        EXPECT_EQ(first[0], "1  SP1");
        EXPECT_EQ(first[2], "01.30");
    } else {
        EXPECT_EQ(first[0], "1  1--4");
        EXPECT_EQ(first[8], "00.30");
    }

    int second = 5;
    if (c.Step == Between::OtherTab) {
        Form1->PageControl1->UserSelectTab(1);
        second = 6;
    } else if (c.Step == Between::Rescan) {
        Form1->ToolButton8Click(Form1);
        ASSERT_EQ(Form1->PageControl1->PageCount(), 2);
    }
    ASSERT_EQ(CurrentSlaveAddress, second);
    std::vector<std::string> options = controllers;
    const std::vector<std::string> silenced = Silenced(c.Shown, second);
    options.insert(options.end(), silenced.begin(), silenced.end());
    RestartSimulator(options);
    Dialogs->Boxes.clear();

    InEditor([&](TForm& f) {
        const std::vector<std::string> now = Shown(f);
        if (c.Step == Between::Nothing) {
            // The same controller: what it last showed stays, and no box says anything.
            EXPECT_EQ(now, first);
            return;
        }
        EXPECT_EQ(now, NothingShown(c.Shown, now.size()));
        // The program editor says that the controller did not answer; the profile editor
        // says nothing of a read that fails.
        if (c.Shown == Editor::Program)
            EXPECT_EQ(Dialogs->BoxSummaries(),
                      std::vector<std::string>{"FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN "
                                               "CLICK THE Read BUTTON!"});
        else
            EXPECT_TRUE(Dialogs->Boxes.empty());

        if (auto* p = dynamic_cast<TForm7*>(&f)) {
            // A segment type chosen in the list lays out its rows with no values: the segment
            // last read was the other controller's.
            p->StringGrid3->SelectCell(1, 0);
            ASSERT_TRUE(p->ComboBox3->Visible);
            p->ComboBox3->UserSelect(1);
            EXPECT_EQ(p->StringGrid3->GetCell(0, 5), "DLLT");
            for (int r = 1; r < 9; ++r) EXPECT_EQ(p->StringGrid3->GetCell(1, r), "") << "segment row " << r;
        }

        // Every Write is refused on the empty cells before anything is sent, and says why.
        std::vector<TButton*> writes;
        if (auto* p = dynamic_cast<TForm7*>(&f)) writes = {p->Button2, p->Button4, p->Button3};
        else writes = {static_cast<TForm8&>(f).Button2};
        for (TButton* b : writes) {
            Dialogs->Boxes.clear();
            b->Click();
            ASSERT_EQ(Dialogs->Boxes.size(), 1u) << b->Name;
            EXPECT_EQ(Dialogs->Boxes[0].Text, "'' is not a valid integer value.") << b->Name;
        }
    });
    EXPECT_EQ(WritesTo(second), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Editors, EditorValuesEndToEndTest,
    ::testing::Values(Case{"ProfilesOnAnotherAddress", Editor::Profiles, Between::OtherTab},
                      Case{"ProfilesOnTheSameController", Editor::Profiles, Between::Nothing},
                      Case{"ProfilesAfterARescan", Editor::Profiles, Between::Rescan},
                      Case{"ProgramOnAnotherAddress", Editor::Program, Between::OtherTab},
                      Case{"ProgramOnTheSameController", Editor::Program, Between::Nothing},
                      Case{"ProgramAfterARescan", Editor::Program, Between::Rescan}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// An edit open over one controller's value is not carried to another: the editor shown for a
// controller that does not answer keeps no edit of the one before, so a click on another cell
// puts nothing into the page.
class EditorEditEndToEndTest : public ProgramFixture, public ::testing::WithParamInterface<Editor> {};

TEST_P(EditorEditEndToEndTest, AnOpenEditStaysWithItsController)
{
    const Editor e = GetParam();
    const char* form = e == Editor::Profiles ? "Form7" : "Form8";
    const std::vector<std::string> controllers = Controllers(e);
    StartWithSimulator(controllers, 6);
    Form1->Show();
    ASSERT_EQ(CurrentSlaveAddress, 5);
    // The edit box over DLAY (01.30), or over TIMR, left open as the editor is closed.
    ProgramFixture::InEditor(form, [&](TForm& f) {
        if (auto* p = dynamic_cast<TForm7*>(&f)) {
            p->StringGrid1->SelectCell(1, 2);
            ASSERT_TRUE(p->Edit1->Visible);
            ASSERT_EQ(std::string(p->Edit1->Text), "01.30");
        } else {
            auto& g = static_cast<TForm8&>(f);
            g.StringGrid1->SelectCell(2, 13);
            ASSERT_TRUE(g.Edit1->Visible);
            ASSERT_NE(std::string(g.Edit1->Text), "");
        }
    });

    Form1->PageControl1->UserSelectTab(1);
    ASSERT_EQ(CurrentSlaveAddress, 6);
    std::vector<std::string> options = controllers;
    options.insert(options.end(), {"--silent", "6"});
    RestartSimulator(options);
    ProgramFixture::InEditor(form, [&](TForm& f) {
        if (auto* p = dynamic_cast<TForm7*>(&f)) p->StringGrid1->SelectCell(1, 0);
        else static_cast<TForm8&>(f).StringGrid1->SelectCell(2, 10);   // CYCL
        const std::vector<std::string> now = Shown(f);
        EXPECT_EQ(now, NothingShown(e, now.size()));
    });
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorEditEndToEndTest, ::testing::Values(Editor::Profiles, Editor::Program),
                         [](const ::testing::TestParamInfo<Editor>& info) {
                             return std::string(info.param == Editor::Profiles ? "Profiles" : "Program");
                         });

} // namespace
