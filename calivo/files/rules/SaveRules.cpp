/*
 * Maps a model code to the validator Save File As runs and the grid layout it reads, then builds
 * the saved image from the grid texts. Each SaveSection lists its grids in record order. For each
 * grid it gives the first record it fills, its last row, any skipped rows, the names whose "BPLS"
 * text saves as -0.1, and whether a "DATE" row takes the packed date. CaptureSaveImage overwrites
 * only the covered rows of a copy of the table, and StoredPackedDate reads the date back through
 * the same layout.
 */
#include "calivo/files/rules/SaveRules.h"

#include "calivo/common/NumberText.h"

#include <cmath>
#include <cstdint>

namespace {

bool Within(int code, int first, int last) { return code >= first && code <= last; }

bool FamilyDCode(int code) { return Within(code, 201, 299) || Within(code, 501, 599) || Within(code, 3601, 3699); }

// Sets only grid, last row and first record; each With helper returns a copy with one more member
// set.
constexpr SaveCaptureGrid Plain(int grid, int lastRow, int firstRecord)
{
    SaveCaptureGrid g;
    g.Grid = grid;
    g.LastRow = lastRow;
    g.FirstRecord = firstRecord;
    return g;
}

// The second name defaults to empty, and an empty record name never counts as a BPLS row.
constexpr SaveCaptureGrid WithBpls(SaveCaptureGrid g, std::string_view a, std::string_view b = {})
{
    g.BplsNames = {a, b};
    return g;
}

constexpr SaveCaptureGrid WithSkip(SaveCaptureGrid g, int a, int b)
{
    g.SkipRows = {a, b};
    return g;
}

constexpr SaveCaptureGrid WithDate(SaveCaptureGrid g)
{
    g.DateRow = true;
    return g;
}

// Family E's decoders put its parameters in record order; whichever grid a record named O1FT or
// O2FT lands in, its "BPLS" is read back the same way.
constexpr std::string_view O1 = "O1FT";
constexpr std::string_view O2 = "O2FT";

// First records step by 27, and row r maps to FirstRecord + r - 1, so grid 27 row 21 is record
// 156.
const SaveSection SectionF{'F', 6, {{WithBpls(Plain(22, 27, 1), O1), WithBpls(Plain(23, 27, 28), O2),
                                     Plain(24, 27, 55), Plain(25, 27, 82), Plain(26, 27, 109),
                                     Plain(27, 21, 136)}}};
// Rows 5 and 6 of grid 3, which are records 59 and 60, are never read from the grid.
const SaveSection SectionA{'A', 3, {{WithBpls(Plain(1, 27, 1), O1), WithBpls(Plain(2, 27, 28), O2),
                                     WithSkip(Plain(3, 25, 55), 5, 6)}}};
const SaveSection SectionB{'B', 3, {{WithBpls(Plain(4, 27, 1), O1), WithBpls(Plain(5, 27, 28), O2),
                                     WithSkip(Plain(6, 25, 55), 5, 6)}}};
const SaveSection SectionE{'E', 6, {{WithBpls(Plain(16, 27, 1), O1, O2), WithBpls(Plain(17, 27, 28), O1, O2),
                                     WithBpls(Plain(18, 26, 55), O1, O2), WithBpls(Plain(19, 27, 82), O1, O2),
                                     WithBpls(Plain(20, 27, 109), O1, O2), WithBpls(Plain(21, 9, 136), O1, O2)}}};
const SaveSection SectionD{'D', 3, {{Plain(13, 27, 1), Plain(14, 27, 28), WithDate(Plain(15, 12, 55))}}};
const SaveSection SectionC{'C', 6, {{Plain(7, 27, 1), WithBpls(Plain(8, 27, 28), O1), WithBpls(Plain(9, 27, 55), O2),
                                     Plain(10, 27, 82), WithDate(Plain(11, 27, 109)), Plain(12, 14, 136)}}};

}  // namespace

// Family D is tested before code < 600, so 250 gets FamilyDLow. 300 and 0 get FamilyC, and 600
// gets None.
SaveValidator SaveValidatorFor(int code)
{
    if (Within(code, 201, 299)) return SaveValidator::FamilyDLow;
    if (Within(code, 501, 599)) return SaveValidator::FamilyDHigh;
    if (code < 600) return SaveValidator::FamilyC;
    if (Within(code, 601, 1999)) return SaveValidator::FamilyA;
    if (Within(code, 3001, 3499)) return SaveValidator::FamilyB;
    return SaveValidator::None;
}

// Family F here spans all of 6001–8999. 600, 0 and negatives get nullptr.
const SaveSection* SaveSectionFor(int code)
{
    if (Within(code, 2200, 2399) || Within(code, 4200, 4499) || Within(code, 6001, 8999)) return &SectionF;
    if (Within(code, 601, 1999)) return &SectionA;
    if (Within(code, 3001, 3499)) return &SectionB;
    if (Within(code, 3501, 3599) || Within(code, 3701, 3899)) return &SectionE;
    if (FamilyDCode(code)) return &SectionD;
    if (code > 0 && code < 600) return &SectionC;
    return nullptr;
}

ParameterImage CaptureSaveImage(const SaveSection& section, const ParameterImage& table, const GridAccess& grids,
                                std::int32_t packedDate)
{
    // Covered rows are written into this copy. Records that are skipped, out of range or named
    // ReservedName keep the table's values, and names always come from the table.
    ParameterImage image = table;
    for (int k = 0; k < section.GridCount; ++k) {
        const SaveCaptureGrid& g = section.Grids[static_cast<std::size_t>(k)];
        for (int row = 1; row <= g.LastRow; ++row) {
            if (row == g.SkipRows[0] || row == g.SkipRows[1]) continue;
            const auto record = static_cast<std::size_t>(g.FirstRecord + row - 1);
            if (record >= image.size()) continue;
            ParameterRecord& out = image[record];
            const std::string name = table[record].NameString();
            if (name == ReservedName) continue;
            if (g.DateRow && name == "DATE") {
                out.Value = static_cast<double>(packedDate);
                continue;
            }
            const std::string text = grids.Value(g.Grid, row);
            const bool bplsRow = !name.empty() && (name == g.BplsNames[0] || name == g.BplsNames[1]);
            // Example: in grid 8, a row named O1FT that reads "BPLS" saves -0.1, while the same
            // text in grid 7 goes to StrToFloat.
            out.Value = bplsRow && text == "BPLS" ? -0.1 : StrToFloat(text);
        }
    }
    return image;
}

std::optional<std::int32_t> StoredPackedDate(const SaveSection& section, const ParameterImage& table)
{
    for (int k = 0; k < section.GridCount; ++k) {
        const SaveCaptureGrid& g = section.Grids[static_cast<std::size_t>(k)];
        if (!g.DateRow) continue;
        for (int row = 1; row <= g.LastRow; ++row) {
            const ParameterRecord& r = table[static_cast<std::size_t>(g.FirstRecord + row - 1)];
            if (r.NameString() != "DATE") continue;
            // The negated range test also turns away NaN. A fractional or out-of-range value gives
            // nothing rather than a truncated date.
            if (!(r.Value >= INT32_MIN && r.Value <= INT32_MAX) || r.Value != std::trunc(r.Value)) return std::nullopt;
            return static_cast<std::int32_t>(r.Value);
        }
    }
    return std::nullopt;
}

std::string SaveTargetName(const std::string& chosen)
{
    // Matches ".set" anywhere in the name: "a.set.bak" stays as it is, and "a" becomes "a.set".
    return chosen.find(".set") != std::string::npos ? chosen : chosen + ".set";
}

// Case-sensitive substring test: any chosen text containing "default" counts.
bool IsProtectedSaveName(const std::string& chosen) { return chosen.find("default") != std::string::npos; }

bool GridHasOverlayEditor(int grid)
{
    switch (grid) {
    case 1: case 2: case 4: case 5: case 7: case 8: case 9: case 13: case 14: return true;
    // False for grids 3, 6, 10–12, 15, 21 and any number outside 1–27.
    default: return (grid >= 16 && grid <= 20) || (grid >= 22 && grid <= 27);
    }
}
