#include "calivo/editing/rules/CellEditing.h"

#include <algorithm>
#include <initializer_list>

#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterRecord.h"

namespace {

bool In(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }
bool Between(int value, int first, int last) { return value >= first && value <= last; }

// Family E rows that take no editor unless they carry a list, by model variant (the variants
// differ in which registers they fit).
bool FamilyERowWithoutBox(int grid, int row, int modelCode)
{
    const bool sivlan = modelCode > 3800;
    const bool rumvel = modelCode > 3500 && modelCode < 3600;
    switch (grid) {
    case 16: return row == 4;
    case 17:
        if (In(row, {5, 6, 14, 15})) return true;
        if (sivlan) return Between(row, 18, 24);
        if (rumvel) return Between(row, 24, 27);
        return row == 24;
    case 18:
        if (In(row, {12, 16, 26})) return true;
        if (sivlan) return Between(row, 13, 15);
        if (rumvel) return In(row, {1, 2});
        return false;
    case 19:
        if (row == 5 || Between(row, 23, 27)) return true;
        return rumvel && Between(row, 6, 20);
    default: return false;
    }
}

// The lists whose item positions differ from the option numbers they stand for.
bool IsSkippingAlarmList(int grid, const std::string& name)
{
    return (grid == 23 && name == "A1FN") || (grid == 24 && name == "A4FN");
}

bool IsInput2EventRow(int grid, int row) { return grid == 8 && row == 16; }

}  // namespace

int EditGroupOf(int grid)
{
    if (In(grid, {1, 2})) return 1;
    if (In(grid, {4, 5})) return 2;
    if (In(grid, {7, 8, 9})) return 3;
    if (In(grid, {13, 14})) return 4;
    if (Between(grid, 16, 20)) return 5;
    if (Between(grid, 22, 27)) return 6;
    return 0;
}

RowSelection RowSelectionOf(int grid, int row, int modelCode)
{
    if (EditGroupOf(grid) == 0 || row < 1 || row > 27) return RowSelection::Ignored;
    switch (grid) {
    case 2:
    case 5: return row >= 26 ? RowSelection::OpensNothing : RowSelection::AskList;
    case 9: return row >= 21 ? RowSelection::OpensNothing : RowSelection::AskList;
    case 13: return In(row, {7, 8, 17}) ? RowSelection::Ignored : RowSelection::AskList;
    case 14: return row >= 25 ? RowSelection::OpensNothing : RowSelection::AskList;
    case 16:
    case 17:
    case 18:
    case 19:
        return FamilyERowWithoutBox(grid, row, modelCode) ? RowSelection::ListOrNothing : RowSelection::AskList;
    case 20: return Between(row, 16, 20) ? RowSelection::EditBox : RowSelection::OpensNothing;
    default: return RowSelection::AskList;
    }
}

bool RowTakesNoEdit(int grid, int row)
{
    switch (grid) {
    case 16: return row == 4;
    case 17: return In(row, {5, 6, 14, 15});
    case 18: return In(row, {12, 16, 26});
    case 19: return row == 5;
    case 20: return !Between(row, 16, 20);
    default: return false;
    }
}

int OpeningItem(int grid, int row, const std::string& name, const std::string& valueText, int itemCount)
{
    int item = 0;
    const bool failureTransfer =
        ((grid == 1 || grid == 4) && name == "O1FT") || ((grid == 2 || grid == 5) && name == "O2FT");
    if (failureTransfer) {
        // A percentage or "BPLS" left from the edit-box form of the parameter opens on OFF.
        int v = 0;
        item = TryStrToInt(valueText, v) && (v == 0 || v == 1) ? v : 0;
    } else if (IsInput2EventRow(grid, row) && valueText == "20") {
        item = 8;
    } else {
        item = StrToInt(valueText);
        if (IsSkippingAlarmList(grid, name) && item > 9) item -= 2;
    }
    return item >= 0 && item < itemCount ? item : -1;
}

std::optional<std::string> ListChoiceText(int grid, int row, const std::string& name, int item, int itemCount)
{
    if (item < 0 || item >= itemCount) return std::nullopt;
    if (IsInput2EventRow(grid, row) && item == 8) return std::string("20");
    if (IsSkippingAlarmList(grid, name) && item > 9) return std::to_string(item + 2);
    return std::to_string(item);
}

bool FamilyFRowEditable(int grid, int row, const GridAccess& grids)
{
    if (grids.Name(grid, row) == "RESVD") return false;
    // A cleared grid (after a failed connection) and the unused rows of grid 27 show a blank ADDR;
    // so may a grid filled from a damaged file: none of them names a register to edit.
    int reg = 0;
    if (!TryStrToInt(grids.Addr(grid, row), reg)) return false;
    if (reg < 0 || static_cast<std::size_t>(reg) + 1 >= ParameterTable.size()) return false;
    return !ParameterTable[static_cast<std::size_t>(reg) + 1].IsReadOnly();
}
