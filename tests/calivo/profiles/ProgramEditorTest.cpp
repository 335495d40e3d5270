// The program editor against calivo-sim through the real register server on a pseudo-terminal
// pair: read, edit through the overlay editors, write (the exact requests on the wire), read
// back, back up and restore, and the refusals a technician meets.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "calivo/profiles/Unit8.h"
#include "platform/file/AtomicFile.h"
#include "tests/support/KeyboardCommand.h"
#include "tests/support/ProgramFixture.h"

namespace {

class ProgramEditorTest : public ProgramFixture {
protected:
    // A program model at address 1, connected; `extra` adds simulator options.
    void Connect(std::vector<std::string> extra = {})
    {
        std::vector<std::string> options = {"--slave", "1=4450"};
        options.insert(options.end(), extra.begin(), extra.end());
        StartWithSimulator(options, 1);
        Form1->Show();
        ASSERT_EQ(ModelCode, 4450);
    }
    // Opens the editor from the menu and plays the user inside it.
    void InEditor(const std::function<void(TForm8&)>& play)
    {
        ProgramFixture::InEditor("Form8", [&](TForm& f) { play(static_cast<TForm8&>(f)); });
    }
    // A restore's requests: the identification, then the read of the settings the file's values
    // are shown with.
    inline static const std::vector<std::string> SettingsRead = {"read slave=1 fc=3 start=5 count=1",
                                                                 "read slave=1 fc=3 start=140 count=1",
                                                                 "read slave=1 fc=3 start=8 count=3"};
    static std::string Value(TForm8& f, int col, int row) { return f.StringGrid1->GetCell(col, row); }
    static void Select(TForm8& f, int col, int row) { f.StringGrid1->SelectCell(col, row); }
    // The name of the control that has the keyboard, once the window has it.
    static std::string Keyboard(TForm8& f)
    {
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
        TControl* c = ControlOfWidget(QApplication::focusWidget());
        return c ? std::string(c->Name) : std::string("(none)");
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(QApplication::focusWidget(), nullptr) << "no widget has the keyboard";
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
};

TEST_F(ProgramEditorTest, ReadEditWriteAndReadBack)
{
    Connect();
    InEditor([&](TForm8& f) {
        // The showing read the program the simulator powers up with.
        EXPECT_EQ(Value(f, 2, 1), "3  1--8");
        EXPECT_EQ(Value(f, 2, 7), "5");
        EXPECT_EQ(Value(f, 2, 9), "01.00");
        EXPECT_EQ(Value(f, 2, 12), "1.RP");
        EXPECT_EQ(Value(f, 5, 1), "50");
        EXPECT_EQ(Value(f, 5, 2), "00.30");
        EXPECT_EQ(Value(f, 5, 3), "01.00");
        EXPECT_EQ(Value(f, 11, 10), "800");

        // The edit box lands exactly over TSP2, one pixel in and one taller than the row.
        Select(f, 5, 4);
        ASSERT_TRUE(f.Edit1->Visible);
        const TRect r = f.StringGrid1->CellRect(5, 4);
        EXPECT_EQ(int(f.Edit1->Left), f.StringGrid1->Left + r.Left + 1);
        EXPECT_EQ(int(f.Edit1->Top), f.StringGrid1->Top + r.Top + 1);
        EXPECT_EQ(int(f.Edit1->Width), 70);
        EXPECT_EQ(int(f.Edit1->Height), 21);
        f.Edit1->Text = "123.4";
        Select(f, 2, 10);   // CYCL: commits TSP2, opens the edit box on CYCL
        EXPECT_EQ(Value(f, 5, 4), "123.4");
        f.Edit1->Text = "INFI";
        Select(f, 2, 12);   // STEP: the list follows PROF 3
        ASSERT_TRUE(f.ComboBox3->Visible);
        EXPECT_FALSE(f.Edit1->Visible);
        EXPECT_EQ(f.ComboBox3->Items.Count(), 16);
        EXPECT_EQ(int(f.ComboBox3->Width), 69);
        f.ComboBox3->UserSelect(f.ComboBox3->Items.IndexOf("8.SK"));
        std::filesystem::create_directories(CALIVO_ARTIFACT_DIR);
        f.Widget()->grab().save(QString(CALIVO_ARTIFACT_DIR) + "/program-editor.png");

        const size_t before = Sim->LogLines().size();
        Dialogs->Boxes.clear();
        f.Button2->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
        EXPECT_TRUE(Dialogs->Boxes.at(0).HasOwner);
        EXPECT_EQ(int(f.Progress->Position), 0);
        std::vector<std::string> expected = {
            "read slave=1 fc=3 start=5 count=1",     // the identification
            "read slave=1 fc=3 start=140 count=1",
            "read slave=1 fc=3 start=8 count=3",
            "write slave=1 fc=16 start=161 count=6 values=3,0,0,0,0,0",
            "write slave=1 fc=16 start=167 count=4 values=50,50,60,10000",
            "write slave=1 fc=16 start=172 count=1 values=17",
            "write slave=1 fc=16 start=173 count=1 values=0",
            "read slave=1 fc=3 start=9 count=6",
        };
        for (int n = 1; n <= 8; ++n) {
            const int tsp = n == 2 ? 19999 + 1234 : 19999 + 500 * n;
            expected.push_back("write slave=1 fc=16 start=" + std::to_string(175 + 3 * (n - 1)) +
                               " count=3 values=" + std::to_string(tsp) + ",30,100");
        }
        EXPECT_EQ(Requests(before), expected);

        // A fresh read shows what was written.
        for (int col : {2, 5}) for (int row = 1; row <= 14; ++row) f.StringGrid1->SetCell(col, row, "stale");
        f.Button1->Click();
        EXPECT_FALSE(f.Edit1->Visible);
        EXPECT_FALSE(f.ComboBox3->Visible);
        EXPECT_EQ(Value(f, 5, 4), "123.4");
        EXPECT_EQ(Value(f, 2, 10), "INFI");
        EXPECT_EQ(Value(f, 2, 12), "8.SK");
        EXPECT_EQ(Value(f, 5, 1), "50");
    });
}

TEST_F(ProgramEditorTest, RefusalsStopTheWriteWhereTheyAreFound)
{
    Connect();
    InEditor([&](TForm8& f) {
        struct Case {
            int col, row;
            const char* text;
            std::vector<std::string> boxes;
            int lastWrite;   // first register of the last write request sent, 0 for none
        } cases[] = {
            {2, 1, "0  NONE", {"Warning: Only Write PROF Prrameter!"}, 0},
            {2, 12, "9.RP", {"Warning: STEP Parameter icorrect!"}, 0},
            {2, 9, "10.60", {"Warning: Write HBT ERROR!"}, 161},
            {2, 13, "12.60", {"Warning: Write TIMR ERROR!"}, 172},
            // 4553.7 lies above the controller's set-point high limit.
            {5, 10, "4553.7", {"Warning: Write TDP4 ERROR!", "Warning: Write TSP4 Error!"}, 175 + 3 * 2},
            {5, 11, "ab", {"Warning: Write TSP4 Error!"}, 175 + 3 * 2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            f.Button1->Click();   // start from the controller's program each time
            f.StringGrid1->SetCell(c.col, c.row, c.text);
            Dialogs->Boxes.clear();
            const size_t before = Sim->LogLines().size();
            f.Button2->Click();
            EXPECT_EQ(Dialogs->BoxSummaries(), c.boxes);
            int last = 0;
            for (const std::string& line : Requests(before))
                if (line.starts_with("write")) last = std::stoi(line.substr(line.find("start=") + 6));
            EXPECT_EQ(last, c.lastWrite);
            for (TButton* b : {f.Button1, f.Button2, f.Button5, f.Button6}) EXPECT_TRUE(b->Enabled);
        }
    });
}

TEST_F(ProgramEditorTest, BackupAndRestoreThroughFiles)
{
    Connect();
    const std::filesystem::path saved = Folder() / "prog.pst";
    InEditor([&](TForm8& f) {
        Dialogs->QueueFile((Folder() / "prog").string());
        Dialogs->Boxes.clear();
        f.Button5->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Save File AS: " + saved.string() + " is saved successfully."});
        ASSERT_EQ(std::filesystem::file_size(saved), 1500u);

        // A disk that refuses the bytes: the old backup stays and nobody is told it was saved.
        SetFileWriteFailureForTests(100);
        Dialogs->QueueFile(saved.string());
        Dialogs->Boxes.clear();
        f.Button5->Click();
        SetFileWriteFailureForTests(-1);
        ASSERT_EQ(Dialogs->Boxes.size(), 1u);
        EXPECT_EQ(Dialogs->Boxes[0].Text, saved.string() + " could not be saved: No space left on device");
        EXPECT_EQ(std::filesystem::file_size(saved), 1500u);
        EXPECT_EQ(Form1->SaveDialog1->FilterIndex, 1);
        EXPECT_EQ(Dialogs->FileDialogs.back().FilterIndex, 3);

        // Change the grid, then restore: every register cell shows the file again.
        f.StringGrid1->SetCell(5, 1, "999");
        f.StringGrid1->SetCell(2, 1, "7  1-16");
        Select(f, 5, 7);
        ASSERT_TRUE(f.Edit1->Visible);
        const size_t before = Sim->LogLines().size();
        Dialogs->QueueFile(saved.string());
        Dialogs->Boxes.clear();
        f.Button6->Click();
        EXPECT_TRUE(Dialogs->Boxes.empty());
        EXPECT_FALSE(f.Edit1->Visible);
        EXPECT_EQ(Value(f, 5, 1), "50");
        EXPECT_EQ(Value(f, 2, 1), "3  1--8");
        EXPECT_EQ(Requests(before), SettingsRead) << "a restore sends nothing but its identification and the settings read";

        // The image is a file's first 1500 bytes, whatever the file: a longer one and a profile
        // backup load into the grid; one too short to hold the registers is refused.
        std::ifstream in(saved, std::ios::binary);
        const std::string program{std::istreambuf_iterator<char>(in), {}};
        std::string longer = program + std::string(500, '\xFF');
        longer[1] = 7;      // PROF 7
        longer[29] = 0x17;  // TSP1 0x5017: 20503 - 19999 = 50.4
        std::string profile(1500, '\0');   // a profile backup of a model 3750, profile 5
        profile[1] = 0;      // register 0: PROF "0  NONE", so STEP shows a whole number
        profile[23] = 5;     // register 11
        profile[28] = 0x4E;  // register 14: 19999, TSP1 0
        profile[29] = 0x1F;
        profile[173] = 5;
        profile[196] = 3750 / 256;
        profile[197] = 3750 % 256;
        profile[199] = 32;
        for (int i = 0; i < 32; ++i) profile[static_cast<size_t>(200 + 20 * i + 3)] = 3;
        const struct {
            const char* name;
            std::string bytes;
            const char* prof;
            const char* step;
            const char* tsp1;
            const char* refusal;
        } files[] = {
            {"long.pst", longer, "7  1-16", "1.RP", "50.4", nullptr},
            {"profile.pst", profile, "0  NONE", "5", "0", nullptr},
            {"short.pst", program.substr(0, 100), "keep", "keep", "keep",
             "is not a program backup: it holds 100 bytes, fewer than the 124 of the program registers."},
        };
        for (const auto& file : files) {
            std::ofstream(Folder() / file.name, std::ios::binary) << file.bytes;
            for (int row : {1, 12}) f.StringGrid1->SetCell(2, row, "keep");
            f.StringGrid1->SetCell(5, 1, "keep");
            const size_t start = Sim->LogLines().size();
            Dialogs->QueueFile((Folder() / file.name).string());
            Dialogs->Boxes.clear();
            f.Button6->Click();
            EXPECT_EQ(Value(f, 2, 1), file.prof) << file.name;
            EXPECT_EQ(Value(f, 2, 12), file.step) << file.name;
            EXPECT_EQ(Value(f, 5, 1), file.tsp1) << file.name;
            if (file.refusal) {
                EXPECT_EQ(Dialogs->BoxSummaries(),
                          std::vector<std::string>{"Warning: " + (Folder() / file.name).string() + " " + file.refusal});
                EXPECT_EQ(Requests(start), std::vector<std::string>{});
            } else {
                EXPECT_TRUE(Dialogs->Boxes.empty()) << file.name;
                EXPECT_EQ(Requests(start), SettingsRead) << file.name;
            }
        }
    });
}

// Each command pressed by the keyboard leaves it on its button, which shows its dotted frame,
// also when the command's boxes and file dialogs took the keyboard meanwhile or were cancelled.
TEST_F(ProgramEditorTest, TheKeyboardIsBackOnThePressedButtonAfterEachCommand)
{
    Connect();
    DialogsTakeTheKeyboard();
    const std::string saved = (Folder() / "prog.pst").string();
    InEditor([&](TForm8& f) {
        ASSERT_EQ(Keyboard(f), "Button1");
        Select(f, 2, 1);
        ASSERT_TRUE(f.ComboBox3->Visible) << "a list over PROF";
        const KeyboardCommand cases[] = {
            {f.Button2, nullptr, Qt::Key_Return, {"OK: Wrote successfully !"}},
            {f.Button5, saved.c_str(), Qt::Key_Space, {"Save File AS: " + saved + " is saved successfully."}},
            {f.Button5, "", Qt::Key_Return, {}},
            {f.Button6, "", Qt::Key_Space, {}},
            {f.Button6, saved.c_str(), Qt::Key_Return, {}},
            {f.Button1, nullptr, Qt::Key_Space, {}},
        };
        for (const KeyboardCommand& c : cases) ExpectKeyboardBackOnItsButton(f, *Dialogs, c);
    });
}

// The editor opened again gives the keyboard to the control that had it when it was closed, as
// the class library's form keeps its active control while hidden: the read that the showing runs
// does not move it, nor did the command run before the editor was closed.
TEST_F(ProgramEditorTest, ReopenedTheKeyboardIsWhereItWasWhenClosed)
{
    Connect();
    DialogsTakeTheKeyboard();
    const struct {
        const char* control;
        bool command;        // the control (a button) pressed before closing
        bool fileDialog;     // the command's file dialog, cancelled
    } cases[] = {
        {"Button6", false, false},
        {"Button6", true, true},
        {"Button2", false, false},
        {"StringGrid1", false, false},
        {"Button1", true, false},
    };
    for (const auto& c : cases) {
        InEditor([&](TForm8& f) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
            static_cast<TWinControl*>(f.FindComponent(c.control))->SetFocus();
            if (c.fileDialog) Dialogs->QueueFile("");
            if (c.command) Press(Qt::Key_Space);
            ASSERT_EQ(Keyboard(f), c.control);
            Press(Qt::Key_F4, Qt::AltModifier);
            EXPECT_TRUE(f.ModalFinished()) << "Alt+F4 closed the editor";
        });
        InEditor([&](TForm8& f) { EXPECT_EQ(Keyboard(f), c.control) << "reopened"; });
    }
}

TEST_F(ProgramEditorTest, WithoutAnAnswerNothingIsClaimed)
{
    Connect();
    InEditor([&](TForm8& f) {
        Sim->Stop();
        f.StringGrid1->SetCell(5, 1, "keep");
        Dialogs->Boxes.clear();
        f.Button1->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(),
                  std::vector<std::string>{
                      "FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE Read BUTTON!"});
        EXPECT_EQ(Value(f, 5, 1), "keep");

        Dialogs->Boxes.clear();
        f.Button2->Click();
        // Its identification gets no answer either: the Write says so as the Read does.
        EXPECT_EQ(Dialogs->BoxSummaries(),
                  std::vector<std::string>{
                      "FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE Read BUTTON!"});

        // The backup's identification: no file is offered for a backup of nothing.
        Dialogs->Boxes.clear();
        f.Button5->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(),
                  std::vector<std::string>{
                      "FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE Read BUTTON!"});
        EXPECT_TRUE(Dialogs->FileDialogs.empty());
    });
}

}  // namespace
