// The value encoders: cell text → register value, by format code, decimal point and offset.
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/common/FormatTables.h"
#include "calivo/editing/Encoders.h"
#include "tests/support/ProgramFixture.h"

namespace {

// The cells of a family's grids, by parameter (register) number.
struct Cells {
    std::map<int, std::string> Texts;
    // The lambda captures this, so the Cells must outlive the returned source. A parameter with no
    // entry reads as an empty string, which an encoder that parses it reports as a conversion
    // error.
    ParameterTextSource Source() const
    {
        return [this](int p) {
            const auto it = Texts.find(p);
            return it == Texts.end() ? std::string() : it->second;
        };
    }
};

// The text for k is stored after the others are moved in, so it replaces any entry for k among
// them. The decimal point and similar settings are passed as other parameters, for example {10,
// "2"}.
int EncodeE(int k, const std::string& text, std::map<int, std::string> others = {})
{
    Cells cells{std::move(others)};
    cells.Texts[k] = text;
    return EncodeFamilyEValue(k, cells.Source());
}

int EncodeF(int k, const std::string& text, std::map<int, std::string> others = {}, bool offset = false)
{
    // The table is reset to default values on every call, so an offset set by one case never
    // reaches the next. With offset, entry k + 1 gets RangeLow -19999, which marks register k as
    // offset; the same shift appears below, where entry 31 marks register 30. The encoder then
    // adds 19999: -5.0 at code 1 gives -50 + 19999 = 19949.
    static ParameterImage table;
    table = {};
    if (offset) table[static_cast<std::size_t>(k) + 1].RangeLow = -19999;
    Cells cells{std::move(others)};
    cells.Texts[k] = text;
    return EncodeFamilyFValue(k, cells.Source(), table);
}

TEST(Encoders, FormatCodesOfTheRegistersUsedBelow)
{
    // The cases below pick registers by their code; keep them honest if the tables change.
    EXPECT_EQ(FormatCodeTableF[19], 1);
    EXPECT_EQ(FormatCodeTableF[61], 2);
    EXPECT_EQ(FormatCodeTableF[0], 4);
    EXPECT_EQ(FormatCodeTableF[7], 5);
    EXPECT_EQ(FormatCodeTableF[22], 5);
    EXPECT_EQ(FormatCodeTableF[30], 5);
    EXPECT_EQ(FormatCodeTableF[17], 10);
    EXPECT_EQ(FormatCodeTableF[8], 0);
    EXPECT_EQ(FormatCodeTableF[147], 2);
    EXPECT_EQ(FormatCodeTableE[0], 4);
    EXPECT_EQ(FormatCodeTableE[19], 0);
    EXPECT_EQ(FormatCodeTableE[20], 2);
    EXPECT_EQ(FormatCodeTableE[1], 7);
    EXPECT_EQ(FormatCodeTableE[124], 9);
}

TEST(Encoders, FamilyFByFormatCode)
{
    // Expected values are 16-bit words. A negative result wraps without an offset: -50 becomes
    // 65536 - 50 = 65486.
    struct Case {
        const char* What;
        int K;
        std::string Text;
        std::map<int, std::string> Others;
        bool Offset;
        int Expected;
    } cases[] = {
        {"code 1", 19, "25.0", {}, false, 250},
        {"code 1, negative: two's complement", 19, "-5.0", {}, false, 65486},
        {"code 1, a half rounds up", 19, "0.05", {}, false, 1},
        {"code 1, a negative half rounds down", 19, "-0.05", {}, false, 65535},
        {"code 2, decided on the shown digits", 61, "1.15", {}, false, 115},
        {"code 4, DP 2", 0, "12.34", {{10, "2"}}, false, 1234},
        {"code 4, DP 0", 0, "12.34", {{10, "0"}}, false, 12},
        {"code 4, offset", 0, "-100.00", {{10, "2"}}, true, 9999},
        {"code 5, BPLS of output 2", 30, "BPLS", {}, false, -1},
        {"code 5, BPLS of output 2 with offset", 30, "BPLS", {}, true, 19998},
        {"code 5, -1 is the break value", 7, "-1", {}, false, -1},
        {"code 5, -2 in tenths", 7, "-2", {}, false, -20},
        {"code 5, on/off output 1 takes 0 or 1", 22, "1", {{17, "0"}}, false, 1},
        {"code 5, proportional output 1 in tenths", 22, "1", {{17, "5"}}, false, 10},
        {"code 10, sensor: tenths whatever DP", 17, "25.5", {{8, "3"}, {10, "2"}}, false, 255},
        {"code 10, linear: by DP with offset", 17, "-100.00", {{8, "16"}, {10, "2"}}, true, 9999},
        {"code 0, whole", 8, "12", {}, false, 12},
        {"minutes.seconds", 147, "01.15", {}, false, 75},
        {"minutes.seconds beyond 99 minutes", 155, "100.05", {}, false, 6005},
        // The decoders subtract 19999 for every register whose range starts at -19999; these codes
        // add it back as codes 4, 5 and 10 do.
        {"code 1 with offset", 19, "-5.0", {}, true, 19949},
        {"code 0 with offset", 8, "-1", {}, true, 19998},
        {"code 10, sensor, with offset", 17, "25.5", {{8, "3"}}, true, 20254},
        // A decimal point no option has: the decoder shows one decimal, and so this reads.
        {"code 4, DP 7", 0, "12.3", {{10, "7"}}, false, 123},
    };
    // Some traces: 0.05 at code 1 is 0.5 tenths and rounds away from zero to 1. "BPLS" at code 5
    // is -1, or -1 + 19999 = 19998 with the offset. Minutes.seconds "01.15" is 60 + 15 = 75, and
    // "100.05" is 6005.
    for (const Case& c : cases)
        EXPECT_EQ(EncodeF(c.K, c.Text, c.Others, c.Offset), c.Expected) << c.What;
}

TEST(Encoders, FamilyEByFormatCode)
{
    EXPECT_EQ(EncodeE(0, "12.34", {{10, "2"}}), 1234);
    EXPECT_EQ(EncodeE(0, "12.34", {{10, "0"}}), 12);
    // A decimal point no option has: the decoder shows two decimals, and so this reads.
    EXPECT_EQ(EncodeE(0, "12.34", {{10, "7"}}), 1234);
    // At DP 1, -1 becomes -10, stored as 65526.
    EXPECT_EQ(EncodeE(0, "-1", {{10, "1"}}), 65526);
    EXPECT_EQ(EncodeE(19, "-1"), -1);  // whole numbers keep their sign; the word is 0xFFFF
    // Code 2 scales by the digits shown after the point, here one, so -0.1 is -1, stored as 65535.
    EXPECT_EQ(EncodeE(20, "-0.1"), 65535);
    // Code 7 keeps two decimals: 2.3 becomes 230.
    EXPECT_EQ(EncodeE(1, "2.3"), 230);
    // Hours.minutes is stored as the four digits: 12.30 becomes 12 * 100 + 30 = 1230.
    EXPECT_EQ(EncodeE(124, "12.30"), 1230);  // hours.minutes
    EXPECT_EQ(EncodeE(124, "09.05"), 905);
}

TEST(Encoders, TextsThatAreNotNumbersAreConversionErrors)
{
    // Only EConvertError is caught. Any other exception propagates and fails the test.
    const auto message = [](auto encode) {
        try {
            encode();
        } catch (const EConvertError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Register 8 has code 0 and takes whole numbers only, so a fraction is an integer error.
    EXPECT_EQ(message([] { EncodeF(8, "12.5"); }), "'12.5' is not a valid integer value");
    EXPECT_EQ(message([] { EncodeF(19, ""); }), "'' is not a valid floating point value");
    EXPECT_EQ(message([] { EncodeF(19, "BPLS"); }), "'BPLS' is not a valid floating point value");
    EXPECT_EQ(message([] { EncodeE(20, "BPLS"); }), "'BPLS' is not a valid floating point value");
    // The decimal-point cell is itself parsed as an integer, and its text is the one named in the
    // message.
    EXPECT_EQ(message([] { EncodeE(0, "1", {{10, "1.5"}}); }), "'1.5' is not a valid integer value");
    EXPECT_EQ(message([] { EncodeF(17, "1", {{8, "x"}}); }), "'x' is not a valid integer value");
    // The seconds part 75 is not below 60, so the text is not a minutes.seconds value.
    EXPECT_EQ(message([] { EncodeF(147, "1.75"); }), "'1.75' is not a valid minutes.seconds value");
}

TEST(Encoders, ValuesOutsideARegisterAreRefusedNotTruncated)
{
    const auto refused = [](auto encode) {
        try {
            encode();
        } catch (const EValueRangeError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // The accepted span is -32768 to 65535 after scaling: 6553.6 becomes 65536 and -3276.9 becomes
    // -32769, so both are out of range.
    EXPECT_EQ(refused([] { EncodeF(19, "1e12"); }), "'1e12' is out of the range of a 16-bit register value");
    EXPECT_EQ(refused([] { EncodeF(19, "6553.6"); }), "'6553.6' is out of the range of a 16-bit register value");
    EXPECT_EQ(refused([] { EncodeF(19, "-3276.9"); }), "'-3276.9' is out of the range of a 16-bit register value");
    EXPECT_EQ(refused([] { EncodeF(8, "65536"); }), "'65536' is out of the range of a 16-bit register value");
    EXPECT_EQ(refused([] { EncodeF(8, "2147483647"); }), "'2147483647' is out of the range of a 16-bit register value");
    // The offset adds 19999, so 45537 becomes 65536 and no longer fits.
    EXPECT_EQ(refused([] { EncodeF(0, "45537", {{10, "0"}}, true); }),
              "'45537' is out of the range of a 16-bit register value");
    EXPECT_EQ(refused([] { EncodeF(147, "-0.01"); }), "'-0.01' is out of the range of a 16-bit register value");
    // 1092 * 60 + 16 = 65536, one past the largest word.
    EXPECT_EQ(refused([] { EncodeF(147, "1092.16"); }), "'1092.16' is out of the range of a 16-bit register value");
    EXPECT_EQ(refused([] { EncodeE(124, "1e300"); }), "'1e300' is out of the range of a 16-bit register value");
    EXPECT_EQ(refused([] { ScaleByDecimalPoint(3, 1e9); }), "1000000000 is out of the range of a 16-bit register value");
    EXPECT_EQ(refused([] { ScaleByDecimalPoint(0, std::numeric_limits<double>::infinity()); }),
              "???? is out of the range of a 16-bit register value");
    // The result is value minus range low, -20000 - (-19999) = -1, and negatives are refused here.
    EXPECT_EQ(refused([] { FamilyCRegisterValue(-20000, -19999); }),
              "-20000 is out of the range of a 16-bit register value");
    // The edges themselves fit.
    EXPECT_EQ(EncodeF(19, "6553.5"), 65535);
    // -3276.8 is -32768, whose 16-bit pattern is 32768.
    EXPECT_EQ(EncodeF(19, "-3276.8"), 32768);
    EXPECT_EQ(EncodeF(147, "1092.15"), 65535);
    EXPECT_EQ(EncodeF(0, "45536", {{10, "0"}}, true), 65535);
}

TEST(Encoders, ParameterIndexesOutsideTheGridsAreRefused)
{
    // Family E parameters run from 0 to 134 and family F from 0 to 155. Indexes outside those
    // ranges throw before any cell is read.
    EXPECT_THROW(EncodeE(-1, "0"), std::out_of_range);
    EXPECT_THROW(EncodeE(135, "0"), std::out_of_range);
    EXPECT_THROW(EncodeF(-1, "0"), std::out_of_range);
    EXPECT_THROW(EncodeF(156, "0"), std::out_of_range);
}

TEST(Encoders, ScaleByDecimalPointRoundsTheShownValue)
{
    EXPECT_EQ(ScaleByDecimalPoint(2, 1.15), 115);
    // Rounding to the nearest integer recovers the value the user saw.
    EXPECT_EQ(ScaleByDecimalPoint(2, 2.3), 230);  // 229.99999999999997 in binary
    EXPECT_EQ(ScaleByDecimalPoint(0, 2.5), 3);
    EXPECT_EQ(ScaleByDecimalPoint(0, -2.5), -3);
    // A decimal point outside the options, here 5 or -1, scales by 1.
    EXPECT_EQ(ScaleByDecimalPoint(5, 7.4), 7);
    EXPECT_EQ(ScaleByDecimalPoint(-1, 7.4), 7);
    EXPECT_EQ(ScaleByDecimalPoint(1, -0.1), -1);
    EXPECT_EQ(ScaleByDecimalPoint(3, -0.1), -100);
    // -0.1 at DP 0 rounds to zero and yields 0.
    EXPECT_EQ(ScaleByDecimalPoint(0, -0.1), 0);

    // 19998 is -1 - (-19999). A range low that is no whole number, such as 0.5, is a conversion
    // error.
    EXPECT_EQ(FamilyCRegisterValue(-1, -19999), 19998);
    EXPECT_EQ(FamilyCRegisterValue(65535, 0), 65535);
    EXPECT_THROW(FamilyCRegisterValue(1, 0.5), EConvertError);
}

TEST(Encoders, RoundHalfAway)
{
    // Results beyond 32 bits keep the low 32 bits as a signed value: 2147483649 wraps to
    // -2147483647, and 4294967296 + 7 gives 7.
    const std::pair<double, double> cases[] = {
        {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {0.5, 1}, {-0.5, -1}, {-0.4, 0}, {0, 0},
        {2147483649.2, -2147483647}, {-2147483648.4, -2147483648.0}, {4294967296.0 + 7, 7},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(RoundHalfAway(x), expected) << x;
    // Far outside any integer type: still the low 32 bits, computed without undefined behaviour.
    const double huge = RoundHalfAway(1e300);
    EXPECT_GE(huge, -2147483648.0);
    EXPECT_LT(huge, 2147483648.0);
    EXPECT_EQ(huge, std::trunc(huge));
    // NaN and infinity have no integer value and map to 0.
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<double>::infinity()), 0);
}

class GridEncoders : public ProgramFixture {};

TEST_F(GridEncoders, ReadTheValueCellsOfTheirGrids)
{
    StartProgram();
    // Family E register 37 (code 2): grid 17 row 11; register 10 (the decimal point): grid 16 row 11.
    Form1->StringGrid17->Cells[2][11] = "-1.5";
    // Code 2 with one shown decimal: -1.5 becomes -15, stored as 65521.
    EXPECT_EQ(EncodeValueGrids16To20(37), 65521);
    Form1->StringGrid16->Cells[2][11] = "3";
    Form1->StringGrid16->Cells[2][1] = "1.5";
    // Register 10 (grid 16 row 11) sets DP 3, so 1.5 at register 0 becomes 1500.
    EXPECT_EQ(EncodeValueGrids16To20(0), 1500);

    // Family F register 30 (grid 23 row 4) reads "BPLS" as -0.1; register 155 is grid 27 row 21.
    ParameterTable = {};
    ParameterTable[31].RangeLow = -19999;
    Form1->StringGrid23->Cells[2][4] = "BPLS";
    // "BPLS" is -1 plus the 19999 offset. The next line checks that encoding leaves the cell's
    // text untouched.
    EXPECT_EQ(EncodeValueGrids22To27(30), 19998);
    EXPECT_EQ(std::string(Form1->StringGrid23->Cells[2][4]), "BPLS");
    Form1->StringGrid27->Cells[2][21] = "02.05";
    // Minutes.seconds 02.05 is 2 * 60 + 5 = 125.
    EXPECT_EQ(EncodeValueGrids22To27(155), 125);
    ParameterTable = {};
}

}  // namespace
