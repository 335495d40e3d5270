#pragma once

// Whole-page validation of families A to D on the main window's grids. Before a page is written
// or saved, its family's validator tests every VALUE cell of the family's editable grids:
//   - a text that is not a number, a forbidden option or a forbidden combination is refused with
//     one message box (error icon, no owner window) and the result false;
//   - values outside their limits are flagged in RangeFlags without a message; Timer1 is then
//     enabled, so the flagged rows blink, and the result is false;
//   - a page without findings clears RevalidateOnSelect, stops the blink, hides the out-of-range
//     label and gives true.
// An enabled Timer1 therefore means that the page validated last holds values out of range.
// The rules themselves are in ValidationCore.h.

#include <array>
#include <cstdint>

// One flag per validated row, by record index: 1 when the row failed its limits in the latest
// validation of its family. Entry 0 is never set.
struct RangeFlagArrays {
    std::array<std::uint8_t, 53> FamilyA{};  // grid 1 rows 1-27, grid 2 rows 1-25
    std::array<std::uint8_t, 53> FamilyB{};  // grid 4 rows 1-27, grid 5 rows 1-25
    std::array<std::uint8_t, 81> FamilyC{};  // grids 7, 8 rows 1-27, grid 9 rows 1-4
    std::array<std::uint8_t, 52> FamilyD{};  // grid 13 rows 1-27, grid 14 rows 1-24
};

extern constinit RangeFlagArrays RangeFlags;

// Sets every entry of all four arrays to 0. Every validator starts with it, whatever its family.
void ClearRangeFlags();

bool ValidateGrids1And2();        // family A
bool ValidateGrids4And5();        // family B
bool ValidateGrids7To9();         // family C
bool ValidateGrids13And14Low();   // family D, model codes up to 500
bool ValidateGrids13And14High();  // family D, model codes above 500

// What a cell selection in `grid` runs while RevalidateOnSelect is 1: the family's validator for
// grids 1, 2, 5, 7, 8, 9, 13 and 14 (13 and 14: the Low validator while ModelCode is 500 or less,
// the High one above), its result ignored; nothing for any other grid (grid 4 included).
void RevalidateOnCellSelect(int grid);
