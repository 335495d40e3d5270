/*
 * Converts controller register words into VALUE texts and picks a count of decimal places for each
 * register. ScaleRaw turns a word into an engineering value, using either a ScaleTable pair or the
 * record's own range. FormatParameterValue and FormatParameterValue2 then round that text
 * according to the record's mnemonic, read from ParameterTable, together with DecodeSettingsAB or
 * InputDecimalCode. The decimal-class functions map a code from FormatCodeTableC, E or F to a
 * place count, using FamilyCSettings or a register image, and each of them stores WholeNumberFlag
 * for its caller to read straight afterwards.
 */
#include "calivo/common/RegisterFormat.h"

#include "calivo/common/ParameterRecord.h"
#include "calivo/common/RegisterImages.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

// The mnemonic of a ParameterTable record; false for an index outside the table.
bool RecordMnemonic(int record, std::string& name)
{
    // The bounds test runs before the cast to size_t, so a negative record fails here instead of
    // wrapping to a huge index.
    if (record < 0 || static_cast<std::size_t>(record) >= std::size(ParameterTable))
        return false;
    name = ParameterTable[static_cast<std::size_t>(record)].NameString();
    return true;
}

bool IsOneOf(const std::string& name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names)
        if (name == candidate)
            return true;
    return false;
}

// RangeLow truncated toward zero as a selector; values without a whole part that fits an int
// (huge, NaN) are no selector, so they stay the record's own bounds.
int SelectorOf(double rangeLow)
{
    const double whole = std::trunc(rangeLow);
    // The range is checked on the double before the cast, because converting a double outside
    // int's range is undefined behaviour; NaN fails both comparisons and also yields 0.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
        return 0;
    return static_cast<int>(whole);
}

std::string Unshowable()
{
    return std::string(UnshowableValueText);
}

std::string ScaleRaw(std::uint8_t high, std::uint8_t low, int record, int decimalIndex,
                     double rangeLow, double rangeHigh)
{
    // The word spans 0 to 65535; for example, high 1 and low 2 give 258.
    const int raw = high * 256 + low;
    std::string name;
    if (!RecordMnemonic(record, name))
        return Unshowable();
    // These two rows keep the bare word before any range or selector is consulted, so their text
    // stays an integer that EvenOddText can parse later.
    if ((name == "O1FT" && DecodeSettingsAB.Reg14Low == 0) ||
        (name == "O2FT" && DecodeSettingsAB.Out2Low >= 1 && DecodeSettingsAB.Out2Low <= 7))
        return IntToStr(raw);

    double lowValue = rangeLow;
    double highValue = rangeHigh;
    // A fractional RangeLow such as 2.7 truncates to selector 2; IsScaleSelector alone decides
    // whether that selects a table.
    const int selector = SelectorOf(rangeLow);
    if (IsScaleSelector(selector)) {
        const ScalePair* pair = FindScalePair(selector, decimalIndex);
        // Index 5 is the second one-decimal entry; an array without it shows the value with
        // its own one-decimal pair, as the row is then formatted with one place.
        if (pair == nullptr && decimalIndex == 5)
            pair = FindScalePair(selector, 4);
        if (pair == nullptr)
            return Unshowable();
        lowValue = pair->ScaleLow;
        highValue = pair->ScaleHigh;
    }
    // Worked example: with lowValue 0 and highValue 100, the step is about 0.0015259, so raw 32768
    // gives about 50.00076 and raw 0 gives lowValue itself.
    const double step = (highValue - lowValue) * (1.0 / 65535.0);
    const double value = lowValue + step * raw;
    return FloatToStr(value);
}

// Even raw word: "1", odd: "0" (the output-kind rows while the output carries no value).
std::string EvenOddText(const std::string& valueText)
{
    // StrToInt throws on a text that is not an integer; a negative odd word leaves remainder -1
    // and so also gives "0".
    return StrToInt(valueText) % 2 == 0 ? "1" : "0";
}

// One place, a negative result shown as "BPLS".
std::string OnePlaceOrBpls(const std::string& valueText)
{
    // The sign test sees the value after it has been rounded to one place, and a non-finite result
    // is shown as unshowable instead of "BPLS".
    const double rounded = RoundToPlaces(StrToFloat(valueText), 1);
    if (!std::isfinite(rounded))
        return Unshowable();
    return rounded < 0 ? "BPLS" : FloatToStr(rounded);
}

std::string ProgText(const std::string& valueText)
{
    const double hundredfold = StrToFloat(valueText) * 100.0;
    // The parsed value is multiplied by 100 and brought back by 0.01 in long double before
    // FloatToStr, so no fixed count of places is applied.
    return FloatToStr(static_cast<double>(static_cast<long double>(hundredfold) * 0.01L));
}

std::string ByDecimals(const std::string& valueText, int decimals)
{
    const double value = StrToFloat(valueText);
    // Only counts 0 to 3 round; NoDecimalClass (99) and negative counts fall through to the
    // value's own text.
    if (decimals >= 0 && decimals <= 3)
        return RoundedText(value, decimals);
    return FloatToStr(value);
}

int FamilyEClass(const std::array<std::uint8_t, 300>& image, int reg, bool secondVariant)
{
    // The flag is cleared before any lookup, so a family E register never carries over a
    // whole-number request left by a family C record.
    WholeNumberFlag = 0;
    if (reg < 0 || static_cast<std::size_t>(reg) >= FormatCodeTableE.size())
        return NoDecimalClass;
    // Both bytes come from the image passed in, so the second variant reads RegisterImageE2;
    // RegisterLowByte gives 0 for a register the image lacks.
    const int dp = RegisterLowByte(image, 10);
    const int rmpu = RegisterLowByte(image, 89);
    switch (FormatCodeTableE[static_cast<std::size_t>(reg)]) {
    case 0:
    case 1:
    case 8:
        return 0;
    case 2:
        return 1;
    case 3:
    case 5:
    case 7:
        return 2;
    case 4:
        // A DP byte in 0 to 3 is used as it is; any other value, such as 7, falls back to 2
        // places.
        return dp >= 0 && dp <= 3 ? dp : 2;
    case 6:
        // A low byte of 2 or 3 in register 89 means whole numbers; any other value means two
        // places.
        return rmpu == 2 || rmpu == 3 ? 0 : 2;
    case 9:
        // Code 9 is unclassified in the second variant, so ByDecimals leaves that text unrounded.
        return secondVariant ? NoDecimalClass : 0;
    default:
        return NoDecimalClass;
    }
}

}  // namespace

std::string ScaleRegisterValue(std::uint8_t high, std::uint8_t low, int record, DecimalIndex decimalIndex,
                               double rangeLow, double rangeHigh)
{
    return ScaleRaw(high, low, record, decimalIndex.Value, rangeLow, rangeHigh);
}

std::string ScaleRegisterValue2(std::uint8_t high, std::uint8_t low, int record, double rangeLow,
                                double rangeHigh, DecimalIndex decimalIndex)
{
    return ScaleRaw(high, low, record, decimalIndex.Value, rangeLow, rangeHigh);
}

std::string FormatParameterValue(const std::string& valueText, int decimals, int record)
{
    // A cell holding a single space is returned before any parsing, so it never throws.
    if (valueText == " ")
        return " ";
    if (valueText == UnshowableValueText)
        return valueText;
    std::string name;
    if (!RecordMnemonic(record, name))
        return Unshowable();

    // O1FT and O2FT are tested before the mnemonic lists, so the decimal rules never reach them;
    // their branch follows the same settings ScaleRaw used to decide whether the word was scaled.
    if (name == "O1FT")
        return DecodeSettingsAB.Reg14Low == 0 ? EvenOddText(valueText) : OnePlaceOrBpls(valueText);
    if (name == "O2FT") {
        const bool outputKind = DecodeSettingsAB.Out2Low >= 1 && DecodeSettingsAB.Out2Low <= 7;
        return outputKind ? EvenOddText(valueText) : OnePlaceOrBpls(valueText);
    }
    // When InptLow is 11 or above, these hysteresis and band rows skip this rule and take
    // `decimals` at the end.
    if (DecodeSettingsAB.InptLow < 11 && IsOneOf(name, {"O1HY", "O2HY", "ALHY", "PB", "RR"}))
        return ByDecimals(valueText, 1);
    if (IsOneOf(name, {"TD", "CYC2", "DB", "ADLO", "ADHI", "RTDL", "RTDH", "CJHI", "BPL1", "BPL2",
                       "MV1", "MV2", "TIMER", "CYC1", "T.ABN"}))
        return ByDecimals(valueText, 1);
    if (name == "PROG")
        return ProgText(valueText);
    if (IsOneOf(name, {"CJLO", "CJCL", "CJCT"}))
        return ByDecimals(valueText, 2);
    // Any row not named above takes the caller's count.
    return ByDecimals(valueText, decimals);
}

std::string FormatParameterValue2(const std::string& valueText, int decimals, int record)
{
    if (valueText == " ")
        return " ";
    if (valueText == UnshowableValueText)
        return valueText;
    std::string name;
    if (!RecordMnemonic(record, name))
        return Unshowable();

    // The family D reader sets InputDecimalCode to 4 exactly when the controller's own input
    // type is a sensor (below 13); DecodeSettingsAB would describe some other controller.
    if (InputDecimalCode == 4 &&
        IsOneOf(name, {"O1HY", "O2HY", "ALHY", "PB", "RR", "AL.HY", "O1.HY"}))
        return ByDecimals(valueText, 1);
    if (IsOneOf(name, {"TD", "CYC2", "DB", "ADLO", "ADHI", "RTDL", "RTDH", "CJHI", "BPL1", "BPL2",
                       "MV1", "MV2", "TIMER", "CYC1", "T.ABN", "ADG", "REF", "SR"}))
        return ByDecimals(valueText, 1);
    if (name == "PROG")
        return ProgText(valueText);
    if (IsOneOf(name, {"CJLO", "CJCL", "CJTL"}))
        return ByDecimals(valueText, 2);
    return ByDecimals(valueText, decimals);
}

std::string FormatDateRegister(const std::string& valueText)
{
    const std::int32_t packed = StrToInt(valueText);
    // The raw value is stored before it is split, so PackedDate keeps the whole number while only
    // the text is returned.
    PackedDate = packed;
    // The packing is year*372 + (month-1)*31 + (day-1), that is, twelve months of 31 days; for
    // example, 400 gives year 1, rest 28, month 1, day 29, so "1.1.29".
    const std::int32_t year = packed / 372;
    const std::int32_t rest = packed % 372;
    const std::int32_t month = rest / 31 + 1;
    const std::int32_t day = rest % 31 + 1;
    return IntToStr(year) + "." + IntToStr(month) + "." + IntToStr(day);
}

int DecimalClassOfParameter(int record)
{
    // Because s is a reference, the rules read whatever settings are current at the time of the
    // call.
    const FamilyCSettingsState& s = FamilyCSettings;
    // A sensor input shown with DP 0 is carried in tenths and displayed as whole units.
    const auto in1Rule = [&s]() {
        // Worked example: In1Type 3 with Dp1 0 gives class 1 and flag 1; the same type with Dp1 2
        // gives class 2 and flag 0.
        if (s.In1Type < 11 && s.Dp1 == 0) {
            WholeNumberFlag = 1;
            return 1;
        }
        WholeNumberFlag = 0;
        return static_cast<int>(s.Dp1);
    };
    const auto in2Rule = [&s]() {
        WholeNumberFlag = 0;
        return s.In2Type == 1 ? 1 : static_cast<int>(s.Dp2);
    };
    // Alarm functions 8 and 9 follow the second input's rule; every other function follows the
    // first input's rule.
    const auto alarmRule = [&](std::int32_t function) {
        return function == 8 || function == 9 ? in2Rule() : in1Rule();
    };

    if (record < 0 || static_cast<std::size_t>(record) >= FormatCodeTableC.size()) {
        WholeNumberFlag = 0;
        return NoDecimalClass;
    }
    const std::int32_t code = FormatCodeTableC[static_cast<std::size_t>(record)];
    // Every path through this switch stores WholeNumberFlag, either directly or through a rule
    // lambda; codes 0 to 3 are themselves the place count.
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
        WholeNumberFlag = 0;
        return code;
    case 4:
        return in1Rule();
    case 5:
        return in2Rule();
    case 6:
        return s.PvMode == 1 ? in2Rule() : in1Rule();
    case 7:
        WholeNumberFlag = 0;
        // An IN1 type above 16 takes Dp1; otherwise only IN2 types 19, 21, 22 and 23 take Dp2, and
        // any other case is whole.
        if (s.In1Type > 16)
            return s.Dp1;
        if (s.In2Type == 19 || s.In2Type == 21 || s.In2Type == 22 || s.In2Type == 23)
            return s.Dp2;
        return 0;
    case 8:
        WholeNumberFlag = 0;
        if (s.PvMode == 1)
            return s.In2Type >= 8 && s.In2Type <= 18 ? 1 : s.Dp2;
        return s.In1Type < 11 ? 1 : s.Dp1;
    case 9:
        // An AoFunction outside 0 to 7 falls back to the A1 alarm rule.
        switch (s.AoFunction) {
        case 0:
        case 2:
        case 3:
            return in1Rule();
        case 1:
            return in2Rule();
        case 4:
        case 7:
            WholeNumberFlag = 0;
            // With PvMode 1 the second input's rule decides; otherwise Dp1 is returned directly,
            // without in1Rule's whole-number case.
            return s.PvMode == 1 ? in2Rule() : static_cast<int>(s.Dp1);
        case 5:
        case 6:
            WholeNumberFlag = 0;
            return 2;
        default:
            return alarmRule(s.A1Function);
        }
    case 10:
        return alarmRule(s.A1Function);
    case 11:
        return alarmRule(s.A2Function);
    case 12:
        WholeNumberFlag = 0;
        // A ModelRegister of 500 or above gives one place; anything below gives two.
        return s.ModelRegister >= 500 ? 1 : 2;
    default:
        WholeNumberFlag = 0;
        return NoDecimalClass;
    }
}

int DecimalClassOfParameter2(int reg)
{
    // Reads RegisterImageE and classes code 9 as whole numbers, whereas DecimalClassOfParameter3
    // reads RegisterImageE2 and leaves code 9 unclassified.
    return FamilyEClass(RegisterImageE, reg, false);
}

int DecimalClassOfParameter3(int reg)
{
    return FamilyEClass(RegisterImageE2, reg, true);
}

int DecimalClassOfParameter4(int reg)
{
    WholeNumberFlag = 0;
    if (reg < 0 || static_cast<std::size_t>(reg) >= FormatCodeTableF.size())
        return NoDecimalClass;
    const int dp = RegisterLowByte(RegisterImageF, 10);
    const int inputType = RegisterLowByte(RegisterImageF, 8);
    const bool dpShown = dp >= 0 && dp <= 3;
    switch (FormatCodeTableF[static_cast<std::size_t>(reg)]) {
    case 0:
    case 7:
    case 8:
    case 9:
        return 0;
    case 1:
    case 5:
        return 1;
    case 2:
    case 6:
        return 2;
    case 3:
        return 3;
    case 4:
        // A DP outside 0 to 3 gives one place here, whereas code 10 gives NoDecimalClass in that
        // case.
        return dpShown ? dp : 1;
    case 10:
        // An input type below 15 always gives one place, whatever the DP byte holds.
        if (inputType < 15)
            return 1;
        return dpShown ? dp : NoDecimalClass;
    default:
        return NoDecimalClass;
    }
}
