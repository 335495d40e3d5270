// The file commands in the real window (offscreen) without a controller: Open File of every
// family's file, files that must be refused, Save File As with its names, questions and
// failures, Save then Open, the Tervin definitions file, Compare File and the FileSet view.
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/ModelState.h"
#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterFile.h"
#include "calivo/common/EditState.h"
#include "calivo/files/rules/FileImages.h"
#include "calivo/files/rules/TervinDefinitions.h"
#include "calivo/link/Branding.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/CommandSequence.h"
#include "platform/file/AtomicFile.h"
#include "tests/calivo/files/FileTestSupport.h"
#include "tests/support/ProgramFixture.h"

namespace {

namespace fs = std::filesystem;

class FileCommandsTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartProgram();
        BaseCaption = "Calivo";
    }
    void TearDown() override
    {
        SetFileWriteFailureForTests(-1);
        ProgramFixture::TearDown();
    }
    std::string PathOf(const std::string& name) const { return (Folder() / name).string(); }
    // The shipped default file of a model, copied under `name`.
    std::string DefaultFileAs(std::string_view model, const std::string& name)
    {
        fs::copy_file(fs::path(CALIVO_BIN_DIR) / DefaultParameterFileName(model), Folder() / name,
                      fs::copy_options::overwrite_existing);
        return PathOf(name);
    }
    void Open(const std::string& path)
    {
        Dialogs->QueueFile(path);
        Form1->FileOldOpen->Click();
    }
    void Save(const std::string& path)
    {
        Dialogs->QueueFile(path);
        Form1->FileSaveAs->Click();
    }
    void OpenOk(const std::string& path)
    {
        Dialogs->Boxes.clear();
        Open(path);
        ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{}) << path;
        Dialogs->Boxes.clear();
        Dialogs->FileDialogs.clear();
    }
    static std::vector<std::string> Saved(const std::string& path)
    {
        return {"Save File AS: " + path + " is saved successfully."};
    }
};

TEST_F(FileCommandsTest, OpenWithoutAControllerShowsTheFileInItsFamilysGrids)
{
    struct Case {
        const char* model;
        int code;
        std::vector<int> grids;
        int grid, row;        // a cell checked against the file's record
        const char* name;
    } cases[] = {
        {"Lomber", 650, {1, 2, 3}, 3, 5, "DATE"},
        {"Nepric", 3350, {4, 5, 6}, 4, 20, "O1FT"},
        {"Quenta", 50, {7, 8, 9, 10, 11, 12}, 11, 20, "DATE"},
        {"Dassen", 250, {13, 14, 15}, 15, 5, "DATE"},
        {"Pardox", 550, {13, 14, 15}, 15, 5, "DATE"},
        {"Rumvel", 3750, {16, 17, 18, 19, 20, 21}, 16, 9, "INPT"},
        {"Tervin", 6250, {22, 23, 24, 25, 26, 27}, 27, 6, "PROG"},
        {"Zendra", 2250, {22, 23, 24, 25, 26, 27}, 22, 23, "O1FT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string path = DefaultFileAs(c.model, std::string(c.model) + ".set");
        OpenOk(path);
        ASSERT_EQ(Form1->PageControl1->PageCount(), 1);
        EXPECT_EQ(std::string(Form1->PageControl1->ActivePage()->Name), "EditMode");
        EXPECT_EQ(ModelCode, c.code);
        EXPECT_EQ(VisibleGrids(), c.grids);
        EXPECT_EQ(std::string(Form1->Caption), "Calivo  " + path);
        const auto bytes = FileBytes(path);
        const int record = 27 * (c.grid - c.grids.front()) + c.row;
        const RawRecord raw = RawRecordAt(bytes, static_cast<std::size_t>(record));
        EXPECT_EQ(raw.Name, c.name);
        EXPECT_EQ(std::string(Form1->Grid(c.grid)->Cells[1][c.row]), c.name);
        EXPECT_EQ(std::string(Form1->Grid(c.grid)->Cells[2][c.row]), raw.Value == -0.1 ? "BPLS" : FloatToStr(raw.Value));
        EXPECT_EQ(ParameterTable[static_cast<std::size_t>(record)].Value, raw.Value);
        EXPECT_EQ(std::string(Form1->Grid(c.grids.front())->Cells[0][0]), "ADDR");
        EXPECT_EQ(Form1->Grid(c.grids.front())->Top, Form1->PageControl1->Top + 30);
        EXPECT_EQ(Form1->Grid(c.grids.back())->Left, Form1->PageControl1->Left + (c.grids.size() == 3 ? 410 : 760));
        // A screenshot of the real window for people to look at.
        std::filesystem::create_directories(CALIVO_ARTIFACT_DIR);
        Form1->Widget()->grab().save(QString(CALIVO_ARTIFACT_DIR) + "/open-file-" + c.model + ".png");
    }
    // One page for all of them.
    EXPECT_EQ(Form1->DeviceSheetList->size(), 1u);
}

TEST_F(FileCommandsTest, FilesThatAreNoParameterFilesAreRefusedAndChangeNothing)
{
    const std::string good = DefaultFileAs("Tervin", "good.set");
    OpenOk(good);
    const ParameterImage table = ParameterTable;
    const std::vector<std::string> values = ValueCells(22, 27);

    std::vector<unsigned char> bytes = FileBytes(good);
    auto variant = [&](const std::string& name, auto change) {
        std::vector<unsigned char> b = bytes;
        change(b);
        std::ofstream(Folder() / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                                static_cast<std::streamsize>(b.size()));
        return PathOf(name);
    };
    auto setDouble = [](std::vector<unsigned char>& b, std::size_t record, double v) {
        std::memcpy(b.data() + record * 72 + 16, &v, sizeof v);
    };
    struct Case {
        std::string path;
        std::string why;
    } cases[] = {
        {variant("long.set", [](auto& b) { b.push_back(0); }),
         "it holds 11521 bytes, and a parameter file holds exactly 11520"},
        {variant("short.set", [](auto& b) { b.resize(11520 - 72); }),
         "it holds 11448 bytes, and a parameter file holds exactly 11520"},
        {variant("empty.set", [](auto& b) { b.clear(); }), "it holds 0 bytes, and a parameter file holds exactly 11520"},
        {variant("name.set", [](auto& b) { std::memset(b.data() + 9 * 72 + 4, 'N', 9); }),
         "record 9: its name text has no end"},
        {variant("nan.set", [&](auto& b) { setDouble(b, 141, std::numeric_limits<double>::quiet_NaN()); }),
         "its PROG value (record 141) is no model code"},
        {variant("huge.set", [&](auto& b) { setDouble(b, 141, 1e300); }), "its PROG value (record 141) is no model code"},
        {PathOf("missing.set"), "it does not exist"},
        {Folder().string(), "it cannot be read (not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Dialogs->Boxes.clear();
        Open(c.path);
        EXPECT_EQ(Dialogs->BoxSummaries(),
                  std::vector<std::string>{"Error: The file " + c.path + " cannot be opened: " + c.why + "."});
        EXPECT_EQ(ModelCode, 6250);
        EXPECT_EQ(std::memcmp(&ParameterTable, &table, sizeof table), 0);
        EXPECT_EQ(ValueCells(22, 27), values);
        EXPECT_EQ(std::string(Form1->Caption), "Calivo  " + good);
        EXPECT_EQ(VisibleGrids(), (std::vector<int>{22, 23, 24, 25, 26, 27}));
    }
}

// A read or write waits with Delay, which lets events in; a file command that got through must
// not replace the table and the grids under it, nor hold the running command up with a box of
// its own: it does nothing.
TEST_F(FileCommandsTest, FileCommandsDoNothingWhileASequenceRuns)
{
    const std::string file = DefaultFileAs("Kilvar", "kilvar.set");
    const ParameterImage before = ParameterTable;
    {
        bool running = false;
        CommandSequence sequence(running);
        ASSERT_TRUE(sequence.Acquired());
        for (TToolButton* command : {Form1->FileOldOpen, Form1->FileSaveAs}) {
            Dialogs->Boxes.clear();
            command->Click();
            EXPECT_TRUE(Dialogs->Boxes.empty()) << command->Name;
            EXPECT_TRUE(Dialogs->FileDialogs.empty()) << command->Name;
        }
        Form1->CompareFile1->Click();
        Form1->FileSaveAsTervin(Form1);
        EXPECT_TRUE(Dialogs->FileDialogs.empty());
        EXPECT_EQ(std::memcmp(ParameterTable.data(), before.data(), sizeof before), 0);
    }
    // Once the sequence has ended, Open File opens the file.
    Dialogs->Boxes.clear();
    Open(file);
    EXPECT_EQ(Dialogs->FileDialogs.size(), 1u);
    EXPECT_EQ(ModelCode, 1150);
}

TEST_F(FileCommandsTest, ACancelledOpenStillMakesTheEditModePageOnce)
{
    Dialogs->QueueFile("");
    Form1->OpenFile1->Click();
    ASSERT_EQ(Form1->PageControl1->PageCount(), 1);
    Dialogs->QueueFile("");
    Form1->OpenFile1->Click();
    EXPECT_EQ(Form1->PageControl1->PageCount(), 1);
    EXPECT_EQ(Dialogs->FileDialogs.size(), 2u);
    EXPECT_EQ(Dialogs->FileDialogs[0].InitialDir, ApplicationFolder());
    EXPECT_EQ(Dialogs->FileDialogs[0].Filter, "Controller Parameter Files(*.set)|*.set|Profiler File(*.pst)|*.pst");
    EXPECT_TRUE(Dialogs->Boxes.empty());
    EXPECT_EQ(ModelCode, 0);
}

// The values shown, saved, read back by an independent reader and opened again: the second save
// of what the first one wrote is the same file, byte for byte. Each file is opened over the
// table the previous case left, so a family's file also meets another model's table (family D
// after family C: a table keeping family C's records behind family D's would reopen as C).
TEST_F(FileCommandsTest, SaveThenOpenKeepsEveryValueOfEveryFamily)
{
    struct Case {
        const char* model;
        int grid, row;      // a cell edited before saving
        const char* typed;
        double stored;
        const char* reopened;  // the cell once the file is opened again
    } cases[] = {
        {"Lomber", 1, 1, "123.4", 123.4, "123.4"},  {"Nepric", 4, 1, "55.5", 55.5, "55.5"},
        {"Quenta", 7, 1, "12", 12, "12"},           {"Dassen", 13, 1, "77", 77, "77"},
        {"Pardox", 13, 1, "66", 66, "66"},          {"Rumvel", 16, 1, "321.5", 321.5, "321.5"},
        {"Tervin", 22, 1, "432.1", 432.1, "432.1"}, {"Zendra", 22, 23, "BPLS", -0.1, "-0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        OpenOk(DefaultFileAs(c.model, "source.set"));
        Form1->Grid(c.grid)->Cells[2][c.row] = c.typed;
        const std::vector<int> grids = VisibleGrids();
        const std::string first = PathOf(std::string(c.model) + "-1.set");
        fs::remove(first);
        Dialogs->Boxes.clear();
        Save(first);
        ASSERT_EQ(Dialogs->BoxSummaries(), Saved(first));

        const auto bytes = FileBytes(first);
        ASSERT_EQ(bytes.size(), 11520u);
        const int record = 27 * (c.grid - grids.front()) + c.row;
        EXPECT_EQ(RawRecordAt(bytes, static_cast<std::size_t>(record)).Value, c.stored);

        // Something else in the grids, then the saved file again.
        const std::vector<std::string> shown = ValueCells(grids.front(), grids.back());
        for (int g : grids)
            for (int r = 1; r <= 27; ++r) Form1->Grid(g)->Cells[2][r] = "999";
        OpenOk(first);
        const std::vector<std::string> reopened = ValueCells(grids.front(), grids.back());
        ASSERT_EQ(reopened.size(), shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            double a = 0, b = 0;
            if (TryStrToFloat(shown[i], a) && TryStrToFloat(reopened[i], b)) {
                EXPECT_EQ(a, b) << "cell " << i << ": " << shown[i] << " / " << reopened[i];
            }
        }
        EXPECT_EQ(std::string(Form1->Grid(c.grid)->Cells[2][c.row]), c.reopened);

        const std::string second = PathOf(std::string(c.model) + "-2.set");
        fs::remove(second);
        Save(second);
        EXPECT_EQ(FileBytes(second), bytes);
    }
}

// A break value (-0.1) of an output-fault record shows as "BPLS" only in the grids whose
// mnemonic it is: O1FT in grids 1, 4, 8 and 17, O2FT in grids 2, 5, 9 and 18; family D and F
// files show the number. Either way a save stores -0.1 again.
TEST_F(FileCommandsTest, BreakValuesOfAnOpenedFileShowByFamilyAndSaveAsTheyCame)
{
    struct Case {
        const char* model;
        int record;
        const char* name;
        int grid, row;
        const char* shown;
    } cases[] = {
        {"Lomber", 20, "O1FT", 1, 20, "BPLS"},  {"Lomber", 29, "O2FT", 2, 2, "BPLS"},
        {"Nepric", 29, "O1FT", 5, 2, "-0.1"},   {"Quenta", 52, "O1FT", 8, 25, "BPLS"},
        {"Quenta", 56, "O2FT", 9, 2, "BPLS"},   {"Quenta", 52, "O2FT", 8, 25, "-0.1"},
        {"Dassen", 15, "O1FT", 13, 15, "-0.1"}, {"Rumvel", 30, "O1FT", 17, 3, "BPLS"},
        {"Rumvel", 56, "O2FT", 18, 2, "BPLS"},  {"Rumvel", 57, "O1FT", 18, 3, "-0.1"},
        {"Rumvel", 31, "O2FT", 17, 4, "-0.1"},  {"Rumvel", 20, "O1FT", 16, 20, "-0.1"},
        {"Zendra", 23, "O1FT", 22, 23, "-0.1"}, {"Zendra", 31, "O2FT", 23, 4, "-0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " record " + std::to_string(c.record));
        const std::string path = DefaultFileAs(c.model, "break.set");
        std::vector<unsigned char> bytes = FileBytes(path);
        unsigned char* record = bytes.data() + 72 * c.record;
        std::memset(record + 4, 0, 9);
        std::memcpy(record + 4, c.name, std::strlen(c.name));
        const double breakValue = -0.1;
        std::memcpy(record + 16, &breakValue, sizeof breakValue);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

        OpenOk(path);
        EXPECT_EQ(std::string(Form1->Grid(c.grid)->Cells[1][c.row]), c.name);
        EXPECT_EQ(std::string(Form1->Grid(c.grid)->Cells[2][c.row]), c.shown);
        const std::string saved = PathOf("break-saved.set");
        fs::remove(saved);
        Save(saved);
        ASSERT_EQ(Dialogs->BoxSummaries(), Saved(saved));
        Dialogs->Boxes.clear();
        EXPECT_EQ(RawRecordAt(FileBytes(saved), static_cast<std::size_t>(c.record)).Value, -0.1);
    }
}

// Every model the program ships a default file for: its page opened without a controller, saved,
// opened again and saved again gives the same file and the same values in the grids.
TEST_F(FileCommandsTest, EveryShippedModelSavesAndReopensUnchanged)
{
    for (std::string_view model : DefaultFileModels()) {
        SCOPED_TRACE(model);
        OpenOk(DefaultFileAs(model, "source.set"));
        const std::vector<int> grids = VisibleGrids();
        ASSERT_FALSE(grids.empty());
        const std::vector<std::string> shown = ValueCells(grids.front(), grids.back());
        const std::string first = PathOf("first.set"), second = PathOf("second.set");
        fs::remove(first);
        fs::remove(second);
        Save(first);
        ASSERT_EQ(Dialogs->BoxSummaries(), Saved(first));
        OpenOk(first);
        EXPECT_EQ(VisibleGrids(), grids);
        EXPECT_EQ(ValueCells(grids.front(), grids.back()), shown);
        Save(second);
        ASSERT_EQ(Dialogs->BoxSummaries(), Saved(second));
        EXPECT_TRUE(FileBytes(first) == FileBytes(second));
        Dialogs->Boxes.clear();
    }
}

TEST_F(FileCommandsTest, SaveNamesQuestionsAndWhatReachesTheDisk)
{
    OpenOk(DefaultFileAs("Tervin", "source.set"));
    const auto before = FileBytes(PathOf("source.set"));
    struct Case {
        const char* what;
        std::string chosen;
        std::vector<int> answers;
        std::string target;                // the file that must now hold the save ("" none)
        std::vector<std::string> boxes;
        std::string caption;               // the chosen name when the caption changes
    } cases[] = {
        {"new name without .set", PathOf("set1"), {}, PathOf("set1.set"), Saved(PathOf("set1.set")), PathOf("set1")},
        {"the same name again asks about the file it replaces", PathOf("set1"), {IDNO}, "",
         {"Overwrite the file!: The file: " + PathOf("set1.set") + " will be overwrote! Are you sure to do this?"}, ""},
        {"replacing answered Yes", PathOf("set1.set"), {IDYES}, PathOf("set1.set"),
         {"Overwrite the file!: The file: " + PathOf("set1.set") + " will be overwrote! Are you sure to do this?",
          "Save File AS: " + PathOf("set1.set") + " is saved successfully."},
         PathOf("set1.set")},
        {"a folder named defaults", PathOf("defaults/a.set"), {}, "",
         {"Read-Only File!: " + PathOf("defaults/a.set") + " is a Read-Only file. Please choose another file."},
         PathOf("defaults/a.set")},
        {"cancelled", "", {}, "", {}, ""},
    };
    fs::create_directory(Folder() / "defaults");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form1->Caption = "before";
        Dialogs->Boxes.clear();
        for (int a : c.answers) Dialogs->QueueAnswer(a);
        const auto old = c.target.empty() ? std::vector<unsigned char>{} : FileBytes(c.target);
        Save(c.chosen);
        EXPECT_EQ(Dialogs->BoxSummaries(), c.boxes);
        EXPECT_EQ(std::string(Form1->Caption), c.caption.empty() ? "before" : "Calivo  " + c.caption);
        if (!c.target.empty()) {
            EXPECT_EQ(FileBytes(c.target), before);
        }
        for (const auto& b : Dialogs->Boxes) EXPECT_FALSE(b.HasOwner);
    }
    EXPECT_FALSE(fs::exists(Folder() / "defaults" / "a.set"));
    EXPECT_EQ(Dialogs->FileDialogs.back().InitialDir, ApplicationFolder());
    EXPECT_TRUE(Dialogs->FileDialogs.back().Save);
}

TEST_F(FileCommandsTest, AFailedWriteKeepsTheOldFileAndNeverSaysSaved)
{
    OpenOk(DefaultFileAs("Lomber", "source.set"));
    const std::string target = PathOf("kept.set");
    std::ofstream(target, std::ios::binary) << "old contents";
    Form1->Grid(1)->Cells[2][1] = "5";
    SetFileWriteFailureForTests(100);
    Dialogs->QueueAnswer(IDYES);
    Save(target);
    ASSERT_EQ(Dialogs->Boxes.size(), 2u);
    EXPECT_EQ(Dialogs->Boxes[1].Caption, "Save File AS");
    EXPECT_NE(Dialogs->Boxes[1].Text.find("could not be saved"), std::string::npos) << Dialogs->Boxes[1].Text;
    EXPECT_EQ(Dialogs->Boxes[1].Text.find("successfully"), std::string::npos);
    std::ifstream in(target);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == "old contents");
}

// A save whose folder cannot be synced after the rename is not known to be on the disk: its box
// says so and why, never "saved", nor that the file kept its contents.
TEST_F(FileCommandsTest, AFolderThatCannotBeSyncedIsNoSave)
{
    OpenOk(DefaultFileAs("Lomber", "source.set"));
    SetNthFolderSyncFailureForTests(1);
    Save(PathOf("new.set"));
    SetNthFolderSyncFailureForTests(0);
    EXPECT_EQ(Dialogs->BoxSummaries(),
              std::vector<std::string>{"Save File AS: " + PathOf("new.set") +
                                       " could not be saved: Input/output error. The file was replaced, but the system "
                                       "could not confirm that it is on the disk."});
}

// Save File As over a symbolic link writes the file it leads to and keeps the link.
TEST_F(FileCommandsTest, ASaveOverALinkWritesTheFileItLeadsTo)
{
    OpenOk(DefaultFileAs("Tervin", "source.set"));
    fs::create_directory(Folder() / "elsewhere");
    std::ofstream(Folder() / "elsewhere" / "target.set") << "old";
    fs::create_symlink("elsewhere/target.set", Folder() / "linked.set");
    Dialogs->QueueAnswer(IDYES);
    Save(PathOf("linked.set"));
    EXPECT_EQ(Dialogs->BoxSummaries().back(), Saved(PathOf("linked.set")).front());
    EXPECT_TRUE(fs::is_symlink(Folder() / "linked.set"));
    EXPECT_EQ(FileBytes((Folder() / "elsewhere" / "target.set").string()), FileBytes(PathOf("source.set")));
}

TEST_F(FileCommandsTest, WhatASaveDoesBeforeItsDialog)
{
    // No family's grids: nothing at all.
    Form1->FileSaveAs->Click();
    EXPECT_TRUE(Dialogs->FileDialogs.empty());
    EXPECT_TRUE(Dialogs->Boxes.empty());

    // A model without a page of its own is told so, before any name is asked for.
    OpenOk(DefaultFileAs("Lomber", "source.set"));
    ModelCode = 600;
    Form1->FileSaveAs->Click();
    EXPECT_TRUE(Dialogs->FileDialogs.empty());
    EXPECT_EQ(Dialogs->BoxSummaries(),
              std::vector<std::string>{"Save File AS: The grids show no parameter page of model code 600, so there is nothing to save."});
    EXPECT_FALSE(fs::exists(Folder() / "x.set"));
}

// Family F has no page validator: a cell that is no number ends the save with the conversion
// error shown, before anything is written.
TEST_F(FileCommandsTest, ACellThatIsNoNumberEndsTheSaveWithNothingWritten)
{
    OpenOk(DefaultFileAs("Tervin", "source.set"));
    const std::string target = PathOf("kept.set");
    std::ofstream(target, std::ios::binary) << "old contents";
    ASSERT_EQ(std::string(Form1->Grid(24)->Cells[1][10]), "CJCL");
    Form1->Grid(24)->Cells[2][10] = "12,5";
    Dialogs->QueueAnswer(IDYES);
    Save(target);
    ASSERT_EQ(Dialogs->Boxes.size(), 2u);
    EXPECT_EQ(Dialogs->Boxes[1].Text, "'12,5' is not a valid floating point value.");
    std::ifstream in(target);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == "old contents");
}

TEST_F(FileCommandsTest, APendingListChoiceIsSavedAsItsOptionNumber)
{
    OpenOk(DefaultFileAs("Tervin", "source.set"));
    // The list opened on A1FN (grid 23 row 8, record 35) of the file's family number (no controller
    // was ever connected), whose options 10 and 11 do not exist:
    // the item at position 10 is option 12.
    ASSERT_EQ(std::string(Form1->Grid(23)->Cells[1][8]), "A1FN");
    Form1->Grid(23)->SelectCell(2, 8);
    ASSERT_TRUE(Form1->ComboBox1->Visible);
    Form1->ComboBox1->UserSelect(10);
    const std::string target = PathOf("a1fn.set");
    Save(target);
    EXPECT_EQ(Dialogs->BoxSummaries(), Saved(target));
    EXPECT_EQ(RawRecordAt(FileBytes(target), 35).Value, 12);
    EXPECT_EQ(std::string(Form1->Grid(23)->Cells[2][8]), "12");
    EXPECT_FALSE(Form1->ComboBox1->Visible);
    EXPECT_EQ(EditGrid, 0);
}

TEST_F(FileCommandsTest, TheOutOfRangeQuestionComesOnlyOverAnExistingFile)
{
    OpenOk(DefaultFileAs("Tervin", "source.set"));
    Form1->Timer1->Enabled = true;
    const std::string target = PathOf("t.set");
    Save(target);  // a new file: no question
    EXPECT_EQ(Dialogs->BoxSummaries(), Saved(target));
    Dialogs->Boxes.clear();
    Form1->Grid(22)->Cells[2][1] = "1.5";
    Dialogs->QueueAnswer(IDYES);
    Dialogs->QueueAnswer(IDNO);
    Save(target);
    EXPECT_EQ(Dialogs->BoxSummaries(),
              (std::vector<std::string>{
                  "Overwrite the file!: The file: " + target + " will be overwrote! Are you sure to do this?",
                  "Warning!: There're some parameters is out of range. Are you sure to save file?"}));
    EXPECT_NE(RawRecordAt(FileBytes(target), 1).Value, 1.5);
}

TEST_F(FileCommandsTest, TheTervinDefinitionsReachTheTableOnlyWhenTheUserGoesAhead)
{
    const ParameterImage zero{};
    Dialogs->QueueFile("");
    Form1->FileSaveAsTervin(Form1);
    EXPECT_EQ(std::memcmp(&ParameterTable, &zero, sizeof zero), 0);
    Dialogs->QueueFile(PathOf("default-mine"));
    Form1->FileSaveAsTervin(Form1);
    EXPECT_EQ(std::memcmp(&ParameterTable, &zero, sizeof zero), 0);
    EXPECT_EQ(Dialogs->Boxes.back().Caption, "Read-Only File!");

    Dialogs->Boxes.clear();
    const std::string target = PathOf("tervin.set");
    Dialogs->QueueFile(PathOf("tervin"));
    Form1->FileSaveAsTervin(Form1);
    EXPECT_EQ(Dialogs->BoxSummaries(), Saved(target));
    const auto bytes = FileBytes(target);
    ASSERT_EQ(bytes.size(), 11520u);
    EXPECT_EQ(RawRecordAt(bytes, 1).Name, "SP1");
    EXPECT_EQ(RawRecordAt(bytes, 141).Name, "PROG");
    EXPECT_EQ(RawRecordAt(bytes, 156).Name, "SFTR");
    EXPECT_EQ(RawRecordAt(bytes, 157).Name, "");
    EXPECT_EQ(ParameterTable[155].NameString(), "SFTH");
    EXPECT_EQ(ParameterTable[155].RangeLow, -19999.0);
    ParameterImage read{};
    ASSERT_TRUE(ReadParameterFile(target, read).Ok());
    EXPECT_EQ(std::memcmp(&read, &ParameterTable, sizeof read), 0);
}

TEST_F(FileCommandsTest, CompareTakesOverTheRecordsWhoseValuesDiffer)
{
    const std::string a = DefaultFileAs("Lomber", "a.set");
    OpenOk(a);
    Form1->Grid(1)->Cells[2][1] = "11";   // record 1
    Form1->Grid(1)->Cells[2][2] = "22";   // record 2
    Save(PathOf("first.set"));
    Form1->Grid(1)->Cells[2][1] = "33";
    Save(PathOf("second.set"));           // differs from first.set in record 1 only
    OpenOk(a);                            // the table and grids hold a.set again
    const ParameterImage table = ParameterTable;

    Dialogs->Boxes.clear();
    Dialogs->QueueFile(PathOf("first.set"));
    Dialogs->QueueFile("");               // cancelled second dialog: nothing changes
    Form1->FileOldOpenClick9(Form1);
    EXPECT_EQ(std::memcmp(&ParameterTable, &table, sizeof table), 0);

    Dialogs->QueueFile(PathOf("first.set"));
    Dialogs->QueueFile(PathOf("second.set"));
    Form1->CompareFile1Click(Form1);
    EXPECT_TRUE(Dialogs->Boxes.empty()) << Dialogs->BoxSummaries().front();
    EXPECT_EQ(ParameterTable[1].Value, 11);        // differs: taken from the first file
    EXPECT_EQ(ParameterTable[2].Value, table[2].Value);  // equal in both files: kept
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][1]), "11");
    EXPECT_EQ(std::string(Form1->Caption), "Calivo  " + PathOf("second.set"));
    EXPECT_FALSE(Form1->CompareFile1->Visible);
}

TEST_F(FileCommandsTest, TheFileSetPageShowsTheLastOpenedFile)
{
    OpenOk(DefaultFileAs("Dassen", "d.set"));
    for (int g = 13; g <= 15; ++g)
        for (int r = 1; r <= 27; ++r) Form1->Grid(g)->Cells[2][r] = "x";
    Form1->Grid(1)->Visible = true;
    TTabSheet* sheet = new TTabSheet(Form1);
    sheet->Name = "FileSet";
    sheet->Caption = "FileSet";
    sheet->PageControl = Form1->PageControl1;
    Form1->PageControl1->UserSelectTab(1);
    EXPECT_EQ(VisibleGrids(), (std::vector<int>{13, 14, 15}));
    EXPECT_EQ(std::string(Form1->Grid(13)->Cells[2][1]), FloatToStr(FileImage[1].Value));
    EXPECT_EQ(std::string(Form1->Grid(15)->Cells[2][12]), FloatToStr(FileImage[66].Value));
    EXPECT_EQ(std::string(Form1->Grid(15)->Cells[2][13]), " ");  // cleared, not filled
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][1]), " ");
    EXPECT_EQ(ModelCode, 250);
    EXPECT_TRUE(Dialogs->Boxes.empty());
    EXPECT_TRUE(ParameterTableMatchesModel());

    // With another model's code the view still shows the image, but the table it leaves mixes
    // two models and is no longer taken for the model's own.
    ModelCode = 150;
    Form1->ShowFileSetPage();
    EXPECT_EQ(VisibleGrids(), (std::vector<int>{7, 8, 9, 10, 11, 12}));
    EXPECT_FALSE(ParameterTableMatchesModel());
}

// Connected to a profile model of family E (3550), the series rule of a file whose model sits in
// record 141 accepts any file; one of another series would be shown on that controller and its
// values never written. It is refused like any other mismatch.
TEST_F(FileCommandsTest, AConnectedControllerTakesOnlyFilesOfItsOwnSeries)
{
    for (std::string_view model : DefaultFileModels()) CopyFromBin(DefaultParameterFileName(model));
    Fake->SetRegister(1, 0, 1);
    Fake->SetRegister(1, 5, 3);
    Fake->SetRegister(1, 140, 3550);
    Dialogs->OnModal("Form5", [](TForm& f) {
        auto& d = static_cast<TForm5&>(f);
        d.MaskEdit1->Text = "1";
        d.MaskEdit2->Text = "1";
        d.Button1->Click();
    });
    Form1->Show();
    ASSERT_EQ(ModelCode, 3550);
    ASSERT_EQ(ControllerConnected, 1);
    const std::vector<std::string> before = ValueCells(16, 21);

    ParameterImage file{};
    file[72].RangeHigh = 65535;  // the model value is not in record 72
    file[141].SetNameText("PROG");
    file[141].Value = 62.15;
    ASSERT_TRUE(WriteParameterFile(PathOf("f.set"), file).Written);
    Dialogs->Boxes.clear();
    Open(PathOf("f.set"));
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Mismatch!: You selected a mismatched file!"});
    EXPECT_EQ(ModelCode, 3550);
    EXPECT_EQ(ValueCells(16, 21), before);

    file[141].Value = 35.07;  // the controller's own series is taken
    ASSERT_TRUE(WriteParameterFile(PathOf("e.set"), file).Written);
    Dialogs->Boxes.clear();
    Open(PathOf("e.set"));
    EXPECT_TRUE(Dialogs->Boxes.empty());
    EXPECT_EQ(ModelCode, 3507);
    EXPECT_EQ(VisibleGrids(), (std::vector<int>{16, 17, 18, 19, 20, 21}));
}

}  // namespace
