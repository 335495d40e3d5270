#pragma once
// The rules of the overlay cell editor, as data per grid. The parameter grids never edit in
// place: a selected VALUE cell gets the list (ComboBox1) or the edit box (Edit1) laid over it,
// and what the user picks or types there is the pending edit, written into its cell only when
// the next selection (or a write or file command) commits it.
//
// Groups: a selection commits only a pending edit of the grids shown together with its own grid
// (one model family's page), and only while the same device tab is active.
#include <optional>
#include <string>

#include "calivo/common/GridAccess.h"

// The editor a pending edit lives in. Its value is what EditEditor (EditState.h) holds.
enum class OverlayEditor { None = 0, List = 1, Box = 2 };

// The family page a grid belongs to for editing (1 A, 2 B, 3 C, 4 D, 5 E, 6 F), or 0 for a grid
// without editor (3, 6, 10, 11, 12, 15, 21) or no grid at all.
int EditGroupOf(int grid);
inline bool IsFamilyFGrid(int grid) { return grid >= 22 && grid <= 27; }

// What selecting row `row` of grid `grid` does before any list is asked for.
enum class RowSelection {
    Ignored,            // nothing happens at all: the editor stays where it is, nothing is committed
    OpensNothing,       // the pending edit is committed, then no editor opens
    AskList,            // a list when the row is an option row, otherwise the edit box
    ListOrNothing,      // a list when the row is an option row, otherwise no editor
    EditBox,            // always the edit box
};
RowSelection RowSelectionOf(int grid, int row, int modelCode);

// Rows whose value is shown for information only: even when a list opens there, the choice is
// never written into the cell.
bool RowTakesNoEdit(int grid, int row);

// The item a list opens on, from the cell's VALUE text. As a rule the text is the option number
// as a whole number, and a text that is not one raises EConvertError (the selection stops with
// the class library's error box). Exceptions by cell: O1FT (grids 1 and 4) and O2FT (grids 2 and
// 5) open on 0 or 1, any other text on 0 ("BPLS" included); grid 8 row 16 opens "20" on item 8;
// A1FN of grid 23 and A4FN of grid 24 open a value v above 9 on item v - 2 (those lists have no
// options 10 and 11). A number that is no item of the list opens with no item chosen (-1).
int OpeningItem(int grid, int row, const std::string& name, const std::string& valueText, int itemCount);

// The VALUE text that choosing item `item` commits, or nothing when no item is chosen (-1, or
// an index beyond the list): a list without a choice leaves its cell as it was. As a rule the
// item index itself; grid 8 row 16 item 8 commits "20", and A1FN of grid 23 and A4FN of grid 24
// commit items above 9 as item + 2.
std::optional<std::string> ListChoiceText(int grid, int row, const std::string& name, int item, int itemCount);

// Family F: whether a selected row may be edited at all. A reserved row ("RESVD"), a blank row,
// a row whose register is read-only ("R" in its record) and a row whose ADDR cell names no
// register of the parameter table get no editor. The register of a row is the number in its
// ADDR cell; its record is that number + 1.
bool FamilyFRowEditable(int grid, int row, const GridAccess& grids);
