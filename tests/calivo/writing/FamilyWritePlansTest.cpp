// The write plans of families A, B and D on grids held in memory: which words each request
// carries, and what refuses a write before anything is sent.
#include <gtest/gtest.h>

#include "calivo/common/ConvertError.h"
#include "calivo/common/NumberText.h"
#include "calivo/editing/rules/Encoders.h"
#include "calivo/writing/rules/FamilyWritePlans.h"
#include "tests/support/MemoryGrids.h"

namespace {

// A parameter table of plain registers (0 to 65535, "RW", named P<record>), and grids whose VALUE
// cells read "0" unless a test writes them.
struct Page {
    // Records are indexed by record number, and record r describes register r - 1: the messages
    // below name P4 as register 3. The cell of grid g, row r is record 27 * (g - 1) + r, so grid 2
    // row 3 is P30, register 29.
    ParameterImage table{};
    MemoryGrids grids{"0"};

    Page()
    {
        // The loop starts at 1, so record 0 keeps its default values.
        for (size_t r = 1; r < table.size(); ++r) {
            table[r].SetNameText("P" + std::to_string(r));
            table[r].RangeLow = 0;
            table[r].RangeHigh = 65535;
            table[r].SetAccess("RW");
        }
    }
    // Replaces one record's name, range and access. The tests mark rows the plan must skip with
    // the name "RESERVED" or the access "R", and leave the default "RW" for rows it sends.
    void Record(int record, const char* name, double low, double high, const char* access = "RW")
    {
        auto& rec = table[static_cast<size_t>(record)];
        rec.SetNameText(name);
        rec.RangeLow = low;
        rec.RangeHigh = high;
        rec.SetAccess(access);
    }
};

// Selector 1 with a sensor input (decimal index 4): -1999.9 to 4553.6, ten words per unit.
std::uint16_t SensorWord(double v) { return static_cast<std::uint16_t>(RoundHalfAway((v + 1999.9) * 10)); }

// The expected order is LOCK with the grid's code, LOCK cleared, then registers 4, 5, 6, 9 and 10
// one at a time. Then come the 52-word block from register 0 and LOCK with its code again, which
// is why requests 0 and 8 both carry 2.
TEST(FamilyABWritePlan, CarriesTheRequestsInOrderWithTheirWords)
{
    Page p;
    p.Record(1, "SP1", 1, 0);
    p.Record(3, "SP3", 6, 0);
    p.Record(8, "INLO", 1, 0);
    p.Record(9, "INHI", 1, 0);
    p.Record(13, "RESERVED", 0, 65535);
    p.Record(14, "PV", 1, 0, "R");
    p.grids.SetValue(1, 1, "BPLS");
    p.grids.SetValue(1, 3, "12.5");
    p.grids.SetValue(1, 4, "2");      // LOCK
    p.grids.SetValue(1, 5, "10");     // a sensor input
    p.grids.SetValue(1, 7, "1");
    p.grids.SetValue(1, 13, "77");    // reserved: not sent
    p.grids.SetValue(1, 14, "88");    // read-only: not sent
    p.grids.SetValue(1, 15, "5");     // O1FT is a value, not an option
    p.grids.SetValue(2, 1, "1234");

    // Input type "10" with DP 1 is the sensor case, hence decimal code 4 and SensorInput set.
    const FamilyABPlan plan = PlanFamilyABWrite('A', p.grids, p.table);
    EXPECT_EQ(plan.InputDecimalCode, 4);
    EXPECT_EQ(plan.DecimalPoint, 1);
    EXPECT_TRUE(plan.SensorInput);
    ASSERT_EQ(plan.Requests.size(), 9u);
    const int starts[] = {3, 3, 4, 5, 6, 9, 10, 0, 3};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(plan.Requests[i].Start, starts[i]) << i;
    EXPECT_EQ(plan.Requests[0].Words, std::vector<std::uint16_t>{2});
    EXPECT_EQ(plan.Requests[1].Words, std::vector<std::uint16_t>{0});
    EXPECT_EQ(plan.Requests[2].Words, std::vector<std::uint16_t>{10});
    EXPECT_EQ(plan.Requests[8].Words, std::vector<std::uint16_t>{2});

    // Worked words: SensorWord(12.5) = (12.5 + 1999.9) * 10 = 20124 and SensorWord(28) = 20279.
    // Register 27 is grid 2 row 1, which carries 1234 unscaled because record 28 keeps the plain 0
    // to 65535 range.
    const std::vector<std::uint16_t>& block = plan.Requests[7].Words;
    ASSERT_EQ(block.size(), 52u);
    EXPECT_EQ(block[0], SensorWord(-0.1));     // BPLS
    EXPECT_EQ(block[2], SensorWord(12.5));     // SP3 follows the sensor index, not index 5
    EXPECT_EQ(block[3], 0);                    // LOCK held at 0
    EXPECT_EQ(block[7], SensorWord(0));        // the sensor scale replaces rows 8 and 9
    EXPECT_EQ(block[8], SensorWord(28));
    // Rows 13 and 14 showed 77 and 88, yet the block carries 0 for the reserved register 12 and
    // the read-only register 13.
    EXPECT_EQ(block[12], 0);
    EXPECT_EQ(block[13], 0);
    EXPECT_EQ(block[27], 1234);
    // The head stops at register 37 and the tail starts at 44, so together they send the block
    // without registers 38 to 43.
    EXPECT_EQ(plan.BlockHead.Start, 0);
    EXPECT_EQ(plan.BlockHead.Words, std::vector<std::uint16_t>(block.begin(), block.begin() + 38));
    EXPECT_EQ(plan.BlockTail.Start, 44);
    EXPECT_EQ(plan.BlockTail.Words, std::vector<std::uint16_t>(block.begin() + 44, block.end()));
    // The plan only reads the grids: the writer puts the sensor scale into them after request 7.
    EXPECT_FALSE(p.grids.Written(1, 2, 8));
}

TEST(FamilyABWritePlan, ChoosesWordsByTheRulesOfTheBlock)
{
    struct Case {
        const char* what;
        char family;
        const char* inputType;
        const char* row15;      // PB: 0 makes O1FT an option
        const char* row26;      // OUT2: 1 to 7 make O2FT an option
        const char* secondRow7; // "1" gives SP3 (A) / SP2 (B) decimal index 5
        const char* o1ft;
        const char* o2ft;
        int reg;
        std::uint16_t word;
    } cases[] = {
        {"O1FT option 1", 'A', "11", "0", "0", "0", "1", "0", 19, 0x4E28},
        {"O1FT option 0", 'A', "11", "0", "0", "0", "0", "0", 19, 0x4E29},
        {"O1FT as a value", 'A', "11", "2", "0", "0", "1", "0", 19, 20009},
        {"O2FT option 1", 'A', "11", "1", "7", "0", "0", "1", 28, 0x4E28},
        {"O2FT option 0", 'B', "11", "1", "1", "0", "0", "0", 28, 0x4E29},
        {"O2FT as a value", 'A', "11", "1", "8", "0", "0", "1", 28, 20009},
        {"SP3 decimal index 5", 'A', "11", "1", "0", "1", "0", "0", 2, 20104},
        {"SP3 text 1.0 keeps DP", 'A', "11", "1", "0", "1.0", "0", "0", 2, 21049},
        {"B: SP2 decimal index 5", 'B', "11", "1", "0", "1", "0", "0", 1, 20104},
        {"B: fixed word of register 2", 'B', "11", "1", "0", "0", "0", "0", 2, 0x4E83},
        {"B: fixed word of register 33", 'B', "11", "1", "0", "0", "0", "0", 33, 0x0002},
        {"B: fixed word of register 36", 'B', "11", "1", "0", "0", "0", "0", 36, 0x0001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Page p;
        // Family B's page begins on grid 4, so each case fills the same rows on grids 4 and 5
        // instead of 1 and 2.
        const int first = c.family == 'B' ? 4 : 1;
        p.Record(20, "O1FT", -1999.9, 4553.6);
        p.Record(29, "O2FT", -1999.9, 4553.6);
        p.Record(2, "SP2", 6, 0);
        p.Record(3, "SP3", 6, 0);
        // For family B, registers 2, 33 and 36 are reserved and get fixed words, which the last
        // three cases check.
        if (c.family == 'B') {
            p.Record(3, "RESERVED", 6, 0);
            p.Record(34, "RESERVED", 0, 65535);
            p.Record(37, "RESERVED", 0, 65535);
        }
        p.grids.SetValue(first, 5, c.inputType);
        p.grids.SetValue(first, 7, "2");   // DP 2: selector 6 gives -199.99 to 455.36
        p.grids.SetValue(first, 15, c.row15);
        p.grids.SetValue(first, 26, c.row26);
        p.grids.SetValue(first + 1, 7, c.secondRow7);
        p.grids.SetName(first, 20, "O1FT");
        p.grids.SetName(first + 1, 2, "O2FT");
        p.grids.SetName(first, 3, "SP3");
        p.grids.SetName(first, 2, "SP2");
        p.grids.SetValue(first, 20, c.o1ft);
        p.grids.SetValue(first + 1, 2, c.o2ft);
        // With DP 2 (offset 199.99, 100 words per unit), 10.5 gives (10.5 + 199.99) * 100 = 21049.
        // When the second grid's row 7 reads exactly "1", the word becomes (10.5 + 1999.9) * 10 =
        // 20104. The text "1.0" does not switch it.
        p.grids.SetValue(first, 3, "10.5");
        p.grids.SetValue(first, 2, "10.5");
        const FamilyABPlan plan = PlanFamilyABWrite(c.family, p.grids, p.table);
        EXPECT_EQ(plan.InputDecimalCode, 2);
        // Word i of the block request belongs to register i, so reg indexes it directly.
        EXPECT_EQ(plan.Requests[7].Words[static_cast<size_t>(c.reg)], c.word);
    }
}

// Each refusal throws EConvertError naming the record and register, and no plan is returned. LOCK
// accepts only 0 to 255, every word must fit 0 to 65535, integer rows reject "K", and float rows
// reject both the comma form and the empty text.
TEST(FamilyABWritePlan, RefusesBeforeAnythingIsSent)
{
    struct Case {
        int grid, row;
        const char* text;
        const char* message;
    } cases[] = {
        {1, 4, "300", "P4 (register 3): the value 300 is not a lock setting (0 to 255)."},
        {1, 4, "-1", "P4 (register 3): the value -1 lies outside the range 0 to 65535 its register can carry."},
        {1, 5, "K", "P5 (register 4): 'K' is not a valid integer value"},
        {2, 3, "12,5", "P30 (register 29): '12,5' is not a valid floating point value"},
        {2, 3, "70000", "P30 (register 29): the value 70000 lies outside the range 0 to 65535 its register can carry."},
        {1, 15, "", "P15 (register 14): '' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Page p;
        p.grids.SetValue(c.grid, c.row, c.text);
        try {
            PlanFamilyABWrite('A', p.grids, p.table);
            ADD_FAILURE() << "not refused";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A read-only or reserved row is never converted.
    Page p;
    p.Record(30, "RESERVED", 0, 65535);
    p.grids.SetValue(2, 3, " ");
    EXPECT_NO_THROW(PlanFamilyABWrite('A', p.grids, p.table));
}

// Grid 13 row r is register r - 1, and grid 14 row r is register 26 + r. The first step always
// writes FamilyDWriteKey to 142. Input types 11, 12 and 13 add the write at 12, and variant 2
// writes 28 to 31 singly and adds 34 and 50.
TEST(FamilyDWritePlan, FollowsTheVariantsStepsAndTheInputType)
{
    struct Case {
        int variant;
        const char* inputType;
        const char* dp;
        int inputDecimalCode;
        std::vector<int> starts;
    } cases[] = {
        {1, "10", "1", 4, {142, 9, 14, 29, 31, 1, 17, 20, 44, 35}},
        {1, "11", "1", 4, {142, 9, 12, 14, 29, 31, 1, 17, 20, 44, 35}},
        {1, "12", "1", 4, {142, 9, 12, 14, 29, 31, 1, 17, 20, 44, 35}},
        {2, "13", "1", 1, {142, 9, 12, 14, 28, 29, 30, 31, 1, 17, 20, 34, 35, 43, 50}},
        {2, "3", "2", 4, {142, 9, 14, 28, 29, 30, 31, 1, 17, 20, 34, 35, 43, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " input " + c.inputType);
        Page p;
        p.grids.SetValue(13, 10, c.inputType);
        p.grids.SetValue(13, 12, c.dp);
        p.grids.SetValue(14, 2, "100");   // register 28
        p.grids.SetValue(14, 3, "200");   // register 29
        p.grids.SetValue(14, 24, "7");    // register 50
        const FamilyDPlan plan = PlanFamilyDWrite(c.variant, p.grids, p.table);
        EXPECT_EQ(plan.InputDecimalCode, c.inputDecimalCode);
        EXPECT_EQ(plan.DecimalPoint, StrToInt(c.dp));
        std::vector<int> starts;
        for (const auto& s : plan.Steps) starts.push_back(s.Write.Start);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(plan.Steps[0].Write.Words, std::vector<std::uint16_t>{FamilyDWriteKey});
        if (c.variant == 1) {
            // The pair step sits at index 3, or at 4 when register 12 is written before it. It
            // sends the upper limit (register 29, word 200) first and keeps register 28 (word 100)
            // as its fallback.
            const auto& pair = plan.Steps[c.starts[2] == 12 ? 4 : 3];
            EXPECT_EQ(pair.Kind, FamilyDStepKind::PairUpperFirst);
            EXPECT_EQ(pair.Write.Words, std::vector<std::uint16_t>{200});
            EXPECT_EQ(pair.Fallback.Start, 28);
            EXPECT_EQ(pair.Fallback.Words, std::vector<std::uint16_t>{100});
            EXPECT_EQ(plan.Image.size(), 50u);   // grid 14 row 24 is neither encoded nor written
        } else {
            EXPECT_EQ(plan.Steps.back().Write.Words, std::vector<std::uint16_t>{7});
            // Variant 2 also writes register 50, so its image holds one word more.
            EXPECT_EQ(plan.Image.size(), 51u);
        }
    }
}

TEST(FamilyDWritePlan, ConvertsOnlyWhatItSends)
{
    Page p;
    p.grids.SetValue(13, 10, "1");
    p.Record(45, "RESERVED", 0, 65535);   // register 44, inside the block of variant 1
    p.grids.SetValue(14, 18, " ");
    p.grids.SetValue(13, 1, "????");      // register 0: no step writes it
    FamilyDPlan plan;
    ASSERT_NO_THROW(plan = PlanFamilyDWrite(1, p.grids, p.table));
    EXPECT_EQ(plan.Steps[8].Write.Start, 44);
    EXPECT_EQ(plan.Steps[8].Write.Words[0], 0);

    p.grids.SetValue(13, 18, "x");        // register 17 is sent
    try {
        PlanFamilyDWrite(1, p.grids, p.table);
        ADD_FAILURE() << "not refused";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "P18 (register 17): 'x' is not a valid floating point value");
    }
}

// Values from -32768 to 65535 fit, and a negative v travels as 65536 + v. So -1 and 65535 share
// the word 0xFFFF and -32768 gives 0x8000, while one past either end throws EValueRangeError.
TEST(RegisterWords, NegativeValuesTravelAsTwosComplement)
{
    const std::pair<int, std::uint16_t> cases[] = {{0, 0}, {1, 1}, {-1, 0xFFFF}, {-32768, 0x8000}, {65535, 0xFFFF}};
    for (const auto& [v, w] : cases) EXPECT_EQ(RegisterWordOf(v, "x"), w) << v;
    EXPECT_THROW(RegisterWordOf(65536, "x"), EValueRangeError);
    EXPECT_THROW(RegisterWordOf(-32769, "x"), EValueRangeError);
}

} // namespace
