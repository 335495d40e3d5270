// The Profiler Editor against calivo-sim (a profile model with its profile and segment banks)
// through the real register server on a pseudo-terminal pair.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "calivo/profiles/Unit7.h"
#include "calivo/profiles/Unit8.h"
#include "tests/support/KeyboardCommand.h"
#include "tests/support/ProgramFixture.h"

namespace {

class ProfilerEditorTest : public ProgramFixture {
protected:
    void Connect()
    {
        StartWithSimulator({"--slave", "1=3750"}, 1);
        Form1->Show();
        ASSERT_EQ(ModelCode, 3750);
    }
    void InEditor(const std::function<void(TForm7&)>& play)
    {
        ProgramFixture::InEditor("Form7", [&](TForm& f) { play(static_cast<TForm7&>(f)); });
    }
    static std::vector<std::string> Column(TStringGrid* g, int col)
    {
        std::vector<std::string> out;
        for (int r = 0; r < g->RowCount; ++r) out.push_back(g->GetCell(col, r));
        return out;
    }
    std::string ReadText(const std::filesystem::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The user's hands on the real widgets: the window in front, a click on a grid cell, on a
    // button, into a list's text field, and typing over a list's whole text.
    static void Activate(TForm7& f)
    {
        f.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
    }
    static void ClickCell(TStringGrid* grid, int col, int row)
    {
        auto* table = static_cast<QTableWidget*>(grid->Widget());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, col)).center());
    }
    static void ClickButton(TButton* b) { QTest::mouseClick(static_cast<QPushButton*>(b->Widget()), Qt::LeftButton); }
    static QLineEdit* TextField(TComboBox* list) { return static_cast<QComboBox*>(list->Widget())->lineEdit(); }
    static void TypeOver(TComboBox* list, const char* text)
    {
        QLineEdit* field = TextField(list);
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        if (*text) QTest::keyClicks(field, text);
        else QTest::keyClick(field, Qt::Key_Delete);
    }
    // The identification that opens each command that writes, then the command's own requests.
    static std::vector<std::string> Identified(std::vector<std::string> requests)
    {
        requests.insert(requests.begin(), {"read slave=1 fc=3 start=5 count=1", "read slave=1 fc=3 start=140 count=1"});
        return requests;
    }
    // The first n requests (all of them when there are fewer).
    static std::vector<std::string> First(const std::vector<std::string>& requests, size_t n)
    {
        return {requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(std::min(n, requests.size()))};
    }
    // The segment Write of segment 1 of a fresh profile, a dwell: its type, P2EV, HBTY, DLLT.
    static std::vector<std::string> DwellSegmentWrite(int dllt)
    {
        return Identified({"read slave=1 fc=3 start=10 count=1", "write slave=1 fc=16 start=92 count=1 values=1",
                "write slave=1 fc=16 start=95 count=1 values=2", "write slave=1 fc=16 start=96 count=1 values=1",
                "write slave=1 fc=16 start=97 count=1 values=" + std::to_string(dllt)});
    }
    static std::vector<std::string> Writes(const std::vector<std::string>& requests)
    {
        std::vector<std::string> out;
        for (const std::string& r : requests)
            if (r.starts_with("write")) out.push_back(r);
        return out;
    }
};

TEST_F(ProfilerEditorTest, ReadSelectEditWriteAndReadBack)
{
    Connect();
    InEditor([&](TForm7& f) {
        EXPECT_EQ(Column(f.StringGrid1, 0), (std::vector<std::string>{"STAR", "END", "DLAY", "PFR", "HBT"}));
        EXPECT_EQ(f.StringGrid1->GetCell(1, 0), "0  PV");
        // At power-up the window holds the definitions' values of registers 86-100.
        EXPECT_EQ(Column(f.StringGrid2, 1), (std::vector<std::string>{"1", "0", "0  HH.MM", "0  HH.MM"}));
        EXPECT_EQ(Column(f.StringGrid3, 1),
                  (std::vector<std::string>{"0  RAMP", "0", "00.01", "0  0000", "0  OFF", "", "", "", ""}));
        EXPECT_EQ(int(f.ComboBox1->ItemIndex), 0);
        EXPECT_EQ(f.ComboBox2->Items.Count(), 16);

        // Profile 5 is selected on the controller; its segment list has 32 numbers.
        size_t before = Sim->LogLines().size();
        f.ComboBox1->UserSelect(4);
        EXPECT_EQ(First(Requests(before), 3), Identified({"write slave=1 fc=16 start=86 count=1 values=5"}));
        EXPECT_EQ(f.ComboBox2->Items.Count(), 32);
        EXPECT_EQ(f.StringGrid2->GetCell(1, 1), "75");
        f.ComboBox2->UserSelect(1);
        EXPECT_EQ(Column(f.StringGrid3, 0), (std::vector<std::string>{"SGTY", "", "", "P2EV", "HBTY", "DLLT", "", "", ""}));
        EXPECT_EQ(f.StringGrid3->GetCell(1, 5), "01.00");

        // Edit DLLT, then open the list on SGTY: the edit is committed, the list offers the types.
        f.StringGrid3->SelectCell(1, 5);
        ASSERT_TRUE(f.Edit1->Visible);
        const TRect r = f.StringGrid3->CellRect(1, 5);
        EXPECT_EQ(int(f.Edit1->Left), f.StringGrid3->Left + r.Left + 1);
        EXPECT_EQ(int(f.Edit1->Top), f.StringGrid3->Top + r.Top + 1);
        f.Edit1->Text = "02.15";
        f.StringGrid3->SelectCell(1, 0);
        EXPECT_EQ(f.StringGrid3->GetCell(1, 5), "02.15");
        ASSERT_TRUE(f.ComboBox3->Visible);
        EXPECT_EQ(f.ComboBox3->Items.Items(), (std::vector<std::string>{"0  RAMP", "1  DLL", "2  JUMP", "3  END"}));
        std::filesystem::create_directories(CALIVO_ARTIFACT_DIR);
        f.Widget()->grab().save(QString(CALIVO_ARTIFACT_DIR) + "/profiler-editor.png");

        before = Sim->LogLines().size();
        Dialogs->Boxes.clear();
        f.Button3->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Write successfully !"});
        EXPECT_EQ(Requests(before), DwellSegmentWrite(215));
        // Away to segment 0 and back: the controller kept the new dwell time.
        f.ComboBox2->UserSelect(0);
        EXPECT_EQ(f.StringGrid3->GetCell(1, 0), "0  RAMP");
        f.ComboBox2->UserSelect(1);
        EXPECT_EQ(f.StringGrid3->GetCell(1, 5), "02.15");

        // Choosing another type in the list relabels the rows from the last read.
        f.StringGrid3->SelectCell(1, 0);
        f.ComboBox3->UserSelect(3);
        EXPECT_EQ(Column(f.StringGrid3, 0), (std::vector<std::string>{"SGTY", "", "", "", "", "", "", "CYCL", "FSP"}));
        EXPECT_EQ(f.StringGrid3->GetCell(1, 0), "1  DLL") << "the type cell changes only when committed";
        for (TButton* b : {f.Button1, f.Button3, f.Button5}) EXPECT_TRUE(b->Enabled);
    });
}

// The showing's reads are a command: a click that comes while they are out (the window system
// queues it while the program waits on the line) is handled as the request returns, not after
// the last, and the Write it meets is refused, so nothing is written in the middle of the reads.
TEST_F(ProfilerEditorTest, AClickWhileTheShowingReadsIsHandledAtOnceAndStartsNothing)
{
    Connect();
    const size_t before = Sim->LogLines().size();
    size_t sentAtClick = 0;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        const size_t sent = Sim->LogLines().size();
        if (sentAtClick != 0 || sent == before || !Form7->Visible()) return;
        sentAtClick = sent;
        ClickButton(Form7->Button2);
    });
    user.start();
    InEditor([&](TForm7&) { QTest::qWait(20); });
    const std::vector<std::string> requests = Requests(before);
    EXPECT_EQ(Writes(requests), std::vector<std::string>{});
    EXPECT_EQ(requests.size(), 9u) << "the showing sends its identification and seven reads";
    EXPECT_GT(sentAtClick, before);
    EXPECT_LT(sentAtClick, before + 9) << "the click waited for the showing's last read";
}

TEST_F(ProfilerEditorTest, BackupRestoreAndExport)
{
    Connect();
    InEditor([&](TForm7& f) {
        // Back up profile 5, after changing its segment 1 on the controller.
        f.ComboBox1->UserSelect(4);
        f.ComboBox2->UserSelect(1);
        f.StringGrid3->SetCell(1, 5, "03.45");
        f.Button3->Click();
        f.ComboBox4->ItemIndex = 4;
        const std::filesystem::path p5 = Folder() / "P5.pst";
        Dialogs->QueueFile((Folder() / "P5").string());
        Dialogs->Boxes.clear();
        f.Button5->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Save File AS: " + p5.string() + " is saved successfully."});
        EXPECT_EQ(Dialogs->FileDialogs.back().FileName, "P5");
        EXPECT_EQ(Dialogs->FileDialogs.back().FilterIndex, 3);
        ASSERT_EQ(std::filesystem::file_size(p5), 1500u);
        const std::string bytes = ReadText(p5);
        EXPECT_EQ(static_cast<unsigned char>(bytes[199]), 32);
        EXPECT_EQ(static_cast<unsigned char>(bytes[173]), 5);
        EXPECT_EQ(static_cast<unsigned char>(bytes[197]), 3750 % 256);
        EXPECT_EQ(static_cast<unsigned char>(bytes[200 + 20 + 3]), 1) << "segment 1 is the dwell";
        EXPECT_EQ(static_cast<unsigned char>(bytes[200 + 20 + 13]), 345 % 256);
        EXPECT_EQ(static_cast<unsigned char>(bytes[200 + 20 * 4 + 3]), 3) << "behind the END segment: END copies";

        // Restore it into profile 6 (also 32 segments) and look at profile 6 segment 1. While the
        // restore waits, the user's click on "Read" finds the window locked.
        f.ComboBox4->ItemIndex = 5;
        Dialogs->QueueFile(p5.string());
        Dialogs->Boxes.clear();
        bool readEnabledDuringRestore = true;
        QTimer::singleShot(50, [&] {
            readEnabledDuringRestore = f.Button1->Enabled;
            f.Button1Click(&f);
        });
        size_t start = Sim->LogLines().size();
        f.Button6->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
        EXPECT_FALSE(readEnabledDuringRestore);
        const std::vector<std::string> restore = Requests(start);
        EXPECT_EQ(First(restore, 3), Identified({"write slave=1 fc=16 start=4 count=1 values=0"}))
            << "nothing ran during the wait";
        EXPECT_EQ(int(f.ComboBox1->ItemIndex), 5) << "the window shows where the restore left the controller";
        f.ComboBox2->UserSelect(1);
        EXPECT_EQ(f.StringGrid3->GetCell(1, 5), "03.45");

        // Into profile 2 (16 segments) the file is refused before anything is written.
        f.ComboBox4->ItemIndex = 1;
        Dialogs->QueueFile(p5.string());
        Dialogs->Boxes.clear();
        size_t before = Sim->LogLines().size();
        f.Button6->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"FAILED!: You selected a mismatched Profiler_No!"});
        for (const std::string& line : Requests(before)) {
            if (line.starts_with("write")) {
                ADD_FAILURE() << "a refused restore wrote: " << line;
                break;
            }
        }
        std::ofstream(Folder() / "short.pst", std::ios::binary) << "short";
        Dialogs->QueueFile((Folder() / "short.pst").string());
        Dialogs->Boxes.clear();
        f.Button6->Click();
        ASSERT_EQ(Dialogs->Boxes.size(), 1u);
        EXPECT_EQ(Dialogs->Boxes[0].Text, "The file is not a profile backup: it holds 5 bytes, a profile backup holds 1500.");

        // Export profile 1 as text; the controller's window goes back to what the screen shows.
        f.ComboBox1->UserSelect(2);
        f.ComboBox2->UserSelect(2);
        f.ComboBox4->ItemIndex = 0;
        Dialogs->QueueFile((Folder() / "P1").string());
        Dialogs->Boxes.clear();
        before = Sim->LogLines().size();
        f.Button7->Click();
        EXPECT_TRUE(Dialogs->Boxes.empty());
        const std::string text = ReadText(Folder() / "P1.txt");
        EXPECT_TRUE(text.starts_with("PROFILE 1 SETTING DATA\r\n \r\n[GLOBAL DATA]\r\nSTAR=0(PV)\r\n")) << text;
        EXPECT_NE(text.find("SGNO=3\r\nSGTY=END\r\nCYCL=1\r\nFSP=35\r\n\r\n"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("FSP=35\r\n\r\n")) << "the listing ends with the first END segment";
        const std::vector<std::string> requests = Requests(before);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[requests.size() - 2], "write slave=1 fc=16 start=86 count=1 values=3");
        EXPECT_EQ(requests.back(), "write slave=1 fc=16 start=91 count=1 values=2");
    });
}

// Typed selector texts: a text that names an item selects it as a choice would; one that names
// none sends nothing, and the Special Func commands refuse it before any request or dialog.
TEST_F(ProfilerEditorTest, TypedProfileNumbers)
{
    Connect();
    InEditor([&](TForm7& f) {
        Activate(f);
        size_t before = Sim->LogLines().size();
        TypeOver(f.ComboBox1, "6");
        EXPECT_EQ(First(Requests(before), 3), Identified({"write slave=1 fc=16 start=86 count=1 values=6"}));
        EXPECT_EQ(int(f.ComboBox1->ItemIndex), 5);
        EXPECT_EQ(f.ComboBox2->Items.Count(), 32);
        EXPECT_EQ(f.StringGrid2->GetCell(1, 1), "85") << "profile 6's STSP";

        // Each text is typed key by key and no prefix of it names an item either.
        const std::pair<TComboBox*, std::vector<const char*>> lists[] = {
            {f.ComboBox1, {"0", "x", ""}}, {f.ComboBox2, {"-1", "x", ""}}, {f.ComboBox4, {"0", "x", ""}}};
        for (const auto& [list, texts] : lists) {
            for (const char* text : texts) {
                before = Sim->LogLines().size();
                TypeOver(list, text);
                EXPECT_EQ(int(list->ItemIndex), -1) << list->Name() << " \"" << text << "\"";
                EXPECT_EQ(std::string(list->Text), text);
                EXPECT_EQ(Requests(before), std::vector<std::string>{}) << list->Name() << " \"" << text << "\"";
            }
        }
        const std::string refusal =
            "Warning: Profile_No \"\" is not a profile. Please choose a Profile_No from 1 to 9 under Special Func.";
        for (TButton* command : {f.Button5, f.Button6, f.Button7}) {
            before = Sim->LogLines().size();
            const size_t dialogs = Dialogs->FileDialogs.size();
            Dialogs->Boxes.clear();
            ClickButton(command);
            EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{refusal}) << command->Caption();
            EXPECT_EQ(Dialogs->FileDialogs.size(), dialogs) << "no file is offered";
            EXPECT_EQ(Requests(before), std::vector<std::string>{});
            EXPECT_TRUE(command->Enabled);
        }
    });
}

// Keys go where the keyboard is, as a user's typing does: after the first digit the list's change
// handler writes and reads again, and the second digit must still land in the list, after the first.
// Tab walks the window group by group as designed: each group's list before its Write, the grids
// one stop each, Special Func's list before its buttons; Shift+Tab walks back.
TEST_F(ProfilerEditorTest, TabWalksTheGroupsInTheirDesignedOrder)
{
    Connect();
    InEditor([&](TForm7& f) {
        Activate(f);
        f.Button1->SetFocus();
        auto focused = [] {
            TControl* c = ControlOfWidget(QApplication::focusWidget());
            return c ? std::string(c->Name) : std::string("(none)");
        };
        std::vector<std::string> forward{focused()}, backward;
        for (int i = 0; i < 13; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward.push_back(focused());
        }
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward.push_back(focused());
        }
        EXPECT_EQ(forward, (std::vector<std::string>{"Button1", "Button2", "ComboBox1", "Button4", "ComboBox2", "Button3",
                                                     "StringGrid1", "StringGrid2", "StringGrid3", "ComboBox4", "Button5",
                                                     "Button6", "Button7", "Button1"}));
        EXPECT_EQ(backward, (std::vector<std::string>{"Button7", "Button6", "Button5"}));
    });
}

// Each command pressed by the keyboard leaves it on its button, which shows its dotted frame, as
// the class library leaves it: also when the command's boxes and file dialogs took the keyboard
// meanwhile, when the dialog was cancelled, and with a list still open over a grid's cell.
TEST_F(ProfilerEditorTest, TheKeyboardIsBackOnThePressedButtonAfterEachCommand)
{
    Connect();
    DialogsTakeTheKeyboard();
    const std::string backup = (Folder() / "P1.pst").string(), text = (Folder() / "P1.txt").string();
    InEditor([&](TForm7& f) {
        Activate(f);
        ClickCell(f.StringGrid1, 1, 0);
        ASSERT_TRUE(f.ComboBox3->Visible) << "a list over the global grid's first value";
        const KeyboardCommand cases[] = {
            {f.Button2, nullptr, Qt::Key_Return, {"OK: Write successfully !"}},
            {f.Button4, nullptr, Qt::Key_Space, {"OK: Write successfully !"}},
            {f.Button3, nullptr, Qt::Key_Return, {"OK: Write successfully !"}},
            {f.Button5, backup.c_str(), Qt::Key_Space, {"Save File AS: " + backup + " is saved successfully."}},
            {f.Button5, "", Qt::Key_Return, {}},
            {f.Button7, text.c_str(), Qt::Key_Return, {}},
            {f.Button7, "", Qt::Key_Space, {}},
            {f.Button6, "", Qt::Key_Space, {}},
            {f.Button6, backup.c_str(), Qt::Key_Return, {"OK: Wrote successfully !"}},
            {f.Button1, nullptr, Qt::Key_Space, {}},
        };
        for (const KeyboardCommand& c : cases) ExpectKeyboardBackOnItsButton(f, *Dialogs, c);
    });
}

TEST_F(ProfilerEditorTest, TwoDigitSegmentNumberTypedAtTheKeyboard)
{
    Connect();
    InEditor([&](TForm7& f) {
        Activate(f);
        TypeOver(f.ComboBox1, "6");   // a profile of 32 segments
        ASSERT_EQ(f.ComboBox2->Items.Count(), 32);
        QLineEdit* field = TextField(f.ComboBox2);
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        const size_t before = Sim->LogLines().size();
        for (char digit : std::string("12")) {
            QTest::keyClick(static_cast<QWidget*>(nullptr), digit);   // to the widget with the keyboard
            QTest::qWait(50);
        }
        EXPECT_EQ(Writes(Requests(before)), (std::vector<std::string>{"write slave=1 fc=16 start=91 count=1 values=1",
                                                                      "write slave=1 fc=16 start=91 count=1 values=12"}));
        EXPECT_EQ(std::string(f.ComboBox2->Text), "12");
        EXPECT_EQ(int(f.ComboBox2->ItemIndex), 12);
        EXPECT_TRUE(f.ComboBox2->Focused());
        EXPECT_EQ(field->cursorPosition(), 2);
    });
}

// A click into the list's text field over the segment type changes nothing: the segment Write
// commits the pending edit and sends what the grid shows.
TEST_F(ProfilerEditorTest, SegmentWriteAfterAClickIntoTheTypeList)
{
    Connect();
    InEditor([&](TForm7& f) {
        Activate(f);
        f.ComboBox2->UserSelect(1);   // profile 1, segment 1: a dwell of 01.00
        ASSERT_EQ(f.StringGrid3->GetCell(1, 0), "1  DLL");
        ClickCell(f.StringGrid3, 1, 5);
        ASSERT_TRUE(f.Edit1->Visible);
        QLineEdit* dwell = static_cast<QLineEdit*>(f.Edit1->Widget());
        dwell->selectAll();
        QTest::keyClicks(dwell, "22.22");
        ClickCell(f.StringGrid3, 1, 0);
        ASSERT_TRUE(f.ComboBox3->Visible);
        EXPECT_EQ(f.StringGrid3->GetCell(1, 5), "22.22");
        QTest::mouseClick(TextField(f.ComboBox3), Qt::LeftButton);
        ASSERT_TRUE(TextField(f.ComboBox3)->hasFocus());

        const size_t before = Sim->LogLines().size();
        Dialogs->Boxes.clear();
        ClickButton(f.Button3);
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Write successfully !"});
        EXPECT_EQ(Requests(before), DwellSegmentWrite(2222));
        EXPECT_EQ(f.StringGrid3->GetCell(1, 5), "22.22");

        // Typing a type into the list is a choice: the rest of its text is filled in and the rows
        // follow it.
        TypeOver(f.ComboBox3, "2");
        EXPECT_EQ(std::string(f.ComboBox3->Text), "2  JUMP");
        EXPECT_EQ(int(f.ComboBox3->ItemIndex), 2);
        EXPECT_EQ(Column(f.StringGrid3, 0), (std::vector<std::string>{"SGTY", "", "", "", "", "", "SEG", "CYCL", ""}));
    });
}

// A segment record of a type the window has no rows for is restored as its number and type.
TEST_F(ProfilerEditorTest, RestoreOfASegmentTypeAboveEnd)
{
    Connect();
    InEditor([&](TForm7& f) {
        const std::filesystem::path file = Folder() / "P1.pst";
        Dialogs->QueueFile(file.string());
        f.Button5->Click();
        std::string bytes = ReadText(file);
        ASSERT_EQ(bytes.size(), 1500u);
        bytes[200 + 20 * 1 + 3] = 5;   // segment 1, a dwell, becomes type 5
        std::ofstream(file, std::ios::binary) << bytes;

        const size_t before = Sim->LogLines().size();
        Dialogs->QueueFile(file.string());
        Dialogs->Boxes.clear();
        f.Button6->Click();
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
        const std::vector<std::string> writes = Writes(Requests(before));
        ASSERT_EQ(writes.size(), 24u + 2 * 16 - 1);
        const std::string w = "write slave=1 fc=16 start=";
        std::vector<std::string> segments = {
            w + "91 count=2 values=0,0", w + "93 count=4 values=0,1,0,0",   // as the definitions power up
            w + "91 count=2 values=1,5",
            w + "91 count=2 values=2,0", w + "93 count=4 values=600,45,0,3",
        };
        for (int i = 3; i < 16; ++i) {   // the END segment and the copies behind it
            segments.push_back(w + "91 count=2 values=" + std::to_string(i) + ",3");
            segments.push_back(w + "99 count=2 values=1,350");
        }
        EXPECT_EQ(std::vector<std::string>(writes.begin() + 24, writes.end()), segments);
    });
}

// The window shown for a model without profiles lists the program's first registers.
TEST_F(ProfilerEditorTest, ShowForAModelWithoutProfiles)
{
    StartWithSimulator({"--slave", "1=4450", "--set", "1:161=2", "--set", "1:162=1", "--set", "1:163=130",
                        "--set", "1:164=3", "--set", "1:165=1230"},
                       1);
    Form1->Show();
    ASSERT_EQ(ModelCode, 4450);
    bool played = false;
    const size_t before = Sim->LogLines().size();
    Dialogs->OnModal("Form7", [&](TForm& form) {
        auto& f = static_cast<TForm7&>(form);
        played = true;
        EXPECT_EQ(Requests(before), Identified({"read slave=1 fc=3 start=161 count=14"}));
        EXPECT_EQ(Column(f.StringGrid1, 0),
                  (std::vector<std::string>{"PROF", "RUN", "RMPU", "STAR", "END", "PFR", "HBLO", "HBHI", "HBT", "CYCL",
                                            "CYCR", "STEP", "TIMR", "STAT"}));
        std::vector<std::string> values = {"2  STSP", "1  SP1", "01.30", "3  OFF", "12.30"};
        values.resize(14);
        EXPECT_EQ(Column(f.StringGrid1, 1), values);
        f.ModalResult = mrOk;
    });
    Form7->ShowModal();
    EXPECT_TRUE(played);
}

// A controller that does not answer holds the program on the line for seconds at each request.
// What the screen shows of an editor while its first read waits is the editor itself, drawn with
// its commands greyed and holding the keyboard, never what lay beneath it. The screen's copy of
// the window (what the window system was given) is compared with what the window draws.
TEST_F(ProfilerEditorTest, AnEditorIsDrawnBeforeItsFirstRequestGoesOut)
{
    struct Case {
        int model;
        TForm* (*editor)();
        TButton* (*read)();
    };
    const Case cases[] = {
        {3750, [] { return static_cast<TForm*>(Form7); }, [] { return Form7->Button1; }},
        {4401, [] { return static_cast<TForm*>(Form8); }, [] { return Form8->Button1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        TearDown();
        SetUp();
        StartProgram();
        ModelCode = c.model;
        CurrentSlaveAddress = 1;
        int reads = 0;
        double differing = 1.0;
        bool active = false;
        bool greyed = false;
        Fake->ShapeRead = [&](const FakeCommServer::Call&, int) {
            if (reads++ > 0) return 0;
            QWidget* window = c.editor()->Widget();
            const QImage onScreen = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
            const QImage drawn = window->grab().toImage();
            active = QApplication::activeWindow() == window;
            greyed = !c.read()->Enabled;
            if (onScreen.size() != drawn.size()) return 0;
            long same = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) same += onScreen.pixel(x, y) == drawn.pixel(x, y);
            differing = 1.0 - double(same) / (double(drawn.width()) * drawn.height());
            return 0;   // the controller does not answer
        };
        Form1->RumvelSivlan1->Click();
        ASSERT_GT(reads, 0);
        EXPECT_LT(differing, 0.01) << "share of the window's pixels not yet drawn when the first request went out";
        EXPECT_TRUE(active) << "the editor did not hold the keyboard";
        EXPECT_TRUE(greyed) << "the editor's commands were not greyed";
    }
}

}  // namespace
