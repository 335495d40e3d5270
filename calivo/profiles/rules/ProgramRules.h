#pragma once
// The ramp/soak program of the program models: the register map behind the program grid, the
// display texts of every register, the parsers that turn an edited text back into a register
// value, and the 1500-byte program backup image. Plain data in and out; the program editor
// window glues them to its grid, the register link and the file dialogs.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Register map ------------------------------------------------------------------------

inline constexpr int ProgramFirstRegister = 161;
inline constexpr int ProgramRegisterCount = 62;   // 161 to 222
inline constexpr int ProgramSegmentCount = 16;
inline constexpr int ProgramGlobalCount = 14;     // 161 to 174: PROF ... STAT
// Registers 8 (input type), 9 (unit) and 10 (decimal point) steer the display.
inline constexpr int ProgramSettingsRegister = 8;
inline constexpr int ProgramSettingsCount = 3;
// Registers 9 to 14: unit, decimal point, (11, 12 unused), set-point low and high limit.
inline constexpr int ProgramLimitsRegister = 9;
inline constexpr int ProgramLimitsCount = 6;
// Set points travel as value + 19999.
inline constexpr int SetPointOffset = 19999;

inline constexpr int ProgramGridCols = 12;
inline constexpr int ProgramGridRows = 19;

// The grid cell of one register: its VALUE column and row (the NAME is one column left, the
// ADDR two).
struct ProgramCell {
    int Col = 0;
    int Row = 0;
    bool operator==(const ProgramCell&) const = default;
};

// Where register `reg` (161 to 222) stands in the grid.
ProgramCell ProgramCellOfRegister(int reg);
// The label of segment n: "1" to "9", then "A" to "G".
std::string SegmentLabel(int n);
// The mnemonic of register `reg` (161 to 222): "PROF" ... "STAT", "TSP1" ... "SKTG".
std::string ProgramRegisterName(int reg);
// The VALUE cells of segment n (1 to 16): TSP, RPT, SKT.
std::array<ProgramCell, 3> SegmentCells(int n);
// The first of segment n's three registers.
inline int SegmentFirstRegister(int n) { return 175 + 3 * (n - 1); }

// What a cell of the program grid holds; the window's grid and tests' pages both implement it.
class ProgramCells {
public:
    virtual ~ProgramCells() = default;
    virtual std::string Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const std::string& text) = 0;
};

// Headers, ADDR and NAME texts of the whole grid; the VALUE cells are left as they are.
void LabelProgramGrid(ProgramCells& cells);

// ---- Display ------------------------------------------------------------------------------

// The controller settings that steer the display and the write; absent when their read did not
// complete.
struct ProgramSettings {
    int InputType = 0;
    int Unit = 0;
    int DecimalPoint = 0;
};

// value × 10^-decimals in general format (decimals -1 to 3); any other count gives "".
std::string FormatWithDecimals(std::int32_t value, std::int32_t decimals);
// Decimal HHMM as "HH.MM"; from 10000 on only the first four digits count ("12.34" for 12345).
std::string FormatProgramTime(std::int32_t value);
// Seconds as "MM.SS" (minutes without a limit: 6000 gives "100.00").
std::string FormatSecondsAsMmSs(std::int32_t seconds);
// A cycle count; exactly 10000 reads "INFI" (endless).
std::string FormatCycleCount(std::int32_t value);

// The option text that a register's low byte selects (`entry` 0 to 5 of the program option
// table), or for STEP (entry 6) the step text of step code `lowByte`. A slot without a text is
// "", a byte past the table's slots is shown as the placeholder of an unshowable value.
std::string ProgramOptionText(int entry, int lowByte);
std::string StepText(int lowByte);

// Fills every VALUE cell of a register from the 124 register bytes (register 161 first, high
// byte first). Cells whose format needs a setting that is unknown show the placeholder of an
// unshowable value, so a later write refuses them instead of sending a misread value.
void ShowProgramRegisters(const unsigned char* bytes, const std::optional<ProgramSettings>& settings,
                          ProgramCells& cells);

// ---- Editing ------------------------------------------------------------------------------

// The fixed item list of the option row named `name` ("PROF" ... "PFR", "STEP"); for "STEP" it
// depends on the PROF cell's text. Empty when the name has no list (or PROF selects none).
std::vector<std::string> ProgramOptionItems(std::string_view name, std::string_view profText);
// The first and last segment of program PROF 1 to 7; {0, -1} (none) for any other value.
struct SegmentRange {
    int First = 0;
    int Last = -1;
};
SegmentRange SegmentsOfProgram(int prof);

// ---- Parsers of the write: the register value as decimal text, "-1" when refused ----------

inline constexpr std::string_view RefusedValue = "-1";

std::string ParseStepOption(std::string_view text);
// "" when the combination of input type, unit and decimal point gives no limits.
std::string ParseHoldbackLimit(std::string_view text, int inputType, int dp, int unit);
std::string ParseMmSsToSeconds(std::string_view text);
std::string ParseDecimalTime(std::string_view text);
std::string ParseSetPointRaw(std::string_view text, int dp, int lowLimit, int highLimit);
bool IsNumberText(std::string_view text);

// ---- Backup image ------------------------------------------------------------------------

inline constexpr std::size_t ProgramImageSize = 1500;
inline constexpr std::size_t ProgramImageUsed = 2 * ProgramRegisterCount;   // 124
using ProgramImage = std::array<unsigned char, ProgramImageSize>;

// An image of the 124 register bytes, the rest zero.
ProgramImage MakeProgramImage(const unsigned char* registerBytes);
// The file name a backup or export is saved under: `extension` added unless it occurs in the
// name already (anywhere, case-sensitive: "P1.PST" becomes "P1.PST.pst").
std::string NameWithExtension(const std::string& chosen, std::string_view extension);
// Why the first bytes of a file (at most the 1500 of an image) cannot be shown as a program, or
// nothing when they can: any file that supplies the 124 register bytes loads, whatever follows
// them (a longer file, a profile backup); a shorter one would leave registers undefined.
std::optional<std::string> CheckProgramImage(const std::vector<unsigned char>& bytes);
