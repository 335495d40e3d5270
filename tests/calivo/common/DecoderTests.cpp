// The register decoders of the six families on in-memory grid cells: which register lands in
// which row, and the rows with rules of their own. Expected texts are worked out by hand from
// the formatting rules (scaling pairs, decimal classes, rounding), not taken from the code.
#include <map>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "calivo/common/BlockReads.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/RegisterDecoders.h"
#include "calivo/common/RegisterImages.h"
#include "tests/support/MemoryGrids.h"

namespace {

class MemoryCells : public MemoryGrids {
public:
    MemoryCells() : MemoryGrids("(untouched)") {}
    using MemoryGrids::Name;
    void Name(int grid, int row, const std::string& name) { SetName(grid, row, name); }
};

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ResetParameterTable();
        ResetFormattingState();
        ClearRegisterImages();
        // Every record a plain register until a test says otherwise.
        for (auto& rec : ParameterTable) {
            rec.RangeLow = 0;
            rec.RangeHigh = 65535;
        }
    }
    static void Define(int record, const char* name, double low, double high)
    {
        auto& rec = ParameterTable[static_cast<size_t>(record)];
        rec.SetNameText(name);
        rec.RangeLow = low;
        rec.RangeHigh = high;
    }
    template <size_t N>
    static void Put(std::array<uint8_t, N>& image, int reg, int value)
    {
        image[static_cast<size_t>(2 * reg)] = static_cast<uint8_t>((value >> 8) & 0xFF);
        image[static_cast<size_t>(2 * reg + 1)] = static_cast<uint8_t>(value & 0xFF);
    }
    MemoryCells cells;
};

// ---- Families A and B -----------------------------------------------------------------------

class PageABTest : public DecoderTest {
protected:
    void SetUp() override
    {
        DecoderTest::SetUp();
        Define(1, "SP1", 1, 0);            // selector 1: value + 19999 units of the last place
        Define(3, "SP3", 6, 0);            // selector 6, which has the second one-decimal pair
        Define(15, "PB", 2, 0);            // selector 2, a band row
        Define(20, "O1FT", -1999.9, 4553.6);
        Define(29, "O2FT", -1999.9, 4553.6);
        Define(59, "DATE", 0, 65535);
        Define(60, "DATE", 0, 6553.5);     // a DATE with another range is an ordinary value
        Define(72, "PROG", 0, 655.35);
    }
    void Reg(int reg, int value) { Put(page, reg, value); }
    std::array<uint8_t, 600> page{};
};

TEST_F(PageABTest, SensorInputScalesWithOneDecimalAndFormatsWithTheDpSetting)
{
    Reg(4, 3);                 // input type 3: a sensor
    Reg(6, 2);                 // DP 2
    Reg(0, 19999 + 1234);      // SP1 = 123.4 in tenths
    Reg(14, 123);              // PB: 12.3 (selector 2, tenths); also Reg14Low
    Reg(58, 3795);             // DATE, plain range
    Reg(59, 1234);             // the other DATE: 123.4 at two places
    Reg(71, 1150);             // PROG 11.5
    DecodePageAB('A', page.data(), cells);
    EXPECT_EQ(InputDecimalCode, 4);
    EXPECT_EQ(DecimalPoint, 2);
    EXPECT_EQ(DecodeSettingsAB.InptLow, 3);
    EXPECT_EQ(DecodeSettingsAB.Reg14Low, 123);
    EXPECT_EQ(cells.Value(1, 1), "123.4");
    EXPECT_EQ(cells.Value(1, 15), "12.3");
    EXPECT_EQ(cells.Value(3, 5), "10.3.14");
    EXPECT_EQ(PackedDate, 3795);
    EXPECT_EQ(cells.Value(3, 6), "123.4");
    EXPECT_EQ(cells.Value(3, 18), "11.5");
    // Grid 3 stops at row 25 (record 79); register 79 is read but not shown.
    EXPECT_EQ(cells.Value(3, 25), "0");
    EXPECT_EQ(cells.Value(3, 26), "(untouched)");
    EXPECT_EQ(cells.Value(4, 1), "(untouched)");
}

TEST_F(PageABTest, LinearInputFollowsTheDpSetting)
{
    Reg(4, 12);
    Reg(6, 2);
    Reg(0, 19999 + 1234);      // 12.34 in hundredths
    Reg(2, 19999 + 55);        // SP3 at two places: 0.55
    DecodePageAB('A', page.data(), cells);
    EXPECT_EQ(InputDecimalCode, 2);
    EXPECT_EQ(DecimalPoint, 2);
    EXPECT_EQ(cells.Value(1, 1), "12.34");
    EXPECT_EQ(cells.Value(1, 3), "0.55");
}

TEST_F(PageABTest, RowThreeTakesOneDecimalUnderItsFamilyCondition)
{
    struct Case {
        char family;
        int reg33, reg25;
        int grid;
        const char* row3;
    } cases[] = {
        {'A', 1, 0, 1, "5.5"},     // A: register 33 reads 1
        {'A', 0, 1, 1, "0.55"},
        {'B', 0, 1, 4, "5.5"},     // B: OUT2 (register 25) reads 1
        {'B', 1, 0, 4, "0.55"},
    };
    for (const auto& c : cases) {
        Reg(4, 12);
        Reg(6, 2);
        Reg(2, 19999 + 55);
        Reg(33, c.reg33);
        Reg(25, c.reg25);
        MemoryCells out;
        DecodePageAB(c.family, page.data(), out);
        EXPECT_EQ(out.Value(c.grid, 3), c.row3) << c.family << " " << c.reg33 << " " << c.reg25;
    }
}

TEST_F(PageABTest, OutputTimeRowsShowTheOutputKindOrBpls)
{
    struct Case {
        int reg14, reg25, o1ft, o2ft;
        const char *o1Text, *o2Text;
    } cases[] = {
        {0, 3, 4, 5, "1", "0"},                        // output kinds: even 1, odd 0
        {5, 0, 19998, 19999 + 123, "BPLS", "12.3"},     // times in tenths, -0.1 is BPLS
        {5, 8, 19999 + 5, 19997, "0.5", "BPLS"},
    };
    for (const auto& c : cases) {
        Reg(4, 3);
        Reg(14, c.reg14);
        Reg(25, c.reg25);
        Reg(19, c.o1ft);
        Reg(28, c.o2ft);
        MemoryCells out;
        DecodePageAB('B', page.data(), out);
        EXPECT_EQ(out.Value(4, 20), c.o1Text) << c.reg14;
        EXPECT_EQ(out.Value(5, 2), c.o2Text) << c.reg25;
    }
}

// ---- Family D -------------------------------------------------------------------------------

class FamilyDTest : public DecoderTest {
protected:
    void SetUp() override
    {
        DecoderTest::SetUp();
        Define(1, "SV", 1, 0);
        Define(21, "LOWR", 0, 6553.5);   // grid 13 row 21: shown unformatted
        Define(22, "HIGH", 0, 6553.5);
        Define(47, "SPAN", 0, 6553.5);   // grid 14 row 20: shown unformatted
        Define(59, "PVOF", 0, 6553.5);   // grid 15 row 5: always a date at the end
    }
    void Slot(int slot, int value) { Put(RegisterImageD, slot, value); }
    void Rule(int inputType, int dp)
    {
        Slot(9, inputType);
        Slot(11, dp);
        ApplyFamilyDDecimalPointRule();
    }
};

TEST_F(FamilyDTest, DecimalPointRuleFollowsTheControllersOwnInputType)
{
    struct Case {
        int inputType, dp, inputCode, decimalPoint;
    } cases[] = {{0, 1, 4, 1}, {10, 2, 4, 2}, {12, 3, 4, 3}, {13, 2, 2, 2}, {20, 0, 0, 0}};
    for (const auto& c : cases) {
        Rule(c.inputType, c.dp);
        EXPECT_EQ(InputDecimalCode, c.inputCode) << c.inputType;
        EXPECT_EQ(DecimalPoint, c.decimalPoint) << c.inputType;
    }
}

TEST_F(FamilyDTest, SlotsFillTheRowsInOrderWithTheirOwnRules)
{
    Rule(3, 0);
    Slot(0, 19999 + 1234);   // sensor: one decimal, 123.4, shown at DP 0 as 123
    Slot(20, 1234);
    Slot(21, 1234);
    Slot(46, 1234);
    Slot(58, 3795);
    cells.Name(14, 3, "RESERVED");
    Slot(29, 77);
    Slot(62, 128);
    Slot(65, 143);
    Slot(69, 999);
    DecodeFamilyD(1, cells);
    EXPECT_EQ(cells.Value(13, 1), "123");
    EXPECT_EQ(cells.Value(13, 21), "123.4");   // unformatted
    EXPECT_EQ(cells.Value(13, 22), "123");
    EXPECT_EQ(cells.Value(14, 20), "123.4");   // unformatted
    EXPECT_EQ(cells.Value(15, 5), "10.3.14");
    EXPECT_EQ(PackedDate, 3795);
    EXPECT_EQ(cells.Value(14, 3), "0");        // RESERVED plain row
    EXPECT_EQ(cells.Value(15, 9), "128");      // slot 62: register 128
    EXPECT_EQ(cells.Value(15, 12), "143");
    EXPECT_EQ(cells.Value(15, 13), "(untouched)");

    MemoryCells second;
    second.Name(14, 3, "RESERVED");
    DecodeFamilyD(2, second);
    EXPECT_EQ(second.Value(14, 3), "77");      // no RESERVED rule in the second layout
    EXPECT_EQ(second.Value(15, 16), "999");    // slot 69: register 143
    EXPECT_EQ(second.Value(15, 17), "(untouched)");
}

TEST_F(FamilyDTest, ADecimalSettingWithoutAScalingPairShowsThePlaceholder)
{
    Rule(13, 7);   // linear input, DP 7: no scaling pair has index 7
    Slot(0, 20000);
    Slot(20, 1234);
    DecodeFamilyD(1, cells);
    EXPECT_EQ(cells.Value(13, 1), "????");
    EXPECT_EQ(cells.Value(13, 21), "123.4");   // own range: scaled as it is
    EXPECT_EQ(cells.Value(13, 22), "0");
}

// ---- Family C -------------------------------------------------------------------------------

class FamilyCTest : public DecoderTest {
protected:
    void SetUp() override
    {
        DecoderTest::SetUp();
        for (auto& rec : ParameterTable) rec.RangeHigh = 0;   // family C reads only RangeLow
        Reg(35, 3);   // IN1: a sensor
        Reg(37, 0);   // DP1 0: sensor values are tenths shown whole
        Reg(42, 1);   // IN2 type 1: one decimal
    }
    void Reg(int reg, int value) { Put(RegisterImageC, reg, value); }
};

TEST_F(FamilyCTest, OffsetRescaleAndWholeNumberRows)
{
    Define(2, "SP2", -19999, 0);   // code 1
    Reg(1, 20123);
    Define(10, "SP", 0, 0);        // code 4: IN1 rule, whole number
    Reg(9, 255);
    Define(11, "SPB", 0, 0);
    Reg(10, 245);                  // code 8 record 11: sensor IN1 gives 1 decimal, not whole
    Define(149, "LAST", 100, 0);   // register 148 is never read: the offset alone
    DecodeFamilyC(cells);
    EXPECT_EQ(cells.Value(7, 2), "12.4");
    EXPECT_EQ(cells.Value(7, 10), "26");     // 25.5 rounds half to even -> 26
    EXPECT_EQ(cells.Value(7, 11), "24.5");
    EXPECT_EQ(cells.Value(12, 14), "10");
    EXPECT_EQ(cells.Value(12, 15), "(untouched)");

    Reg(9, 245);
    DecodeFamilyC(cells);
    EXPECT_EQ(cells.Value(7, 10), "24");     // 24.5 -> 24
}

TEST_F(FamilyCTest, BplsDatesAndTheSecondOutputRows)
{
    Define(52, "O1FT", -19999, 0);   // grid 8 row 25, code 1
    Define(56, "O2FT", -19999, 0);   // grid 9 row 2, code 1
    Define(110, "DATE", 0, 0);       // grid 11 row 2, code 0
    Define(46, "O2LO", 0, 0);        // grid 8 rows 19 and 20, code 5 (IN2: one decimal)
    Define(47, "O2HI", 0, 0);
    Reg(51, 19998);
    Reg(55, 19997);
    Reg(109, 3795);
    Reg(45, 1234);
    Reg(46, 50);
    Reg(68, 3);
    DecodeFamilyC(cells);
    EXPECT_EQ(cells.Value(8, 25), "BPLS");
    EXPECT_EQ(cells.Value(9, 2), "-0.2");
    EXPECT_EQ(cells.Value(11, 2), "10.3.14");
    EXPECT_EQ(cells.Value(8, 19), "123.4");
    EXPECT_EQ(cells.Value(8, 20), "5");

    Reg(68, 4);   // grid 9 row 15
    DecodeFamilyC(cells);
    EXPECT_EQ(cells.Value(9, 15), "4");
    EXPECT_EQ(cells.Value(8, 19), "12");     // 12.34 whole
    EXPECT_EQ(cells.Value(8, 20), "0");      // 0.5 to the even neighbour
}

TEST_F(FamilyCTest, AnOffsetWithAFractionShowsThePlaceholderAndTheFillGoesOn)
{
    Define(3, "BAD", 0.5, 0);
    Define(4, "NEXT", 0, 0);     // code 10 record 3, code 8 record 4
    Reg(3, 7);
    DecodeFamilyC(cells);
    EXPECT_EQ(cells.Value(7, 3), "????");
    EXPECT_EQ(cells.Value(7, 4), "0.7");
    EXPECT_EQ(cells.Value(12, 14), "0");
}

// ---- Family E -------------------------------------------------------------------------------

TEST_F(DecoderTest, FamilyERowsBothVariants)
{
    struct Case {
        int variant, familyNumber;
        int reg, raw;
        int grid, row;
        const char* expected;
    } cases[] = {
        {1, 37, 31, 65535, 17, 5, "-1"},        // code 0, two's complement
        {1, 37, 20, 65526, 16, 21, "-1"},       // code 2: one decimal of -10
        {1, 37, 0, 1234, 16, 1, "123.4"},       // code 4: DP (register 10) 1
        {1, 35, 19, 255, 16, 20, "-1"},         // low byte 255 on family number 35
        {1, 37, 19, 255, 16, 20, "255"},
        {1, 35, 34, 0x12FF, 17, 8, "-1"},
        {1, 37, 124, 1230, 20, 17, "12.30"},    // hours and minutes
        {1, 37, 126, 905, 20, 19, "09.05"},
        {1, 37, 136, 1234, 21, 2, "1234"},      // grid 21: no decimal class
        {1, 37, 143, 65535, 21, 9, "-1"},
        {2, 35, 19, 255, 16, 20, "255"},        // the second variant has neither rule
        {2, 37, 124, 1230, 20, 17, ""},         // nor a class for registers 124-126
        {2, 37, 0, 1234, 16, 1, "123.4"},
    };
    for (const auto& c : cases) {
        ClearRegisterImages();
        auto& image = c.variant == 2 ? RegisterImageE2 : RegisterImageE;
        Put(image, 10, 1);
        Put(image, c.reg, c.raw);
        MemoryCells out;
        DecodeFamilyE(c.variant, c.familyNumber, out);
        EXPECT_EQ(out.Value(c.grid, c.row), c.expected) << "variant " << c.variant << " register " << c.reg;
        EXPECT_EQ(out.Value(21, 10), "(untouched)");
    }
    // A DP setting beyond 3 gives code 4 two decimals.
    ClearRegisterImages();
    Put(RegisterImageE, 10, 7);
    Put(RegisterImageE, 0, 1234);
    DecodeFamilyE(1, 37, cells);
    EXPECT_EQ(cells.Value(16, 1), "12.34");
}

// ---- Family F -------------------------------------------------------------------------------

class FamilyFTest : public DecoderTest {
protected:
    void SetUp() override
    {
        DecoderTest::SetUp();
        Define(20, "O1FT", -19999, 45536);   // register 19, grid 22 row 20, code 1
        Define(32, "O2FT", -19999, 45536);   // register 31, grid 23 row 5, code 1
        cells.Name(22, 20, "O1FT");
        cells.Name(23, 5, "O2FT");
        Reg(8, 3);                           // input type below 15
    }
    void Reg(int reg, int value) { Put(RegisterImageF, reg, value); }
};

TEST_F(FamilyFTest, OutputTimeRowsMinutesAndReservedRows)
{
    struct Case {
        int reg17, o1ft;
        const char *row18, *o1Text;
    } cases[] = {
        {0, 19998, "0", "BPLS"},
        {0, 20000, "0", "1"},       // 0.1 while register 17 reads 0: output kind 1
        {0, 20004, "0", "0.5"},
        {5, 20000, "0.5", "0.1"},
    };
    for (const auto& c : cases) {
        Reg(17, c.reg17);
        Reg(19, c.o1ft);
        Reg(31, 19998);
        Reg(147, 75);
        Reg(155, 6005);
        Reg(56, 1234);
        cells.Name(24, 3, "RESVD");
        DecodeFamilyF(cells);
        EXPECT_EQ(cells.Value(22, 18), c.row18);
        EXPECT_EQ(cells.Value(22, 20), c.o1Text) << c.o1ft;
        EXPECT_EQ(cells.Value(23, 5), "BPLS");
        EXPECT_EQ(cells.Value(27, 13), "01.15");
        EXPECT_EQ(cells.Value(27, 21), "100.05");
        EXPECT_EQ(cells.Value(24, 3), "0");
        EXPECT_EQ(cells.Value(27, 22), "(untouched)");
    }
}

TEST_F(FamilyFTest, ACodeWithoutClassLeavesTheCellEmpty)
{
    Reg(8, 15);    // input type 15 and DP 5: code 10 has no class
    Reg(10, 5);
    Reg(23, 42);
    Reg(0, 1234);  // code 4 with DP 5: one decimal
    DecodeFamilyF(cells);
    EXPECT_EQ(cells.Value(22, 24), "");
    EXPECT_EQ(cells.Value(22, 1), "123.4");
}

// ---- What each family reads -----------------------------------------------------------------

TEST(BlockReadsTest, RegistersEachFamilyReads)
{
    auto span = [](std::vector<int> regs) { return std::make_tuple(regs.size(), regs.front(), regs.back()); };
    EXPECT_EQ(span(RegistersReadByFamily('A')), std::make_tuple(size_t{80}, 0, 79));
    EXPECT_EQ(span(RegistersReadByFamily('C')), std::make_tuple(size_t{148}, 0, 147));
    EXPECT_EQ(span(RegistersReadByFamily('D', 1)), std::make_tuple(size_t{82}, 0, 147));
    EXPECT_EQ(span(RegistersReadByFamily('E', 1)), std::make_tuple(size_t{138}, 0, 143));
    EXPECT_EQ(span(RegistersReadByFamily('E', 2)), std::make_tuple(size_t{134}, 0, 143));
    EXPECT_EQ(span(RegistersReadByFamily('F')), std::make_tuple(size_t{156}, 0, 155));
}

TEST(BlockReadsTest, FamilyDStepsKeepTheirRegistersInReadOrder)
{
    std::array<uint8_t, 40> answer{};
    for (int k = 0; k < 20; ++k) answer[static_cast<size_t>(2 * k + 1)] = static_cast<uint8_t>(128 + k);
    for (int variant : {1, 2}) {
        RegisterImageD.fill(0xEE);
        int position = 62;
        StoreFamilyDStep(FamilyDSteps(variant)[4], answer.data(), position);
        std::vector<int> kept;
        for (int p = 62; p < position; ++p) kept.push_back(RegisterImageD[static_cast<size_t>(2 * p + 1)]);
        EXPECT_EQ(kept, variant == 1 ? std::vector<int>({128, 140, 142, 143})
                                     : std::vector<int>({128, 129, 130, 131, 132, 140, 142, 143}));
        EXPECT_EQ(RegisterImageD[static_cast<size_t>(2 * position + 1)], 0xEE);
    }
    // A position past the compact image is dropped, never written.
    int position = 74;
    StoreFamilyDStep(FamilyDSteps(2)[4], answer.data(), position);
    EXPECT_EQ(position, 82);
    ClearRegisterImages();
}

} // namespace
