// Number texts: the 15-digit real text, the strict parses, display rounding on the text (halves
// away from zero) against "%.0f" (halves to even), rescaling and the time texts.

#include "calivo/common/ConvertError.h"
#include "calivo/common/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Pairs a double with the exact text FloatToStr must produce for it.
struct RealCase {
    double value;
    const char* text;
};

TEST(FloatToStr, GeneralFormatWithFifteenSignificantDigits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const RealCase cases[] = {
        {12.0, "12"},
        {12.3, "12.3"},
        {-0.1, "-0.1"},
        {100.0 * (65536.0 / 65535.0), "100.00152590219"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {-1234.5, "-1234.5"},
        {114.99999999999999, "115"},
        {123456789012345.6, "123456789012346"},
        {999999999999999.0, "999999999999999"},
        {0.00001, "0.00001"},
        {0.000123, "0.000123"},
        {9.9e-6, "9.9E-6"},
        {1e-7, "1E-7"},
        {1e15, "1E15"},
        {-1.5e20, "-1.5E20"},
        {999999999999999.9, "1E15"},
        {65535.0, "65535"},
        {inf, "????"},
        {-inf, "????"},
        {std::nan(""), "????"},
    };
    for (const RealCase& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << "value " << c.value;
}

TEST(IntToStr, PlainDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(65535), "65535");
    EXPECT_EQ(IntToStr(std::numeric_limits<int>::min()), "-2147483648");
    // 2^40 does not fit an int, so the expected text shows that a long long argument keeps its
    // full width.
    EXPECT_EQ(IntToStr(static_cast<long long>(1) << 40), "1099511627776");
}

// Leading spaces or tabs, then one optional sign and decimal digits, across the full int range.
// Trailing or inner blanks, hex, exponents, a lone or doubled sign, and values one beyond either
// int limit are refused.
TEST(StrToInt, AcceptsLeadingBlanksAndSignOnly)
{
    const struct {
        const char* text;
        int value;
    } accepted[] = {
        {"12", 12}, {" 12", 12}, {"\t-7", -7}, {"+5", 5}, {"007", 7}, {"-0", 0},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int>::min()},
    };
    for (const auto& c : accepted) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        // The -1 seed differs from every accepted value, so the check below shows that TryStrToInt
        // really wrote its result.
        int value = -1;
        EXPECT_TRUE(TryStrToInt(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    const char* refused[] = {"",     " ",   "12 ", "1.0",         "abc",         "1e3",
                             "--1",  "+-1", "- 1", "0x10",        "$10",         "12abc",
                             "+",    "-",   "1 2", "2147483648", "-2147483649", "99999999999999999999"};
    for (const char* text : refused) {
        EXPECT_THROW(StrToInt(text), EConvertError) << "'" << text << "'";
        // The 42 seed shows that a refused text leaves the output variable untouched.
        int value = 42;
        EXPECT_FALSE(TryStrToInt(text, value)) << "'" << text << "'";
        EXPECT_EQ(value, 42);
    }
}

TEST(StrToFloat, AcceptsDecimalNumbersOnly)
{
    const struct {
        const char* text;
        double value;
    } accepted[] = {
        {"12.5", 12.5}, {" 12.5", 12.5}, {"-0.1", -0.1}, {"+3", 3.0},     {"1.", 1.0},
        {".5", 0.5},    {"-.5", -0.5},   {"1e3", 1000.0}, {"1E-2", 0.01}, {"2.5E+2", 250.0},
        {"007.50", 7.5}, {"0", 0.0},     {"1E300", 1e300},
    };
    for (const auto& c : accepted) {
        EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
        double value = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    const char* refused[] = {"",   "  ",  "12.5 ", "12,5",  "abc",   "inf",  "-inf", "nan",
                             "1e", "1e+", ".",     "-",     "+",     "1e400", "0x1p3", "1..2",
                             "1.2.3", "e5", "+-1", "- 1",  "BPLS",  "1.5x",  "????"};
    for (const char* text : refused) {
        EXPECT_THROW(StrToFloat(text), EConvertError) << "'" << text << "'";
        double value = 42;
        EXPECT_FALSE(TryStrToFloat(text, value)) << "'" << text << "'";
        EXPECT_EQ(value, 42);
    }
}

TEST(ConvertError, MessagesNameTheText)
{
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    try {
        StrToFloat("12,5");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'12,5' is not a valid floating point value");
    }
}

// Restores the C library's locale however the test ends.
class GermanLocale {
public:
    // The current locale name is copied into a std::string before the next setlocale call, because
    // the C library may overwrite the text that setlocale returns.
    GermanLocale() : saved_(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale returns null and leaves the locale unchanged when de_DE.UTF-8 is not
        // installed; active() reports that, so the test can skip.
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

// Under a locale whose decimal point is a comma, every number text still writes and accepts only a
// dot.
TEST(NumberTextLocale, DecimalPointStaysADotUnderAGermanLocale)
{
    GermanLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // This check confirms that the locale really switched, so the expectations that follow test
    // something.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

    EXPECT_EQ(FloatToStr(12.5), "12.5");
    EXPECT_EQ(FloatToStr(-0.001), "-0.001");
    EXPECT_EQ(StrToFloat("12.5"), 12.5);
    EXPECT_THROW(StrToFloat("12,5"), EConvertError);
    EXPECT_EQ(RoundedText(1.15, 2), "1.15");
    EXPECT_EQ(FormatWhole("13.5"), "14");
    std::string out;
    RescaleDecimalText("1234", 2, out);
    EXPECT_EQ(out, "12.34");
}

// Only the first digit after the point decides. "0.45" is false, although it would round up at two
// places. The sign is ignored, so "-2.5" is true. No point at all ("115", "1E-6") or an empty text
// gives false.
TEST(RoundsUp, DecidedByTheFirstFractionalDigit)
{
    const struct {
        const char* text;
        bool up;
    } cases[] = {
        {"2.5", true},  {"2.4", false}, {"-2.5", true}, {"-2.49", false}, {"0.45", false},
        {"0.5", true},  {"9.9", true},  {"115", false}, {"12.", false},   {"", false},
        {"-", false},   {"1E-6", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundsUp(c.text), c.up) << "'" << c.text << "'";
}

struct RoundCase {
    const char* text;
    int places;
    const char* expected;
};

// The value is scaled by 10^places, written as its 15-digit text, and that text is rounded with
// halves away from zero. -0.04 to one place gives "0", not "-0". 99.95 carries to "100" and drops
// the decimal.
TEST(RoundedText, HalvesAwayFromZeroDecidedOnTheFifteenDigitText)
{
    const RoundCase cases[] = {
        {"0.25", 1, "0.3"},   {"-0.25", 1, "-0.3"}, {"2.04", 1, "2"},       {"12.35", 1, "12.4"},
        // 1.005 * 100 is 100.49999999999999 in binary, whose text is "100.5".
        {"1.005", 2, "1.01"},
        // 1.15 * 100 is 114.99999999999999, whose text is "115": the text is the rounded value.
        {"1.15", 2, "1.15"},  {"1.2345", 3, "1.235"}, {"2.5", 0, "3"},      {"-2.5", 0, "-3"},
        {"0.5", 0, "1"},      {"-0.5", 0, "-1"},      {"-0.04", 1, "0"},     {"-0.05", 1, "-0.1"},
        {"0.0449", 2, "0.04"}, {"99.95", 1, "100"},   {"-99.95", 1, "-100"}, {"12.5", 0, "13"},
        {"-0.0000001", 2, "0"}, {"0.00000003", 1, "0"}, {"1E300", 3, "1E300"},
        // A count of places outside 0 to 3 leaves the value as it is.
        {"7.25", 5, "7.25"},  {"7.25", -1, "7.25"},
        // value * 1000 overflows: no text rather than a wrong one.
        {"1.7E308", 3, "????"},
    };
    // Each input goes through StrToFloat, so a case starts from the double nearest its text.
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundedText(StrToFloat(c.text), c.places), c.expected)
            << c.text << " to " << c.places << " places";
}

// FormatWhole reads a number text and rounds it to a whole number with halves going to the even
// neighbour. So 12.5 gives 12 and 13.5 gives 14, -0.4 gives "0", and a leading blank is accepted.
TEST(FormatWhole, HalvesGoToTheEvenNeighbour)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"12.5", "12"}, {"13.5", "14"}, {"25.5", "26"}, {"24.5", "24"}, {"0.5", "0"},
        {"-2.5", "-2"}, {"-0.4", "0"},  {"12.51", "13"}, {"7", "7"},    {" 3.5", "4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatWhole(c.text), c.expected) << c.text;

    // Whole-number display and display rounding differ exactly on halves.
    EXPECT_EQ(FormatWhole("12.5"), "12");
    EXPECT_EQ(RoundedText(12.5, 0), "13");

    // 1E300 comes out as all of its integer digits (301 characters starting with '1'), not in
    // exponent form.
    const std::string huge = FormatWhole("1E300");
    EXPECT_EQ(huge.size(), 301u);
    EXPECT_EQ(huge.front(), '1');
    // Text that StrToFloat would refuse, including an empty text, throws the same EConvertError.
    EXPECT_THROW(FormatWhole("abc"), EConvertError);
    EXPECT_THROW(FormatWhole(""), EConvertError);
}

// The text is divided by 10^decimals: "5" with -1 gives "50", and "12.5" with 1 gives "1.25".
// Decimals from -1 to 3 are applied; 4, -2 and 99 leave out unchanged.
TEST(RescaleDecimalText, ScalesByTenToTheMinusDecimals)
{
    const struct {
        const char* text;
        int decimals;
        const char* expected;
    } cases[] = {
        {"1234", 2, "12.34"}, {"5", -1, "50"},    {"123", 0, "123"},  {"255", 1, "25.5"},
        {"-1", 2, "-0.01"},   {"1", 3, "0.001"},  {"-10", 1, "-1"},   {"12.5", 1, "1.25"},
        {"7", 4, "kept"},     {"7", -2, "kept"},  {"7", 99, "kept"},
    };
    for (const auto& c : cases) {
        // "kept" seeds out so that a call which writes nothing shows in the comparison.
        std::string out = "kept";
        RescaleDecimalText(c.text, c.decimals, out);
        EXPECT_EQ(out, c.expected) << c.text << " with " << c.decimals;
    }

    std::string out = "kept";
    // A text that does not parse throws before out is written.
    EXPECT_THROW(RescaleDecimalText("1,5", 1, out), EConvertError);
    EXPECT_EQ(out, "kept");
    RescaleDecimalText("1E308", -1, out);
    EXPECT_EQ(out, "????");
}

// The forms of number text the decimal-digit arithmetic must read as StrToFloat does; the
// editors' own cases are in the profile rules tests.
TEST(TruncatedScaledValue, CutsTheTextsDigitsTowardZero)
{
    // The text is scaled by 10^places and truncated toward zero into an int64. "-.75" at 1 gives
    // -7, "125e-2" at 1 gives 12, and "1234" at -2 gives 12. Magnitudes beyond the range come back
    // as plus or minus 1000000000000000000.
    const struct {
        const char* text;
        int places;
        std::int64_t expected;
    } cases[] = {
        {"0.29", 2, 29},      {"  +2.999", 2, 299}, {"-0.5", 0, 0},        {"-.75", 1, -7},
        {"5.", 3, 5000},      {"1.5E1", 0, 15},     {"125e-2", 1, 12},     {"-1.55E+0", 1, -15},
        {"000.0100", 3, 10},  {"1234", -2, 12},     {"0", 3, 0},           {"4.4E-300", 3, 0},
        {"1E300", 0, 1000000000000000000}, {"-99999999999999999999", 0, -1000000000000000000},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncatedScaledValue(c.text, c.places), c.expected) << c.text << " at " << c.places;
    // These texts are refused by StrToFloat too, and they must throw here in the same way.
    for (const char* bad : {"", "1,5", "1e", "--1", "0x10", "inf", "1 "})
        EXPECT_THROW(TruncatedScaledValue(bad, 1), EConvertError) << bad;
}

// FormatMinutesSeconds splits by 60 (75 gives "01.15"). FormatHoursMinutes keeps the hundreds and
// the last two digits (905 gives "09.05", 75 gives "00.75"). Each part is padded to two digits,
// and the leading part may grow (6005 gives "100.05").
TEST(TimeTexts, MinutesSecondsAndHoursMinutes)
{
    const struct {
        std::int32_t value;
        const char* minutesSeconds;
        const char* hoursMinutes;
    } cases[] = {
        {0, "00.00", "00.00"},     {5, "00.05", "00.05"},       {7, "00.07", "00.07"},
        {59, "00.59", "00.59"},    {60, "01.00", "00.60"},      {75, "01.15", "00.75"},
        {905, "15.05", "09.05"},   {1230, "20.30", "12.30"},    {3600, "60.00", "36.00"},
        {6005, "100.05", "60.05"}, {-75, "0-1.0-15", "00.0-75"}, {-7, "00.0-7", "00.0-7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMinutesSeconds(c.value), c.minutesSeconds) << c.value;
        EXPECT_EQ(FormatHoursMinutes(c.value), c.hoursMinutes) << c.value;
    }
    EXPECT_EQ(FormatMinutesSeconds(std::numeric_limits<std::int32_t>::min()), "0-35791394.0-8");
}

}  // namespace
