// Every write of the two editors goes to a controller of the series the editor was shown for, or
// nowhere: each first identifies the controller at the editor's address. The program, the real
// register server and calivo-sim on a pseudo-terminal pair. Each command runs twice in one
// showing: on the controller the editor was shown for, which gives what the command writes, then
// after the simulator was started again with another controller at that address (another series,
// the same series with other values, or one that does not answer).
#include <tuple>

#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "calivo/profiles/Unit7.h"
#include "calivo/profiles/Unit8.h"
#include "tests/support/ProgramFixture.h"

namespace {

// Every command of the editors that sends a write.
enum class Command {
    GlobalWrite,     // profile editor: Global Data's Write
    ProfileWrite,    // Profile Data's Write
    SegmentWrite,    // Segment Data's Write
    Restore,         // Special Func's Restore of a backup of profile 1
    ProfileChoice,   // Profile_No 5 chosen: the profile selector is written
    SegmentChoice,   // Segment_No 1 chosen: the segment selector is written
    Backup,          // Special Func's Backup, which moves the selectors as it reads
    Export,          // Special Func's text export, likewise
    ProgramWrite,    // program editor: its Write
};
// The controller at the editor's address when the command runs the second time.
enum class Then { OtherSeries, SameSeries, NoAnswer };

using Case = std::tuple<Command, Then>;

constexpr const char* CommandNames[] = {"GlobalWrite",   "ProfileWrite",  "SegmentWrite", "Restore",     "ProfileChoice",
                                        "SegmentChoice", "Backup",        "Export",       "ProgramWrite"};
constexpr const char* ThenNames[] = {"OtherSeries", "SameSeries", "NoAnswer"};
void PrintTo(Command c, std::ostream* out) { *out << CommandNames[static_cast<int>(c)]; }
void PrintTo(Then t, std::ostream* out) { *out << ThenNames[static_cast<int>(t)]; }

bool InProgramEditor(Command c) { return c == Command::ProgramWrite; }

// The editor is shown for the controller at address 2 (the tab chosen); address 1 holds another of
// its series that no command may touch.
struct Controllers {
    const char* Shown;        // the model the editor is shown for
    const char* SameSeries;   // another model of its series, with other values in what the editor shows
    const char* Other;        // a model of another series
    std::vector<std::string> ShownValues, SameSeriesValues;
};
const Controllers ProfileModels{"3715", "3701", "1150",
                                {"--set", "2:80=1", "--set", "2:81=2", "--set", "2:82=130", "--set", "2:84=45"},
                                {"--set", "2:80=2", "--set", "2:81=0", "--set", "2:82=1230", "--set", "2:84=5"}};
const Controllers ProgramModels{"4401", "4450", "4201",
                                {"--set", "2:169=30", "--set", "2:175=20123"},
                                {"--set", "2:169=77", "--set", "2:175=19999"}};

std::vector<std::string> Simulated(const char* model, const Controllers& m, const std::vector<std::string>& values)
{
    std::vector<std::string> options = {"--slave", std::string("1=") + m.Shown, "--slave", std::string("2=") + model};
    options.insert(options.end(), values.begin(), values.end());
    return options;
}

// What the window shows of a controller, cell by cell, with the selectors' texts.
std::vector<std::string> Shown(TForm& form)
{
    std::vector<std::string> out;
    if (auto* f = dynamic_cast<TForm7*>(&form)) {
        for (TStringGrid* g : {f->StringGrid1, f->StringGrid2, f->StringGrid3})
            for (int r = 0; r < g->RowCount; ++r) out.push_back(g->GetCell(0, r) + "=" + g->GetCell(1, r));
        out.push_back("Profile_No " + std::string(f->ComboBox1->Text));
        out.push_back("Segment_No " + std::string(f->ComboBox2->Text));
    } else {
        auto& p = static_cast<TForm8&>(form);
        for (int col = 0; col < p.StringGrid1->ColCount; ++col)
            for (int r = 1; r < p.StringGrid1->RowCount; ++r) out.push_back(p.StringGrid1->GetCell(col, r));
    }
    return out;
}

class EditorWriteEndToEndTest : public ProgramFixture, public ::testing::WithParamInterface<Case> {
protected:
    std::string BackupFile() const { return (Folder() / "P1.pst").string(); }
    void Run(Command c, TForm& form)
    {
        Dialogs->Boxes.clear();
        if (InProgramEditor(c)) {
            static_cast<TForm8&>(form).Button2->Click();
            return;
        }
        auto& f = static_cast<TForm7&>(form);
        switch (c) {
        case Command::GlobalWrite: f.Button2->Click(); break;
        case Command::ProfileWrite: f.Button4->Click(); break;
        case Command::SegmentWrite: f.Button3->Click(); break;
        case Command::Restore:
            Dialogs->QueueFile(BackupFile());
            f.Button6->Click();
            break;
        case Command::ProfileChoice: f.ComboBox1->UserSelect(4); break;
        case Command::SegmentChoice: f.ComboBox2->UserSelect(1); break;
        case Command::Backup:
            Dialogs->QueueFile(BackupFile());
            f.Button5->Click();
            break;
        case Command::Export:
            Dialogs->QueueFile((Folder() / "P1.txt").string());
            f.Button7->Click();
            break;
        case Command::ProgramWrite: break;
        }
    }
    // The requests the simulator received, without their replies.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        for (const std::string& line : Sim->LogLines()) out.push_back(line.substr(0, line.find(" reply")));
        return out;
    }
    // The user in the editor shown for the controller at address 2.
    void Play(TForm& f);
};

TEST_P(EditorWriteEndToEndTest, AWriteGoesOnlyToAControllerOfTheSeriesTheEditorWasShownFor)
{
    const Command command = std::get<0>(GetParam());
    const Controllers& models = InProgramEditor(command) ? ProgramModels : ProfileModels;
    StartWithSimulator(Simulated(models.Shown, models, models.ShownValues), 2);
    Form1->Show();
    Form1->PageControl1->UserSelectTab(1);
    ASSERT_EQ(CurrentSlaveAddress, 2);
    ASSERT_EQ(ModelCode, std::stoi(models.Shown));

    bool played = false;
    Dialogs->OnModal(InProgramEditor(command) ? "Form8" : "Form7", [&](TForm& f) {
        played = true;
        Play(f);
        f.ModalResult = mrOk;
    });
    Form1->RumvelSivlan1->Click();
    EXPECT_TRUE(played);
}

void EditorWriteEndToEndTest::Play(TForm& f)
{
    const auto [command, then] = GetParam();
    const Controllers& models = InProgramEditor(command) ? ProgramModels : ProfileModels;
    if (command == Command::Restore) {
        Dialogs->QueueFile(BackupFile());
        static_cast<TForm7&>(f).Button5->Click();
    }
    const std::size_t written = Sim->WriteLogLines().size();
    Run(command, f);
    const std::vector<std::string> all = Sim->WriteLogLines();
    const std::vector<std::string> own(all.begin() + static_cast<std::ptrdiff_t>(written), all.end());
    const std::vector<std::string> ownBoxes = Dialogs->BoxSummaries();
    ASSERT_FALSE(own.empty()) << "the command writes nothing to the controller it was shown for";
    for (const MessageBoxCall& box : Dialogs->Boxes)
        ASSERT_TRUE(box.Caption != "Warning" && box.Caption != "FAILED!") << box.Caption << ": " << box.Text;
    const std::vector<std::string> before = Shown(f);

    if (then == Then::OtherSeries) RestartSimulator(Simulated(models.Other, models, {}));
    if (then == Then::SameSeries) RestartSimulator(Simulated(models.SameSeries, models, models.SameSeriesValues));
    if (then == Then::NoAnswer) RestartSimulator(Simulated(models.Shown, models, {"--silent", "2"}));
    Run(command, f);

    const std::vector<std::string> requests = Requests();
    const std::vector<std::string> writes = Sim->WriteLogLines();   // a silent address takes writes too
    if (then == Then::SameSeries) {
        // What the editor shows, as it wrote it to the controller it was shown for, after the
        // identification and not a request before it.
        EXPECT_EQ(writes, own);
        EXPECT_EQ(Dialogs->BoxSummaries(), ownBoxes);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 2),
                  (std::vector<std::string>{"read slave=2 fc=3 start=5 count=1", "read slave=2 fc=3 start=140 count=1"}));
        return;
    }
    EXPECT_EQ(writes, std::vector<std::string>{});
    EXPECT_EQ(Shown(f), before) << "the window shows what it showed before the command";
    if (then == Then::OtherSeries) {
        const std::string done = command == Command::Backup || command == Command::Export
                                     ? "nothing was saved and nothing was written to it."
                                     : "nothing was written to it.";
        ASSERT_EQ(Dialogs->Boxes.size(), 1u) << ::testing::PrintToString(Dialogs->BoxSummaries());
        const MessageBoxCall& box = Dialogs->Boxes[0];
        EXPECT_EQ(box.Text, std::string("ADDR 2 holds model ") + models.Other +
                                ", of another series than the editor was shown for (model " + models.Shown +
                                "): " + done);
        EXPECT_EQ(box.Caption, "Warning");
        EXPECT_EQ(box.Flags, MB_OK | MB_ICONWARNING);
        EXPECT_EQ(box.Owner, f.Handle());
        return;
    }
    // No answer: the identification's reads of register 5 are all that went out, and the
    // editor says so as it says that a read failed.
    std::string failure = "Warning: Read Model Error! Nothing was written.";
    if (command == Command::Restore) failure = "Warning: Read Model Error! Nothing was restored.";
    if (command == Command::Backup || command == Command::Export) failure = "Warning: Read Model Error! Nothing was saved.";
    if (command == Command::ProgramWrite)
        failure = "FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE Read BUTTON!";
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{failure});
    EXPECT_FALSE(requests.empty());
    for (const std::string& r : requests) EXPECT_EQ(r, "read slave=2 fc=3 start=5 count=1");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, EditorWriteEndToEndTest,
    ::testing::Combine(::testing::Values(Command::GlobalWrite, Command::ProfileWrite, Command::SegmentWrite,
                                         Command::Restore, Command::ProfileChoice, Command::SegmentChoice,
                                         Command::Backup, Command::Export, Command::ProgramWrite),
                       ::testing::Values(Then::OtherSeries, Then::SameSeries, Then::NoAnswer)),
    [](const ::testing::TestParamInfo<Case>& info) {
        return std::string(CommandNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
               ThenNames[static_cast<int>(std::get<1>(info.param))];
    });

}  // namespace
