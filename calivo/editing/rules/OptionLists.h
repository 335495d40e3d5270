#pragma once
// Which VALUE cells are picked from a list, and the list itself. A row is an option row when its
// NAME equals the mnemonic of an entry of its family's option table; the list then holds the
// entry's texts of slots 0 to OptionCount - 1, so an item's index is the option number. Some
// grids withhold options for the connected model: an option in the middle of a list keeps its
// place as a blanked item, one at the end is left out.
//
// The lists are derived from the option tables as built, never written back into them: an
// option withheld for one model (or while another cell reads one value) is offered again as
// soon as the model or that cell changes, without waiting for the catalogue to be rebuilt. The
// option counts are read at call time, so the model set-up's count changes apply.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calivo/common/GridAccess.h"

using OptionList = std::vector<std::string>;

// The list of row `row` of grid 1, 2, 4, 5, 7, 8, 9, 13, 14 or 16 to 19, or nothing when the row
// is typed into the edit box (its NAME is no mnemonic of the searched entries, or O1FT/O2FT is
// typed while the cell that governs it says so). `modelCode` picks the family D table for grids
// 13 and 14 (500 or less: the first one) and the family C variants of grid 8. Any other grid
// has no list.
std::optional<OptionList> OptionListForRow(int grid, int row, const GridAccess& grids, int modelCode);

// The same for the family F grids 22 to 27, whose variants follow the model's family number.
// Nothing for a family number outside family F or a grid outside 22 to 27.
std::optional<OptionList> FamilyFOptionList(int grid, int row, const GridAccess& grids, int familyNumber);

// True when `number` is one of family F's family numbers.
bool IsFamilyFNumber(int number);

// Whether two option texts name the same option: the same number and the same word, however
// many blanks stand between them ("20  EIFN" and "20 EIFN"). Blank items match only blank items.
bool SameOptionText(std::string_view a, std::string_view b);
