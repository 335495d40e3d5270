/*
 * Turns raw register words into the VALUE column (column 2) of each family's parameter grids,
 * using the ranges and names of the matching ParameterTable records. Families A and B decode a
 * page passed in; D, C, E and F read shared register images. Decoding also depends on shared
 * state: TakeDecodeSettingsAB sets InputDecimalCode, DecimalPoint and DecodeSettingsAB, and C, E
 * and F call RefreshFamilyCSettings first. Some decoders read the NAME column back, so the
 * loader's grid texts must already be in the grids. In C, E and F, RowText keeps one failing
 * conversion from stopping the remaining rows.
 */
#include "calivo/common/RegisterDecoders.h"

#include "calivo/common/ConvertError.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/RegisterFormat.h"
#include "calivo/common/RegisterImages.h"

#include <array>
#include <functional>

namespace {

// Register reg occupies bytes 2 * reg and 2 * reg + 1; the second is taken as its low byte.
int LowByteOf(const std::uint8_t* bytes, int reg) { return bytes[2 * reg + 1]; }

const ParameterRecord& Record(int record) { return ParameterTable[static_cast<std::size_t>(record)]; }

// A record whose range is the raw word itself: its scaled text is shown as it is.
bool IsPlainRange(const ParameterRecord& rec) { return rec.RangeLow == 0 && rec.RangeHigh == 65535; }

// The text of one row, or the placeholder when a conversion on the way fails: one row that
// cannot be shown must not stop the rows after it from being filled.
std::string RowText(const std::function<std::string()>& make)
{
    // Only EConvertError is turned into the placeholder; any other exception propagates.
    try {
        return make();
    } catch (const EConvertError&) {
        return std::string(UnshowableValueText);
    }
}

bool ReadsAs(const std::string& text, double value)
{
    // False when the text does not parse; otherwise an exact comparison with `value`.
    double v = 0;
    return TryStrToFloat(text, v) && v == value;
}

std::string Rescaled(const std::string& text, int decimals)
{
    std::string out;
    RescaleDecimalText(text, decimals, out);
    return out;
}

template <std::size_t N>
int Raw(const std::array<std::uint8_t, N>& image, int reg)
{
    return RegisterWord(image, reg);
}

// Reads a 16-bit word as signed: 65535 gives "-1", 32768 gives "-32768", 32767 stays.
std::string SignedWordText(int raw) { return IntToStr(raw > 32767 ? raw - 65536 : raw); }

} // namespace

void TakeDecodeSettingsAB(const std::uint8_t* page)
{
    const int inputType = LowByteOf(page, 4);
    const int dp = LowByteOf(page, 6);
    // An input type below 11 forces code 4: type 5 with dp 2 gives 4, type 12 with dp 2 gives 2.
    InputDecimalCode = inputType < 11 ? 4 : dp;
    DecimalPoint = dp;
    DecodeSettingsAB.Reg14Low = LowByteOf(page, 14);
    DecodeSettingsAB.Out2Low = LowByteOf(page, 25);
    DecodeSettingsAB.InptLow = inputType;
}

void DecodePageAB(char family, const std::uint8_t* page, GridAccess& cells)
{
    // Taken before any row so scaling and formatting below see this page's settings.
    TakeDecodeSettingsAB(page);
    const int firstGrid = family == 'B' ? 4 : 1;
    // B takes the rule from register 25's low byte, A from register 33's.
    const bool row3Rule = family == 'B' ? DecodeSettingsAB.Out2Low == 1 : LowByteOf(page, 33) == 1;
    constexpr std::array<int, 3> rows = {27, 27, 25};
    for (int g = 0; g < 3; ++g) {
        for (int r = 1; r <= rows[static_cast<std::size_t>(g)]; ++r) {
            // Example: g = 1, r = 3 gives record 30, read from page bytes 58 and 59.
            const int record = 27 * g + r;
            const int reg = record - 1;
            const ParameterRecord& rec = Record(record);
            const bool oneDecimalRow = g == 0 && r == 3 && row3Rule;
            const std::string text =
                ScaleRegisterValue(page[2 * reg], page[2 * reg + 1], record,
                                   DecimalIndex(oneDecimalRow ? 5 : InputDecimalCode), rec.RangeLow, rec.RangeHigh);
            std::string cell;
            // A plain-range record shows the scaled text itself; a DATE in the third grid is
            // reformatted.
            if (IsPlainRange(rec))
                cell = g == 2 && rec.NameString() == "DATE" ? FormatDateRegister(text) : text;
            else
                cell = FormatParameterValue(text, oneDecimalRow ? 1 : DecimalPoint, record);
            cells.SetCell(firstGrid + g, 2, r, cell);
        }
    }
}

void DecodeFamilyD(int variant, GridAccess& cells)
{
    // slot runs on across grids, so record = slot + 1 equals 27 * g + r while the first two grids
    // hold 27 rows each.
    const std::array<int, 3> rows = {27, 27, variant == 2 ? 16 : 12};
    int slot = 0;
    for (int g = 0; g < 3; ++g) {
        const int grid = 13 + g;
        for (int r = 1; r <= rows[static_cast<std::size_t>(g)]; ++r, ++slot) {
            const int record = slot + 1;
            const ParameterRecord& rec = Record(record);
            const auto at = static_cast<std::size_t>(slot) * 2;
            const std::string text = ScaleRegisterValue2(RegisterImageD[at], RegisterImageD[at + 1], record,
                                                         rec.RangeLow, rec.RangeHigh, DecimalIndex(InputDecimalCode));
            std::string cell;
            if (IsPlainRange(rec))
                cell = variant != 2 && cells.Cell(grid, 1, r) == ReservedName ? "0" : text;
            else if ((grid == 13 && r == 21) || (grid == 14 && r == 20))
                cell = text;
            else
                cell = FormatParameterValue2(text, DecimalPoint, record);
            cells.SetCell(grid, 2, r, cell);
        }
    }
    // Overwrites whatever the loop put in grid 15, row 5, which both row counts include.
    cells.SetCell(15, 2, 5, FormatDateRegister(IntToStr(RegisterWord(RegisterImageD, 58))));
}

void DecodeFamilyC(GridAccess& cells)
{
    RefreshFamilyCSettings();
    for (int k = 0; k < 6; ++k) {
        const int grid = 7 + k;
        const int rows = k == 5 ? 14 : 27;
        for (int r = 1; r <= rows; ++r) {
            // k = 5 stops at row 14, so the last register read is 27 * 5 + 13 = 148.
            const int reg = 27 * k + r - 1;
            const int record = reg + 1;
            const ParameterRecord& rec = Record(record);
            const std::string name = rec.NameString();
            cells.SetCell(grid, 2, r, RowText([&] {
                // The file gives the offset as a whole number; a fraction there is a broken
                // definition, which the conversion refuses.
                const std::int64_t offset = StrToInt(FloatToStr(rec.RangeLow));
                // The offset is added before rescaling: RangeLow -2000 and raw 2500 give "500",
                // then the decimal class applies.
                std::string text = Rescaled(IntToStr(offset + Raw(RegisterImageC, reg)),
                                            DecimalClassOfParameter(record));
                if (WholeNumberFlag == 1) text = FormatWhole(text);
                if ((grid == 8 && name == "O1FT") || (grid == 9 && name == "O2FT")) {
                    if (ReadsAs(text, -0.1)) text = "BPLS";
                } else if (grid == 11 && name == "DATE") {
                    text = FormatDateRegister(text);
                }
                return text;
            }));
        }
    }
    // With register 68 at 4 the controller keeps registers 45 and 46 with one decimal more
    // than their class says.
    if (cells.Cell(9, 2, 15) == "4") {
        for (int r : {19, 20}) {
            // Rescales the text already written to the cell by one more decimal; RowText catches a
            // cell that no longer parses.
            const std::string cell = cells.Cell(8, 2, r);
            cells.SetCell(8, 2, r, RowText([&] { return FormatWhole(Rescaled(cell, 1)); }));
        }
    }
}

void DecodeFamilyE(int variant, std::int32_t familyNumber, GridAccess& cells)
{
    RefreshFamilyCSettings();
    // Variant 2 uses the second image and DecimalClassOfParameter3; other variants use
    // DecimalClassOfParameter2 and the special cases below.
    const auto& image = variant == 2 ? RegisterImageE2 : RegisterImageE;
    for (int k = 0; k < 5; ++k) {
        for (int r = 1; r <= 27; ++r) {
            const int reg = 27 * k + r - 1;
            const int raw = Raw(image, reg);
            cells.SetCell(16 + k, 2, r, RowText([&] {
                const int decimals = variant == 2 ? DecimalClassOfParameter3(reg) : DecimalClassOfParameter2(reg);
                std::string text = Rescaled(SignedWordText(raw), decimals);
                if (variant != 2) {
                    // With family 35, registers 19 and 34 whose low byte is 255 show "-1" instead
                    // of the rescaled value.
                    if ((reg == 19 || reg == 34) && familyNumber == 35 && (raw & 0xFF) == 255) text = "-1";
                    // Registers 124 to 126 show the rescaled integer as hours and minutes; a
                    // non-integer text throws and becomes the placeholder.
                    if (reg >= 124 && reg <= 126) text = FormatHoursMinutes(StrToInt(text));
                }
                return text;
            }));
        }
    }
    // Grid 21 rows 1 to 9 take registers 135 to 143 as signed raw words, unscaled and outside
    // RowText.
    for (int r = 1; r <= 9; ++r) cells.SetCell(21, 2, r, SignedWordText(Raw(image, 134 + r)));
}

void DecodeFamilyF(GridAccess& cells)
{
    RefreshFamilyCSettings();
    for (int k = 0; k < 6; ++k) {
        const int grid = 22 + k;
        const int rows = k == 5 ? 21 : 27;
        for (int r = 1; r <= rows; ++r) {
            const int reg = 27 * k + r - 1;
            const int raw = Raw(RegisterImageF, reg);
            // The NAME cell decides "RESVD" rows, so the loader's substitution controls which raw
            // values read as 0.
            const std::string name = cells.Cell(grid, 1, r);
            std::string rescaled;
            cells.SetCell(grid, 2, r, RowText([&] {
                // A RangeLow of exactly -19999 shifts the raw word: raw 20000 gives "1".
                std::string text = IntToStr(Record(reg + 1).RangeLow == -19999 ? raw - 19999 : raw);
                if (name == "RESVD") text = "0";
                const int decimals = DecimalClassOfParameter4(reg);
                // These rows show minutes and seconds of the unscaled integer, and `rescaled`
                // stays empty for them.
                if (grid == 27 && ((r >= 13 && r <= 17) || r == 21)) return FormatMinutesSeconds(StrToInt(text));
                rescaled = Rescaled(text, decimals);
                return rescaled;
            }));
            if (grid == 22 && name == "O1FT") {
                // Reads the cell back after RowText wrote it, so a placeholder never matches -0.1.
                if (ReadsAs(cells.Cell(22, 2, r), -0.1)) cells.SetCell(22, 2, r, "BPLS");
                // While register 17 reads 0, an O1FT of 0.1 stands for the output kind 1.
                if (cells.Cell(22, 2, 18) == "0" && rescaled == FloatToStr(0.1)) cells.SetCell(22, 2, r, "1");
            } else if (grid == 23 && name == "O2FT") {
                if (ReadsAs(cells.Cell(23, 2, r), -0.1)) cells.SetCell(23, 2, r, "BPLS");
            }
        }
    }
}
