#pragma once
// The overlay editors of the main window (ComboBox1 and Edit1) and their pending edit, for the
// commands that work on the grids beside the cell selection.
#include <optional>
#include <string>

#include "calivo/services/PendingEdit.h"   // DropPendingEdit

// The VALUE text the pending edit stands for, as a cell selection would commit it into cell
// (EditCol, EditRow) of grid EditGrid: the chosen item of the list as its option number, or the
// edit box's text unchanged. Nothing when no edit is pending, when its row takes no edit, or
// when the list has no chosen item (a value that was no item of the list and was left alone).
// The active tab is not looked at.
std::optional<std::string> PendingEditText();

// The option-list fillers: for an option row (true) ComboBox1's items now hold the row's list;
// for any other row (false) the items are left as they were.
bool FillOptionsGrid1(int row);
bool FillOptionsGrid2(int row);
bool FillOptionsGrid4(int row);
bool FillOptionsGrid5(int row);
bool FillOptionsGrid7(int row);
bool FillOptionsGrid8(int row);
bool FillOptionsGrid9(int row);
bool FillOptionsGrid13Low(int row);
bool FillOptionsGrid13High(int row);
bool FillOptionsGrid14Low(int row);
bool FillOptionsGrid14High(int row);
bool FillOptionsGrid16(int row);
bool FillOptionsGrid17(int row);
bool FillOptionsGrid18(int row);
bool FillOptionsGrid19(int row);
bool FillOptionsGrids22To27(int grid, int row);
