#pragma once

// The core of LoadParameterFile, the loader that the model set-up runs once per set-up: read
// the model's default parameter file into the parameter table, set RegisterCount, adjust some
// records and option counts by model variant, and produce the texts of the grids' header row and
// ADDR and NAME columns. It works on plain data and names no widget: the user-interface wrapper
// (in the link subsystem) applies the grid texts to the real grids and turns a failed read into
// a message.
//
// Every test here is on the model code, never on FamilyNumber. The loader's blocks are its own
// ranges, which differ from the set-up's family table at the edges (600, 2200, 3500, 3700 and
// 4200 reach the loader through the set-up but match no block).

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/ParameterFile.h"
#include "calivo/common/ParameterRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Step 3: 601-2199: 80; 201-299: 67; 3601-3699: 67; 6001-8999: 160; 4201-4299: 160;
// 2201-2299: 160; 3301-3499: 80; any other code: 150 (first matching test wins).
std::int32_t RegisterCountForModel(int modelCode);

enum class LoaderBlock { None, A, B, C, D, E, F };

// Step 4: D 201-299, 501-599, 3601-3699; C every other code below 600; A 601-1999; B 3001-3499;
// E 3501-3599, 3701-3899; F 2201-2399, 4201-4499, 6001-8999; anything else None.
LoaderBlock LoaderBlockForModel(int modelCode);

// The grids a block fills, in order (g = 0, 1, 2 ...), the rows 1..RowsFilled of each, and
// whether a "RESERVED" record is shown as "RESVD" with a blank VALUE (blocks C, E and F) or
// with its name as stored (A, B and D).
struct LoaderBlockLayout {
    LoaderBlock Block;
    int GridCount;
    std::array<int, 6> Grids;
    std::array<int, 6> RowsFilled;
    bool ShowsReservedAsResvd;
};

// nullptr for LoaderBlock::None.
const LoaderBlockLayout* FindLoaderBlockLayout(LoaderBlock block);

// Step 5, the parameter records: the block's variant adjustments of the records just loaded
// (last two digits = modelCode % 100). A: below 23: MaxValue of record 39 := 1, records 27 and
// 35 named "RESERVED"; 28 or more: MaxValue of record 36 := 4. B: below 23 as A's first row.
// C: below 40: record 15 named "RESERVED" with limits -2000 and 65535. E: 3501-3599: records
// 125-127 writable A1DL, A2DL, A3DL of range 0 to 9959, records 52-56 and 86-101 named
// "RESERVED"; 3737-3799: records 124-128 writable MEO2, A1DL, A2DL, A3DL, MAEO of range 0 to
// 15, 9959, 9959, 9959, 15. F: records 11, 133 and 134 read-only. Other codes: no change.
void ApplyVariantRecordAdjustments(int modelCode, ParameterImage& table);

// Step 5, the option counts: A and B below 23: COMM (entry 13 of OptionTable1) offers 2
// options. F: SEL1 to SEL8 (entries 26 to 33 of OptionTable6) offer 35 options when the last
// two digits are 8 or more, else 34; "OFS1-Tervin" (entry 34) 3 when they are 15 or more,
// else 2. The next build of the catalogue restores the builders' counts.
void ApplyVariantOptionCounts(int modelCode, std::array<OptionEntry, 29>& optionTable1,
                              std::array<OptionEntry, 60>& optionTable6);

// One text for one grid cell: StringGrid<Grid>.Cells[Column][Row] := Text.
struct GridCellText {
    int Grid;
    int Row;
    int Column;
    std::string Text;

    bool operator==(const GridCellText&) const = default;
};

// Steps 6 and 7: the header row ("ADDR", "NAME", "VALUE") of each of the block's grids, then
// for each row r from 1 to 27, grid by grid, the ADDR and NAME cells of record 27 * g + r for
// every grid whose filled rows include r (plus a blank VALUE for a record shown as "RESVD").
// Empty for LoaderBlock::None.
std::vector<GridCellText> LoaderGridTexts(int modelCode, const ParameterImage& table);

struct ParameterLoadResult {
    ParameterFileReadResult File;
    LoaderBlock Block = LoaderBlock::None;
    std::vector<GridCellText> GridTexts;
};

// The whole loader on the given table and option tables:
//   1. read `path` into `table` (a failure leaves `table` unchanged, see ParameterFile.h);
//   2. registerCount := RegisterCountForModel(modelCode);
//   3. in the matched block: the option-count adjustments, and the record adjustments only when
//      the file was read (they belong to the records just read; a table that kept a previous
//      model's records is left as it was);
//   4. the grid texts from the table as it then stands.
ParameterLoadResult RunParameterLoader(int modelCode, const std::filesystem::path& path, ParameterImage& table,
                                       std::int32_t& registerCount, std::array<OptionEntry, 29>& optionTable1,
                                       std::array<OptionEntry, 60>& optionTable6);

// The same on the program's own ParameterTable, RegisterCount, OptionTable1 and OptionTable6.
ParameterLoadResult RunParameterLoader(int modelCode, const std::filesystem::path& path);
