// Write Data against the simulator through the real register server on a pseudo-terminal pair:
// the exact ordered write log of families A, B and both D variants after a few cells were edited
// in the overlay editor, the controller's registers read back equal, and every failure reported
// as one with the commands usable afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/WritePlans.h"
#include "calivo/common/EditState.h"
#include "calivo/link/LinkState.h"
#include "sim/RegisterMaps.h"
#include "calivo/writing/WriteRun.h"
#include "tests/support/ProgramFixture.h"

namespace {

struct Edit {
    int grid, row;
    const char* text;
};

std::string Hex(std::uint16_t w)
{
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w);
    return b;
}

std::string LogLine(int slave, int start, const std::vector<std::uint16_t>& words, const char* result = "applied")
{
    std::string line = "slave=" + std::to_string(slave) + " start=" + std::to_string(start) + " words=";
    for (size_t i = 0; i < words.size(); ++i) line += (i ? "," : "") + Hex(words[i]);
    return line + " result=" + result;
}

// A controller's registers as the simulator starts it, with what the test's edits change.
class Registers {
public:
    explicit Registers(int code) { sim::InitRegisters(code, store_); }
    std::uint16_t operator[](int reg) const
    {
        const auto it = set_.find(reg);
        return it != set_.end() ? it->second : store_.holding[static_cast<size_t>(reg)];
    }
    void Set(int reg, std::uint16_t word) { set_[reg] = word; }
    std::vector<std::uint16_t> Block(int start, int count) const
    {
        std::vector<std::uint16_t> out;
        for (int r = start; r < start + count; ++r) out.push_back((*this)[r]);
        return out;
    }

private:
    sim::RegisterStore store_;
    std::map<int, std::uint16_t> set_;
};

// The word of a value that follows a sensor input (one decimal): range -1999.9 to 4553.6.
std::uint16_t SensorWord(double v) { return static_cast<std::uint16_t>(std::lround((v + 1999.9) * 10)); }

class WriteDataEndToEndTest : public ProgramFixture {
protected:
    void Start(const std::vector<std::string>& simOptions, int lastAddress)
    {
        StartWithSimulator(simOptions, lastAddress);
        Form1->Show();
    }
    void SelectTab(int index)
    {
        if (Form1->PageControl1->ActivePageIndex != index) Form1->PageControl1->UserSelectTab(index);
    }
    // Edits as a user leaves them: the cells of earlier edits committed, the last one still
    // pending in the overlay editor (the list for an option row, else the edit box), which Write
    // Data commits.
    void EditCells(const std::vector<Edit>& edits, bool lastInList = false)
    {
        for (size_t i = 0; i + 1 < edits.size(); ++i) Form1->Grid(edits[i].grid)->Cells[2][edits[i].row] = edits[i].text;
        const Edit& last = edits.back();
        EditGrid = last.grid;
        EditCol = 2;
        EditRow = last.row;
        if (lastInList) {
            Form1->ComboBox1->Items.Clear();
            for (int i = 0; i <= StrToInt(last.text); ++i) Form1->ComboBox1->Items.Add(std::to_string(i) + "  OPT");
            Form1->ComboBox1->Visible = true;
            Form1->ComboBox1->UserSelect(StrToInt(last.text));
        } else {
            Form1->Edit1->Visible = true;
            Form1->Edit1->Text = last.text;
        }
    }
    void ExpectCommandsUsable()
    {
        for (TToolButton* b : {Form1->ReadRegister, Form1->WriteReg}) EXPECT_TRUE(b->Enabled) << b->Name;
        for (TMenuItem* m : {Form1->ReadData1, Form1->WriteData1}) EXPECT_TRUE(m->Enabled) << m->Name;
        EXPECT_EQ(Form1->Progress->Position, 0);
    }
    // VALUE texts of grids, for comparing a page with what Read Data shows afterwards.
    std::vector<std::string> Values(std::initializer_list<int> grids)
    {
        std::vector<std::string> out;
        for (int g : grids)
            for (int r = 1; r <= 27; ++r) out.push_back(Form1->Grid(g)->Cells[2][r]);
        return out;
    }
    // After a write, a fresh Read Data shows what the page showed (numbers compared as numbers,
    // since the read formats them with the controller's decimals).
    void ExpectReadBackEqual(std::initializer_list<int> grids)
    {
        const std::vector<std::string> written = Values(grids);
        Dialogs->Boxes.clear();
        Form1->ReadClick(Form1);
        ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Read successfully !"});
        const std::vector<std::string> read = Values(grids);
        for (size_t i = 0; i < read.size(); ++i) {
            // Reserved registers get the writer's fixed words, not what their rows showed.
            const int grid = *(grids.begin() + static_cast<long>(i / 27));
            const int record = 27 * (grid - *grids.begin()) + static_cast<int>(i % 27) + 1;
            if (ParameterTable[static_cast<size_t>(record)].IsReserved()) continue;
            double a = 0, b = 0;
            if (TryStrToFloat(written[i], a) && TryStrToFloat(read[i], b))
                EXPECT_NEAR(a, b, 1e-9) << "cell " << i << ": " << written[i] << " read back as " << read[i];
            else
                EXPECT_EQ(written[i], read[i]) << "cell " << i;
        }
    }
};

// Families A and B: LOCK with its code and cleared, the five settings one by one, the block of
// registers 0-51 with LOCK at 0 (read-only and reserved rows as 0, family B's fixed words), LOCK
// last.
std::vector<std::string> ExpectedLogAB(int slave, char family, const Registers& regs, int lock)
{
    std::vector<std::uint16_t> block = regs.Block(0, 52);
    for (int r = 0; r < 52; ++r)
        if (ParameterTable[static_cast<size_t>(r + 1)].IsReserved()) block[static_cast<size_t>(r)] = 0;
    block[3] = 0;
    block[7] = SensorWord(0);    // a sensor input carries the scale 0 to 28
    block[8] = SensorWord(28);
    if (family == 'B') {
        block[2] = 0x4E83;
        block[33] = 0x0002;
        block[36] = 0x0001;
        block[37] = 0x0000;
    }
    std::vector<std::string> log = {LogLine(slave, 3, {static_cast<std::uint16_t>(lock)}), LogLine(slave, 3, {0})};
    for (int r : {4, 5, 6, 9, 10}) log.push_back(LogLine(slave, r, {regs[r]}));
    log.push_back(LogLine(slave, 0, block));
    log.push_back(LogLine(slave, 3, {static_cast<std::uint16_t>(lock)}));
    return log;
}

TEST_F(WriteDataEndToEndTest, FamiliesAAndBWriteTheirPagesInOrderAndReadBackEqual)
{
    // The first controller starts locked (LOCK 2): it takes nothing but LOCK until that is 0.
    Start({"--slave", "1=1150", "--set", "1:3=2", "--slave", "2=3315"}, 2);
    ASSERT_EQ(Form1->PageControl1->PageCount(), 2);
    struct Case {
        int tab, slave, code;
        char family;
        int first;
    } cases[] = {{0, 1, 1150, 'A', 1}, {1, 2, 3315, 'B', 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SelectTab(c.tab);
        ASSERT_EQ(ModelCode, c.code);
        Registers regs(c.code);
        // SP1 250, LOCK 1 (a list), SPHI 1200, PL2 80 on the second grid.
        EditCells({{c.first, 1, "250.0"}, {c.first, 11, "1200.0"}, {c.first + 1, 6, "80"}, {c.first, 4, "1"}}, true);
        regs.Set(0, SensorWord(250));
        regs.Set(10, SensorWord(1200));
        regs.Set(32, 80);
        const std::size_t before = Sim->WriteLogLines().size();
        Dialogs->Boxes.clear();
        Form1->WriteRegister(Form1->WriteReg);

        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
        const std::vector<std::string> all = Sim->WriteLogLines();
        const std::vector<std::string> log(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(log, ExpectedLogAB(c.slave, c.family, regs, 1));
        ExpectCommandsUsable();
        EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), " ");
        EXPECT_EQ(RevalidateOnSelect, 0);
        EXPECT_EQ(EditGrid, 0);
        ExpectReadBackEqual({c.first, c.first + 1});
    }
}

// Family D: the write key, the variant's steps; in the first variant lowered limits make the
// controller refuse the new high (below the current low), so the pair goes lower first.
TEST_F(WriteDataEndToEndTest, FamilyDVariantsWriteTheirStepsAndReadBackEqual)
{
    Start({"--slave", "1=250", "--slave", "2=550", "--slave", "3=3650"}, 3);
    ASSERT_EQ(Form1->PageControl1->PageCount(), 3);

    // Variant 1: SPL1 -500 and SPH1 -300 (both below the current SPL1 of -200), SP1 -400 inside
    // them, SPH2 1000.
    SelectTab(0);
    Registers d1(250);
    EditCells({{13, 2, "-400.0"}, {14, 2, "-500.0"}, {14, 3, "-300.0"}, {14, 5, "1000.0"}});
    d1.Set(1, SensorWord(-400));
    d1.Set(28, SensorWord(-500));
    d1.Set(29, SensorWord(-300));
    d1.Set(31, SensorWord(1000));
    Dialogs->Boxes.clear();
    Form1->WriteRegister(Form1->WriteReg);
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
    EXPECT_EQ(Sim->WriteLogLines(), (std::vector<std::string>{
                                        LogLine(1, 142, {FamilyDWriteKey}),
                                        LogLine(1, 9, d1.Block(9, 3)),
                                        LogLine(1, 14, d1.Block(14, 2)),
                                        LogLine(1, 29, {d1[29]}, "refused-order"),
                                        LogLine(1, 28, {d1[28]}),
                                        LogLine(1, 29, {d1[29]}),
                                        LogLine(1, 31, {d1[31]}),
                                        LogLine(1, 30, {d1[30]}),
                                        LogLine(1, 1, d1.Block(1, 3)),
                                        LogLine(1, 17, {d1[17]}),
                                        LogLine(1, 20, {d1[20]}),
                                        LogLine(1, 44, d1.Block(44, 6)),
                                        LogLine(1, 35, {d1[35]}),
                                    }));
    ExpectCommandsUsable();
    EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), "");
    EXPECT_EQ(RevalidateOnSelect, 0);
    ExpectReadBackEqual({13, 14});

    // Variant 2: no pair steps; registers 34 and 50 too, the block from 43.
    SelectTab(1);
    Registers d2(550);
    EditCells({{13, 3, "120.0"}, {14, 8, "3"}, {14, 24, "900.0"}});
    d2.Set(2, SensorWord(120));
    d2.Set(34, 3);
    d2.Set(50, SensorWord(900));
    const std::size_t before = Sim->WriteLogLines().size();
    Dialogs->Boxes.clear();
    Form1->WriteRegister(Form1->WriteReg);
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
    const std::vector<std::string> all = Sim->WriteLogLines();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<std::string>{
                  LogLine(2, 142, {FamilyDWriteKey}), LogLine(2, 9, d2.Block(9, 3)), LogLine(2, 14, d2.Block(14, 2)),
                  LogLine(2, 28, {d2[28]}), LogLine(2, 29, {d2[29]}), LogLine(2, 30, {d2[30]}),
                  LogLine(2, 31, {d2[31]}), LogLine(2, 1, d2.Block(1, 3)), LogLine(2, 17, {d2[17]}),
                  LogLine(2, 20, {d2[20]}), LogLine(2, 34, {d2[34]}), LogLine(2, 35, {d2[35]}),
                  LogLine(2, 43, d2.Block(43, 6)), LogLine(2, 50, {d2[50]}),
              }));
    ExpectCommandsUsable();
    ExpectReadBackEqual({13, 14});

    // The 36-hundreds models are read like the 5-hundreds ones but written by the first variant.
    SelectTab(2);
    ASSERT_EQ(ModelCode, 3650);
    Registers d3(3650);
    const std::size_t before3 = Sim->WriteLogLines().size();
    Form1->WriteRegister(Form1->WriteReg);
    const std::vector<std::string> all3 = Sim->WriteLogLines();
    EXPECT_EQ(std::vector<std::string>(all3.begin() + static_cast<long>(before3), all3.end()),
              (std::vector<std::string>{
                  LogLine(3, 142, {FamilyDWriteKey}), LogLine(3, 9, d3.Block(9, 3)), LogLine(3, 14, d3.Block(14, 2)),
                  LogLine(3, 29, {d3[29]}), LogLine(3, 28, {d3[28]}), LogLine(3, 31, {d3[31]}),
                  LogLine(3, 30, {d3[30]}), LogLine(3, 1, d3.Block(1, 3)), LogLine(3, 17, {d3[17]}),
                  LogLine(3, 20, {d3[20]}), LogLine(3, 44, d3.Block(44, 6)), LogLine(3, 35, {d3[35]}),
              }));
}

} // namespace

namespace {

// "start result" of each write line, for runs whose words the tests above pin down.
std::vector<std::string> Outcomes(const std::vector<std::string>& lines, std::size_t from)
{
    std::vector<std::string> out;
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const auto s = l.find("start=") + 6, w = l.find(" words="), r = l.find("result=") + 7;
        const std::size_t words = static_cast<std::size_t>(std::count(l.begin() + static_cast<long>(w), l.end(), ',')) + 1;
        out.push_back(l.substr(s, w - s) + (words > 1 ? "x" + std::to_string(words) : "") + " " + l.substr(r));
    }
    return out;
}

// Every way a write can end but success: what is sent, the message, and the commands usable after.
TEST_F(WriteDataEndToEndTest, EveryFailureIsReportedAsOneAndLeavesTheCommandsUsable)
{
    Start({"--slave", "1=1150", "--fault", "1:4:16=refuse",                                 // A: request 3 refused
           "--slave", "2=250", "--fault", "2:29:16=refuse",                                  // D: upper refused
           "--slave", "3=250", "--fault", "3:29:16=refuse", "--fault", "3:28:16=refuse",     // D: both refused
           "--slave", "4=550", "--fault", "4:142:16=exception/4",                           // D: key refused
           "--slave", "5=600",                                                                // no branch
           "--slave", "6=1150",                                                               // the page refused
           "--slave", "7=3315", "--fault", "7:5:16=refuse*1"},                               // refused once only
          7);
    ASSERT_EQ(Form1->PageControl1->PageCount(), 7);
    const std::string timeOut = "Error: TimeOut Error, Please retry again.";
    struct Case {
        int tab;
        std::vector<std::string> sent;
        std::vector<std::string> boxes;
        const char* label;
    } cases[] = {
        // LOCK goes back to its entered value once it had been cleared.
        {0, {"3 applied", "3 applied", "4 fault-refused", "4 fault-refused", "3 applied"}, {timeOut}, " "},
        // The pair goes lower first and the upper is refused again: the steps before stay written.
        {1, {"142 applied", "9x3 applied", "14x2 applied", "29 fault-refused", "28 applied", "29 fault-refused",
             "29 fault-refused"}, {timeOut}, " "},
        {2, {"142 applied", "9x3 applied", "14x2 applied", "29 fault-refused", "28 fault-refused"}, {timeOut}, " "},
        {3, {"142 fault-exception-4", "142 fault-exception-4"}, {timeOut}, " "},
        {4, {}, {"Warning: The parameters of model 600 cannot be written: Write Data has no write function for it."}, " "},
        {5, {}, {/* the validator's own box */}, ""},
        {6, {"3 applied", "3 applied", "4 applied", "5 fault-refused", "5 applied", "6 applied", "9 applied",
             "10 applied", "0x52 applied", "3 applied"}, {"OK: Wrote successfully !"}, " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        SelectTab(c.tab);
        if (c.tab == 5) Form1->Grid(1)->Cells[2][1] = "hot";
        const std::size_t before = Sim->WriteLogLines().size();
        Dialogs->Boxes.clear();
        Form1->WriteData1Click(Form1->WriteData1);
        EXPECT_EQ(Outcomes(Sim->WriteLogLines(), before), c.sent);
        if (c.tab == 5) {
            // The validator tells; what it says is its own.
            ASSERT_EQ(Dialogs->Boxes.size(), 1u);
            EXPECT_TRUE(Sim->WriteLogLines().size() == before);
            EXPECT_EQ(RevalidateOnSelect, 1);
        } else {
            EXPECT_EQ(Dialogs->BoxSummaries(), c.boxes);
        }
        EXPECT_EQ(std::string(Form1->ProgressLabel->Caption), c.label);
        ExpectCommandsUsable();
    }
}

// Write Multiple's run for one address: family A leaves the communication settings (registers 38
// to 43) alone by sending the block in two parts.
TEST_F(WriteDataEndToEndTest, ThePerAddressRunOfFamilyASkipsTheCommunicationSettings)
{
    Start({"--slave", "1=1150"}, 1);
    ASSERT_EQ(ModelCode, 1150);
    Dialogs->Boxes.clear();
    WriteRegisterAtAddress();
    EXPECT_EQ(Outcomes(Sim->WriteLogLines(), 0),
              (std::vector<std::string>{"3 applied", "3 applied", "4 applied", "5 applied", "6 applied", "9 applied",
                                        "10 applied", "0x38 applied", "44x8 applied", "3 applied"}));
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"OK: Wrote successfully !"});
    EXPECT_EQ(CurrentSlaveAddress, 1);
    ExpectCommandsUsable();
}

} // namespace
