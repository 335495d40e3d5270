// The write plans of families F, E and C as data: what goes to the controller, in which order,
// and what is refused before anything goes.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calivo/common/ParameterLoader.h"
#include "calivo/editing/rules/Encoders.h"
#include "calivo/writing/rules/FamilyCWritePlan.h"
#include "calivo/writing/rules/FamilyEWritePlan.h"
#include "calivo/writing/rules/FamilyFWritePlan.h"
#include "calivo/writing/rules/WriteLock.h"
#include "tests/calivo/writing/WritingTables.h"
#include "tests/support/MemoryGrids.h"

namespace {

std::vector<int> RegistersOf(const FamilyFWritePlan& plan)
{
    std::vector<int> regs;
    for (const FamilyFWrite& w : plan.Writes)
        regs.push_back(w.Register);
    return regs;
}

// Position of the first write of `reg` at or after `from`; -1 when none.
long PositionOf(const std::vector<int>& regs, int reg, long from = 0)
{
    const auto it = std::find(regs.begin() + from, regs.end(), reg);
    return it == regs.end() ? -1 : it - regs.begin();
}

// An Ulmora (family 42) at its defaults, with the given values changed, written to a controller
// whose present values are its defaults.
struct UlmoraWrite {
    std::map<int, int> Values = DefaultRegisterValues("Ulmora");
    std::map<int, int> Present = DefaultRegisterValues("Ulmora");
    int FamilyNumber = 42;

    FamilyFWritePlan Plan(bool perAddressRun = false) const
    {
        const auto read = [](const std::map<int, int>& m, int r) { return m.count(r) ? m.at(r) : 0; };
        const FamilyFRuleContext context{[&](int r) { return read(Values, r); }, &DefaultTable("Ulmora", 4250),
                                         FamilyNumber};
        return PlanFamilyFWrite(context, [&](int r) { return read(Present, r); }, perAddressRun);
    }
};

TEST(FamilyFPlan, DefaultsWriteEveryWritableRegisterOnceMoreAfterTheFirstWrites)
{
    const FamilyFWritePlan plan = UlmoraWrite{}.Plan();
    const std::vector<int> regs = RegistersOf(plan);
    ASSERT_FALSE(plan.RefusedRegister);
    EXPECT_TRUE(plan.OutOfRange.empty());
    ASSERT_GE(regs.size(), 5u);
    EXPECT_EQ(std::vector<int>(regs.begin(), regs.begin() + 5), (std::vector<int>{8, 9, 9, 13, 14}));
    // The final pass goes up in register order and never writes what is reserved or read-only.
    EXPECT_TRUE(std::is_sorted(regs.begin() + 5, regs.end()));
    for (int r : {10, 114, 115, 132, 133, 140})
        EXPECT_EQ(PositionOf(regs, r), -1) << r;
}

TEST(FamilyFPlan, RaisedLimitsGoHighFirstInTheFirstWritesAndTheFinalPass)
{
    UlmoraWrite w;
    // New limits 2000.0 to 3000.0 above the present high limit 1370.0; a linear input so the
    // input scale (11, 12) is written, its new low 600.0 above the present high 100.0.
    w.Values[13] = 19999 + 20000;
    w.Values[14] = 19999 + 30000;
    for (int r = 0; r <= 6; ++r)
        w.Values[r] = 19999 + 25000;
    w.Values[8] = 15;
    w.Values[11] = 19999 + 6000;
    w.Values[12] = 19999 + 9000;
    const std::vector<int> regs = RegistersOf(w.Plan());
    EXPECT_EQ(std::vector<int>(regs.begin(), regs.begin() + 5), (std::vector<int>{8, 9, 9, 14, 13}));
    // Family 42 with every option slot off skips the later pairs before the final pass, so the
    // final pass is where (11, 12) first goes: high first there too, and (13, 14) again.
    const long at12 = PositionOf(regs, 12, 5);
    ASSERT_NE(at12, -1);
    EXPECT_EQ(PositionOf(regs, 11, 5), at12 + 1);
    const long at14 = PositionOf(regs, 14, 5);
    EXPECT_EQ(PositionOf(regs, 13, 5), at14 + 1);
}

TEST(FamilyFPlan, LaterPairsGoBeforeTheFinalPassWhenAnOptionSlotIsInUse)
{
    UlmoraWrite w;
    w.Values[104] = 1;
    w.Values[136] = 19999 + 2000;   // calibration 200.0 to 300.0 above the present high 100.0
    w.Values[137] = 19999 + 3000;
    const std::vector<int> regs = RegistersOf(w.Plan());
    // After 8, 9, 9, 13, 14 come (11, 12), (125, 126) and then 137 before 136.
    const long at137 = PositionOf(regs, 137);
    ASSERT_NE(at137, -1);
    EXPECT_LT(at137, PositionOf(regs, 15));   // before the final pass reaches register 15
    EXPECT_EQ(PositionOf(regs, 136), at137 + 1);
}

TEST(FamilyFPlan, RefusedInputOrLimitsStopEverything)
{
    struct Case {
        const char* What;
        std::map<int, int> Values;
        int Refused;
    };
    const Case cases[] = {
        {"unit beyond a register", {{9, 70000}}, 9},
        {"low limit above high limit", {{13, 19999 + 14000}}, 13},
    };
    for (const Case& c : cases) {
        UlmoraWrite w;
        for (auto [r, v] : c.Values)
            w.Values[r] = v;
        const FamilyFWritePlan plan = w.Plan();
        EXPECT_EQ(plan.RefusedRegister, c.Refused) << c.What;
        EXPECT_TRUE(plan.Writes.empty()) << c.What;
    }
    EXPECT_EQ(FamilyFRuleRefusalText(13), "Addr 13 Value Incorrect.");
}

TEST(FamilyFPlan, OutOfRangeRegistersAreCollectedAndNotWritten)
{
    UlmoraWrite w;
    w.Values[116] = 1;           // heater break on
    w.Values[104] = 1;           // loop 1 on the second option slot
    w.Values[118] = 1300;        // 130.0 s, above 120.0
    w.Values[117] = 0;           // hysteresis 0.0, below 0.1
    const FamilyFWritePlan plan = w.Plan();
    EXPECT_EQ(plan.OutOfRange, (std::vector<int>{117, 118}));
    const std::vector<int> regs = RegistersOf(plan);
    EXPECT_EQ(PositionOf(regs, 117), -1);
    EXPECT_EQ(PositionOf(regs, 118), -1);
    EXPECT_NE(PositionOf(regs, 116), -1);
    EXPECT_EQ(FamilyFOutOfRangeText(plan.OutOfRange),
              "Addr 117 Value Out Of Range.\nAddr 118 Value Out Of Range.\n"
              "These registers were not written; the others were written.");
}

TEST(FamilyFPlan, WriteMultipleLeavesTheLinkSettingsAlone)
{
    UlmoraWrite w;
    w.Values[103] = 1;
    const std::vector<int> single = RegistersOf(w.Plan(false));
    const std::vector<int> multiple = RegistersOf(w.Plan(true));
    for (int r = 109; r <= 113; ++r) {
        EXPECT_NE(PositionOf(single, r), -1) << r;
        EXPECT_EQ(PositionOf(multiple, r), -1) << r;
    }
}

TEST(FamilyFPlan, S16sbStepAndLock)
{
    EXPECT_EQ(DecideS16sbStep(false, "1"), S16sbStep::GoOn);
    EXPECT_EQ(DecideS16sbStep(false, "2"), S16sbStep::EnterMode);
    EXPECT_EQ(DecideS16sbStep(true, "2"), S16sbStep::RefuseInMode);
    EXPECT_EQ(DecideS16sbStep(true, "0"), S16sbStep::LeaveMode);

    struct Case {
        int Lock;
        int Pass;
        WriteLockVerdict Verdict;
    };
    const Case cases[] = {
        {0, 1234, WriteLockVerdict::Open},
        {1234, 1234, WriteLockVerdict::Open},
        {1234, 0, WriteLockVerdict::Protected},
        {1234, 6482, WriteLockVerdict::Protected},
        {6482, 6482, WriteLockVerdict::Open},
        {6482, 0, WriteLockVerdict::HomePageOnly},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckWriteLock(c.Lock, c.Pass), c.Verdict) << c.Lock << "/" << c.Pass;
}

TEST(FamilyEPlan, StepsByVariantAndModelCode)
{
    const auto blocks = [](int code, bool perAddress = false) {
        std::vector<std::pair<int, int>> out;
        for (const FamilyEStep& s : FamilyEWriteSteps(FamilyEVariantOf(code, perAddress), code, perAddress))
            if (!s.Single)
                out.push_back({s.Start, s.Count});
        return out;
    };
    using B = std::vector<std::pair<int, int>>;
    const B common = {{0, 3}, {5, 15}, {20, 11}, {33, 7}, {42, 8}};
    const auto with = [&](B tail) {
        B all = common;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    EXPECT_EQ(blocks(3700), with({{59, 6}, {66, 3}, {70, 8}}));
    EXPECT_EQ(blocks(3701), with({{51, 14}, {66, 3}, {70, 8}}));
    EXPECT_EQ(blocks(3736), with({{51, 14}, {66, 3}, {70, 8}}));
    // The alarm delay block leaves out register 123, which is never read.
    EXPECT_EQ(blocks(3737), with({{51, 14}, {66, 3}, {70, 8}, {124, 4}}));
    EXPECT_EQ(blocks(3500), with({{59, 6}, {66, 3}, {70, 8}}));
    EXPECT_EQ(blocks(3501), with({{59, 6}, {66, 3}, {70, 8}, {124, 3}}));
    EXPECT_EQ(blocks(3700, true), with({{51, 14}, {66, 3}, {70, 8}}));
    const B second = {{0, 3}, {5, 15}, {20, 11}, {33, 7}, {42, 2}, {51, 1}, {56, 9}, {70, 8}};
    EXPECT_EQ(blocks(3800), second);
    EXPECT_EQ(blocks(3899), second);
    EXPECT_EQ(FamilyEVariantOf(3500, true), FamilyEVariant::None);
    EXPECT_EQ(FamilyEVariantOf(3600, false), FamilyEVariant::None);

    const auto singles = [](int code) {
        std::vector<std::string> out;
        for (const FamilyEStep& s : FamilyEWriteSteps(FamilyEVariantOf(code, false), code, false))
            if (s.Single)
                out.push_back(std::to_string(s.Start) + " " + s.FailureText);
        return out;
    };
    EXPECT_EQ(singles(3750), (std::vector<std::string>{"8 Write INPT Error, Please retry again.",
                                                       "9 Write UNIT Error, Please retry again.",
                                                       "10 Write DP Error, Please retry again.",
                                                       "16 Write SPLO Error, Please check value range.",
                                                       "17 Write SPHI Error, Please check value range."}));
    for (const std::string& s : singles(3850))
        EXPECT_NE(s.find("TimeOut Error, Please retry again."), std::string::npos) << s;
}

TEST(FamilyEPlan, AlarmDelaysOutOfRangeAreRefused)
{
    const auto steps = FamilyEWriteSteps(FamilyEVariant::First, 3750, false);
    std::map<int, int> values = {{124, 9959}, {125, 9960}, {126, -1}, {127, 10000}};
    const auto valueOf = [&](int r) { return values.count(r) ? values[r] : 0; };
    EXPECT_EQ(FamilyEAlarmDelayRefusals(steps, valueOf), "A2DL Value out of range\nA3DL Value out of range");
    values = {{124, 9959}, {127, 10000}};
    EXPECT_EQ(FamilyEAlarmDelayRefusals(steps, valueOf), "");
    // A model without the alarm delay block has nothing to refuse.
    values = {{124, 99999}};
    EXPECT_EQ(FamilyEAlarmDelayRefusals(FamilyEWriteSteps(FamilyEVariant::First, 3700, false), valueOf), "");
}

// A page opened from a file shows the file's rows under the model its PROG record names, and the
// two may differ: the registers of the rows it shows as RESVD are left out, the rest goes as the
// model lays it out.
TEST(FamilyEPlan, RowsShownAsReservedAreLeftOut)
{
    // The steps of `code` over a page showing the rows the loader lays out for `rowsOf`.
    const auto steps = [](int code, int rowsOf) {
        MemoryGrids grids;
        for (const GridCellText& t : LoaderGridTexts(rowsOf, DefaultTable("Rumvel", rowsOf)))
            grids.SetCell(t.Grid, t.Column, t.Row, t.Text);
        std::vector<std::pair<int, int>> out;
        for (const FamilyEStep& s : LeaveOutReservedRows(FamilyEWriteSteps(FamilyEVariant::First, code, false),
                                                          [&grids](int reg) { return FamilyERowShownReserved(grids, reg); }))
            out.push_back({s.Start, s.Count});
        return out;
    };
    using B = std::vector<std::pair<int, int>>;
    const B head = {{8, 1}, {9, 1}, {10, 1}, {16, 1}, {17, 1}, {0, 3}, {5, 15}, {20, 11}, {33, 7}, {42, 8}};
    const auto with = [&](B tail) {
        B all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        int Code;
        int RowsOf;
        B Expected;
    } cases[] = {
        // A 3740's rows: the alarm delays and the event output after them.
        {3750, 3740, with({{51, 14}, {66, 3}, {70, 8}, {124, 4}})},
        // A 3715's rows: RESVD from 123 to 127.
        {3750, 3715, with({{51, 14}, {66, 3}, {70, 8}})},
        // A 35xx's rows: 51 to 55 (across grids 17 and 18) and 127 RESVD.
        {3750, 3515, with({{56, 9}, {66, 3}, {70, 8}, {124, 3}})},
        {3515, 3515, with({{59, 6}, {66, 3}, {70, 8}, {124, 3}})},
        {3515, 3715, with({{59, 6}, {66, 3}, {70, 8}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(steps(c.Code, c.RowsOf), c.Expected) << c.Code << " over the rows of " << c.RowsOf;

    // A single register shown as RESVD goes too, and a block keeps the runs on both sides.
    const auto reserved = [](int reg) { return reg == 9 || reg == 7 || reg == 12; };
    EXPECT_EQ(LeaveOutReservedRows({{8, 1, true, "a"}, {9, 1, true, "b"}, {5, 15, false, "c"}}, reserved),
              (std::vector<FamilyEStep>{{8, 1, true, "a"}, {5, 2, false, "c"}, {8, 1, false, "c"}, {10, 2, false, "c"},
                                        {13, 7, false, "c"}}));
}

TEST(FamilyCPlan, StepsByModelCodeAndSetPointMode)
{
    const auto describe = [](int code, bool pv2) {
        std::string out;
        for (const FamilyCStep& s : FamilyCWriteSteps(code, pv2))
            out += (s.Single ? "s" : "b") + std::to_string(s.Start) + "+" + std::to_string(s.Count) +
                   (s.AdvancesProgress ? "! " : " ");
        return out;
    };
    const std::string head = "b54+20! s35+1 s36+1 s37+1 s42+1 s43+1 s44+1! b32+3! b38+4! ";
    EXPECT_EQ(describe(136, false), head + "b45+2! b48+6! b0+14! b15+10! ");
    EXPECT_EQ(describe(30, false), head + "s47+1 b45+2! b48+6! b0+14! b15+10! ");
    EXPECT_EQ(describe(50, false), head + "s47+1 b45+2! b48+6! b0+14! b14+11! ");
    EXPECT_EQ(describe(137, false), head + "b45+2! b48+6! b0+14! b14+11! ");
    EXPECT_EQ(describe(136, true), head + "b45+2! b48+6! b1+13! b15+10! ");
    // Eight steps move the bar.
    int advancing = 0;
    for (const FamilyCStep& s : FamilyCWriteSteps(50, false))
        advancing += s.AdvancesProgress;
    EXPECT_EQ(advancing, 8);
}

TEST(FamilyCPlan, EntriesScaleByDecimalsWithBreakAndPv2)
{
    const ParameterImage& quenta = DefaultTable("Quenta", 50);
    std::map<std::pair<int, int>, std::string> cells;
    const auto valueOf = [&](int grid, int row) {
        const auto it = cells.find({grid, row});
        return it == cells.end() ? std::string("0") : it->second;
    };
    const auto decimals = [](int record) { return record == 2 ? 1 : record == 46 || record == 47 ? 0 : 2; };
    // Register 51 (grid 8 row 25) is O1FT; register 1 has one decimal.
    cells[{8, 25}] = "BPLS";
    cells[{7, 2}] = "2.3";
    cells[{8, 19}] = "12.34";
    auto entries = EncodeFamilyCEntries(valueOf, quenta, decimals);
    EXPECT_EQ(entries[51], -10);     // -0.1 with two decimals
    EXPECT_EQ(entries[1], 23);
    EXPECT_EQ(entries[45], 12);      // 12.34 with no decimals
    EXPECT_EQ(FamilyCWord(entries, quenta, 51), 19999 - 10);
    // SPMD 4: the input 2 scale takes one decimal.
    cells[{9, 15}] = "0.04";         // two decimals: entry 4
    entries = EncodeFamilyCEntries(valueOf, quenta, decimals);
    EXPECT_EQ(entries[68], 4);
    EXPECT_EQ(entries[45], 123);
    // BPLS outside an O1FT/O2FT row is not a number.
    cells[{7, 3}] = "BPLS";
    EXPECT_THROW(EncodeFamilyCEntries(valueOf, quenta, decimals), EConvertError);
}

TEST(FamilyCPlan, DeviceErrorMessages)
{
    for (int n : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 14, 15}) {
        const auto message = FamilyCDeviceErrorMessage(n);
        ASSERT_TRUE(message) << n;
        EXPECT_EQ(message->Title, "Er " + std::to_string(n));
        EXPECT_EQ(message->Text, "Er " + std::to_string(n) + ": See Document NO.UMMorvikAB for Corrective act.");
    }
    for (int n : {0, 8, 9, 13, 16, 255})
        EXPECT_FALSE(FamilyCDeviceErrorMessage(n)) << n;
}

}  // namespace
