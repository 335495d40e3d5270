#pragma once

// The rules of Save File As, apart from the window: which validator and which family's grids a
// model code selects, which grid rows are captured into which records and how a row's VALUE
// text becomes the record's value, and how the chosen file name becomes the file written.
//
// Every model whose page the program can show has a section here, for a new file and over an
// existing one alike; a code without a section has no page to save, and the command says so.

#include "calivo/common/GridAccess.h"
#include "calivo/common/ParameterRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class SaveValidator { None, FamilyA, FamilyB, FamilyC, FamilyDLow, FamilyDHigh };

// 201-299 D low; 501-599 D high; every other code below 600 C; 601-1999 A; 3001-3499 B;
// every other code none.
SaveValidator SaveValidatorFor(int modelCode);

// One captured grid: rows FirstRow..LastRow (but SkipRows) fill records FirstRecord + row - 1.
struct SaveCaptureGrid {
    int Grid = 0;
    int LastRow = 0;
    int FirstRecord = 0;
    std::array<int, 2> SkipRows{};        // 0 = none
    std::array<std::string_view, 2> BplsNames{};  // mnemonics stored as -0.1 when the cell reads "BPLS"
    bool DateRow = false;                 // the record named "DATE" is stored as PackedDate
};

struct SaveSection {
    char Family = '?';
    int GridCount = 0;
    std::array<SaveCaptureGrid, 6> Grids{};
};

// F 2200-2399, 4200-4499, 6001-8999; A 601-1999; B 3001-3499; E 3501-3599, 3701-3899;
// D 201-299, 501-599, 3601-3699; C every other code from 1 to 599. nullptr (no page to save)
// for 0 and below (no model), 600, 2000-2199, 3000, 3500, 3600, 3700, 3900-4199, 4500-6000 and from 9000 on.
const SaveSection* SaveSectionFor(int modelCode);

// The save image: `table` with the Value of every captured record taken from its row. A record
// named "RESERVED" keeps the table's value; a BPLS mnemonic whose cell reads "BPLS" is stored
// as -0.1; the DATE record of a grid that has one is stored as `packedDate`; any other row's
// text is read as a real. A text that is not a number throws EConvertError (nothing is built).
ParameterImage CaptureSaveImage(const SaveSection& section, const ParameterImage& table, const GridAccess& grids,
                                std::int32_t packedDate);

// The packed date a table holds in the DATE record of the section's date grid, when there is
// one and it is a whole number: what a save stores for that record again. Open File takes it
// as the date last shown, so that opening and saving a file keeps its date.
std::optional<std::int32_t> StoredPackedDate(const SaveSection& section, const ParameterImage& table);

// The file written for a chosen name: unchanged when it contains ".set" anywhere (letter case
// counts), else with ".set" appended.
std::string SaveTargetName(const std::string& chosen);

// A chosen name containing "default" anywhere (letter case counts) is refused: the default
// parameter files beside the program must not be overwritten.
bool IsProtectedSaveName(const std::string& chosen);

// The grids that have the overlay editor, whose pending edit a save commits.
bool GridHasOverlayEditor(int grid);
