#pragma once
// The family F write rules. Family F has no whole-page validator: before it writes a register,
// the family F write asks whether the register's new value obeys the controller's rules
// (CheckParameterRule) and whether the register is to be written at all with the model's family
// number and the current settings of the other parameters (IsParameterWritable).
//
// The rules see register values as the family F encoder makes them from the grids (E(n)), so
// they judge what is in the grids at the moment of the question, edits not yet written
// included. They keep no state and change nothing. A cell that is not a number makes E(n)
// throw the encoder's conversion error, which passes through to the caller.
#include <functional>

#include "calivo/common/ParameterRecord.h"

struct FamilyFRuleContext {
    // E(n): the register value of family F register n (0 to 155) from its VALUE cell.
    std::function<int(int reg)> ValueOf;
    // The model's parameter table: register n is described by record n + 1.
    const ParameterImage* Table = nullptr;
    // The family number of the connected model (22, 23, 42, 44, 62, 72, 73, 82 to 85).
    int FamilyNumber = 0;
};

// The family F registers (0 to 155).
inline constexpr int FamilyFRegisterCount = 156;

// The largest value a 16-bit register holds.
inline constexpr int LargestRegisterWord = 65535;

// True when `value` may be written to register `reg`. Refused: a negative value, a reserved or
// read-only register, a value that does not fit a register or its record's range, and the
// per-register rules of the controller (limits against limits, times, alarm and event values).
bool CheckParameterRule(const FamilyFRuleContext& context, int reg, int value);

// True when register `reg` is to be written with the model's family number and the current
// values of the settings that enable it (alarm functions, option slots, event inputs...).
bool IsParameterWritable(const FamilyFRuleContext& context, int reg);

// True when `value` (a register value: 19999 plus the limit in tenths) lies inside the sensor
// range of the current input type (register 8) in the current unit (register 9). A linear input
// (input type 15 and above) has no sensor limits: true. An input type below 0, or the unit PU
// (or any unit other than degrees C and F): false.
bool CheckSensorRange(const FamilyFRuleContext& context, int value);

// The sensor limits of input types 0 to 14: low and high in degrees C and in degrees F.
struct SensorRange {
    double LowC;
    double HighC;
    double LowF;
    double HighF;
};
inline constexpr int SensorInputTypeCount = 15;
const SensorRange& SensorRangeOf(int inputType);
