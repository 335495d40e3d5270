#pragma once
// What the family C write sends, as data: every value of grids 7 to 9 scaled by its number of
// decimals (the entries), the register words (entry minus the record's RangeLow) and the fixed
// order of blocks and single registers. After the write the controller's device error register
// is read and some error numbers are shown with the document that describes the remedy.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calivo/common/ParameterRecord.h"

// Registers 0 to 73 are the ones the family C write may send (grid 7 rows 1 to 27, grid 8 rows
// 1 to 27, grid 9 rows 1 to 20).
inline constexpr int FamilyCEncodedRegisters = 74;
inline constexpr int FamilyCProgressMaximum = 9;
inline constexpr int FamilyCSetPointModeRegister = 68;   // SPMD, grid 9 row 15; 4 is PV2
inline constexpr int FamilyCDeviceErrorRegister = 139;

// The VALUE text of a row of grids 7 to 9, and the number of decimals of a record
// (DecimalClassOfParameter over the settings being written).
using FamilyCCellText = std::function<std::string(int grid, int row)>;
using FamilyCDecimals = std::function<int(int record)>;

// The scaled values by register: register n from grid 7 + n div 27, row n mod 27 + 1. "BPLS" in
// an O1FT row of grid 8 or an O2FT row of grid 9 stands for -0.1. With SPMD at 4 (PV2) registers
// 45 and 46 keep one decimal whatever their class. A text that is not a number raises
// EConvertError; a value that does not fit a register, EValueRangeError.
std::array<int, FamilyCEncodedRegisters> EncodeFamilyCEntries(const FamilyCCellText& valueOf,
                                                              const ParameterImage& table,
                                                              const FamilyCDecimals& decimalsOf);

// The register word of register `reg`: its entry minus the RangeLow of its record (0 to 65535,
// else EValueRangeError).
int FamilyCWord(const std::array<int, FamilyCEncodedRegisters>& entries, const ParameterImage& table, int reg);

// One request of the family C write.
struct FamilyCStep {
    int Start = 0;
    int Count = 0;
    bool Single = false;          // a single register: a refusal is noted and the run goes on
    bool AdvancesProgress = false;
    bool operator==(const FamilyCStep&) const = default;
};

// The requests in order, for a model code and whether SPMD is 4.
std::vector<FamilyCStep> FamilyCWriteSteps(int modelCode, bool setPointModeIsPv2);

// The message of a device error number, or none for the numbers without one.
struct DeviceErrorMessage {
    std::string Text;
    std::string Title;
};
std::optional<DeviceErrorMessage> FamilyCDeviceErrorMessage(int number);

// One message for the single registers that the controller refused.
std::string FamilyCNotWrittenText(const std::vector<int>& registers);
