#include "calivo/editing/rules/Encoders.h"

#include "calivo/common/FormatTables.h"
#include "calivo/common/NumberText.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace {

// A register whose range starts here carries the value plus 19999 (units of its last decimal).
constexpr double OffsetRangeLow = -19999;
constexpr double RegisterOffset = 19999;

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

[[noreturn]] void ThrowDoesNotFit(const std::string& what)
{
    throw EValueRangeError(what + " is out of the range of a 16-bit register value");
}

// How a code brings a value into the register.
enum class Negative {
    Keep,  // a negative value is handed out as it is (its low 16 bits are its two's complement)
    Wrap,  // a negative value gets 65536 added: the register holds its two's complement
};

// The final register value of a whole number: the offset of a register whose range starts at
// -19999 (which makes every valid value non-negative, so it takes the place of the wrap), else
// the code's treatment of negative values; refused when it does not fit 16 bits.
int Finish(double whole, bool offset, Negative negative, const std::string& what)
{
    if (!std::isfinite(whole))
        ThrowDoesNotFit(what);
    if (offset) {
        whole += RegisterOffset;
    } else if (negative == Negative::Wrap) {
        if (whole < LowestRegisterResult || whole > HighestRegisterResult)
            ThrowDoesNotFit(what);
        if (whole < 0)
            whole += 65536;
    }
    if (whole < LowestRegisterResult || whole > HighestRegisterResult)
        ThrowDoesNotFit(what);
    return static_cast<int>(whole);
}

// Half away from zero, decided on the 15-digit text of x, so that 1.15 × 100 (114.99999999999999
// in binary) is 115 and the value the text shows is the value written.
double RoundedWhole(double x)
{
    return RoundToPlaces(x, 0);
}

int WholeValue(const std::string& text, bool offset)
{
    return Finish(StrToInt(text), offset, Negative::Keep, Quoted(text));
}

int ScaledValue(const std::string& text, double factor, bool offset, Negative negative)
{
    return Finish(RoundedWhole(StrToFloat(text) * factor), offset, negative, Quoted(text));
}

// The factor of the decimal point `dp`. The decoders show a decimal point outside 0 to 3 with
// `otherDecimals` decimals; the encoder takes the same number, so a register reads back as it was.
double DecimalFactor(int dp, int otherDecimals)
{
    static constexpr double factors[4] = {1, 10, 100, 1000};
    if (dp >= 0 && dp <= 3)
        return factors[dp];
    return factors[otherDecimals];
}

// A "MM.SS" text into seconds: minutes × 60 + seconds.
int MinutesSecondsValue(const std::string& text, bool offset)
{
    const double hundredths = RoundedWhole(StrToFloat(text) * 100);
    if (!std::isfinite(hundredths) || hundredths < 0 || hundredths > 100.0 * HighestRegisterResult)
        ThrowDoesNotFit(Quoted(text));
    const double minutes = std::floor(hundredths / 100);
    const double seconds = hundredths - minutes * 100;
    if (seconds >= 60)
        throw EConvertError(Quoted(text) + " is not a valid minutes.seconds value");
    return Finish(minutes * 60 + seconds, offset, Negative::Keep, Quoted(text));
}

void CheckIndex(int k, int last, const char* family)
{
    if (k < 0 || k > last)
        throw std::out_of_range(std::string("family ") + family + " parameter " + IntToStr(k) +
                                " has no register");
}

}  // namespace

double RoundHalfAway(double x)
{
    const double whole = std::trunc(x > 0 ? x + 0.5 : x - 0.5);
    if (!std::isfinite(whole))
        return 0.0;
    // The low 32 bits of the whole number, read as a signed 32-bit integer.
    constexpr double twoTo32 = 4294967296.0;
    double low = std::fmod(whole, twoTo32);
    if (low < 0)
        low += twoTo32;
    if (low >= twoTo32 / 2)
        low -= twoTo32;
    return low;
}

int ScaleByDecimalPoint(int decimals, double value)
{
    const double factor = decimals >= 1 && decimals <= 3 ? DecimalFactor(decimals, 0) : 1.0;
    return Finish(RoundedWhole(value * factor), false, Negative::Keep, FloatToStr(value));
}

int FamilyCRegisterValue(int scaledValue, double rangeLow)
{
    if (!std::isfinite(rangeLow) || std::trunc(rangeLow) != rangeLow)
        throw EConvertError("'" + FloatToStr(rangeLow) + "' is not a valid integer value");
    const double word = static_cast<double>(scaledValue) - rangeLow;
    if (word < 0 || word > HighestRegisterResult)
        ThrowDoesNotFit(IntToStr(scaledValue));
    return static_cast<int>(word);
}

bool IsMinutesSecondsRegisterF(int k)
{
    return (k >= 147 && k <= 151) || k == 155;
}

int EncodeFamilyEValue(int k, const ParameterTextSource& textOf)
{
    CheckIndex(k, 134, "E");
    const std::string text = textOf(k);
    switch (FormatCodeTableE[static_cast<std::size_t>(k)]) {
    case 0:
    case 1:
    case 8:
        return WholeValue(text, false);
    case 2:
        return ScaledValue(text, 10, false, Negative::Wrap);
    case 3:
    case 5:
    case 7:
        return ScaledValue(text, 100, false, Negative::Wrap);
    case 4: {
        const double value = StrToFloat(text);
        const double factor = DecimalFactor(StrToInt(textOf(10)), 2);
        return Finish(RoundedWhole(value * factor), false, Negative::Wrap, Quoted(text));
    }
    case 6: {
        // Ramp rates: in hundredths unless the ramp unit (parameter 89) is 2 or 3.
        const double value = StrToFloat(text);
        const int rampUnit = StrToInt(textOf(89));
        const double factor = rampUnit == 2 || rampUnit == 3 ? 1 : 100;
        return Finish(RoundedWhole(value * factor), false, Negative::Wrap, Quoted(text));
    }
    case 9:
        return ScaledValue(text, 100, false, Negative::Keep);
    default:
        throw std::logic_error("family E register " + IntToStr(k) + " has no format code");
    }
}

int EncodeFamilyFValue(int k, const ParameterTextSource& textOf, const ParameterImage& table)
{
    CheckIndex(k, 155, "F");
    std::string text = textOf(k);
    // Output-fault values may read "BPLS", which stands for -0.1.
    if ((k == 22 || k == 30) && text == "BPLS")
        text = "-0.1";
    const bool offset = table[static_cast<std::size_t>(k) + 1].RangeLow == OffsetRangeLow;

    const auto byDecimalPoint = [&]() {
        const double value = StrToFloat(text);
        const double factor = DecimalFactor(StrToInt(textOf(10)), 1);
        return Finish(RoundedWhole(value * factor), offset, Negative::Keep, Quoted(text));
    };

    if (IsMinutesSecondsRegisterF(k))
        return MinutesSecondsValue(text, offset);

    switch (FormatCodeTableF[static_cast<std::size_t>(k)]) {
    case 0:
        return WholeValue(text, offset);
    case 1:
        return ScaledValue(text, 10, offset, Negative::Wrap);
    case 2:
        return ScaledValue(text, 100, offset, Negative::Wrap);
    case 4:
        return byDecimalPoint();
    case 5: {
        double v = StrToFloat(text);
        // Output 1's fault value of an on/off output (parameter 17 at 0) is a whole 0 or 1.
        if (k == 22 && StrToFloat(textOf(17)) == 0)
            v *= 0.1;
        // "-1" is the break value itself, as "BPLS" (-0.1) is.
        const double whole = v == -1 ? RoundedWhole(v) : RoundedWhole(v * 10);
        return Finish(whole, offset, Negative::Keep, Quoted(text));
    }
    case 10:
        if (StrToInt(textOf(8)) < 15)
            return ScaledValue(text, 10, offset, Negative::Wrap);
        return byDecimalPoint();
    default:
        throw std::logic_error("family F register " + IntToStr(k) + " has no format code");
    }
}

ParameterTextSource ValueTextsOfGrids(const GridAccess& grids, int firstGrid)
{
    return [&grids, firstGrid](int p) { return grids.Value(firstGrid + p / 27, p % 27 + 1); };
}
