/*
 * Holds the set-up table that maps a model code to its family, default file, display key, grids,
 * reader and decoder, together with the grid placement table and the caption keys.
 * FindModelSetUpRow scans the set-up table twice, first for rows keyed by the hundreds of the code
 * and then for inclusive ranges. Each row tests itself through Matches. A row's FileModel names
 * its default parameter file through DefaultParameterFileName, and DefaultFileModels collects
 * those names without repeats. Grid placement is looked up by family letter, or by family number
 * through a fixed switch that lists the same family numbers as the hundreds rows.
 */
#include "calivo/common/ModelFamily.h"

#include <algorithm>

namespace {

using R = SetUpReader;
using D = SetUpDecoder;

// Builds a row matched by the hundreds of the code. The range fields get 0 and -1, an empty range
// that Matches never reads because Hundreds is non-negative.
constexpr ModelSetUpRow Hundreds(int hundreds, int familyNumber, char family, std::string_view fileModel,
                                 std::string_view displayKey, int firstGrid, int lastGrid, SetUpReader reader,
                                 SetUpDecoder decoder)
{
    return {hundreds, 0, -1, familyNumber, family, fileModel, displayKey, firstGrid, lastGrid, reader, decoder};
}

// Builds a row matched by the inclusive range first..last. Hundreds -1 makes Matches use that
// range.
constexpr ModelSetUpRow Range(int first, int last, int familyNumber, char family, std::string_view fileModel,
                              std::string_view displayKey, int firstGrid, int lastGrid, SetUpReader reader,
                              SetUpDecoder decoder)
{
    return {-1, first, last, familyNumber, family, fileModel, displayKey, firstGrid, lastGrid, reader, decoder};
}

}  // namespace

// Order matters only within each kind of row, since each pass of FindModelSetUpRow returns its
// first match. FileModel and DisplayKey may differ: hundreds 35 reads the Rumvel default file but
// is captioned Brelko.
const std::array<ModelSetUpRow, 27> ModelSetUpTable = {{
    Hundreds(6, 6, 'A', "Lomber", "Lomber", 1, 3, R::ReadPage80Checked, D::None),
    Hundreds(11, 11, 'A', "Kilvar", "Kilvar", 1, 3, R::ReadPage80Checked, D::None),
    Hundreds(12, 12, 'A', "Hestal", "Hestal", 1, 3, R::ReadPage80Checked, D::None),
    Hundreds(13, 13, 'A', "Jurnet", "Jurnet", 1, 3, R::ReadPage80Checked, D::None),
    Hundreds(22, 22, 'F', "Zendra", "Zendra", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(23, 23, 'F', "Abrune", "Abrune", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(33, 33, 'B', "Nepric", "Nepric", 4, 6, R::ReadPage80, D::None),
    Hundreds(34, 34, 'B', "Ostrel", "Ostrel", 4, 6, R::ReadPage80, D::None),
    Hundreds(35, 35, 'E', "Rumvel", "Brelko", 16, 21, R::ReadProgramPage, D::FillGrids16to21),
    Hundreds(37, 37, 'E', "Rumvel", "Rumvel", 16, 21, R::ReadProgramPage, D::FillGrids16to21),
    Hundreds(38, 38, 'E', "Sivlan", "Sivlan", 16, 21, R::ReadProgramPage2, D::FillGrids16to21b),
    Hundreds(42, 42, 'F', "Ulmora", "Ulmora", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(44, 44, 'F', "UlmoraX", "UlmoraX", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(62, 62, 'F', "Tervin", "Tervin", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(72, 72, 'F', "Yarbel", "Yarbel", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(73, 73, 'F', "YarbelX", "YarbelX", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(82, 82, 'F', "Varnet", "Varnet", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(83, 83, 'F', "Wexlon", "Wexlon", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(84, 84, 'F', "VarnetX", "VarnetX", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Hundreds(85, 85, 'F', "WexlonX", "WexlonX", 22, 27, R::ReadPage156, D::FillGrids22to27),
    Range(1, 99, 0, 'C', "Quenta", "Quenta", 7, 12, R::ReadPage148, D::FillGrids7to12),
    Range(101, 199, 1, 'C', "Morvik", "Morvik", 7, 12, R::ReadPage148, D::FillGrids7to12),
    Range(201, 299, 2, 'D', "Dassen", "Dassen", 13, 15, R::ReadLimitPage, D::None),
    // The Cadmer models share the Pardox file, laid out for the second image variant, and Read
    // Data reads them with that variant too; the set-up reads them the same way so that the
    // grid 15 names fit the registers shown under them.
    Range(3601, 3699, 36, 'D', "Pardox", "Cadmer", 13, 15, R::ReadLimitPage2, D::None),
    Range(301, 399, 3, 'C', "Felwin", "Felwin", 7, 12, R::ReadPage148, D::FillGrids7to12),
    Range(401, 499, 4, 'C', "Gorvan", "Gorvan", 7, 12, R::ReadPage148, D::FillGrids7to12),
    Range(501, 599, 2, 'D', "Pardox", "Pardox", 13, 15, R::ReadLimitPage2, D::None),
}};

// Every DisplayKey of the set-up table is here, plus Tobra and Dulvin, which no row uses.
const std::array<std::string_view, 29> ModelDisplayNameKeys = {
    "Tobra",  "Quenta", "Morvik", "Dassen",  "Felwin",  "Gorvan",  "Hestal",  "Jurnet",
    "Kilvar", "Lomber", "Nepric", "Ostrel",  "Pardox",  "Rumvel",  "Sivlan",  "Tervin",
    "Ulmora", "Varnet", "Wexlon", "Yarbel",  "Zendra",  "Abrune",  "UlmoraX", "YarbelX",
    "VarnetX", "WexlonX", "Brelko", "Cadmer", "Dulvin",
};

// Each family's grid numbers equal the FirstGrid..LastGrid of its set-up rows, and only the first
// GridCount slots are meaningful; the rest are zero. Three-grid families step 200 apart and
// six-grid families 150 apart, so family C puts grid 9 at PageControl1.Left + 310.
const std::array<GridPlacement, 6> GridPlacementTable = {{
    {'A', 3, {1, 2, 3, 0, 0, 0}, {10, 210, 410, 0, 0, 0}},
    {'B', 3, {4, 5, 6, 0, 0, 0}, {10, 210, 410, 0, 0, 0}},
    {'C', 6, {7, 8, 9, 10, 11, 12}, {10, 160, 310, 460, 610, 760}},
    {'D', 3, {13, 14, 15, 0, 0, 0}, {10, 210, 410, 0, 0, 0}},
    {'E', 6, {16, 17, 18, 19, 20, 21}, {10, 160, 310, 460, 610, 760}},
    {'F', 6, {22, 23, 24, 25, 26, 27}, {10, 160, 310, 460, 610, 760}},
}};

std::string_view SetUpReaderName(SetUpReader reader)
{
    switch (reader) {
    case R::ReadPage80Checked: return "ReadPage80Checked";
    case R::ReadPage80: return "ReadPage80";
    case R::ReadPage148: return "ReadPage148";
    case R::ReadLimitPage: return "ReadLimitPage";
    case R::ReadLimitPage2: return "ReadLimitPage2";
    case R::ReadProgramPage: return "ReadProgramPage";
    case R::ReadProgramPage2: return "ReadProgramPage2";
    case R::ReadPage156: return "ReadPage156";
    }
    // Fallback for a value outside the enumerators, which a switch over an enum class can still
    // receive.
    return "";
}

std::string_view SetUpDecoderName(SetUpDecoder decoder)
{
    switch (decoder) {
    // None gives the same empty text as the fallback for an unknown value.
    case D::None: return "";
    case D::FillGrids7to12: return "FillGrids7to12";
    case D::FillGrids16to21: return "FillGrids16to21";
    case D::FillGrids16to21b: return "FillGrids16to21b";
    case D::FillGrids22to27: return "FillGrids22to27";
    }
    return "";
}

// Uses FileModel, not DisplayKey: the hundreds 35 row gives "default-Rumvel(oC).set".
std::string ModelSetUpRow::DefaultFileName() const { return DefaultParameterFileName(FileModel); }

// A hundreds row covers its whole block, including the x00 code: 600 and 699 both match the row
// for 6. The modelCode >= 0 test keeps negative codes out, since division truncates toward zero
// and -50/100 is 0.
bool ModelSetUpRow::Matches(int modelCode) const
{
    if (Hundreds >= 0)
        return modelCode >= 0 && modelCode / 100 == Hundreds;
    return modelCode >= RangeFirst && modelCode <= RangeLast;
}

const ModelSetUpRow* FindModelSetUpRow(int modelCode)
{
    // Hundreds rows take precedence over every range row.
    for (const ModelSetUpRow& row : ModelSetUpTable)
        if (row.Hundreds >= 0 && row.Matches(modelCode))
            return &row;
    // Range pass. Code 150 has hundreds 1, which no hundreds row holds, so it lands here and
    // matches 101-199. Code 100 matches in neither pass and gives nullptr.
    for (const ModelSetUpRow& row : ModelSetUpTable)
        if (row.Hundreds < 0 && row.Matches(modelCode))
            return &row;
    return nullptr;
}

std::string DefaultParameterFileName(std::string_view model)
{
    return "default-" + std::string(model) + "(oC).set";
}

std::vector<std::string_view> DefaultFileModels()
{
    std::vector<std::string_view> models;
    // The linear search keeps only the first occurrence. Rumvel (hundreds 35 and 37) and Pardox
    // (two ranges) therefore appear once, at their first row's position.
    for (const ModelSetUpRow& row : ModelSetUpTable)
        if (std::find(models.begin(), models.end(), row.FileModel) == models.end())
            models.push_back(row.FileModel);
    return models;
}

const GridPlacement* FindGridPlacement(char family)
{
    // Returns a pointer into the static table, valid for the whole program.
    for (const GridPlacement& placement : GridPlacementTable)
        if (placement.Family == family)
            return &placement;
    return nullptr;
}

const GridPlacement* PlacementForFamilyNumber(int familyNumber)
{
    switch (familyNumber) {
    case 6: case 11: case 12: case 13:
        return FindGridPlacement('A');
    case 33: case 34:
        return FindGridPlacement('B');
    case 35: case 37: case 38:
        return FindGridPlacement('E');
    case 22: case 23: case 42: case 44: case 62: case 72: case 73: case 82: case 83: case 84: case 85:
        return FindGridPlacement('F');
    default:
        return nullptr;
    }
}
