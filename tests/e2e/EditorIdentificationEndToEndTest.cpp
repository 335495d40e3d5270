// Every command of the two editors that talks to the controller goes to a controller of the series
// the editor was shown for, or nowhere: each first identifies the controller at the editor's
// address, a read as well as a write. The program, the real register server and calivo-sim on a
// pseudo-terminal pair. Each command runs twice: on the controller the editor was shown for,
// which gives what the command sends, then after the simulator was started again with another
// controller at that address (another series, the same series with other values, or one that
// does not answer).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "calivo/profiles/Unit7.h"
#include "calivo/profiles/Unit8.h"
#include "tests/support/EditorEndToEnd.h"

namespace {

using namespace editor_e2e;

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

const char* const NoControllerBox =
    "FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE Read BUTTON!";

// ---------------------------------------------------------------------------------------------
// Writes.

// Every command of the editors that sends a write.
enum class Command {
    GlobalWrite,        // profile editor: Global Data's Write
    ProfileWrite,       // Profile Data's Write
    SegmentWrite,       // Segment Data's Write
    Restore,            // Special Func's Restore of a backup of profile 1
    ProfileChoice,      // Profile_No 5 chosen: the profile selector is written
    SegmentChoice,      // Segment_No 1 chosen: the segment selector is written
    SpecialFuncChoice,  // Special Func's Profile_No 3 chosen: Profile_No's number is sent again
    Backup,             // Special Func's Backup, which moves the selectors as it reads
    Export,             // Special Func's text export, likewise
    ProgramWrite,       // program editor: its Write
};
using WriteCase = std::tuple<Command, Then>;

constexpr const char* CommandNames[] = {"GlobalWrite",   "ProfileWrite",      "SegmentWrite", "Restore",
                                        "ProfileChoice", "SegmentChoice",     "SpecialFuncChoice",
                                        "Backup",        "Export",            "ProgramWrite"};
void PrintTo(Command c, std::ostream* out) { *out << CommandNames[static_cast<int>(c)]; }

bool InProgramEditor(Command c) { return c == Command::ProgramWrite; }

class EditorWriteEndToEndTest : public EditorEndToEndTest, public ::testing::WithParamInterface<WriteCase> {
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
        case Command::SpecialFuncChoice: f.ComboBox4->UserSelect(2); break;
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
    // The user in the editor shown for the controller at address 2.
    void Play(TForm& f);
};

TEST_P(EditorWriteEndToEndTest, AWriteGoesOnlyToAControllerOfTheSeriesTheEditorWasShownFor)
{
    const Command command = std::get<0>(GetParam());
    Connect(InProgramEditor(command) ? ProgramModels : ProfileModels);
    InEditor(InProgramEditor(command) ? "Form8" : "Form7", [&](TForm& f) { Play(f); });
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

    Replace(models, then);
    Run(command, f);

    const std::vector<std::string> requests = Requests();
    const std::vector<std::string> writes = Sim->WriteLogLines();   // a silent address takes writes too
    if (then == Then::SameSeries) {
        // What the editor shows, as it wrote it to the controller it was shown for, after the
        // identification and not a request before it.
        EXPECT_EQ(writes, own);
        EXPECT_EQ(Dialogs->BoxSummaries(), ownBoxes);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 2), Identification);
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
        EXPECT_EQ(Dialogs->BoxSummaries()[0], OtherSeriesBox(models, done));
        EXPECT_EQ(box.Flags, MB_OK | MB_ICONWARNING);
        EXPECT_EQ(box.Owner, f.Handle());
        ExpectOnlyTheIdentification(requests);
        return;
    }
    // No answer: the identification's reads of register 5 are all that went out, and the
    // editor says so as it says that a read failed.
    std::string failure = "Warning: Read Model Error! Nothing was written.";
    if (command == Command::Restore) failure = "Warning: Read Model Error! Nothing was restored.";
    if (command == Command::Backup || command == Command::Export) failure = "Warning: Read Model Error! Nothing was saved.";
    if (command == Command::ProgramWrite) failure = NoControllerBox;
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{failure});
    EXPECT_FALSE(requests.empty());
    for (const std::string& r : requests) EXPECT_EQ(r, "read slave=2 fc=3 start=5 count=1");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, EditorWriteEndToEndTest,
    ::testing::Combine(::testing::Values(Command::GlobalWrite, Command::ProfileWrite, Command::SegmentWrite,
                                         Command::Restore, Command::ProfileChoice, Command::SegmentChoice,
                                         Command::SpecialFuncChoice, Command::Backup, Command::Export,
                                         Command::ProgramWrite),
                       ::testing::Values(Then::OtherSeries, Then::SameSeries, Then::NoAnswer)),
    [](const ::testing::TestParamInfo<WriteCase>& info) {
        return std::string(CommandNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
               ThenNames[static_cast<int>(std::get<1>(info.param))];
    });

// ---------------------------------------------------------------------------------------------
// Reads.

// Every command of the editors that reads without writing.
enum class Reading {
    Show,               // profile editor: its showing (the editor opened again)
    Read,               // Global Data's Read
    RestoreCancelled,   // Special Func's Restore, its dialog cancelled: the window is read again
    RestoreUnreadable,  // Restore of a file that cannot be read: likewise
    SegmentTypeChoice,  // a segment type chosen in the list over SGTY: the decimal point is read
    ProgramShow,        // program editor: its showing
    ProgramRead,        // its Read
    ProgramBackup,      // its Backup To File, which reads the program
    ProgramRestore,     // its Restore Form File, which reads the settings the file is shown with
};
using ReadCase = std::tuple<Reading, Then>;

constexpr const char* ReadingNames[] = {"Show",        "Read",        "RestoreCancelled", "RestoreUnreadable",
                                        "SegmentTypeChoice", "ProgramShow", "ProgramRead", "ProgramBackup",
                                        "ProgramRestore"};
void PrintTo(Reading r, std::ostream* out) { *out << ReadingNames[static_cast<int>(r)]; }

bool InProgramEditor(Reading r) { return r >= Reading::ProgramShow; }
bool IsShowing(Reading r) { return r == Reading::Show || r == Reading::ProgramShow; }

class EditorReadEndToEndTest : public EditorEndToEndTest, public ::testing::WithParamInterface<ReadCase> {
protected:
    std::filesystem::path ProgramFile() const { return Folder() / "program.pst"; }
    std::filesystem::path BackupFile() const { return Folder() / "backup.pst"; }
    // A program backup: PROF 1, HBT 55 s, TSP1 raw 21233 (123.4 at one decimal).
    void WriteProgramFile() const
    {
        std::string image(1500, '\0');
        image[1] = 1;
        image[17] = 55;
        image[28] = static_cast<char>(21233 / 256);
        image[29] = static_cast<char>(21233 % 256);
        std::ofstream(ProgramFile(), std::ios::binary) << image;
    }
    // The command, the `round`-th time (0 or 1); a showing is not run here but by opening the
    // editor.
    void Run(Reading r, TForm& form, int round)
    {
        if (InProgramEditor(r)) {
            auto& f = static_cast<TForm8&>(form);
            switch (r) {
            case Reading::ProgramRead: f.Button1->Click(); break;
            case Reading::ProgramBackup:
                Dialogs->QueueFile(BackupFile().string());
                f.Button5->Click();
                break;
            case Reading::ProgramRestore:
                Dialogs->QueueFile(ProgramFile().string());
                f.Button6->Click();
                break;
            default: break;
            }
            return;
        }
        auto& f = static_cast<TForm7&>(form);
        switch (r) {
        case Reading::Read: f.Button1->Click(); break;
        case Reading::RestoreCancelled:
            Dialogs->QueueFile("");
            f.Button6->Click();
            break;
        case Reading::RestoreUnreadable:
            Dialogs->QueueFile((Folder() / "none.pst").string());
            f.Button6->Click();
            break;
        case Reading::SegmentTypeChoice:
            // In the list over the segment type: a dwell the first time, a jump the second.
            if (round == 0) f.StringGrid3->SelectCell(1, 0);
            f.ComboBox3->UserSelect(round == 0 ? 1 : 2);
            break;
        default: break;
        }
    }
    // The boxes a command shows of its own, before any about the controller.
    std::vector<std::string> OwnBoxes(Reading r) const
    {
        if (r == Reading::RestoreUnreadable)
            return {"FAILED!: " + (Folder() / "none.pst").string() + " cannot be read: No such file or directory."};
        if (r == Reading::ProgramBackup) return {"Save File AS: " + BackupFile().string() + " is saved successfully."};
        return {};
    }
    // What the window (or the backup) shows of the controller that answers: the one it was shown
    // for, or the other of its series.
    void ExpectShowsTheControllersValues(Reading r, TForm& form, bool sameSeries)
    {
        if (InProgramEditor(r)) {
            auto& f = static_cast<TForm8&>(form);
            if (r == Reading::ProgramRestore) {
                EXPECT_EQ(f.StringGrid1->GetCell(2, 9), "00.55");
                EXPECT_EQ(f.StringGrid1->GetCell(5, 1), "123.4");
            } else if (r == Reading::ProgramBackup) {
                std::ifstream in(BackupFile(), std::ios::binary);
                const std::string bytes{std::istreambuf_iterator<char>(in), {}};
                ASSERT_EQ(bytes.size(), 1500u);
                EXPECT_EQ(bytes[17], sameSeries ? 77 : 30) << "HBT";
            } else {
                EXPECT_EQ(f.StringGrid1->GetCell(2, 9), sameSeries ? "01.17" : "00.30") << "HBT";
            }
            return;
        }
        auto& f = static_cast<TForm7&>(form);
        if (r == Reading::SegmentTypeChoice) {
            EXPECT_EQ(f.StringGrid3->GetCell(0, sameSeries ? 6 : 5), sameSeries ? "SEG" : "DLLT");
            EXPECT_EQ(std::string(f.ComboBox3->Text), sameSeries ? "2  JUMP" : "1  DLL");
            return;
        }
        EXPECT_EQ(f.StringGrid1->GetCell(1, 0), sameSeries ? "2  STSP" : "1  SP1");
        EXPECT_EQ(f.StringGrid1->GetCell(1, 2), sameSeries ? "12.30" : "01.30");
    }
    // What the command left undone at a controller of another series.
    static std::string NotDone(Reading r)
    {
        if (r == Reading::ProgramBackup) return "nothing was read from it and nothing was saved.";
        if (r == Reading::ProgramRestore) return "nothing was read from it and the file was not loaded.";
        return "nothing was read from it.";
    }
    // A window shows what it showed before a command that read nothing.
    std::vector<std::string> ShownWithEdit(TForm& f) const
    {
        std::vector<std::string> out = Shown(f);
        if (auto* p = dynamic_cast<TForm7*>(&f)) out.push_back("list " + std::string(p->ComboBox3->Text));
        return out;
    }
};

TEST_P(EditorReadEndToEndTest, AReadShowsOnlyAControllerOfTheSeriesTheEditorWasShownFor)
{
    const auto [reading, then] = GetParam();
    const Controllers& models = InProgramEditor(reading) ? ProgramModels : ProfileModels;
    const char* form = InProgramEditor(reading) ? "Form8" : "Form7";
    Connect(models);
    WriteProgramFile();

    // The first time, on the controller the editor was shown for: what the command sends after
    // the identification, and what it shows.
    std::vector<std::string> own, before;
    size_t start = 0;
    auto first = [&](TForm& f) {
        if (!IsShowing(reading)) {
            start = Sim->LogLines().size();
            Dialogs->Boxes.clear();
            Run(reading, f, 0);
        }
        const std::vector<std::string> requests = Requests(start);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 2), Identification)
            << "the identification opens the command";
        own.assign(requests.begin() + 2, requests.end());
        EXPECT_FALSE(own.empty());
        EXPECT_EQ(Dialogs->BoxSummaries(), OwnBoxes(reading));
        ExpectShowsTheControllersValues(reading, f, false);
        // A marker where a restore puts the file's value, to tell a refused restore from one that
        // loaded the file again.
        if (reading == Reading::ProgramRestore) static_cast<TForm8&>(f).StringGrid1->SetCell(5, 1, "keep");
        before = ShownWithEdit(f);
    };
    // The second time, on the controller `then` names.
    auto second = [&](TForm& f) {
        if (!IsShowing(reading)) Run(reading, f, 1);
        const std::vector<std::string> requests = Requests(start);
        const std::vector<std::string> boxes = Dialogs->BoxSummaries();
        if (then == Then::SameSeries) {
            ASSERT_GE(requests.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(requests.begin() + 2, requests.end()), own)
                << "after the identification, the command sends what it sent before";
            EXPECT_EQ(boxes, OwnBoxes(reading));
            ExpectShowsTheControllersValues(reading, f, true);
            return;
        }
        ExpectOnlyTheIdentification(requests);
        if (reading == Reading::ProgramRestore && then == Then::NoAnswer) {
            // With no controller the file is shown all the same, without the values that need
            // the controller's settings.
            EXPECT_EQ(boxes, std::vector<std::string>{});
            EXPECT_EQ(static_cast<TForm8&>(f).StringGrid1->GetCell(2, 9), "00.55");
            EXPECT_EQ(static_cast<TForm8&>(f).StringGrid1->GetCell(5, 1), "????");
            return;
        }
        EXPECT_EQ(ShownWithEdit(f), before) << "nothing is read over the window";
        std::vector<std::string> expected = OwnBoxes(reading);
        if (reading == Reading::ProgramBackup) expected.clear();   // nothing read, nothing to save
        if (then == Then::OtherSeries) expected.push_back(OtherSeriesBox(models, NotDone(reading)));
        else if (InProgramEditor(reading)) expected.push_back(NoControllerBox);
        else expected.push_back("Warning: Read Model Error! Nothing was read.");
        EXPECT_EQ(boxes, expected);
        ASSERT_FALSE(Dialogs->Boxes.empty());
        EXPECT_EQ(Dialogs->Boxes.back().Owner, f.Handle());
        if (reading == Reading::ProgramBackup) {
            EXPECT_EQ(Dialogs->FileDialogs.size(), 1u) << "only the first backup offered a file";
        }
    };

    if (IsShowing(reading)) {
        // The showing is the command: the editor opened on the controller it is shown for, then
        // opened again with another at its address.
        start = Sim->LogLines().size();
        Dialogs->Boxes.clear();
        InEditor(form, first);
        Replace(models, then);
        start = 0;
        Dialogs->Boxes.clear();
        InEditor(form, second);
        return;
    }
    InEditor(form, [&](TForm& f) {
        first(f);
        Replace(models, then);
        start = 0;
        Dialogs->Boxes.clear();
        second(f);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Reads, EditorReadEndToEndTest,
    ::testing::Combine(::testing::Values(Reading::Show, Reading::Read, Reading::RestoreCancelled,
                                         Reading::RestoreUnreadable, Reading::SegmentTypeChoice, Reading::ProgramShow,
                                         Reading::ProgramRead, Reading::ProgramBackup, Reading::ProgramRestore),
                       ::testing::Values(Then::OtherSeries, Then::SameSeries, Then::NoAnswer)),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        return std::string(ReadingNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
               ThenNames[static_cast<int>(std::get<1>(info.param))];
    });

// ---------------------------------------------------------------------------------------------
// The selector lists.

// A Profile_No or Segment_No choice that moved nothing in the controller: refused at the
// identification, or its write refused while the reads after it go unanswered.
enum class Selector { ProfileNo, SegmentNo };
enum class Refusal { OtherSeries, NoAnswer, WriteFailed };
using SelectorCase = std::tuple<Selector, Refusal>;
constexpr const char* SelectorNames[] = {"ProfileNo", "SegmentNo"};
constexpr const char* RefusalNames[] = {"OtherSeries", "NoAnswer", "WriteFailed"};
void PrintTo(Selector c, std::ostream* out) { *out << SelectorNames[static_cast<int>(c)]; }
void PrintTo(Refusal r, std::ostream* out) { *out << RefusalNames[static_cast<int>(r)]; }

class EditorSelectorEndToEndTest : public EditorEndToEndTest, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(EditorSelectorEndToEndTest, ARefusedChoiceLeavesTheListOnWhatTheGridsShow)
{
    const auto [selector, refusal] = GetParam();
    const bool profile = selector == Selector::ProfileNo;
    Connect(ProfileModels);
    InEditor("Form7", [&](TForm& form) {
        auto& f = static_cast<TForm7&>(form);
        TComboBox* list = profile ? f.ComboBox1 : f.ComboBox2;
        const std::string shown = list->Text;
        ASSERT_EQ(shown, profile ? "1" : "0");
        const std::vector<std::string> before = Shown(f);

        if (refusal == Refusal::WriteFailed) {
            const std::string reg = profile ? "2:86" : "2:91";
            std::vector<std::string> options = Simulated(ProfileModels.Shown, ProfileModels, ProfileModels.ShownValues);
            options.insert(options.end(), {"--fault", reg + ":16=refuse", "--fault", reg + ":3=silence"});
            RestartSimulator(options);
        } else {
            Replace(ProfileModels, refusal == Refusal::OtherSeries ? Then::OtherSeries : Then::NoAnswer);
        }
        Dialogs->Boxes.clear();
        list->UserSelect(profile ? 1 : 3);

        EXPECT_EQ(std::string(list->Text), shown) << "the list shows again what the grids show";
        EXPECT_EQ(Shown(f), before);
        std::string box = "Warning: Read Model Error! Nothing was written.";
        if (refusal == Refusal::OtherSeries) box = OtherSeriesBox(ProfileModels, "nothing was written to it.");
        if (refusal == Refusal::WriteFailed) box = profile ? "Warning: Write PROF Error!" : "Warning: Write SGNO Error!";
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{box});
        for (const std::string& line : Sim->WriteLogLines())
            EXPECT_TRUE(line.ends_with("result=fault-refused")) << line;   // the controller took nothing
    });
}

INSTANTIATE_TEST_SUITE_P(
    Selectors, EditorSelectorEndToEndTest,
    ::testing::Combine(::testing::Values(Selector::ProfileNo, Selector::SegmentNo),
                       ::testing::Values(Refusal::OtherSeries, Refusal::NoAnswer, Refusal::WriteFailed)),
    [](const ::testing::TestParamInfo<SelectorCase>& info) {
        return std::string(SelectorNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
               RefusalNames[static_cast<int>(std::get<1>(info.param))];
    });

// A choice typed into a list is one command, whichever way it ends: one identification and at
// most one box. Within the same key the list's text changes again (the program puts a refused
// choice back, the list completes a typed item), and neither change is the user's.
enum class TypedList { ProfileNo, SegmentNo, SpecialFunc, SegmentType };
struct TypedCase {
    const char* Name;
    TypedList List;
    const char* Keys;   // typed over the list's whole text; null: the Down arrow
    Then Controller;
};
std::ostream& operator<<(std::ostream& out, const TypedCase& c) { return out << c.Name; }

class EditorTypedChoiceEndToEndTest : public EditorEndToEndTest, public ::testing::WithParamInterface<TypedCase> {
protected:
    static TComboBox* ListOf(TForm7& f, TypedList l)
    {
        switch (l) {
        case TypedList::ProfileNo: return f.ComboBox1;
        case TypedList::SegmentNo: return f.ComboBox2;
        case TypedList::SpecialFunc: return f.ComboBox4;
        case TypedList::SegmentType: break;
        }
        return f.ComboBox3;
    }
};

TEST_P(EditorTypedChoiceEndToEndTest, ATypedChoiceIsOneCommand)
{
    const TypedCase c = GetParam();
    const bool reads = c.List == TypedList::SegmentType;
    Connect(ProfileModels);
    InEditor("Form7", [&](TForm& form) {
        auto& f = static_cast<TForm7&>(form);
        f.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
        if (c.List == TypedList::SegmentType) {
            f.StringGrid3->SelectCell(1, 0);
            ASSERT_TRUE(f.ComboBox3->Visible);
        }
        TComboBox* list = ListOf(f, c.List);
        const std::string shown = list->Text;
        Replace(ProfileModels, c.Controller);
        Dialogs->Boxes.clear();
        DialogsTakeTheKeyboard();

        list->SetFocus();
        ASSERT_EQ(ControlOfWidget(QApplication::focusWidget()), list);
        if (c.Keys) {
            static_cast<QComboBox*>(list->Widget())->lineEdit()->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), c.Keys);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        }

        const std::vector<std::string> requests = Requests();
        const std::vector<std::string> boxes = Dialogs->BoxSummaries();
        EXPECT_EQ(ControlOfWidget(QApplication::focusWidget()), list) << "the keyboard stays on the list";
        // Enter takes what the list completes from, the text it shows: no choice.
        auto enterChoosesNothing = [&] {
            const std::string text = list->Text;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(std::string(list->Text), text);
            EXPECT_EQ(Requests(), requests);
            EXPECT_EQ(Dialogs->BoxSummaries(), boxes);
        };
        EXPECT_EQ(std::count(requests.begin(), requests.end(), Identification[0]),
                  c.Controller == Then::NoAnswer ? 3 : 1)
            << "one identification (the link tries an unanswered read three times)";
        if (c.Controller == Then::SameSeries) {
            // The list completes "1" to "1  DLL": the rows are laid out for a dwell, once.
            EXPECT_EQ(requests, (std::vector<std::string>{Identification[0], Identification[1],
                                                          "read slave=2 fc=3 start=10 count=1"}));
            EXPECT_EQ(std::string(list->Text), "1  DLL");
            EXPECT_EQ(f.StringGrid3->GetCell(0, 5), "DLLT");
            EXPECT_EQ(boxes, std::vector<std::string>{});
            enterChoosesNothing();
            return;
        }
        std::string box = std::string("Warning: Read Model Error! Nothing was ") + (reads ? "read." : "written.");
        if (c.Controller == Then::OtherSeries)
            box = OtherSeriesBox(ProfileModels, reads ? "nothing was read from it." : "nothing was written to it.");
        EXPECT_EQ(boxes, std::vector<std::string>{box});
        if (c.List != TypedList::SpecialFunc) {
            EXPECT_EQ(std::string(list->Text), shown) << "the list shows again what the grids show";
            EXPECT_EQ(static_cast<QComboBox*>(list->Widget())->lineEdit()->selectedText().toStdString(), shown)
                << "selected, so that the next key is a new choice";
        }
        enterChoosesNothing();
        EXPECT_EQ(Sim->WriteLogLines(), std::vector<std::string>{});
    });
}

INSTANTIATE_TEST_SUITE_P(
    TypedChoices, EditorTypedChoiceEndToEndTest,
    ::testing::Values(TypedCase{"ProfileNo_OtherSeries", TypedList::ProfileNo, "3", Then::OtherSeries},
                      TypedCase{"ProfileNo_NoAnswer", TypedList::ProfileNo, "3", Then::NoAnswer},
                      TypedCase{"ProfileNoByArrow_OtherSeries", TypedList::ProfileNo, nullptr, Then::OtherSeries},
                      TypedCase{"SegmentNo_OtherSeries", TypedList::SegmentNo, "2", Then::OtherSeries},
                      TypedCase{"SegmentNo_NoAnswer", TypedList::SegmentNo, "2", Then::NoAnswer},
                      TypedCase{"SpecialFunc_OtherSeries", TypedList::SpecialFunc, "3", Then::OtherSeries},
                      TypedCase{"SegmentType_OtherSeries", TypedList::SegmentType, "1", Then::OtherSeries},
                      TypedCase{"SegmentType_SameSeries", TypedList::SegmentType, "1", Then::SameSeries}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------
// A Restore that reads and writes nothing keeps what the window showed, an open edit included.

enum class RestoreFile { Cancelled, Backup, Unreadable };
using RestoreCase = std::tuple<RestoreFile, Then>;
constexpr const char* RestoreFileNames[] = {"Cancelled", "Backup", "Unreadable"};
void PrintTo(RestoreFile r, std::ostream* out) { *out << RestoreFileNames[static_cast<int>(r)]; }

class EditorRefusedRestoreEndToEndTest : public EditorEndToEndTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(EditorRefusedRestoreEndToEndTest, KeepsTheOpenEdit)
{
    const auto [file, then] = GetParam();
    Connect(ProfileModels);
    const std::string backup = (Folder() / "P1.pst").string();
    InEditor("Form7", [&](TForm& form) {
        auto& f = static_cast<TForm7&>(form);
        Dialogs->QueueFile(backup);
        f.Button5->Click();
        ASSERT_TRUE(std::filesystem::exists(backup));
        f.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
        f.StringGrid1->SelectCell(1, 2);   // DLAY
        ASSERT_TRUE(f.Edit1->Visible);
        auto* field = static_cast<QLineEdit*>(f.Edit1->Widget());
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "12.34");
        const std::string dlay = f.StringGrid1->GetCell(1, 2);

        Replace(ProfileModels, then);
        Dialogs->QueueFile(file == RestoreFile::Cancelled ? "" : file == RestoreFile::Backup ? backup
                                                                   : (Folder() / "none.pst").string());
        f.Button6->Click();

        ExpectOnlyTheIdentification(Requests());
        EXPECT_EQ(Sim->WriteLogLines(), std::vector<std::string>{});
        EXPECT_TRUE(f.Edit1->Visible) << "the edit box stays open";
        EXPECT_EQ(std::string(f.Edit1->Text), "12.34");
        EXPECT_EQ(f.StringGrid1->GetCell(1, 2), dlay);
        f.StringGrid1->SelectCell(1, 0);
        EXPECT_EQ(f.StringGrid1->GetCell(1, 2), "12.34") << "the edit goes into its cell as any other";
    });
}

INSTANTIATE_TEST_SUITE_P(
    Restores, EditorRefusedRestoreEndToEndTest,
    ::testing::Combine(::testing::Values(RestoreFile::Cancelled, RestoreFile::Backup, RestoreFile::Unreadable),
                       ::testing::Values(Then::OtherSeries, Then::NoAnswer)),
    [](const ::testing::TestParamInfo<RestoreCase>& info) {
        return std::string(RestoreFileNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
               ThenNames[static_cast<int>(std::get<1>(info.param))];
    });

}  // namespace
