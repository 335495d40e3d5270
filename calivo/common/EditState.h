#pragma once
// The edit state of the overlay editors and the shared validation flags.
//
// EditGrid, EditCol and EditRow name the cell the pending overlay edit belongs to (EditGrid 0:
// none; 3 at start, a grid without editor, so the first selection commits nothing) and
// EditPageIndex the device tab active when the last cell selection ended. EditEditor says which
// overlay editor holds the pending edit (OverlayEditor in rules/CellEditing.h: 0 none, 1 ComboBox1,
// 2 Edit1). Whatever hides the editors other than a cell selection must drop the pending edit:
// DropPendingEdit() in services/PendingEdit.h does both.
#include <cstdint>

extern int32_t EditGrid;        // grid of the pending overlay edit, 0 for none
extern int32_t EditCol;
extern int32_t EditRow;
extern int32_t EditPageIndex;
extern int32_t EditEditor;      // the overlay editor that holds the pending edit
extern int32_t RevalidateOnSelect;
extern int32_t OutOfRangeActive;

void ResetEditState();
