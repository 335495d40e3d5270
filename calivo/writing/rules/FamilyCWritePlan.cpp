/*
 * Turns grids 7 to 9 into the family C write as data. EncodeFamilyCEntries scales every cell into
 * one entry per register, FamilyCWord subtracts the record's RangeLow to give the word sent, and
 * FamilyCWriteSteps gives the fixed order of requests. The remaining functions build the message
 * of a device error number and the single report of refused single registers. Record n + 1 of the
 * table belongs to register n throughout.
 */
#include "calivo/writing/rules/FamilyCWritePlan.h"

#include <cstddef>

#include "calivo/common/NumberText.h"
#include "calivo/editing/rules/Encoders.h"

namespace {

// The output-fault rows whose value may read "BPLS" (break: -0.1).
bool MayReadBreak(int grid, const ParameterRecord& record)
{
    return (grid == 8 && record.NameString() == "O1FT") || (grid == 9 && record.NameString() == "O2FT");
}

}  // namespace

std::array<int, FamilyCEncodedRegisters> EncodeFamilyCEntries(const FamilyCCellText& valueOf,
                                                              const ParameterImage& table,
                                                              const FamilyCDecimals& decimalsOf)
{
    std::array<int, FamilyCEncodedRegisters> entries{};
    const auto number = [&](int reg) {
        // Register n maps to a grid and row: 30 gives grid 8, row 4, and 68 gives grid 9, row 15
        // (SPMD).
        const int grid = 7 + reg / 27;
        const std::string text = valueOf(grid, reg % 27 + 1);
        // Any other "BPLS" reaches StrToFloat and raises EConvertError, as any non-numeric text
        // does.
        if (text == "BPLS" && MayReadBreak(grid, table[static_cast<std::size_t>(reg) + 1]))
            return -0.1;
        return StrToFloat(text);
    };
    for (int reg = 0; reg < FamilyCEncodedRegisters; ++reg)
        entries[static_cast<std::size_t>(reg)] = ScaleByDecimalPoint(decimalsOf(reg + 1), number(reg));
    // With the set point taken from PV2 the controller keeps the input 2 scale with one decimal.
    if (entries[FamilyCSetPointModeRegister] == 4)
        for (int reg : {45, 46})
            entries[static_cast<std::size_t>(reg)] = ScaleByDecimalPoint(1, number(reg));
    return entries;
}

int FamilyCWord(const std::array<int, FamilyCEncodedRegisters>& entries, const ParameterImage& table, int reg)
{
    // entries.at throws std::out_of_range for a register outside 0 to 73.
    return FamilyCRegisterValue(entries.at(static_cast<std::size_t>(reg)),
                                table[static_cast<std::size_t>(reg) + 1].RangeLow);
}

std::vector<FamilyCStep> FamilyCWriteSteps(int modelCode, bool setPointModeIsPv2)
{
    std::vector<FamilyCStep> steps;
    // Registers 54 to 73 (grid 9's rows) go first. Eight of the steps below advance the bar, and
    // only the singles can be refused without ending the run.
    steps.push_back({54, 20, false, true});
    // Input types, units and decimal points of both inputs, one register each.
    for (int reg : {35, 36, 37, 42, 43, 44})
        steps.push_back({reg, 1, true, reg == 44});
    steps.push_back({32, 3, false, true});
    steps.push_back({38, 4, false, true});
    // Only model codes 1 to 99 add register 47, as a single that does not advance the bar.
    if (modelCode > 0 && modelCode < 100)
        steps.push_back({47, 1, true, false});
    steps.push_back({45, 2, false, true});
    steps.push_back({48, 6, false, true});
    // Under PV2 the controller keeps its own set point 1 (register 0).
    steps.push_back(setPointModeIsPv2 ? FamilyCStep{1, 13, false, true} : FamilyCStep{0, 14, false, true});
    // The two last digits of the code decide: 2437 sends 14 to 24 (11 registers), 2436 sends 15 to
    // 24 (10); both blocks end at 24.
    steps.push_back(modelCode % 100 >= 37 ? FamilyCStep{14, 11, false, true} : FamilyCStep{15, 10, false, true});
    return steps;
}

std::optional<DeviceErrorMessage> FamilyCDeviceErrorMessage(int number)
{
    switch (number) {
    // Numbers 8, 9, 13 and any not listed give no message; 5 gives the title "Er 5".
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 12: case 14: case 15: {
        const std::string title = "Er " + std::to_string(number);
        return DeviceErrorMessage{title + ": See Document NO.UMMorvikAB for Corrective act.", title};
    }
    default:
        return std::nullopt;
    }
}

std::string FamilyCNotWrittenText(const std::vector<int>& registers)
{
    std::string text;
    // Each register gets its own line before the closing sentence; an empty list gives the plural
    // sentence alone, since its size is not 1.
    for (int reg : registers)
        text += "Addr " + std::to_string(reg) + " value incorrect.\n";
    text += registers.size() == 1 ? "This register was not written; the others were written."
                                  : "These registers were not written; the others were written.";
    return text;
}
