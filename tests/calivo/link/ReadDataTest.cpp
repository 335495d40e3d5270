// The Read Data command over the in-memory register server: which blocks it asks for, by the
// model code at entry and the code the controller reports, what it tells the user, which
// commands it leaves enabled, and what a read that does not complete leaves behind.
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/common/BlockReads.h"
#include "calivo/common/EditState.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/RegisterImages.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

using Blocks = std::vector<std::pair<int, int>>;

constexpr int Slave = 7;
constexpr int Silent = -1;

const Blocks PageAB = {{0, 80}};
const Blocks FamilyC = {{0, 20}, {20, 20}, {40, 20}, {60, 20}, {80, 20}, {100, 20}, {120, 20}, {140, 8}};
const Blocks FamilyD = {{0, 1}, {0, 20}, {20, 20}, {40, 20}, {60, 2}, {128, 20}};
const Blocks FamilyE1 = {{0, 118}, {124, 20}};
const Blocks FamilyE2 = {{0, 118}, {128, 16}};
const Blocks FamilyF = {{0, 80}, {80, 76}};

Blocks operator+(Blocks a, const Blocks& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Blocks Times(const Blocks& b, int n)
{
    Blocks out;
    for (int i = 0; i < n; ++i) out = out + b;
    return out;
}

const std::string Success = "OK: Read successfully !";
const std::string TimeOut = "Error: TimeOut Error, Please retry again.";
const std::string Transaction = "Error: Transaction Error, Please try again.";
const std::string Failed =
    "FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE RECONNECT BUTTON!";

// Notes EditGrid as each message box opens.
class EditGridAtBox : public ScriptedDialogs {
public:
    std::vector<int32_t> Seen;
    int MessageBox(const MessageBoxCall& call) override
    {
        Seen.push_back(EditGrid);
        return ScriptedDialogs::MessageBox(call);
    }
};

class ReadDataTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        for (std::string_view model : DefaultFileModels()) CopyFromBin(DefaultParameterFileName(model));
        StartProgram();
        CurrentSlaveAddress = Slave;
    }

    // A controller reporting `code` the way its family identifies itself.
    void Report(int code)
    {
        if (code == Silent) {
            Fake->Registers.erase(Slave);
            return;
        }
        const int h = code / 100;
        const bool ab = h == 6 || h == 11 || h == 12 || h == 13 || h == 33 || h == 34;
        Fake->SetRegister(Slave, 5, ab ? 0 : 3);
        Fake->SetRegister(Slave, ab ? 71 : 140, static_cast<uint16_t>(code));
    }

    // Connects (the set-up loads the model and reads it), then forgets what that did.
    void Connect(int code)
    {
        Report(code);
        ASSERT_TRUE(CheckConnection());
        ASSERT_EQ(ModelCode, code);
        Fake->Calls.clear();
        Dialogs->Boxes.clear();
        EditGrid = 5;
    }

    // The block requests sent, without the identification reads.
    Blocks BlocksRead() const
    {
        Blocks out;
        for (const auto& c : Fake->CallsOf("Read")) {
            const bool identification = c.Count == 1 && c.Start != 0;
            if (!identification) out.emplace_back(c.Start, c.Count);
        }
        return out;
    }

    // ReadRegister, WriteReg, ToolButton1, ToolButton8, ReadData1, WriteData1.
    std::string Commands() const
    {
        std::string s;
        for (bool on : {bool(Form1->ReadRegister->Enabled), bool(Form1->WriteReg->Enabled),
                        bool(Form1->ToolButton1->Enabled), bool(Form1->ToolButton8->Enabled),
                        bool(Form1->ReadData1->Enabled), bool(Form1->WriteData1->Enabled)})
            s += on ? '1' : '0';
        return s;
    }

    // Answers requests of `count` registers short (upper bound 2) while `shortNow` says so.
    void ShortAnswers(std::function<bool(const FakeCommServer::Call&)> shortNow)
    {
        Fake->ShapeRead = [shortNow](const FakeCommServer::Call& c, int complete) {
            return shortNow(c) ? (complete ? 2 : 0) : complete;
        };
    }
};

TEST_F(ReadDataTest, DispatchByModelCode)
{
    struct Case {
        int atEntry, reported;
        Blocks blocks;
        std::vector<std::string> boxes;
        std::string commands;   // ReadRegister WriteReg ToolButton1 ToolButton8 ReadData1 WriteData1
        const char* label;
    } cases[] = {
        // Family A: the command's 80-register check, then the decoder's own request.
        {1150, 1150, PageAB + PageAB, {Success}, "111111", "  "},
        {650, 650, PageAB + PageAB, {Success}, "111111", "  "},
        {3315, 3315, PageAB + PageAB, {Success}, "111111", "  "},
        {250, 250, FamilyD, {Success}, "111111", "  "},
        {550, 550, FamilyD, {Success}, "111111", "  "},
        {3650, 3650, FamilyD, {Success}, "111111", "  "},
        {150, 150, FamilyC, {Success}, "111111", "  "},
        {50, 50, FamilyC, {Success}, "111111", "  "},
        {3715, 3715, FamilyE1, {Success}, "111111", "  "},
        {3550, 3550, FamilyE1, {Success}, "111111", "  "},   // above 600: the second part
        {3815, 3815, FamilyE2, {Success}, "111111", "  "},
        {6215, 6215, FamilyF, {Success}, "111111", "  "},
        {2210, 2210, FamilyF, {Success}, "111111", "  "},
        {8450, 8450, FamilyF, {Success}, "111111", "  "},
        // A changed code sets the model up, which reads it: the command stops there.
        {550, 250, FamilyD, {Success}, "111111", "  "},
        {2301, 250, FamilyD, {Success}, "111111", "  "},
        {1150, 3715, FamilyE1, {Success}, "111111", ""},
        // Codes whose hundreds have a set-up but no reader of Read Data: nothing is read.
        {3300, 3300, {}, {}, "111111", "  "},
        {600, 600, {}, {}, "111111", "  "},
        // The re-identification fails: its own message; ReScan stays available.
        {250, Silent, {}, {Failed}, "000100", " "},
        {1150, Silent, {}, {Failed}, "000100", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.atEntry) + ", reported " + std::to_string(c.reported));
        Connect(c.atEntry);
        Report(c.reported);
        Form1->ReadClick(Form1);
        EXPECT_EQ(BlocksRead(), c.blocks);
        EXPECT_EQ(Dialogs->BoxSummaries(), c.boxes);
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), c.label);
        EXPECT_EQ(EditGrid, 0);
        EXPECT_TRUE(Form1->Rescan1->Enabled);
        EXPECT_TRUE(Form1->WriteMultiple1->Enabled || c.reported == Silent);
        Fake->Registers.clear();
        ModelCode = 0;
    }
}

TEST_F(ReadDataTest, ModelCode600AtEntrySendsNothing)
{
    Connect(600);
    Form1->ReadRegister->Enabled = false;
    Form1->ReadClick(Form1);
    EXPECT_TRUE(Fake->Calls.empty());
    EXPECT_EQ(Commands(), "111111");
    EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), "  ");
    EXPECT_EQ(EditGrid, 0);
}

TEST_F(ReadDataTest, FamiliesAAndBGiveUpAfterTwentyShortAnswers)
{
    struct Case {
        int code;
        std::string message;
    } cases[] = {{1150, TimeOut}, {3315, Transaction}};
    // The failure box has no owner: no overlay edit may be pending while it is open.
    Dialogs.reset();
    auto* seam = new EditGridAtBox;
    Dialogs.reset(seam);
    for (const auto& c : cases) {
        Connect(c.code);
        seam->Seen.clear();
        Form1->StringGrid1->Cells[2][1] = "before";
        Form1->StringGrid4->Cells[2][1] = "before";
        ShortAnswers([](const FakeCommServer::Call& call) { return call.Count == 80; });
        Form1->ReadClick(Form1);
        EXPECT_EQ(BlocksRead(), Times(PageAB, 20));
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{c.message});
        EXPECT_EQ(Dialogs->Boxes.back().Flags, MB_OK | MB_ICONERROR);
        EXPECT_FALSE(Dialogs->Boxes.back().HasOwner);
        EXPECT_EQ(seam->Seen, std::vector<int32_t>{0});
        EXPECT_EQ(Commands(), "111111");
        EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), " ");
        EXPECT_EQ(Form1->Progress->Position, 0);
        // Nothing was decoded.
        EXPECT_EQ(std::string(Form1->StringGrid1->Cells[2][1]), "before");
        EXPECT_EQ(std::string(Form1->StringGrid4->Cells[2][1]), "before");
        Fake->ShapeRead = nullptr;
        Fake->Registers.clear();
    }
}

TEST_F(ReadDataTest, FamilyAReadsOnTheNthTryAndShowsThatAnswer)
{
    for (int n : {1, 3, 20}) {
        Connect(1150);
        Fake->SetRegister(Slave, 71, 1150);
        Fake->SetRegister(Slave, 13, 42);   // register 13: grid 1 row 14, a plain register
        int sent = 0;
        ShortAnswers([&sent, n](const FakeCommServer::Call& call) { return call.Count == 80 && ++sent < n; });
        Form1->ReadClick(Form1);
        EXPECT_EQ(BlocksRead(), Times(PageAB, n + 1)) << n;
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{Success});
        EXPECT_EQ(std::string(Form1->StringGrid1->Cells[2][14]), "42");
        Fake->ShapeRead = nullptr;
        Fake->Registers.clear();
    }
}

TEST_F(ReadDataTest, AShortBlockIsSentAgainAtTheSameProgressPosition)
{
    struct Case {
        int code;
        int shortStart;
        int position;   // the bar while that block is sent
        Blocks blocks;
    } cases[] = {
        {150, 60, 4, Blocks{{0, 20}, {20, 20}, {40, 20}, {60, 20}, {60, 20}, {80, 20}, {100, 20}, {120, 20}, {140, 8}}},
        {250, 40, 3, Blocks{{0, 1}, {0, 20}, {20, 20}, {40, 20}, {40, 20}, {60, 2}, {128, 20}}},
    };
    for (const auto& c : cases) {
        Connect(c.code);
        for (int r = 0; r < 150; ++r) Fake->SetRegister(Slave, r, static_cast<uint16_t>(r == 140 ? c.code : r));
        Fake->SetRegister(Slave, 5, 3);
        bool shortened = false;
        std::vector<int> positions;
        Fake->ShapeRead = [&](const FakeCommServer::Call& call, int complete) {
            if (call.Start == c.shortStart && call.Count > 1) {
                positions.push_back(Form1->Progress->Position);
                if (!shortened) {
                    shortened = true;
                    return 20;
                }
            }
            return complete;
        };
        Form1->ReadClick(Form1);
        EXPECT_EQ(BlocksRead(), c.blocks) << c.code;
        EXPECT_EQ(positions, (std::vector<int>{c.position, c.position})) << c.code;
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{Success});
        Fake->ShapeRead = nullptr;
        Fake->Registers.clear();
    }
    // Family C: registers 60 to 79 are at their own positions.
    EXPECT_EQ(RegisterWord(RegisterImageC, 60), 60);
    EXPECT_EQ(RegisterWord(RegisterImageC, 79), 79);
    // Family D: positions 40 to 59 hold registers 40 to 59, position 63 register 140.
    EXPECT_EQ(RegisterWord(RegisterImageD, 40), 40);
    EXPECT_EQ(RegisterWord(RegisterImageD, 59), 59);
    EXPECT_EQ(RegisterWord(RegisterImageD, 63), 250);
}

// A read that never completes says so, shows no value from before, and unlocks the commands.
TEST_F(ReadDataTest, AnIncompleteReadOfFamiliesCToFIsReportedAndShowsNoOldValues)
{
    struct Case {
        int code;
        int shortStart;
        Blocks blocks;
        int firstGrid, lastGrid;
    } cases[] = {
        {150, 60, Blocks{{0, 20}, {20, 20}, {40, 20}} + Times({{60, 20}}, 20), 7, 12},
        {250, 128, Blocks{{0, 1}, {0, 20}, {20, 20}, {40, 20}, {60, 2}} + Times({{128, 20}}, 20), 13, 15},
        {3650, 0, Blocks{{0, 1}} + Times({{0, 20}}, 20), 13, 15},
        {3715, 124, FamilyE1, 16, 21},
        {3815, 0, FamilyE2, 16, 21},
        {6215, 0, FamilyF, 22, 27},
        {4250, 80, FamilyF, 22, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Connect(c.code);
        for (int g = c.firstGrid; g <= c.lastGrid; ++g) Form1->Grid(g)->Cells[2][3] = "old";
        ShortAnswers([&c](const FakeCommServer::Call& call) { return call.Start == c.shortStart && call.Count > 1; });
        Form1->ReadClick(Form1);
        EXPECT_EQ(BlocksRead(), c.blocks);
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{TimeOut});
        EXPECT_EQ(Commands(), "111111");
        EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), " ");
        EXPECT_EQ(Form1->Progress->Position, 0);
        for (int g = c.firstGrid; g <= c.lastGrid; ++g) EXPECT_EQ(std::string(Form1->Grid(g)->Cells[2][3]), " ") << g;
        EXPECT_EQ(EditGrid, 0);
        Fake->ShapeRead = nullptr;
        Fake->Registers.clear();
    }
}

TEST_F(ReadDataTest, TheFamilyDProbeAnswerIsNotCopied)
{
    Connect(250);
    Fake->SetRegister(Slave, 0, 0x1234);
    // Step 0 never answers in full (and a short answer copies nothing): after the
    // re-identification only the probe, which the controller answers, could reach the buffer.
    ShortAnswers([](const FakeCommServer::Call& call) { return call.Start == 0 && call.Count > 1; });
    Form1->ReadClick(Form1);
    EXPECT_EQ(BlocksRead(), (Blocks{{0, 1}} + Times({{0, 20}}, 20)));
    // The buffer still holds the identification's last answer: the model code of register 140.
    EXPECT_EQ(ResponseBuffer[0] * 256 + ResponseBuffer[1], 250);
}

TEST_F(ReadDataTest, AnIncompleteReadDuringTheSetUpIsReportedAndNotDecoded)
{
    Report(6215);
    ShortAnswers([](const FakeCommServer::Call& call) { return call.Start == 80 && call.Count == 76; });
    Form1->StringGrid22->Cells[2][3] = "old";
    ASSERT_TRUE(CheckConnection());
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{TimeOut});
    EXPECT_EQ(std::string(Form1->StringGrid22->Cells[2][3]), " ");
    EXPECT_EQ(Commands(), "111111");
}

TEST_F(ReadDataTest, FamilyFModeFlagComesOnlyFromACompleteBlock)
{
    Connect(6215);
    Fake->SetRegister(Slave, 103, 2);
    Form1->ReadClick(Form1);
    EXPECT_EQ(S16sbMode, 1);
    Fake->SetRegister(Slave, 103, 0);
    ShortAnswers([](const FakeCommServer::Call& call) { return call.Start == 80; });
    Form1->ReadClick(Form1);
    EXPECT_EQ(S16sbMode, 1);   // register 103 was not read this time
    Fake->ShapeRead = nullptr;
    Form1->ReadClick(Form1);
    EXPECT_EQ(S16sbMode, 0);
}

TEST_F(ReadDataTest, ATableOfAnotherModelIsNeverDecoded)
{
    Connect(6215);
    // As after a set-up whose default file could not be read.
    LoadedModelCode = 0;
    Form1->StringGrid22->Cells[2][3] = "kept";
    Form1->ReadClick(Form1);
    EXPECT_TRUE(BlocksRead().empty());
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_EQ(Dialogs->Boxes[0].Caption, "Error");
    EXPECT_EQ(std::string(Form1->StringGrid22->Cells[2][3]), "kept");
    // Read Data and ReScan stay available; the write commands stay locked.
    EXPECT_EQ(Commands(), "100110");
    EXPECT_EQ(EditGrid, 0);
}

TEST_F(ReadDataTest, ATableAFileLoadedIsReadIntoWithoutSettingTheModelUpAgain)
{
    struct Case {
        int connected, fileCode, grid;
        Blocks blocks;
    } cases[] = {
        {1150, 1160, 1, PageAB + PageAB},
        {250, 260, 13, FamilyD},
        {3715, 3720, 16, FamilyE1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileCode);
        Connect(c.connected);
        // As a parameter file opened over the controller leaves it: the file's model code, its
        // definitions in the table and its names in the grids.
        ModelCode = c.fileCode;
        MarkParameterTableLoaded(c.fileCode);
        Form1->Grid(c.grid)->Cells[1][1] = "from file";
        Form1->ReadClick(Form1);
        EXPECT_EQ(BlocksRead(), c.blocks);
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{Success});
        EXPECT_EQ(ModelCode, c.fileCode);
        EXPECT_EQ(DataReadBySetUp, 0);
        EXPECT_EQ(std::string(Form1->Grid(c.grid)->Cells[1][1]), "from file");
        EXPECT_EQ(Commands(), "111111");
        Fake->Registers.clear();
        ModelCode = 0;
    }
}

TEST_F(ReadDataTest, TheEntryResetsTheEditAndBlinkState)
{
    Connect(3715);
    RevalidateOnSelect = 1;
    OutOfRangeActive = 1;
    Form1->Timer1->Enabled = true;
    Form1->OutOfRangeLabel->Visible = true;
    Form1->ComboBox1->Visible = true;
    Form1->Edit1->Visible = true;
    Form1->ReadClick(Form1);
    EXPECT_EQ(RevalidateOnSelect, 0);
    EXPECT_EQ(OutOfRangeActive, 0);
    EXPECT_FALSE(Form1->Timer1->Enabled);
    EXPECT_FALSE(Form1->OutOfRangeLabel->Visible);
    EXPECT_FALSE(Form1->ComboBox1->Visible);
    EXPECT_FALSE(Form1->Edit1->Visible);
    EXPECT_EQ(DataReadBySetUp, 0);
}

TEST_F(ReadDataTest, AReadStartedDuringAReadIsIgnored)
{
    Connect(3715);
    // The reader's wait handles events: a second Read Data arriving then must not read into the
    // grids of the first.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { Form1->ReadClick(Form1); }, Qt::QueuedConnection);
    Form1->ReadClick(Form1);
    EXPECT_EQ(BlocksRead(), FamilyE1);
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{Success});
}

} // namespace
