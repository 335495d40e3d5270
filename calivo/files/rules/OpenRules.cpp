/*
 * Judges a parameter image for Open File, Compare File and the FileSet view. It checks that the
 * text fields are terminated, finds the model code the "PROG" records carry, the file's layout and
 * whether it matches a connected model code, and picks the family display that shows it.
 * ClassifyFile runs first, and its Kind picks which records the two match functions read. The
 * display chosen by code then drives copying records into the table and building the grid texts
 * from it.
 */
#include "calivo/files/rules/OpenRules.h"

#include "calivo/common/NumberText.h"

#include <cmath>

namespace {

bool Within(int code, int first, int last) { return code >= first && code <= last; }

template <std::size_t N>
bool Terminated(const char (&field)[N])
{
    for (char c : field)
        if (c == '\0') return true;
    return false;
}

// The series (hundreds) of a model value times 100, or of a value taken as it stands.
std::optional<int> SeriesOfHundredTimes(double value)
{
    // Example: 22.05 rounds to 2205, giving series 22. A value with no model code gives no series,
    // which never matches.
    const std::optional<int> code = ModelCodeOfValue(value);
    if (!code) return std::nullopt;
    return *code / 100;
}

std::optional<int> SeriesOfWholePart(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    // Truncated, not scaled: 3805.7 gives 3805, series 38.
    const double whole = std::trunc(value);
    if (whole < 0 || whole > HighestModelCode) return std::nullopt;
    return static_cast<int>(whole) / 100;
}

bool SameSeries(std::optional<int> series, int modelCode) { return series && *series == modelCode / 100; }

struct Provisional {
    double Low, High;
    int Code;
};

// Rows are tried in order, and the first strictly open interval that holds the value wins.
constexpr Provisional OpenProvisional[] = {
    {5, 20, 619},    {22, 23, 2200}, {23, 24, 2300}, {62, 63, 6200}, {42, 43, 4200},
    {72, 73, 7200},  {82, 83, 8200}, {83, 84, 8300}, {44, 45, 4400}, {73, 74, 7300},
    {84, 85, 8400},  {85, 86, 8500},
};

constexpr std::array<int, 6> WideOffsets{10, 160, 310, 460, 610, 760};
constexpr std::array<int, 6> NarrowOffsets{10, 210, 410, 0, 0, 0};

// An opened file shows a break value of family F as the number -0.1 (its decoder alone shows "BPLS",
// and its encoder reads either form back).
const FileDisplay DisplayF{'F', 159, 6, {22, 23, 24, 25, 26, 27}, {27, 27, 27, 27, 27, 21}, WideOffsets, true,
                           {}, {}};
const FileDisplay DisplayD{'D', 69, 3, {13, 14, 15}, {27, 27, 12}, NarrowOffsets, false, {}, {}};
const FileDisplay DisplayC{'C', 149, 6, {7, 8, 9, 10, 11, 12}, {27, 27, 27, 27, 27, 14}, WideOffsets, true,
                           {8, 9}, {"O1FT", "O2FT"}};
const FileDisplay DisplayE{'E', 149, 6, {16, 17, 18, 19, 20, 21}, {27, 27, 27, 27, 27, 9}, WideOffsets, true,
                           {17, 18}, {"O1FT", "O2FT"}};
const FileDisplay DisplayB{'B', 79, 3, {4, 5, 6}, {27, 27, 25}, NarrowOffsets, false, {4, 5}, {"O1FT", "O2FT"}};
const FileDisplay DisplayA{'A', 79, 3, {1, 2, 3}, {27, 27, 25}, NarrowOffsets, false, {1, 2}, {"O1FT", "O2FT"}};

bool FamilyFFileCode(int code)
{
    return Within(code, 2200, 2399) || Within(code, 4200, 4499) || Within(code, 6200, 6299) ||
           Within(code, 7200, 7399) || Within(code, 8200, 8599);
}

}  // namespace

// Example: 6.19 gives 619, while 700.0 gives 70000, which is above HighestModelCode, so nothing.
// Non-finite values are turned away before the multiply, and the range checks keep the cast within
// int.
std::optional<int> ModelCodeOfValue(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    const double product = std::round(value * 100.0);
    if (product < 0 || product > HighestModelCode) return std::nullopt;
    return static_cast<int>(product);
}

// Reports only the first faulty record. The address is checked before the name, and the name
// before the access field. The access field counts as faulty only when it has no NUL and the first
// padding byte is also non-zero.
std::string FindMalformedRecord(const ParameterImage& image)
{
    for (std::size_t i = 0; i < image.size(); ++i) {
        const ParameterRecord& r = image[i];
        const char* field = nullptr;
        if (!Terminated(r.AddrText))
            field = "register number";
        else if (!Terminated(r.NameText))
            field = "name";
        else if (!Terminated(r.Access) && r.PaddingAfterAccess[0] != 0)
            field = "access";
        if (field) return "record " + std::to_string(i) + ": its " + field + " text has no end";
    }
    return {};
}

// Scanning continues past a match, so the last "PROG" record in range decides, even an invalid one
// after a valid one. lastRecord is clipped to the image size.
ProgModel FindProgModel(const ParameterImage& image, int lastRecord)
{
    ProgModel prog;
    for (int i = 0; i <= lastRecord && i < static_cast<int>(image.size()); ++i) {
        const ParameterRecord& r = image[static_cast<std::size_t>(i)];
        if (r.NameString() != "PROG") continue;
        prog.Found = true;
        prog.Record = i;
        prog.Value = r.Value;
        const std::optional<int> code = ModelCodeOfValue(r.Value);
        prog.Valid = code.has_value();
        prog.Code = code.value_or(0);
    }
    return prog;
}

FileClassification ClassifyFile(const ParameterImage& image, ProvisionalTable table)
{
    FileClassification file;
    const ParameterRecord& r72 = image[72];
    const double v = r72.Value;
    file.Record72Value = v;
    int whole = 0;
    // Decided by text: the text of 6.19 does not parse as an integer, so it is fractional, while a
    // value whose text parses as an integer is not.
    file.Fractional = !TryStrToInt(FloatToStr(v), whole);
    if (file.Fractional) {
        if (table == ProvisionalTable::Open) {
            for (const Provisional& p : OpenProvisional) {
                if (v > p.Low && v < p.High) {
                    file.ProvisionalCode = p.Code;
                    break;
                }
            }
            // Open File falls back to 3300 for a fractional value above 30 that no row took.
            if (!file.ProvisionalCode && v > 30) file.ProvisionalCode = 3300;
        } else {
            if (v > 5 && v < 20)
                file.ProvisionalCode = 619;
            else if (v > 30)
                file.ProvisionalCode = 3300;
        }
    }
    // A fractional value of at least 5 wins. Otherwise a nonzero range in record 72 makes the file
    // Record141. Example: 6.19 gives Record72, with provisional code 619 from either table.
    if (file.Fractional && v >= 5)
        file.Kind = FileKind::Record72;
    else if (r72.RangeLow != 0 || r72.RangeHigh != 0)
        file.Kind = FileKind::Record141;
    else
        file.Kind = FileKind::Short;
    return file;
}

bool OpenFileMatches(const FileClassification& file, const ParameterImage& image, int code)
{
    const double v141 = image[141].Value;
    switch (file.Kind) {
    case FileKind::Record72:
        // Example: a record 72 value of 6.19 has series 6, so codes 600 to 699 match.
        return code >= 500 && SameSeries(SeriesOfHundredTimes(file.Record72Value), code);
    case FileKind::Record141:
        // Codes 3501–3599 match without reading the file, and 3701–3899 use the whole part of
        // record 141.
        if (Within(code, 501, 2199) || Within(code, 2401, 3499)) return false;
        if (Within(code, 3701, 3899)) return SameSeries(SeriesOfWholePart(v141), code);
        if (Within(code, 3501, 3599)) return true;
        return SameSeries(SeriesOfHundredTimes(v141), code);
    case FileKind::Short:
        if (Within(code, 201, 299)) return SameSeries(SeriesOfHundredTimes(image[64].Value), code);
        if (Within(code, 501, 599)) return SameSeries(SeriesOfHundredTimes(image[68].Value), code);
        // Among short files only these codes match, and they do so without reading the file.
        return Within(code, 3601, 3699);
    }
    return false;
}

// Differs from OpenFileMatches in two ways. Record141 files are refused for all of 501–3699 and
// use the whole part for every code from 3701 up. Short files never match 3601–3699.
bool CompareFileMatches(const FileClassification& file, const ParameterImage& image, int code)
{
    const double v141 = image[141].Value;
    switch (file.Kind) {
    case FileKind::Record72:
        return code >= 500 && SameSeries(SeriesOfHundredTimes(file.Record72Value), code);
    case FileKind::Record141:
        if (Within(code, 501, 3699)) return false;
        if (code >= 3701) return SameSeries(SeriesOfWholePart(v141), code);
        return SameSeries(SeriesOfHundredTimes(v141), code);
    case FileKind::Short:
        if (Within(code, 201, 299)) return SameSeries(SeriesOfHundredTimes(image[64].Value), code);
        if (Within(code, 501, 599)) return SameSeries(SeriesOfHundredTimes(image[68].Value), code);
        return false;
    }
    return false;
}

// Each "PROG" record resets Valid and Code, so an invalid last record clears an earlier valid one
// while Found and Record still point at it. Example: 6.19 truncates to 6, which is at most 3700,
// giving 600; 3805 is kept as 3805.
ProgModel CompareOfflineModelCode(const ParameterImage& image)
{
    ProgModel prog;
    for (int i = 0; i < 150; ++i) {
        const ParameterRecord& r = image[static_cast<std::size_t>(i)];
        if (r.NameString() != "PROG") continue;
        prog.Found = true;
        prog.Record = i;
        prog.Value = r.Value;
        prog.Valid = false;
        prog.Code = 0;
        if (!std::isfinite(r.Value)) continue;
        const double whole = std::trunc(r.Value);
        const double code = whole <= 3700 ? whole * 100 : whole;
        if (code < 0 || code > HighestModelCode) continue;
        prog.Valid = true;
        prog.Code = static_cast<int>(code);
    }
    return prog;
}

// Order matters: family D is tested before code < 500, so 250 goes to D. Other codes below 500, 0
// and negatives included, go to C, and 500 and 2000 get nullptr.
const FileDisplay* OpenDisplayFor(int code)
{
    if (FamilyFFileCode(code)) return &DisplayF;
    if (Within(code, 201, 299) || Within(code, 501, 599) || Within(code, 3601, 3699)) return &DisplayD;
    if (code < 500) return &DisplayC;
    if (Within(code, 3501, 3599) || Within(code, 3701, 3899)) return &DisplayE;
    if (Within(code, 3001, 3499)) return &DisplayB;
    if (Within(code, 601, 1999)) return &DisplayA;
    return nullptr;
}

const FileDisplay* CompareDisplayFor(int code)
{
    const FileDisplay* display = OpenDisplayFor(code);
    return display == &DisplayF ? nullptr : display;
}

const FileDisplay* FileSetDisplayFor(int code) { return OpenDisplayFor(code); }

bool DisplayUsesGrid(const FileDisplay& display, int grid)
{
    for (int k = 0; k < display.GridCount; ++k)
        if (display.Grids[static_cast<std::size_t>(k)] == grid) return true;
    return false;
}

void CopyDisplayedRecords(const FileDisplay& display, const ParameterImage& file, ParameterImage& table)
{
    for (int m = 1; m <= display.LastRecord; ++m) table[static_cast<std::size_t>(m)] = file[static_cast<std::size_t>(m)];
}

void CopyRecordsFromFirst(const ParameterImage& file, ParameterImage& table)
{
    for (std::size_t m = 1; m < table.size(); ++m) table[m] = file[m];
}

// Compares Value exactly and nothing else: an equal value keeps the table's record even when the
// name or address differ.
void TakeDifferingRecords(const FileDisplay& display, const ParameterImage& file, const ParameterImage& compare,
                          ParameterImage& table)
{
    for (int m = 1; m <= display.LastRecord; ++m) {
        const auto i = static_cast<std::size_t>(m);
        if (file[i].Value != compare[i].Value) table[i] = file[i];
    }
}

// Grid k row r shows record 27*k + r, so row 1 of the second grid is record 28. Row 0 holds the
// headers.
std::vector<GridCellText> DisplayTexts(const FileDisplay& display, const ParameterImage& table)
{
    std::vector<GridCellText> texts;
    for (int k = 0; k < display.GridCount; ++k) {
        const int grid = display.Grids[static_cast<std::size_t>(k)];
        texts.push_back({grid, 0, 0, "ADDR"});
        texts.push_back({grid, 0, 1, "NAME"});
        texts.push_back({grid, 0, 2, "VALUE"});
        for (int r = 1; r <= display.Rows[static_cast<std::size_t>(k)]; ++r) {
            const ParameterRecord& rec = table[static_cast<std::size_t>(27 * k + r)];
            const std::string name = rec.NameString();
            bool bpls = false;
            for (std::size_t b = 0; b < display.BplsGrids.size(); ++b)
                bpls = bpls || (display.BplsGrids[b] == grid && name == display.BplsNames[b] && rec.Value == -0.1);
            texts.push_back({grid, r, 0, rec.AddrString()});
            // Only C, E and F set the flag, so A, B and D show reserved names as stored.
            texts.push_back({grid, r, 1, display.ShowsReservedAsResvd && name == ReservedName ? "RESVD" : name});
            texts.push_back({grid, r, 2, bpls ? "BPLS" : FloatToStr(rec.Value)});
        }
    }
    return texts;
}

void WriteDisplayTexts(const FileDisplay& display, const ParameterImage& table, GridAccess& grids)
{
    for (const GridCellText& t : DisplayTexts(display, table)) grids.SetCell(t.Grid, t.Column, t.Row, t.Text);
}
