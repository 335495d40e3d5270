// Register value formatting: linear scaling by selector, the display rules by mnemonic, dates,
// and the decimal classes of families C, E and F, with the module state they read and write.

#include "calivo/ProgramState.h"
#include "calivo/common/ConvertError.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/RegisterFormat.h"
#include "calivo/common/RegisterImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace {

// Gives the tests a clean program state and puts the shared tables back afterwards.
class RegisterFormatTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // The record the tests format: its mnemonic is all these operations read of it.
    static constexpr int Record = 12;

    static void Name(const char* mnemonic, int record = Record)
    {
        ParameterTable[static_cast<std::size_t>(record)].SetNameText(mnemonic);
    }

    static void SetLowByte(std::uint8_t* image, int reg, std::uint8_t value)
    {
        image[2 * reg + 1] = value;
    }
};

std::string Scale(int raw, int decimalIndex, double rangeLow, double rangeHigh, int record = 12)
{
    return ScaleRegisterValue(static_cast<std::uint8_t>(raw >> 8),
                              static_cast<std::uint8_t>(raw & 0xFF), record, DecimalIndex(decimalIndex),
                              rangeLow, rangeHigh);
}

TEST_F(RegisterFormatTest, ScaleRegisterValueBySelectorOrRecordRange)
{
    Name("SP");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int raw;
        int index;
        double rangeLow;
        double rangeHigh;
        const char* expected;
    } cases[] = {
        {1234, 1, 2, 0, "123.4"},
        {12345, 0, 1, 0, "-7654"},
        {100, 0, 0, 65535, "100"},
        {100, 0, 0, 65536, "100.00152590219"},
        {0, 0, 2, 0, "0"},
        {65535, 0, 2, 0, "65535"},
        {0, 0, 4, 0, "-19999"},
        {65535, 3, 7, 0, "45.536"},
        {20123, 2, 5, 0, "201.23"},
        {20249, 4, 1, 0, "25"},
        {19999, 5, 6, 0, "0"},
        {65535, 5, 7, 0, "4553.6"},
        // A fraction of RangeLow is cut: 2.7 chooses selector 2.
        {1234, 1, 2.7, 0, "123.4"},
        // Not selectors: the record's own bounds.
        {100, 0, 3, 65538, "103"},
        {19999, 0, -19999, 45536, "0"},
        {65535, 9, 8, 10, "10"},
        // A range low far outside the integers is a bound, not a selector (no overflowing cast).
        {0, 0, 1e300, 1e300, "1E300"},
        {0, 0, -1e300, 0, "-1E300"},
        {5, 0, nan, 1, "????"},
        {5, 0, 0, std::numeric_limits<double>::infinity(), "????"},
        // Index 5 on an array that stops at 4 takes its one-decimal pair.
        {19999, 5, 1, 0, "0"},
        {1234, 5, 2, 0, "123.4"},
        // Controller settings pointing outside the selector's array: no value to show.
        {1234, 6, 6, 0, "????"},
        {1234, 7, 2, 0, "????"},
        {1234, 255, 1, 0, "????"},
        {1234, -1, 2, 0, "????"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scale(c.raw, c.index, c.rangeLow, c.rangeHigh), c.expected)
            << "raw " << c.raw << " index " << c.index << " range " << c.rangeLow << " / "
            << c.rangeHigh;
}

TEST_F(RegisterFormatTest, ScaleRegisterValue2IsTheSameOperation)
{
    Name("SP");
    EXPECT_EQ(ScaleRegisterValue2(0x04, 0xD2, Record, 2, 0, DecimalIndex(1)), "123.4");
    EXPECT_EQ(ScaleRegisterValue2(0x30, 0x39, Record, 1, 0, DecimalIndex(0)), "-7654");
    EXPECT_EQ(ScaleRegisterValue2(0x04, 0xD2, Record, 2, 0, DecimalIndex(9)), "????");
}

TEST_F(RegisterFormatTest, OutputKindRowsGiveTheRawWord)
{
    const struct {
        const char* name;
        int reg14Low;
        int out2Low;
        const char* expected;
    } cases[] = {
        {"O1FT", 0, 0, "20000"},  {"O1FT", 5, 0, "2000"},  {"O2FT", 0, 1, "20000"},
        {"O2FT", 0, 7, "20000"},  {"O2FT", 0, 0, "2000"},  {"O2FT", 0, 8, "2000"},
        {"O1FTX", 0, 0, "2000"},  {"SP", 0, 3, "2000"},
    };
    for (const auto& c : cases) {
        Name(c.name);
        DecodeSettingsAB.Reg14Low = c.reg14Low;
        DecodeSettingsAB.Out2Low = c.out2Low;
        EXPECT_EQ(Scale(20000, 1, 2, 0), c.expected)
            << c.name << " " << c.reg14Low << " " << c.out2Low;
        EXPECT_EQ(ScaleRegisterValue2(0x4E, 0x20, Record, 2, 0, DecimalIndex(1)), c.expected) << c.name;
    }
}

TEST_F(RegisterFormatTest, RecordIndexOutsideTheTableShowsThePlaceholder)
{
    for (int record : {-1, 160, 100000}) {
        EXPECT_EQ(Scale(100, 0, 0, 65535, record), "????") << record;
        EXPECT_EQ(FormatParameterValue("12.5", 1, record), "????") << record;
        EXPECT_EQ(FormatParameterValue2("12.5", 1, record), "????") << record;
    }
}

struct FormatCase {
    const char* name;
    int decimals;
    const char* text;
    const char* expected;
};

TEST_F(RegisterFormatTest, FormatParameterValueByMnemonic)
{
    DecodeSettingsAB.Reg14Low = 5;
    DecodeSettingsAB.Out2Low = 0;
    DecodeSettingsAB.InptLow = 3;
    const FormatCase cases[] = {
        {"SP", 2, " ", " "},
        {"SP", 2, "????", "????"},
        {"O1FT", 2, "-0.1", "BPLS"},
        {"O1FT", 2, "12.35", "12.4"},
        {"O1FT", 0, "-0.04", "0"},
        {"O1FT", 0, "-0.05", "BPLS"},
        {"O2FT", 3, "-0.5", "BPLS"},
        {"O2FT", 3, "3.25", "3.3"},
        {"O1HY", 2, "1.25", "1.3"},
        {"RR", 0, "0.25", "0.3"},
        {"TD", 3, "2.04", "2"},
        {"T.ABN", 0, "-0.25", "-0.3"},
        {"CJHI", 2, "7.05", "7.1"},
        {"PROG", 0, "6.19", "6.19"},
        {"PROG", 0, "0.191", "0.191"},
        {"CJLO", 0, "1.005", "1.01"},
        {"CJCT", 3, "1.15", "1.15"},
        {"SP", 7, "12.50", "12.5"},
        {"SP", -1, "12.50", "12.5"},
        {"SP", 0, "2.5", "3"},
        {"SP", 0, "-2.5", "-3"},
        {"SP", 1, "0.25", "0.3"},
        {"SP", 2, "1.15", "1.15"},
        {"SP", 2, "1.005", "1.01"},
        {"SP", 3, "-19.999", "-19.999"},
        // value * 10^places overflows: no text rather than a wrong one.
        {"SP", 0, "1.7E308", "1.7E308"},
        {"SP", 1, "1.7E308", "????"},
        // Family D only.
        {"AL.HY", 2, "1.25", "1.25"},
        {"ADG", 3, "1.25", "1.25"},
    };
    for (const FormatCase& c : cases) {
        Name(c.name);
        EXPECT_EQ(FormatParameterValue(c.text, c.decimals, Record), c.expected)
            << c.name << " '" << c.text << "' " << c.decimals;
    }
}

TEST_F(RegisterFormatTest, OutputKindRowsShowEvenAsOneOddAsZero)
{
    const struct {
        const char* name;
        int reg14Low;
        int out2Low;
        const char* text;
        const char* expected;
    } cases[] = {
        {"O1FT", 0, 9, "0", "1"},   {"O1FT", 0, 9, "1", "0"},     {"O1FT", 0, 9, "65535", "0"},
        {"O1FT", 0, 9, "20000", "1"}, {"O2FT", 9, 1, "2", "1"},   {"O2FT", 9, 7, "3", "0"},
    };
    for (const auto& c : cases) {
        Name(c.name);
        DecodeSettingsAB.Reg14Low = c.reg14Low;
        DecodeSettingsAB.Out2Low = c.out2Low;
        EXPECT_EQ(FormatParameterValue(c.text, 1, Record), c.expected) << c.name << " " << c.text;
    }
    // The output kind is a whole raw word: anything else is a conversion error.
    Name("O1FT");
    DecodeSettingsAB.Reg14Low = 0;
    EXPECT_THROW(FormatParameterValue("1.5", 1, Record), EConvertError);
}

TEST_F(RegisterFormatTest, HysteresisRowsFollowTheInputType)
{
    Name("O1HY");
    DecodeSettingsAB.InptLow = 10;
    EXPECT_EQ(FormatParameterValue("1.25", 2, Record), "1.3");
    DecodeSettingsAB.InptLow = 11;
    EXPECT_EQ(FormatParameterValue("1.25", 2, Record), "1.25");

    // Family D looks at its own controller's input, as its reader recorded it, not at the
    // family A or B settings.
    for (const char* name : {"O1HY", "AL.HY", "O1.HY", "PB"}) {
        Name(name);
        DecodeSettingsAB.InptLow = 3;
        InputDecimalCode = 2;
        EXPECT_EQ(FormatParameterValue2("1.25", 2, Record), "1.25") << name;
        DecodeSettingsAB.InptLow = 20;
        InputDecimalCode = 4;
        EXPECT_EQ(FormatParameterValue2("1.25", 2, Record), "1.3") << name;
    }
}

TEST_F(RegisterFormatTest, FormatParameterValue2ByMnemonic)
{
    DecodeSettingsAB.Reg14Low = 0;
    DecodeSettingsAB.Out2Low = 1;
    const FormatCase cases[] = {
        {"SP", 1, " ", " "},
        {"SP", 1, "????", "????"},
        // No output-kind rules in family D: the decimals decide.
        {"O1FT", 1, "-0.1", "-0.1"},
        {"O2FT", 0, "3", "3"},
        {"ADG", 3, "1.25", "1.3"},
        {"REF", 0, "2.04", "2"},
        {"SR", 2, "0.05", "0.1"},
        {"TIMER", 0, "0.25", "0.3"},
        {"CJTL", 0, "1.005", "1.01"},
        {"CJCT", 0, "1.005", "1"},
        {"PROG", 2, "31.01", "31.01"},
        {"SP", 2, "1.15", "1.15"},
        {"SP", 9, "1.155", "1.155"},
    };
    for (const FormatCase& c : cases) {
        Name(c.name);
        EXPECT_EQ(FormatParameterValue2(c.text, c.decimals, Record), c.expected)
            << c.name << " '" << c.text << "' " << c.decimals;
    }
    Name("SP");
    EXPECT_THROW(FormatParameterValue2("abc", 1, Record), EConvertError);
    EXPECT_THROW(FormatParameterValue("", 1, Record), EConvertError);
}

TEST_F(RegisterFormatTest, ScaledThenFormattedAsTheDecodersDo)
{
    // Family A row 3 under the row-3 rule: decimal index 5, one place.
    Name("SP3");
    EXPECT_EQ(FormatParameterValue(Scale(20249, 5, 6, 0), 1, Record), "25");
    EXPECT_EQ(FormatParameterValue(Scale(20249, 5, 1, 0), 1, Record), "25");
    // The scaled text carries the binary error of -1999.9 (0.0999999999999091); the display
    // rounding to the controller's decimals removes it.
    EXPECT_EQ(FormatParameterValue(Scale(20000, 5, 7, 0), 1, Record), "0.1");
    EXPECT_EQ(FormatParameterValue(Scale(19985, 1, 1, 0), 1, Record), "-1.4");
    EXPECT_EQ(FormatParameterValue(Scale(20115, 2, 1, 0), 2, Record), "1.16");
    // A DP setting of 9 points outside every array: the cell shows the placeholder and the
    // rest of the page goes on.
    EXPECT_EQ(FormatParameterValue(Scale(1234, 9, 2, 0), 9, Record), "????");
    EXPECT_EQ(FormatParameterValue2(Scale(1234, 9, 2, 0), 9, Record), "????");
}

TEST_F(RegisterFormatTest, FormatDateRegisterUnpacksAndRemembersTheDate)
{
    const struct {
        const char* text;
        const char* expected;
        std::int32_t packed;
    } cases[] = {
        {"0", "0.1.1", 0},           {"3795", "10.3.14", 3795}, {"372", "1.1.1", 372},
        {"371", "0.12.31", 371},     {"65535", "176.3.2", 65535}, {" 31", "0.2.1", 31},
        {"-1", "0.1.0", -1},
        {"-2147483648", "-5772805.-5.-1", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateRegister(c.text), c.expected) << c.text;
        EXPECT_EQ(PackedDate, c.packed) << c.text;
    }
    PackedDate = 3795;
    EXPECT_THROW(FormatDateRegister("10.3"), EConvertError);
    EXPECT_THROW(FormatDateRegister(" "), EConvertError);
    EXPECT_EQ(PackedDate, 3795);
}

struct ClassCCase {
    int record;
    FamilyCSettingsState settings;
    int decimals;
    int wholeNumber;
};

TEST_F(RegisterFormatTest, DecimalClassOfFamilyC)
{
    // Fields: In1Type, In2Type, PvMode, AoFunction, Dp1, Dp2, A1Function, A2Function, ModelRegister.
    const ClassCCase cases[] = {
        {0, {}, 0, 0},
        {2, {}, 1, 0},
        {81, {}, 2, 0},
        {126, {}, 3, 0},
        // code 4, IN1 rule: a sensor input at DP 0 is carried in tenths, shown whole.
        {10, {3, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1},
        {10, {3, 0, 0, 0, 2, 0, 0, 0, 0}, 2, 0},
        {10, {11, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {135, {12, 0, 0, 0, 7, 0, 0, 0, 0}, 7, 0},
        // code 5, IN2 rule.
        {46, {0, 1, 0, 0, 0, 3, 0, 0, 0}, 1, 0},
        {47, {0, 5, 0, 0, 0, 3, 0, 0, 0}, 3, 0},
        // code 6: IN2 rule when PV mode is 1, else IN1 rule.
        {1, {3, 2, 1, 0, 0, 2, 0, 0, 0}, 2, 0},
        {1, {3, 2, 0, 0, 0, 2, 0, 0, 0}, 1, 1},
        // code 7.
        {93, {17, 0, 0, 0, 2, 3, 0, 0, 0}, 2, 0},
        {95, {16, 21, 0, 0, 2, 3, 0, 0, 0}, 3, 0},
        {97, {16, 20, 0, 0, 2, 3, 0, 0, 0}, 0, 0},
        // code 8: never whole.
        {4, {0, 8, 1, 0, 0, 3, 0, 0, 0}, 1, 0},
        {6, {0, 19, 1, 0, 0, 2, 0, 0, 0}, 2, 0},
        {11, {10, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
        {17, {11, 0, 0, 0, 3, 0, 0, 0, 0}, 3, 0},
        // code 9, by the analogue output function.
        {34, {3, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1},
        {34, {3, 0, 0, 2, 0, 0, 0, 0, 0}, 1, 1},
        {34, {3, 1, 0, 1, 0, 2, 0, 0, 0}, 1, 0},
        {35, {3, 2, 1, 4, 0, 2, 0, 0, 0}, 2, 0},
        {35, {3, 2, 0, 7, 3, 2, 0, 0, 0}, 3, 0},
        {35, {3, 2, 0, 7, 0, 2, 0, 0, 0}, 0, 0},
        {34, {3, 2, 0, 5, 0, 0, 0, 0, 0}, 2, 0},
        {34, {3, 2, 0, 6, 0, 0, 0, 0, 0}, 2, 0},
        {34, {3, 1, 0, 9, 0, 0, 9, 0, 0}, 1, 0},
        {34, {3, 1, 0, 9, 0, 0, 0, 0, 0}, 1, 1},
        // codes 10 and 11, by the alarm functions.
        {3, {0, 1, 0, 0, 0, 0, 8, 0, 0}, 1, 0},
        {3, {3, 1, 0, 0, 0, 0, 7, 0, 0}, 1, 1},
        {5, {0, 4, 0, 0, 0, 2, 0, 8, 0}, 2, 0},
        {5, {20, 4, 0, 0, 3, 2, 9, 1, 0}, 3, 0},
        // code 12, by the model register.
        {131, {0, 0, 0, 0, 0, 0, 0, 0, 500}, 1, 0},
        {131, {0, 0, 0, 0, 0, 0, 0, 0, 499}, 2, 0},
        // Outside the table.
        {-1, {3, 0, 0, 0, 0, 0, 0, 0, 0}, NoDecimalClass, 0},
        {150, {3, 0, 0, 0, 0, 0, 0, 0, 0}, NoDecimalClass, 0},
    };
    for (const ClassCCase& c : cases) {
        FamilyCSettings = c.settings;
        WholeNumberFlag = 1 - c.wholeNumber;  // the call must set the flag either way
        EXPECT_EQ(DecimalClassOfParameter(c.record), c.decimals) << "record " << c.record;
        EXPECT_EQ(WholeNumberFlag, c.wholeNumber) << "record " << c.record;
    }
}

TEST_F(RegisterFormatTest, FamilyCSettingsComeFromTheFamilyCImage)
{
    std::uint8_t* image = RegisterImageC.data();
    const struct {
        int reg;
        std::uint8_t value;
    } bytes[] = {{35, 3}, {42, 21}, {65, 1}, {32, 4}, {37, 2}, {44, 3}, {57, 8}, {60, 9}};
    for (const auto& b : bytes) {
        image[2 * b.reg] = 0xAA;  // high bytes do not count
        image[2 * b.reg + 1] = b.value;
    }
    image[280] = 0x01;
    image[281] = 0xF4;
    RefreshFamilyCSettings();
    const FamilyCSettingsState& s = FamilyCSettings;
    EXPECT_EQ(s.In1Type, 3);
    EXPECT_EQ(s.In2Type, 21);
    EXPECT_EQ(s.PvMode, 1);
    EXPECT_EQ(s.AoFunction, 4);
    EXPECT_EQ(s.Dp1, 2);
    EXPECT_EQ(s.Dp2, 3);
    EXPECT_EQ(s.A1Function, 8);
    EXPECT_EQ(s.A2Function, 9);
    EXPECT_EQ(s.ModelRegister, 500);
}

struct ClassEFCase {
    int reg;
    int dp;
    int second;  // RMPU for family E, input type for family F
    int decimals;
};

TEST_F(RegisterFormatTest, DecimalClassOfFamilyE)
{
    const int none = NoDecimalClass;
    // {register, DP, RMPU, first variant, second variant}
    const struct {
        int reg;
        int dp;
        int rmpu;
        int first;
        int second;
    } cases[] = {
        {19, 2, 0, 0, 0},    {3, 2, 0, 0, 0},      {8, 2, 0, 0, 0},   {20, 2, 0, 1, 1},
        {107, 2, 0, 2, 2},   {2, 2, 0, 2, 2},      {1, 2, 0, 2, 2},   {0, 0, 0, 0, 0},
        {0, 3, 0, 3, 3},     {0, 4, 0, 2, 2},      {0, 255, 0, 2, 2}, {124, 1, 0, 0, none},
        {126, 1, 0, 0, none}, {150, 1, 0, none, none}, {-1, 1, 0, none, none},
    };
    for (const auto& c : cases) {
        ClearRegisterImages();
        SetLowByte(RegisterImageE.data(), 10, static_cast<std::uint8_t>(c.dp));
        SetLowByte(RegisterImageE2.data(), 10, static_cast<std::uint8_t>(c.dp));
        WholeNumberFlag = 1;
        EXPECT_EQ(DecimalClassOfParameter2(c.reg), c.first) << "register " << c.reg << " DP " << c.dp;
        EXPECT_EQ(WholeNumberFlag, 0);
        WholeNumberFlag = 1;
        EXPECT_EQ(DecimalClassOfParameter3(c.reg), c.second) << "register " << c.reg << " DP " << c.dp;
        EXPECT_EQ(WholeNumberFlag, 0);
    }

    // Each variant reads its own image.
    ClearRegisterImages();
    SetLowByte(RegisterImageE.data(), 10, 1);
    SetLowByte(RegisterImageE2.data(), 10, 3);
    SetLowByte(RegisterImageF.data(), 10, 0);
    SetLowByte(RegisterImageC.data(), 10, 2);
    EXPECT_EQ(DecimalClassOfParameter2(0), 1);
    EXPECT_EQ(DecimalClassOfParameter3(0), 3);
}

TEST_F(RegisterFormatTest, DecimalClassOfFamilyF)
{
    const int none = NoDecimalClass;
    const ClassEFCase cases[] = {
        {8, 2, 0, 0},    {19, 2, 0, 1},  {61, 2, 0, 2},   {7, 2, 0, 1},   {0, 3, 0, 3},
        {0, 0, 0, 0},    {0, 4, 0, 1},   {154, 200, 0, 1}, {17, 2, 3, 1}, {17, 2, 14, 1},
        {23, 2, 15, 2},  {27, 0, 20, 0}, {57, 9, 16, none}, {155, 2, 0, 2}, {156, 2, 0, none},
        {-1, 2, 0, none},
    };
    for (const ClassEFCase& c : cases) {
        ClearRegisterImages();
        SetLowByte(RegisterImageF.data(), 10, static_cast<std::uint8_t>(c.dp));
        SetLowByte(RegisterImageF.data(), 8, static_cast<std::uint8_t>(c.second));
        WholeNumberFlag = 1;
        EXPECT_EQ(DecimalClassOfParameter4(c.reg), c.decimals)
            << "register " << c.reg << " DP " << c.dp << " input " << c.second;
        EXPECT_EQ(WholeNumberFlag, 0);
    }
}

TEST_F(RegisterFormatTest, DecoderPipelinesOfFamiliesCEAndF)
{
    // Family C: RangeLow + raw, rescaled by the class; whole-number display when asked.
    std::string cell;
    RescaleDecimalText(IntToStr(-19999 + 20123), DecimalClassOfParameter(2), cell);
    EXPECT_EQ(cell, "12.4");

    FamilyCSettings = {3, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& [raw, rescaled, whole] :
         {std::tuple{255, "25.5", "26"}, std::tuple{245, "24.5", "24"}}) {
        cell.clear();
        RescaleDecimalText(IntToStr(raw), DecimalClassOfParameter(10), cell);
        EXPECT_EQ(cell, rescaled);
        ASSERT_EQ(WholeNumberFlag, 1);
        EXPECT_EQ(FormatWhole(cell), whole);
    }

    // Family E: the signed word, rescaled; hours and minutes on registers 124 to 126.
    cell.clear();
    RescaleDecimalText(IntToStr(65535 - 65536), DecimalClassOfParameter2(19), cell);
    EXPECT_EQ(cell, "-1");
    cell.clear();
    RescaleDecimalText(IntToStr(65526 - 65536), DecimalClassOfParameter2(20), cell);
    EXPECT_EQ(cell, "-1");
    EXPECT_EQ(FormatHoursMinutes(StrToInt("1230")), "12.30");
    // A no-class register leaves the (empty) cell empty.
    cell.clear();
    RescaleDecimalText("1230", DecimalClassOfParameter3(124), cell);
    EXPECT_EQ(cell, "");

    // Family F: the offset word, rescaled.
    cell.clear();
    RescaleDecimalText(IntToStr(19998 - 19999), DecimalClassOfParameter4(19), cell);
    EXPECT_EQ(cell, "-0.1");
    EXPECT_EQ(FormatMinutesSeconds(StrToInt("75")), "01.15");
}

}  // namespace
