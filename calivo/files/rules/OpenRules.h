#pragma once

// The rules of Open File, Compare File and the FileSet view, apart from the window: whether a
// file image is a sound parameter file, the model code it carries, which kind of file it is,
// whether it belongs to the connected controller, which family's grids show it and what they
// show.
//
// Model codes travel in a file as a value divided by 100 ("PROG" 2.01 for 201). The product
// with 100 is rounded to the nearest whole number, since 100 x 2.01 is 200.99999999999997 in
// binary. A value that gives no model code (not finite, or outside a controller's 16-bit
// register) makes the file unusable rather than a wild model code.

#include "calivo/common/GridAccess.h"
#include "calivo/common/ParameterLoader.h"
#include "calivo/common/ParameterRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The highest model code a controller can report (a 16-bit register).
inline constexpr int HighestModelCode = 65535;

// Round(100 x value) when it is a model code (0 to 65535), else nothing.
std::optional<int> ModelCodeOfValue(double value);

// Why an image read from a file cannot be used, or an empty text when it can: a text field
// without its terminator (the texts of a parameter record are NUL-terminated inside their
// fields; the terminator of "RW" is the byte after the access field).
std::string FindMalformedRecord(const ParameterImage& image);

// The "PROG" records of records 0..lastRecord, the last one deciding.
struct ProgModel {
    bool Found = false;      // some record is named "PROG"
    bool Valid = false;      // the last one carries a model code
    int Code = 0;            // that code
    int Record = -1;         // the last "PROG" record
    double Value = 0.0;
};
ProgModel FindProgModel(const ParameterImage& image, int lastRecord = 159);

enum class FileKind {
    Record72,   // the model value sits in record 72 (a fraction such as 6.19)
    Record141,  // the model value sits in record 141
    Short,      // neither: the family D layout, matched by records 64 and 68
};

struct FileClassification {
    FileKind Kind = FileKind::Short;
    double Record72Value = 0.0;
    bool Fractional = false;               // record 72's value is not a whole number text
    std::optional<int> ProvisionalCode;     // the model code an offline open takes from it
};

// Which table of provisional codes a command uses: Open File's full table, or Compare File's
// two rows (5 < v < 20: 619; v > 30: 3300).
enum class ProvisionalTable { Open, Compare };

FileClassification ClassifyFile(const ParameterImage& image, ProvisionalTable table);

// Whether a file of this classification belongs to the connected controller of `modelCode`,
// by the series (hundreds) of the model values: Open File's table or Compare File's.
bool OpenFileMatches(const FileClassification& file, const ParameterImage& image, int modelCode);
bool CompareFileMatches(const FileClassification& file, const ParameterImage& image, int modelCode);

// The model code Compare File takes offline from "PROG" records 0..149: the whole part of the
// value, times 100 when that is 3700 or less; the last valid record decides. Nothing when no
// record gives one (Valid false).
ProgModel CompareOfflineModelCode(const ParameterImage& image);

// The model code an offline open takes from a file without a model value (a short file).
inline constexpr int ShortFileModelCode = 217;

// How one family's grids show a file: records 1..LastRecord are copied, grid k (in order) shows
// rows 1..Rows[k], placed at PageControl1.Left + LeftOffsets[k].
struct FileDisplay {
    char Family = '?';
    int LastRecord = 0;
    int GridCount = 0;
    std::array<int, 6> Grids{};
    std::array<int, 6> Rows{};
    std::array<int, 6> LeftOffsets{};
    bool ShowsReservedAsResvd = false;
    // The grid and mnemonic whose value -0.1 shows as "BPLS" (grid 0 = none), two at most.
    std::array<int, 2> BplsGrids{};
    std::array<std::string_view, 2> BplsNames{};
};

// Open File: F 2200-2399, 4200-4499, 6200-6299, 7200-7399, 8200-8599; D 201-299, 501-599,
// 3601-3699; C below 500; E 3501-3599, 3701-3899; B 3001-3499; A 601-1999; else nullptr.
const FileDisplay* OpenDisplayFor(int modelCode);
// Compare File: Open File's families A to E; no F.
const FileDisplay* CompareDisplayFor(int modelCode);
// The FileSet view: Open File's table.
const FileDisplay* FileSetDisplayFor(int modelCode);

// The grids a display fills, by number.
bool DisplayUsesGrid(const FileDisplay& display, int grid);

// Records 1..LastRecord of `file` into `table`, whole records.
void CopyDisplayedRecords(const FileDisplay& display, const ParameterImage& file, ParameterImage& table);

// Records 1..159 of `file` into `table`: every record but record 0, which no command copies.
void CopyRecordsFromFirst(const ParameterImage& file, ParameterImage& table);

// Compare File's rule: record m of `file` replaces record m of `table` when its Value differs
// from record m of `compare`.
void TakeDifferingRecords(const FileDisplay& display, const ParameterImage& file, const ParameterImage& compare,
                          ParameterImage& table);

// The header row and the ADDR, NAME and VALUE cells of every filled row, from `table`.
std::vector<GridCellText> DisplayTexts(const FileDisplay& display, const ParameterImage& table);
// The same texts written into the grids.
void WriteDisplayTexts(const FileDisplay& display, const ParameterImage& table, GridAccess& grids);
