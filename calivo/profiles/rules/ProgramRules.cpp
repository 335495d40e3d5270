// The ramp/soak program's register map, display texts, parsers and backup image.
#include "calivo/profiles/rules/ProgramRules.h"


#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/ConvertError.h"
#include "calivo/common/NumberText.h"

namespace {

// The names of registers 161 to 174, in register order.
constexpr std::array<const char*, 14> SettingNames = {"PROF", "RUN",  "RMPU", "STAR", "END",  "PFR",  "HBLO",
                                                      "HBHI", "HBT",  "CYCL", "CYCR", "STEP", "TIMR", "STAT"};

// The buffer starts at register 161, so register 175 lies in bytes 28 and 29, high byte first.
int Word(const unsigned char* bytes, int reg)
{
    const int k = reg - ProgramFirstRegister;
    return bytes[2 * k] * 256 + bytes[2 * k + 1];
}

int LowByte(const unsigned char* bytes, int reg) { return bytes[2 * (reg - ProgramFirstRegister) + 1]; }

double PowerOfTen(int dp)
{
    static constexpr double Factors[] = {1.0, 10.0, 100.0, 1000.0};
    // dp indexes the table unchecked. Its only caller, ParseHoldbackLimit, checks that dp is 0 to
    // 3 first.
    return Factors[dp];
}

// Steps shared by the two time parsers: the text as a whole number of hundredths, or nothing
// when it is negative or reaches 99.60. More than two decimals are a conversion error.
std::optional<int> Hundredths(std::string_view text)
{
    std::string t(text);
    // A text without a point gets one appended before StrToFloat, so "5" is converted as "5.".
    if (t.find('.') == std::string::npos) t += '.';
    const double v = StrToFloat(t);
    if (v < 0 || v * 100 >= 9960) return std::nullopt;
    // "12.34" gives 1234. With a third decimal the text "1234.5" fails StrToInt.
    return StrToInt(FloatToStr(v * 100));
}

std::string Refused() { return std::string(RefusedValue); }

}  // namespace

ProgramCell ProgramCellOfRegister(int reg)
{
    // Four register groups fill the VALUE columns 2, 5, 8 and 11. 161-174 take rows 1-14, 175-192
    // and 193-210 take rows 1-18, and 211-222 take rows 1-12. Row 0 holds the headers.
    if (reg < 175) return {2, reg - 160};
    if (reg < 193) return {5, reg - 174};
    if (reg < 211) return {8, reg - 192};
    return {11, reg - 210};
}

std::string SegmentLabel(int n)
{
    if (n >= 1 && n <= 9) return std::string(1, static_cast<char>('0' + n));
    // Segments 10 to 16 map to the letters 'A' to 'G'. Any other n gives an empty label.
    if (n >= 10 && n <= 16) return std::string(1, static_cast<char>('A' + n - 10));
    return {};
}

std::string ProgramRegisterName(int reg)
{
    if (reg >= 161 && reg <= 174) return SettingNames[static_cast<size_t>(reg - 161)];
    if (reg < 175 || reg > 222) return {};
    static constexpr const char* Prefixes[] = {"TSP", "RPT", "SKT"};
    const int k = reg - 175;
    // k % 3 picks the field and k / 3 + 1 the segment: register 200 gives k = 25, which is RPT of
    // segment 9, "RPT9".
    return std::string(Prefixes[k % 3]) + SegmentLabel(k / 3 + 1);
}

std::array<ProgramCell, 3> SegmentCells(int n)
{
    const int first = SegmentFirstRegister(n);
    return {ProgramCellOfRegister(first), ProgramCellOfRegister(first + 1), ProgramCellOfRegister(first + 2)};
}

void LabelProgramGrid(ProgramCells& cells)
{
    for (int g = 0; g < 4; ++g) {
        cells.SetCell(3 * g, 0, "ADDR");
        cells.SetCell(3 * g + 1, 0, "NAME");
        cells.SetCell(3 * g + 2, 0, "VALUE");
    }
    for (int reg = ProgramFirstRegister; reg < ProgramFirstRegister + ProgramRegisterCount; ++reg) {
        const ProgramCell c = ProgramCellOfRegister(reg);
        // ADDR and NAME stand two and one columns left of each register's VALUE cell.
        cells.SetCell(c.Col - 2, c.Row, IntToStr(reg));
        cells.SetCell(c.Col - 1, c.Row, ProgramRegisterName(reg));
    }
    // Column 9 is group four's ADDR column. Its last register, 222, ends at row 12, so rows 13 to
    // 16 are emptied.
    for (int row = 13; row <= 16; ++row) cells.SetCell(9, row, "");
}

std::string FormatWithDecimals(std::int32_t value, std::int32_t decimals)
{
    std::string text;
    RescaleDecimalText(IntToStr(value), decimals, text);
    return text;
}

std::string FormatProgramTime(std::int32_t value)
{
    // Only the first four digits count from 10000 on: 12345 gives "12.34".
    if (value >= 10000) {
        const std::string digits = IntToStr(value);
        return digits.substr(0, 2) + "." + digits.substr(2, 2);
    }
    return FormatHoursMinutes(value);
}

std::string FormatSecondsAsMmSs(std::int32_t seconds) { return FormatMinutesSeconds(seconds); }

std::string FormatCycleCount(std::int32_t value) { return value == 10000 ? "INFI" : IntToStr(value); }

std::string ProgramOptionText(int entry, int lowByte)
{
    // Entries 0 to 6 exist. A negative byte or one past the slots shows the placeholder.
    if (entry < 0 || entry > 6 || lowByte < 0 || lowByte >= OptionSlotCount) return std::string(UnshowableValueText);
    return OptionTable7[static_cast<size_t>(entry)].Options[static_cast<size_t>(lowByte)];
}

std::string StepText(int lowByte)
{
    if (lowByte == 0) return ProgramOptionText(6, 0);
    // Step code 2n is segment n's ramp and 2n + 1 its soak, so codes 2 and 3 are slots 0 and 1.
    // Code 0 also reads slot 0, and code 1 gives -1 and so the placeholder.
    return ProgramOptionText(6, lowByte - 2);
}

void ShowProgramRegisters(const unsigned char* bytes, const std::optional<ProgramSettings>& settings,
                          ProgramCells& cells)
{
    const std::string unknown(UnshowableValueText);
    // Registers 161 to 166 (PROF, RUN, RMPU, STAR, END, PFR) are options 0 to 5, read from their
    // low byte.
    for (int k = 0; k < 6; ++k) cells.SetCell(2, k + 1, ProgramOptionText(k, LowByte(bytes, 161 + k)));
    // A PROF low byte of 0 selects no program, so STEP then keeps its plain number.
    const bool programSelected = LowByte(bytes, 161) != 0;
    for (int reg = 167; reg <= 222; ++reg) {
        const ProgramCell c = ProgramCellOfRegister(reg);
        const int v = Word(bytes, reg);
        const std::string name = ProgramRegisterName(reg);
        std::string text = IntToStr(v);
        if (name == "HBLO" || name == "HBHI") {
            if (!settings) text = unknown;
            else text = FormatWithDecimals(v, settings->InputType <= 14 ? 1 : settings->DecimalPoint);
        } else if (name == "HBT") {
            text = FormatSecondsAsMmSs(v);
        } else if (name == "CYCL" || name == "CYCR") {
            text = FormatCycleCount(v);
        } else if (name == "STEP") {
            if (programSelected) text = StepText(LowByte(bytes, reg));
        } else if (name == "TIMR" || name.starts_with("RPT") || name.starts_with("SKT")) {
            text = FormatProgramTime(v);
        } else if (name.starts_with("TSP")) {
            // The offset is removed first: 20249 at one decimal is 250, shown as 25.0.
            text = settings ? FormatWithDecimals(v - SetPointOffset, settings->DecimalPoint) : unknown;
        }
        cells.SetCell(c.Col, c.Row, text);
    }
}

// Programs 3, 6 and 7 join the ranges of the programs before them: 3 covers 1 and 2, 6 covers 4
// and 5, 7 covers all 16 segments.
SegmentRange SegmentsOfProgram(int prof)
{
    switch (prof) {
    case 1: return {1, 4};
    case 2: return {5, 8};
    case 3: return {1, 8};
    case 4: return {9, 12};
    case 5: return {13, 16};
    case 6: return {9, 16};
    case 7: return {1, 16};
    default: return {};
    }
}

std::vector<std::string> ProgramOptionItems(std::string_view name, std::string_view profText)
{
    static const std::vector<std::string> Prof = {"0  NONE", "1  1--4", "2  5--8", "3  1--8",
                                                  "4  9-12", "5  1316", "6  9-16", "7  1-16"};
    if (name == "PROF") return Prof;
    if (name == "RUN") return {"0  StAR", "1  CoNt", "2  PV", "3  Hold", "4  SToP"};
    if (name == "RMPU") return {"0  HH.MM", "1  MM.SS"};
    if (name == "STAR") return {"0  PV", "1  SP1"};
    if (name == "END") return {"0  SP1"};
    if (name == "PFR") return {"0  CoNt", "1  PV", "2  SP1"};
    if (name != "STEP") return {};
    std::vector<std::string> items;
    // The PROF text must match an item exactly. The loop starts at 1, so "0  NONE" gives an empty
    // list. "2  5--8" gives 5.RP, 5.SK up to 8.SK, eight items.
    for (size_t p = 1; p < Prof.size(); ++p) {
        if (Prof[p] != profText) continue;
        const SegmentRange r = SegmentsOfProgram(static_cast<int>(p));
        for (int n = r.First; n <= r.Last; ++n) {
            items.push_back(IntToStr(n) + ".RP");
            items.push_back(IntToStr(n) + ".SK");
        }
    }
    return items;
}

std::string ParseStepOption(std::string_view text)
{
    if (text.find('.') == std::string_view::npos) return Refused();
    for (int n = 1; n <= ProgramSegmentCount; ++n) {
        // Matching is exact, so "3.SK" gives 7 and "3.sk" is refused.
        if (text == IntToStr(n) + ".RP") return IntToStr(2 * n);
        if (text == IntToStr(n) + ".SK") return IntToStr(2 * n + 1);
    }
    return Refused();
}

std::string ParseHoldbackLimit(std::string_view text, int inputType, int dp, int unit)
{
    const double v = StrToFloat(text);
    if (inputType <= 14) {
        if (v < 0 || v > 500) return Refused();
        // The cut toward zero keeps one decimal: "12.34" gives 123. Values from 0 to 500 pass.
        return IntToStr(TruncatedScaledValue(text, 1));
    }
    // The unit is checked before the sign, so a negative value with an unknown unit gives "" and
    // not "-1".
    if (unit < 0 || unit > 2) return {};
    if (v < 0) return Refused();
    if (dp < 0 || dp > 3) return {};
    // The top is 5000 or 9000 counts at the decimal point: unit 1 with two decimals allows up to
    // 90.00.
    const double top = (unit == 0 ? 5000.0 : 9000.0) / PowerOfTen(dp);
    if (v > top) return Refused();
    return IntToStr(TruncatedScaledValue(text, dp));
}

std::string ParseMmSsToSeconds(std::string_view text)
{
    const std::optional<int> t = Hundredths(text);
    if (!t || *t % 100 >= 60) return Refused();
    // "1.30" gives 130 hundredths, which is 60 + 30 = 90 seconds. A seconds part of 60 or more,
    // such as in "1.75", is refused.
    return IntToStr(*t / 100 * 60 + *t % 100);
}

std::string ParseDecimalTime(std::string_view text)
{
    const std::optional<int> t = Hundredths(text);
    if (!t || *t % 100 >= 60) return Refused();
    // The hundredths are HHMM itself: "2.05" gives 205, and at most 99.59 passes.
    return IntToStr(*t);
}

std::string ParseSetPointRaw(std::string_view text, int dp, int lowLimit, int highLimit)
{
    long long raw = 0;
    if (dp >= 0 && dp <= 3) {
        // Half a unit of the last decimal is added away from zero before the cut, worked out on
        // the text's digits: whole degrees round half away from zero (12.5 gives 13, -12.5 -13),
        // finer set points keep their last decimal (12.36 at one decimal gives 123.6 + 0.05, cut
        // to 123). The sign of the value decides the direction, so -1.4 at whole degrees is -1.
        const long long scaled = TruncatedScaledValue(text, 2 * dp + 1);   // the value in units of 10^-(2dp+1)
        const long long unit = dp == 0 ? 10 : dp == 1 ? 100 : dp == 2 ? 1000 : 10000;   // 10^(dp+1)
        const long long magnitude = ((scaled < 0 ? -scaled : scaled) + 5) / unit;
        // "25.04" at one decimal scales to 25040; (25040 + 5) / 100 gives 250, stored as 20249.
        raw = (scaled < 0 ? -magnitude : magnitude) + SetPointOffset;
    } else {
        // Without a decimal point the text is the set point itself, still offset like every
        // set point, so the controller never receives a value 19999 too low.
        raw = static_cast<long long>(StrToInt(text)) + SetPointOffset;
    }
    // The limits are compared with the offset value, so they must be given with the offset too.
    // Both bounds are included.
    if (raw < lowLimit || raw > highLimit) return Refused();
    return IntToStr(raw);
}

bool IsNumberText(std::string_view text)
{
    double v = 0;
    // Only whether the conversion succeeds counts; the converted number is thrown away.
    return TryStrToFloat(text, v);
}

ProgramImage MakeProgramImage(const unsigned char* registerBytes)
{
    ProgramImage image{};
    // Exactly 124 bytes are copied, so a non-null pointer must reach that far. A null pointer
    // gives an all-zero image.
    if (registerBytes) std::copy(registerBytes, registerBytes + ProgramImageUsed, image.begin());
    return image;
}

std::string NameWithExtension(const std::string& chosen, std::string_view extension)
{
    // The extension is searched anywhere in the name: "P1.pst" stays as it is, but "P1.PST" gets
    // ".pst" added.
    return chosen.find(extension) == std::string::npos ? chosen + std::string(extension) : chosen;
}

std::optional<std::string> CheckProgramImage(const std::vector<unsigned char>& bytes)
{
    // Only a lower bound is checked, so a file longer than 124 bytes passes.
    if (bytes.size() < ProgramImageUsed)
        return "it holds " + IntToStr(bytes.size()) + " bytes, fewer than the " + IntToStr(ProgramImageUsed) +
               " of the program registers";
    return std::nullopt;
}
