/*
 * Builds the pages the validator tests show. It loads a model's default parameter file into
 * ParameterTable, turns the records behind each validated grid into NAME and VALUE texts, applies
 * cell edits, and copies the result into Form1's grids. Grid number g in a family's list shows
 * records 27 * g + row, so the order of FamilyGrids decides which records each grid holds.
 * LoadDefaultTable must run before DefaultPage and ShowPage, since both index ParameterTable.
 */
#include "tests/calivo/editing/ValidationPages.h"

#include <filesystem>

#include "calivo/Unit1.h"
#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterFile.h"
#include "calivo/common/ParameterRecord.h"

// Each pair is (grid number, rows shown). The pair's position in the list, not the grid number,
// picks the records. For family C, grid 8 comes second and shows records 28 to 54.
std::vector<std::pair<int, int>> FamilyGrids(PageFamily family)
{
    switch (family) {
    case PageFamily::A: return {{1, 27}, {2, 25}};
    case PageFamily::B: return {{4, 27}, {5, 25}};
    case PageFamily::C: return {{7, 27}, {8, 27}, {9, 27}};
    case PageFamily::D: return {{13, 27}, {14, 24}};
    }
    return {};
}

bool LoadDefaultTable(const std::string& model)
{
    // The file is looked up beside the built program under CALIVO_BIN_DIR. A read failure comes
    // back as false rather than as a partly filled table.
    const std::filesystem::path file = std::filesystem::path(CALIVO_BIN_DIR) / ("default-" + model + "(oC).set");
    return ReadParameterFile(file, ParameterTable).Ok();
}

MemoryPage DefaultPage(PageFamily family)
{
    MemoryPage page;
    const auto grids = FamilyGrids(family);
    for (std::size_t g = 0; g < grids.size(); ++g) {
        const auto [grid, rows] = grids[g];
        for (int row = 1; row <= rows; ++row) {
            // For family A, grid 2 row 12 is g = 1, which gives record 27 + 12 = 39.
            const ParameterRecord& rec = ParameterTable[static_cast<std::size_t>(27 * g + row)];
            const std::string name = rec.NameString();
            page.SetName(grid, row, name);
            // This is an exact comparison with -0.1. Any other stored value of these rows is
            // printed as a number.
            const bool breakValue = (name == "O1FT" || name == "O2FT") && rec.Value == -0.1;
            page.SetValue(grid, row, breakValue ? "BPLS" : FloatToStr(rec.Value));
        }
    }
    return page;
}

void Apply(MemoryPage& page, const std::vector<CellEdit>& edits)
{
    for (const CellEdit& e : edits)
        page.SetValue(e.Grid, e.Row, e.Text);
}

void ShowPage(const MemoryPage& page, PageFamily family)
{
    const auto grids = FamilyGrids(family);
    for (std::size_t g = 0; g < grids.size(); ++g) {
        const auto [grid, rows] = grids[g];
        TStringGrid* shown = Form1->Grid(grid);
        // All 27 rows are rewritten, even past the family's count. Those rows get ADDR " " and the
        // page's "" texts, so nothing from an earlier case stays in the grid.
        for (int row = 1; row <= 27; ++row) {
            const ParameterRecord& rec = ParameterTable[static_cast<std::size_t>(27 * g + row)];
            shown->Cells[0][row] = row <= rows ? rec.AddrString() : std::string(" ");
            shown->Cells[1][row] = page.Name(grid, row);
            shown->Cells[2][row] = page.Value(grid, row);
        }
    }
}
