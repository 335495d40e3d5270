// Full-range encoding: the code texts and register words of the writers of families A, B and D.
#include <gtest/gtest.h>

#include "calivo/common/ConvertError.h"
#include "calivo/editing/rules/Encoders.h"
#include "calivo/editing/rules/FullRangeHex.h"

namespace {

TEST(FullRangeHex, RoundsHalvesAwayFromZeroThroughThirtyTwoBits)
{
    const std::pair<double, double> cases[] = {
        {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {0.5, 1}, {-0.5, -1}, {0, 0}, {2147483649.2, -2147483647},
    };
    for (const auto& [x, expected] : cases) EXPECT_EQ(RoundHalfAway(x), expected) << x;
}

TEST(FullRangeHex, GivesTheCodeTextOfAValueInItsRange)
{
    struct Case {
        const char* value;
        int decimalIndex;
        double low, high;
        const char* code;
        std::uint16_t word;   // what a writer takes from the code text
    } cases[] = {
        {"0", 0, -19999, 45536, "4E1F", 0x4E1F},
        {"-19999", 0, -19999, 45536, "0000", 0x0000},
        {"45536", 0, -19999, 45536, "FFFF", 0xFFFF},
        {"1", 0, -19999, 45536, "4E20", 0x4E20},
        {"BPLS", 0, -19999, 45536, "4E1F", 0x4E1F},       // -0.1 gives the code of 0
        {"50000", 0, -19999, 45536, "1116F", 0x1116},     // only four characters are read
        {"-20000", 0, -19999, 45536, "FFFFFFFF", 0xFFFF},
        {"100", 0, 0, 65536, "0064", 0x0064},             // 99.998 rounds to 100
        {"25", 1, 1, 0, "4F19", 0x4F19},                  // selector 1, pair 1: -1999.9 to 4553.6
        {"BPLS", 1, 1, 0, "4E1E", 0x4E1E},
        {"25", 4, 1.5, 0, "4F19", 0x4F19},                // a selector is RangeLow cut toward zero
        {"10.5", 5, 6, 0, "4E88", 0x4E88},                // selector 6, decimal index 5: pair 25
        {"-1999.9", 1, 7, 0, "0000", 0x0000},             // selector 7 starts at pair 26
        {"6553.5", 1, 2, 0, "FFFF", 0xFFFF},              // selector 2 at pair 6: 0 to 6553.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " index " + std::to_string(c.decimalIndex));
        const std::string code = ScaleToFullRangeHex(c.value, c.decimalIndex, c.low, c.high);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(CodeTextWord(code), c.word);
    }
    EXPECT_THROW(ScaleToFullRangeHex("1,5", 0, 0, 100), EConvertError);
    EXPECT_THROW(ScaleToFullRangeHex("", 0, 0, 100), EConvertError);
}

TEST(FullRangeHex, ReadsHexDigitsWithoutFoldingCase)
{
    const std::pair<char, int> cases[] = {{'0', 0}, {'7', 7}, {'9', 9}, {'A', 10}, {'C', 12}, {'F', 15},
                                          {'c', 0}, {' ', 0}, {'G', 0}, {'\0', 0}};
    for (const auto& [c, v] : cases) EXPECT_EQ(HexDigitValue(c), v) << c;
}

// The writers never send a word cut from a longer code, nor divide by a range without width, nor
// look past the scale table.
TEST(FullRangeHex, RefusesWhatNoRegisterWordCanCarry)
{
    struct Case {
        const char* value;
        int decimalIndex;
        double low, high;
        bool refused;
        std::uint16_t word;
    } cases[] = {
        {"45536", 0, -19999, 45536, false, 0xFFFF},
        {"-19999", 0, -19999, 45536, false, 0x0000},
        {"45536.00001", 0, -19999, 45536, false, 0xFFFF},   // still rounds to 65535
        {"45537", 0, -19999, 45536, true, 0},
        {"-20000", 0, -19999, 45536, true, 0},
        {"1e300", 0, -19999, 45536, true, 0},
        {"5", 0, 3, 3, true, 0},       // no width
        {"5", 0, 8, 8, true, 0},
        {"5", 12, 1, 0, false, 0},     // selector 1 + 12 = pair 12, still in the table
        {"5", 32, 1, 0, true, 0},      // past the 32 pairs
        {"5", 6, 7, 0, true, 0},       // selector 7 + 6 = pair 32
        {"5", -1, 1, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in " + std::to_string(c.low) + ".." + std::to_string(c.high) +
                     " index " + std::to_string(c.decimalIndex));
        if (c.refused) {
            try {
                FullRangeWord(c.value, c.decimalIndex, c.low, c.high, "SPHI (register 10)");
                ADD_FAILURE() << "not refused";
            } catch (const EValueRangeError& e) {
                EXPECT_FALSE(std::string(e.what()).empty());
            }
        } else if (c.decimalIndex != 12) {
            EXPECT_EQ(FullRangeWord(c.value, c.decimalIndex, c.low, c.high, "x"), c.word);
        } else {
            EXPECT_NO_THROW(FullRangeWord(c.value, c.decimalIndex, c.low, c.high, "x"));
        }
    }
    try {
        FullRangeWord("45537", 0, -19999, 45536, "SPHI (register 10)");
    } catch (const EValueRangeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "SPHI (register 10): the value 45537 lies outside the range -19999 to 45536 its register can carry.");
    }
}

} // namespace
