// The Profiler Editor against calivo-sim (a profile model with its profile and segment banks)
// through the real register server on a pseudo-terminal pair.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "calivo/profiles/Unit7.h"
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
        bool played = false;
        Dialogs->OnModal("Form7", [&](TForm& f) {
            played = true;
            play(static_cast<TForm7&>(f));
            f.ModalResult = mrOk;
        });
        Form1->RumvelSivlan1->Click();
        EXPECT_TRUE(played);
    }
    std::vector<std::string> Requests(size_t from) const
    {
        std::vector<std::string> out;
        const std::vector<std::string> lines = Sim->LogLines();
        for (size_t i = from; i < lines.size(); ++i) out.push_back(lines[i].substr(0, lines[i].find(" reply")));
        return out;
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
        EXPECT_EQ(Requests(before).front(), "write slave=1 fc=16 start=86 count=1 values=5");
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
        EXPECT_EQ(Requests(before), (std::vector<std::string>{
                                        "read slave=1 fc=3 start=10 count=1",
                                        "write slave=1 fc=16 start=92 count=1 values=1",
                                        "write slave=1 fc=16 start=95 count=1 values=2",
                                        "write slave=1 fc=16 start=96 count=1 values=1",
                                        "write slave=1 fc=16 start=97 count=1 values=215",
                                    }));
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
        ASSERT_GE(restore.size(), 2u);
        EXPECT_EQ(restore[0], "read slave=1 fc=3 start=140 count=1");
        EXPECT_EQ(restore[1], "write slave=1 fc=16 start=4 count=1 values=0") << "nothing ran during the wait";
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

}  // namespace
