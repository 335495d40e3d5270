/*
 * Maps a displayed value onto a 16-bit register code. CodeOf turns the value text into a number
 * and gets the range from RangeOf, which uses either the record's own bounds or a ScaleTable pair.
 * The public functions then round the code. FullRangeWord checks the rounded code against 0 to
 * 65535 first. It then formats the code through ScaleToFullRangeHex and reads it back with
 * CodeTextWord, so the word it returns is the one a writer gets from the same text.
 */
#include "calivo/editing/rules/FullRangeHex.h"

#include <cmath>
#include <cstdio>

#include "calivo/common/FormatTables.h"
#include "calivo/common/NumberText.h"
#include "calivo/editing/rules/Encoders.h"

namespace {

// First pair of each selector's array in ScaleTable; -1 for a RangeLow that is a bound.
int FirstPairOfSelector(int selector)
{
    switch (selector) {
    case 1: return 0;
    case 2: return 5;
    case 4: return 10;
    case 5: return 15;
    case 6: return 20;
    case 7: return 26;
    default: return -1;
    }
}

struct Range {
    double Low;
    double High;
};

Range RangeOf(int decimalIndex, double rangeLow, double rangeHigh)
{
    // Cut toward zero as the record's selector is meant (1.5 gives 1); a bound far outside int
    // cannot be a selector.
    const double cut = std::trunc(rangeLow);
    const int selector = std::fabs(cut) < 100 ? static_cast<int>(cut) : -1;
    const int first = FirstPairOfSelector(selector);
    if (first < 0) {
        // With a NaN bound the selector test fails, so NaN reaches this test as well. rangeHigh !=
        // rangeLow is then true, but the difference is not finite, so the range is refused rather
        // than giving NaN codes.
        if (!(rangeHigh != rangeLow) || !std::isfinite(rangeHigh - rangeLow))
            throw EValueRangeError("The range " + FloatToStr(rangeLow) + " to " + FloatToStr(rangeHigh) +
                                   " has no width, so no register value can be given for it.");
        return {rangeLow, rangeHigh};
    }
    // The decimal index steps through the selector's pairs: selector 2 with decimal index 1 uses
    // pair 6.
    const int pair = first + decimalIndex;
    if (decimalIndex < 0 || pair >= static_cast<int>(ScaleTable.size()))
        throw EValueRangeError("The decimal setting " + std::to_string(decimalIndex) +
                               " has no scale for this parameter, so its register value cannot be given.");
    return {ScaleTable[static_cast<size_t>(pair)].ScaleLow, ScaleTable[static_cast<size_t>(pair)].ScaleHigh};
}

double ValueOf(const std::string& valueText) { return valueText == "BPLS" ? -0.1 : StrToFloat(valueText); }

double CodeOf(const std::string& valueText, int decimalIndex, double rangeLow, double rangeHigh)
{
    const double v = ValueOf(valueText);
    const Range r = RangeOf(decimalIndex, rangeLow, rangeHigh);
    // For the range 0 to 100 and the value 50, the factor is 655.35 and the code 32767.5, which
    // the callers round half away to 32768, the text "8000".
    const double factor = 65535.0 / (r.High - r.Low);
    return factor * (v - r.Low);
}

} // namespace

std::string ScaleToFullRangeHex(const std::string& valueText, int decimalIndex, double rangeLow, double rangeHigh)
{
    const auto code = static_cast<std::int32_t>(RoundHalfAway(CodeOf(valueText, decimalIndex, rangeLow, rangeHigh)));
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<std::uint32_t>(code));
    return text;
}

int HexDigitValue(char c)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
        if (digits[i] == c) return i;
    return 0;
}

std::uint16_t CodeTextWord(const std::string& codeText)
{
    auto at = [&](size_t i) { return i < codeText.size() ? HexDigitValue(codeText[i]) : 0; };
    const int high = 16 * at(0) + at(1);
    const int low = 16 * at(2) + at(3);
    // Only the first four digits count, so "FFFFFFFF" gives 65535.
    return static_cast<std::uint16_t>(high * 256 + low);
}

std::uint16_t FullRangeWord(const std::string& valueText, int decimalIndex, double rangeLow, double rangeHigh,
                            const std::string& what)
{
    const double exact = CodeOf(valueText, decimalIndex, rangeLow, rangeHigh);
    // A code past 32 bits would wrap in the rounding, so it is refused before.
    const double code = std::fabs(exact) < 2e9 ? RoundHalfAway(exact) : -1;
    if (!(code >= 0 && code <= 65535)) {
        const Range r = RangeOf(decimalIndex, rangeLow, rangeHigh);
        throw EValueRangeError(what + ": the value " + valueText + " lies outside the range " + FloatToStr(r.Low) +
                               " to " + FloatToStr(r.High) + " its register can carry.");
    }
    // The code is worked out again through the text so the returned word matches what a writer
    // reads from the hexadecimal it is sent.
    return CodeTextWord(ScaleToFullRangeHex(valueText, decimalIndex, rangeLow, rangeHigh));
}
