// The cell selection of the parameter grids: the pending overlay edit is committed into the cell
// it was opened on, then the list or the edit box opens over the newly selected VALUE cell.
// One handler serves every editable grid; what differs per grid is data (CellEditing.h,
// OptionLists.h).
#include <optional>
#include <string>

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/common/ModelState.h"
#include "calivo/editing/OverlayEditors.h"
#include "calivo/editing/Validation.h"
#include "calivo/editing/rules/CellEditing.h"
#include "calivo/editing/rules/OptionLists.h"
#include "calivo/services/FormGridAccess.h"

// DropPendingEdit (services/PendingEdit.cpp) clears EditEditor to 0 for "no editor".
static_assert(static_cast<int>(OverlayEditor::None) == 0);

namespace {

int ActiveTab() { return Form1->PageControl1->ActivePageIndex; }

void HideEditors()
{
    Form1->ComboBox1->Visible = false;
    Form1->Edit1->Visible = false;
}

// Replaces the list's items; true when there is a list.
bool ShowList(const std::optional<OptionList>& list)
{
    if (!list) return false;
    TComboBox* combo = Form1->ComboBox1;
    combo->Items.Clear();
    for (const std::string& text : *list) combo->Items.Add(text);
    return true;
}

// The list of a row of grids 1 to 19, through the grid's own filler.
bool FillFor(int grid, int row)
{
    const bool high = ModelCode > 500;
    switch (grid) {
    case 1: return FillOptionsGrid1(row);
    case 2: return FillOptionsGrid2(row);
    case 4: return FillOptionsGrid4(row);
    case 5: return FillOptionsGrid5(row);
    case 7: return FillOptionsGrid7(row);
    case 8: return FillOptionsGrid8(row);
    case 9: return FillOptionsGrid9(row);
    case 13: return high ? FillOptionsGrid13High(row) : FillOptionsGrid13Low(row);
    case 14: return high ? FillOptionsGrid14High(row) : FillOptionsGrid14Low(row);
    case 16: return FillOptionsGrid16(row);
    case 17: return FillOptionsGrid17(row);
    case 18: return FillOptionsGrid18(row);
    case 19: return FillOptionsGrid19(row);
    default: return false;
    }
}

// Lays the editor over cell (col, row) of the grid: one pixel in from the cell's corner, as
// wide as the column plus `extraWidth`, as high as the row.
void PlaceOver(TControl* editor, TStringGrid* grid, int col, int row, int extraWidth)
{
    const TRect cell = grid->CellRect(col, row);
    editor->Top = grid->Top + cell.Top + 1;
    editor->Left = grid->Left + cell.Left + 1;
    editor->Width = grid->ColWidth(col) + extraWidth;
    editor->Height = grid->RowHeight(row);
    editor->BringToFront();
}

void Remember(int grid, int col, int row, OverlayEditor editor)
{
    EditCol = col;
    EditRow = row;
    EditGrid = grid;
    EditEditor = static_cast<int32_t>(editor);
}

// Opens the list, already filled, on the item that the cell's value stands for. A value that
// is not a whole number stops here with the conversion error; the edit already committed is then
// no longer pending, since the list that held it now holds the new row's options.
void OpenList(int grid, int col, int row)
{
    FormGridAccess cells;
    TComboBox* combo = Form1->ComboBox1;
    int item = -1;
    try {
        item = OpeningItem(grid, row, cells.Name(grid, row), cells.Cell(grid, col, row), combo->Items.Count());
    } catch (...) {
        EditEditor = static_cast<int32_t>(OverlayEditor::None);
        throw;
    }
    combo->ItemIndex = item;
    if (item < 0) combo->Text = "";
    combo->Visible = true;
    Remember(grid, col, row, OverlayEditor::List);
    PlaceOver(combo, Form1->Grid(grid), col, row, 1);
}

void OpenBox(int grid, int col, int row)
{
    TEdit* box = Form1->Edit1;
    box->Text = Form1->Grid(grid)->GetCell(col, row);
    box->Visible = true;
    Remember(grid, col, row, OverlayEditor::Box);
    PlaceOver(box, Form1->Grid(grid), col, row, 2);
}

bool PendingEditorShown()
{
    switch (static_cast<OverlayEditor>(EditEditor)) {
    case OverlayEditor::List: return Form1->ComboBox1->Visible;
    case OverlayEditor::Box: return Form1->Edit1->Visible;
    default: return false;
    }
}

// Writes the pending edit into its cell when it was made on the active tab in the selecting
// grid's group. The family F grids commit only an editor still shown: one of their rows that
// opened no editor leaves nothing pending.
void CommitForSelection(int selectedGrid)
{
    const int group = EditGroupOf(selectedGrid);
    if (group == 0 || EditGroupOf(EditGrid) != group || ActiveTab() != EditPageIndex) return;
    if (IsFamilyFGrid(selectedGrid) && !PendingEditorShown()) return;
    if (const std::optional<std::string> text = PendingEditText()) FormGridAccess().SetCell(EditGrid, EditCol, EditRow, *text);
}

void SelectFamiliesAToE(int grid, int col, int row)
{
    const RowSelection how = RowSelectionOf(grid, row, ModelCode);
    if (how == RowSelection::Ignored) {
        EditPageIndex = ActiveTab();
        return;
    }
    HideEditors();
    CommitForSelection(grid);
    switch (how) {
    case RowSelection::AskList:
        if (FillFor(grid, row)) OpenList(grid, col, row);
        else OpenBox(grid, col, row);
        break;
    case RowSelection::ListOrNothing:
        if (FillFor(grid, row)) OpenList(grid, col, row);
        break;
    case RowSelection::EditBox: OpenBox(grid, col, row); break;
    default: break;
    }
    if (RevalidateOnSelect == 1) RevalidateOnCellSelect(grid);
    EditPageIndex = ActiveTab();
}

void SelectFamilyF(int grid, int col, int row)
{
    CommitForSelection(grid);
    HideEditors();
    if (!FamilyFRowEditable(grid, row, FormGridAccess())) {
        EditGrid = grid;
        EditEditor = static_cast<int32_t>(OverlayEditor::None);
    } else if (FillOptionsGrids22To27(grid, row)) {
        OpenList(grid, col, row);
    } else {
        OpenBox(grid, col, row);
    }
    EditPageIndex = ActiveTab();
}

}  // namespace

void TForm1::StringGridSelectCell(int grid, TObject*, int ACol, int ARow, bool&)
{
    if (IsFamilyFGrid(grid)) SelectFamilyF(grid, ACol, ARow);
    else SelectFamiliesAToE(grid, ACol, ARow);
}

std::optional<std::string> PendingEditText()
{
    if (!Form1 || EditGroupOf(EditGrid) == 0 || RowTakesNoEdit(EditGrid, EditRow)) return std::nullopt;
    switch (static_cast<OverlayEditor>(EditEditor)) {
    case OverlayEditor::List: {
        TComboBox* combo = Form1->ComboBox1;
        return ListChoiceText(EditGrid, EditRow, FormGridAccess().Name(EditGrid, EditRow), combo->ItemIndex,
                              combo->Items.Count());
    }
    case OverlayEditor::Box: return std::string(Form1->Edit1->Text);
    default: return std::nullopt;
    }
}

#define CALIVO_FILLER(n) \
    bool FillOptionsGrid##n(int row) { return ShowList(OptionListForRow(n, row, FormGridAccess(), ModelCode)); }
CALIVO_FILLER(1)
CALIVO_FILLER(2)
CALIVO_FILLER(4)
CALIVO_FILLER(5)
CALIVO_FILLER(7)
CALIVO_FILLER(8)
CALIVO_FILLER(9)
CALIVO_FILLER(16)
CALIVO_FILLER(17)
CALIVO_FILLER(18)
CALIVO_FILLER(19)
#undef CALIVO_FILLER

// The family D fillers are chosen by the caller from the model code; each reads its own table.
bool FillOptionsGrid13Low(int row) { return ShowList(OptionListForRow(13, row, FormGridAccess(), 500)); }
bool FillOptionsGrid13High(int row) { return ShowList(OptionListForRow(13, row, FormGridAccess(), 501)); }
bool FillOptionsGrid14Low(int row) { return ShowList(OptionListForRow(14, row, FormGridAccess(), 500)); }
bool FillOptionsGrid14High(int row) { return ShowList(OptionListForRow(14, row, FormGridAccess(), 501)); }

bool FillOptionsGrids22To27(int grid, int row)
{
    return ShowList(FamilyFOptionList(grid, row, FormGridAccess(), FamilyNumber));
}
