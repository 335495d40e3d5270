// The profile register window, its texts and conversions, the backup image and the text export.
#include "calivo/profiles/rules/ProfileRules.h"

#include <algorithm>
#include <tuple>

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/ConvertError.h"
#include "calivo/common/NumberText.h"
#include "calivo/profiles/rules/ProgramRules.h"

namespace {

// Reads one register word stored high byte first, so the bytes {0x01, 0x2C} give 300.
int Word(const unsigned char* bytes) { return bytes[0] * 256 + bytes[1]; }

// Refuses a converted value whose register word would not be what the user typed.
int InRange(long long value, long long low, long long high, std::string_view text, const char* what)
{
    // Both bounds are included, and the value is narrowed to int only after it passed, so the cast
    // cannot cut off digits.
    if (value < low || value > high)
        throw EConvertError("'" + std::string(text) + "' is out of range for " + what + " (" + IntToStr(low) +
                            " to " + IntToStr(high) + ")");
    return static_cast<int>(value);
}

// Gives the bracketed meaning at index `value`, or an empty string when the value has none, so an
// export line then shows only the number.
std::string Meaning(int value, std::initializer_list<const char*> meanings)
{
    // The size is cast before comparing so that a negative value is caught instead of wrapping to
    // a huge unsigned index.
    if (value < 0 || value >= static_cast<int>(meanings.size())) return {};
    return *(meanings.begin() + value);
}

}  // namespace

int SegmentCountOfProfile(int n)
{
    if (n >= 1 && n <= 4) return 16;
    if (n >= 5 && n <= 7) return 32;
    if (n == 8 || n == 9) return 64;
    return 0;
}

int ProfileOptionEntry(std::string_view label)
{
    // The position of the label in this list, plus 29, is its option table entry: STAR is 29 and
    // HBTY is 36. The comparison is exact and case-sensitive.
    static constexpr std::array<std::string_view, 8> Labels = {"STAR", "END",  "PFR",  "RMPU",
                                                               "DLLU", "SGTY", "P2EV", "HBTY"};
    const auto it = std::find(Labels.begin(), Labels.end(), label);
    return it == Labels.end() ? -1 : 29 + static_cast<int>(it - Labels.begin());
}

std::string ProfileOptionText(std::string_view label, int value)
{
    const int entry = ProfileOptionEntry(label);
    // An unknown label or a value outside the entry's slots never indexes the table; both give the
    // unshowable placeholder.
    if (entry < 0 || value < 0 || value >= OptionSlotCount) return std::string(UnshowableValueText);
    return OptionTable5[static_cast<size_t>(entry)].Options[static_cast<size_t>(value)];
}

// The word is read as 16-bit two's complement: 65535 gives -1 and 32768 gives -32768, while 32767
// stays as it is.
int SignedRegisterValue(int word) { return word > 32767 ? word - 65536 : word; }

std::string FormatScaledValue(int value, int decimals)
{
    // Only 1 and 2 pass through unchanged; every other nonzero count, negative ones included, is
    // formatted as 3 decimals.
    if (decimals == 0) return IntToStr(value);
    std::string text;
    RescaleDecimalText(IntToStr(value), decimals == 1 || decimals == 2 ? decimals : 3, text);
    return text;
}

std::string FormatProfileTime(int value) { return FormatProgramTime(value); }

std::array<std::string, 9> SegmentRowLabels(int segmentType)
{
    // Each row says which of the nine mnemonics a type uses. Row 0 (SGTY) is set for every type so
    // that the type itself can always be edited.
    static constexpr std::array<std::array<bool, 9>, 4> Used = {{
        {true, true, true, true, true, false, false, false, false},     // RAMP
        {true, false, false, true, true, true, false, false, false},    // DLL
        {true, false, false, false, false, false, true, true, false},   // JUMP
        {true, false, false, false, false, false, false, true, true},   // END
    }};
    // Any type outside 0 to 2 falls to the END row.
    const auto& used = Used[static_cast<size_t>(segmentType >= 0 && segmentType <= 2 ? segmentType : 3)];
    std::array<std::string, 9> labels;
    for (size_t r = 0; r < 9; ++r)
        if (used[r]) labels[r] = SegmentMnemonics[r];
    return labels;
}

std::array<std::string, 5> GlobalTexts(const std::array<std::uint16_t, 5>& w)
{
    // The option registers are looked up by their low byte only. The two time registers, DLAY and
    // HBT, are formatted from the whole word.
    return {ProfileOptionText("STAR", w[0] & 0xFF), ProfileOptionText("END", w[1] & 0xFF), FormatProfileTime(w[2]),
            ProfileOptionText("PFR", w[3] & 0xFF), FormatProfileTime(w[4])};
}

std::array<std::string, 4> ProfileTexts(const std::array<std::uint16_t, 5>& w, std::optional<int> decimals)
{
    // w[0], the PROF selector, has no text. HBBD shows its low byte, STSP is the signed set point,
    // and RMPU and DLLU look up their whole word.
    return {IntToStr(w[1] & 0xFF),
            decimals ? FormatScaledValue(SignedRegisterValue(w[2]), *decimals) : std::string(UnshowableValueText),
            ProfileOptionText("RMPU", w[3]), ProfileOptionText("DLLU", w[4])};
}

std::array<std::string, 9> SegmentTexts(const std::array<std::uint16_t, 10>& w, const std::array<std::string, 9>& labels,
                                        std::optional<int> decimals)
{
    // Used for TGSP (word 2) and FSP (word 9), the two set points of a segment. Without the
    // decimal count both show the placeholder.
    auto scaled = [&](int word) {
        return decimals ? FormatScaledValue(SignedRegisterValue(word), *decimals) : std::string(UnshowableValueText);
    };
    // Element r belongs to row r of SegmentMnemonics. Word 0, SGNO, is not shown.
    const std::array<std::string, 9> all = {ProfileOptionText("SGTY", w[1] & 0xFF),
                                            scaled(w[2]),
                                            FormatProfileTime(w[3]),
                                            ProfileOptionText("P2EV", w[4] & 0xFF),
                                            ProfileOptionText("HBTY", w[5] & 0xFF),
                                            FormatProfileTime(w[6]),
                                            IntToStr(w[7] & 0xFF),
                                            IntToStr(w[8]),
                                            scaled(w[9])};
    std::array<std::string, 9> texts;
    for (size_t r = 0; r < 9; ++r)
        if (r == 0 || !labels[r].empty()) texts[r] = all[r];
    return texts;
}

// Only the first character is converted, so "3  HOLD" gives 3. No range check follows, because one
// digit cannot leave a register's range.
int ParseOptionNumber(std::string_view text) { return StrToInt(text.substr(0, 1)); }

int ParseOptionNumberBeforeBlank(std::string_view text)
{
    // Without a blank the whole text is converted. The range stops at 255 because the number is
    // stored in a low byte.
    return InRange(StrToInt(text.substr(0, text.find(' '))), 0, 255, text, "an option number");
}

int ParseProfileTime(std::string_view text)
{
    // Characters 0-1 and 3-4 are joined and the separator at index 2 is skipped, so "12.34" gives
    // "1234", which is 1234. A text of three characters or fewer keeps only its first two.
    const std::string digits = std::string(text.substr(0, 2)) + std::string(text.size() > 3 ? text.substr(3, 2) : "");
    return InRange(StrToInt(digits), 0, 65535, text, "a time (HH.MM)");
}

int ParseProfileInteger(std::string_view text) { return InRange(StrToInt(text), 0, 65535, text, "this register"); }

int ParseScaledValue(std::string_view text, int decimals)
{
    // The decimal count is checked before scaling, so an unread or invalid register 10 refuses the
    // text instead of scaling it wrongly.
    if (decimals < 0 || decimals > 3)
        throw EConvertError("'" + std::string(text) + "' cannot be scaled: the controller's decimal point (" +
                            IntToStr(decimals) + ") is unknown or outside 0 to 3");
    const int value = InRange(TruncatedScaledValue(text, decimals), -32768, 32767, text, "a set point");
    // Negative set points are stored as 16-bit two's complement: -5 becomes 65531.
    // SignedRegisterValue turns that back into -5.
    return value < 0 ? value + 65536 : value;
}

// Register r is the word at byte 2r. Register 10's low byte (byte 21) holds the decimal count,
// register 98 the model code and register 99's low byte (byte 199) the record count.
int ImageRegister(const ProfileImage& image, int reg) { return Word(image.data() + 2 * reg); }

void FillEndCopy(unsigned char* record, int i, const unsigned char* end)
{
    // The whole record is zeroed first, so the fields that an END segment does not use read as 0.
    std::fill(record, record + SegmentRecordSize, 0);
    record[1] = static_cast<unsigned char>(i);
    // Byte 1 is the low byte of SGNO and byte 3 the low byte of SGTY. Type 3 is END. Bytes 16-19
    // are words 8 and 9, CYCL and FSP.
    record[3] = 3;
    std::copy(end + 16, end + 20, record + 16);
}

std::optional<std::string> CheckSegmentSetPoints(const ProfileImage& image, int i)
{
    const unsigned char* record = SegmentRecord(image, i);
    // SPLO and SPHI are registers 16 and 17, read as signed values like the set points compared
    // against them.
    const int low = SignedRegisterValue(ImageRegister(image, 16));
    const int high = SignedRegisterValue(ImageRegister(image, 17));
    auto outside = [&](int word) {
        const int v = SignedRegisterValue(word);
        return v < low || v > high;
    };
    const std::string segment = "Segment " + IntToStr(i);
    // The order of checks decides the message: FSP for an END record, TGSP for a RAMP record, then
    // the start set point (register 88) for either type. DLL and JUMP records always pass.
    if (record[3] == 3 && outside(Word(record + 18))) return segment + " FSP out of range ! Please Check SPLO or SPHI";
    if (record[3] == 0 && outside(Word(record + 4))) return segment + " TGSP out of range ! Please Check SPLO or SPHI";
    if ((record[3] == 0 || record[3] == 3) && outside(ImageRegister(image, 88)))
        return std::string("Profiler STSP out of range ! Please Check SPLO or SPHI");
    return std::nullopt;
}

std::vector<RegisterWrite> RestoreBlocks(const ProfileImage& image, bool sivlan)
{
    // Each pair is a start register and a count, sent in this order. The last pair repeats the
    // profile block 86-90.
    static constexpr std::array<std::pair<int, int>, 24> Standard = {{{4, 1},  {78, 1}, {8, 3},  {56, 3}, {12, 2},
                                                                      {16, 2}, {22, 2}, {38, 2}, {52, 4}, {0, 3},
                                                                      {5, 3},  {11, 1}, {14, 2}, {18, 4}, {24, 7},
                                                                      {33, 5}, {42, 8}, {51, 1}, {59, 6}, {66, 3},
                                                                      {70, 8}, {80, 5}, {86, 5}, {86, 5}}};
    std::vector<RegisterWrite> writes;
    for (size_t row = 0; row < Standard.size(); ++row) {
        auto [start, count] = Standard[row];
        // The Sivlan list still has 24 requests. The request for 52-55 becomes a second 38-39, the
        // one for 42-49 shrinks to 42-43, and the one for 66-68 becomes a second 59-64.
        if (sivlan) {
            // The Sivlan models keep no registers 44-49, 52-55 and 66-68.
            if (row == 8) std::tie(start, count) = Standard[7];
            if (row == 16) count = 2;
            if (row == 19) std::tie(start, count) = Standard[18];
        }
        RegisterWrite w{start, {}};
        for (int r = start; r < start + count; ++r) w.Words.push_back(static_cast<std::uint16_t>(ImageRegister(image, r)));
        writes.push_back(std::move(w));
    }
    return writes;
}

std::vector<RegisterWrite> RestoreSegmentWrites(const ProfileImage& image, int i)
{
    const unsigned char* record = SegmentRecord(image, i);
    // The first request writes SGNO as i, not the record's own SGNO byte, together with the
    // record's SGTY word.
    std::vector<RegisterWrite> writes = {{SegmentRegister, {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(Word(record + 2))}}};
    // Register r is word r - 91 of the record: from(93, 4) sends words 2 to 5.
    auto from = [&](int firstRegister, int count) {
        RegisterWrite w{firstRegister, {}};
        for (int k = 0; k < count; ++k)
            w.Words.push_back(static_cast<std::uint16_t>(Word(record + 2 * (firstRegister - SegmentRegister + k))));
        writes.push_back(std::move(w));
    };
    // RAMP sends TGSP to HBTY (93-96), DLL sends P2EV to DLLT (95-97), JUMP sends SEG and CYCL
    // (98-99), and END sends CYCL and FSP (99-100), matching the rows that SegmentRowLabels marks.
    switch (record[3]) {
    case 0: from(93, 4); break;
    case 1: from(95, 3); break;
    case 2: from(98, 2); break;
    case 3: from(99, 2); break;
    default: break;
    }
    return writes;
}

std::optional<RestoreRefusal> CheckRestoreImage(const std::vector<unsigned char>& file, std::uintmax_t fileSize,
                                                int controllerCode, int n)
{
    // Both the size reported for the file and the number of bytes actually read must be 1500.
    if (fileSize != ProfileImageSize || file.size() != ProfileImageSize)
        return RestoreRefusal{"The file is not a profile backup: it holds " + IntToStr(fileSize) +
                                  " bytes, a profile backup holds " + IntToStr(ProfileImageSize) + ".",
                              "FAILED!"};
    ProfileImage image;
    std::copy(file.begin(), file.end(), image.begin());
    // Model codes are compared by their hundreds only: 3812 and 3899 match, 3812 and 3912 do not.
    if (Word(image.data() + 196) / 100 != controllerCode / 100)
        return RestoreRefusal{"You selected a mismatched file!", "FAILED!"};
    const int count = image[199];
    // The image's record count must equal the target profile's: profile 5 accepts only an image of
    // 32 segments.
    if (count != SegmentCountOfProfile(n)) return RestoreRefusal{"You selected a mismatched Profiler_No!", "FAILED!"};
    // Records are checked in order. The END record's own FSP is checked before the loop stops, and
    // records behind it are never looked at.
    for (int i = 0; i < count; ++i) {
        if (const std::optional<std::string> why = CheckSegmentSetPoints(image, i)) return RestoreRefusal{*why, "FAILED!"};
        if (SegmentRecord(image, i)[3] == 3) break;
    }
    return std::nullopt;
}

std::vector<std::string> ProfileTextLines(const ProfileImage& image, int n)
{
    // Byte 21 is the low byte of register 10, the decimal count. Since it comes from the file, a
    // value above 2 formats set points with 3 decimals.
    const int decimals = image[21];
    // byte gives a register's low byte as text and value gives it as a number, for the option
    // lookups of Meaning.
    auto byte = [&](int reg) { return IntToStr(image[static_cast<size_t>(2 * reg + 1)]); };
    auto value = [&](int reg) { return image[static_cast<size_t>(2 * reg + 1)]; };
    auto setPoint = [&](int word) { return FormatScaledValue(SignedRegisterValue(word), decimals); };
    auto hbty = [](int v) { return Meaning(v, {"(OFF)", "(Lo)", "(Hi)", "(Band)"}); };
    std::vector<std::string> lines = {
        "PROFILE " + IntToStr(n) + " SETTING DATA",
        " ",
        "[GLOBAL DATA]",
        "STAR=" + byte(80) + Meaning(value(80), {"(PV)", "(SP1)", "(STSP)"}),
        "END=" + byte(81) + Meaning(value(81), {"(FSP)", "(SP1)", "(OFF)"}),
        "DLAY=" + FormatProfileTime(ImageRegister(image, 82)) + "(Delay Time)",
        "PFR=" + byte(83) + Meaning(value(83), {"(Continue)", "(PV)", "(SP1)", "(OFF)"}),
        "HBT=" + FormatProfileTime(ImageRegister(image, 84)) + "(Holdback wait time)",
        " ",
        "[PROFILE DATA]",
        "PROF=" + byte(86) + "(Profile No)",
        "HBBD=" + byte(87) + "(Holdback band)",
        "STSP=" + setPoint(ImageRegister(image, 88)) + "(Start Set point)",
        "RMPU=" + IntToStr(ImageRegister(image, 89)) +
            Meaning(value(89), {"(Hours.Minutes)", "(Minutes.Seconds)", "(Units per minute)", "(Units per hour)"}),
        "DLLU=" + IntToStr(ImageRegister(image, 90)) + Meaning(value(90), {"(Hours.Minutes)", "(Minutes.Seconds)"}),
        " ",
        "[SEGMENT DATA]",
        " ",
    };
    // The count is a byte of the image: never more records than the image holds.
    const int count = std::min<int>(image[199], MaxSegmentRecords);
    // Each record adds SGNO, the lines of its type and an empty line. A record of an unknown type
    // adds only SGNO and the empty line.
    for (int i = 0; i < count; ++i) {
        const unsigned char* r = SegmentRecord(image, i);
        // SGNO is taken from the record's own byte 1, not from the loop index.
        const std::string sgno = "SGNO=" + IntToStr(r[1]);
        switch (r[3]) {
        case 0:
            // The low byte of record word k is r[2k + 1], and Word(r + 2k) is the whole word k.
            lines.insert(lines.end(), {sgno, "SGTY=RAMP", "TGSP=" + setPoint(Word(r + 2 * 2)),
                                       "RTRR=" + FormatProfileTime(Word(r + 2 * 3)), "P2EV=" + IntToStr(r[2 * 4 + 1]),
                                       "HBTY=" + IntToStr(r[2 * 5 + 1]) + hbty(r[2 * 5 + 1])});
            break;
        case 1:
            lines.insert(lines.end(), {sgno, "SGTY=DLL", "P2EV=" + IntToStr(r[2 * 4 + 1]),
                                       "HBTY=" + IntToStr(r[2 * 5 + 1]) + hbty(r[2 * 5 + 1]),
                                       "DLLT=" + FormatProfileTime(Word(r + 2 * 6))});
            break;
        case 2:
            lines.insert(lines.end(), {sgno, "SGTY=JUMP", "SEG=" + IntToStr(r[2 * 7 + 1]), "CYCL=" + IntToStr(Word(r + 2 * 8))});
            break;
        case 3:
            lines.insert(lines.end(), {sgno, "SGTY=END", "CYCL=" + IntToStr(Word(r + 2 * 8)), "FSP=" + setPoint(Word(r + 2 * 9))});
            break;
        default: break;
        }
        lines.push_back("");
        // The listing ends after the first END record, so the END copies behind it are left out.
        if (r[3] == 3) break;
    }
    return lines;
}
