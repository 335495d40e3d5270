#pragma once

// Register value formatting: turns the 16-bit holding-register words of a controller into the
// texts of the VALUE column, and owns the per-parameter decimal rules that the editors and
// writers use on the way back. The grid decoders call these row by row; the validators use
// RescaleDecimalText and DecimalClassOfParameter; the encoders read the format-code tables.
//
// The operations read the mnemonic (NameText) of a ParameterTable record, the module state of
// FormatState.h and the register images; their only stores are PackedDate (FormatDateRegister)
// and WholeNumberFlag (the decimal classes). A text that does not parse throws EConvertError to
// the calling decoder. Values the controller's settings do not let us show (a decimal index
// outside its scaling array, a record index outside the table, an overflow) come out as
// UnshowableValueText, which the formatting steps pass through unchanged.

#include "calivo/common/FormatState.h"
#include "calivo/common/FormatTables.h"
#include "calivo/common/NumberText.h"

#include <cstdint>
#include <string>

// A decimal class outside -1 to 3: RescaleDecimalText then leaves its output untouched and
// ScaleByDecimalPoint leaves the value unscaled.
inline constexpr int NoDecimalClass = 99;

// The engineering value of a register word as a number text. The pair (low, high) is
// ScaleTable[selector][decimalIndex] when RangeLow truncated is a selector (1, 2, 4, 5, 6, 7),
// otherwise (RangeLow, RangeHigh); value = low + (high - low) * (1/65535) * raw. An O1FT record
// while Reg14Low is 0, and an O2FT record while Out2Low is 1 to 7, give the raw word unscaled.
// A decimal index of 5 on a selector whose array stops at 4 takes that array's one-decimal
// pair (index 4); any other index the array lacks gives UnshowableValueText.
//
// The decimal index travels as its own type: the two argument orders below would otherwise let
// an int and a double change places without a word from the compiler.
struct DecimalIndex {
    constexpr explicit DecimalIndex(int value) : Value(value) {}
    int Value;
};
std::string ScaleRegisterValue(std::uint8_t high, std::uint8_t low, int record, DecimalIndex decimalIndex,
                               double rangeLow, double rangeHigh);

// The same operation with the family D decoders' argument order.
std::string ScaleRegisterValue2(std::uint8_t high, std::uint8_t low, int record, double rangeLow,
                                double rangeHigh, DecimalIndex decimalIndex);

// Display text of a family A or B value by its record's mnemonic: " " stays " "; O1FT and O2FT
// show their output kind ("1" for an even raw word, "0" for an odd one) or one place with
// "BPLS" for a negative value; hysteresis, band and fixed one-place rows one place; PROG
// unrounded; cold-junction rows two places; every other row `decimals` places (0 to 3; any
// other count shows the value's own text).
std::string FormatParameterValue(const std::string& valueText, int decimals, int record);

// The same for family D, without the O1FT/O2FT rules. Its hysteresis and band rows are shown
// with one place while the family D controller has a sensor input (InputDecimalCode 4, which
// its reader sets from the controller's own input type, below 13).
std::string FormatParameterValue2(const std::string& valueText, int decimals, int record);

// "year.month.day" of a packed date register value (an integer text); stores the value in
// PackedDate. 3795 gives "10.3.14", 0 gives "0.1.1".
std::string FormatDateRegister(const std::string& valueText);

// Decimals of family C record `record` from FormatCodeTableC and FamilyCSettings; sets
// WholeNumberFlag to 1 only when the IN1 rule asks for a whole-number display. A record outside
// the table gives NoDecimalClass.
int DecimalClassOfParameter(int record);

// Decimals of family E register `reg` (RegisterImageE), family E second variant
// (RegisterImageE2) and family F (RegisterImageF); each clears WholeNumberFlag. NoDecimalClass
// where the code gives no class or the register is outside the table.
int DecimalClassOfParameter2(int reg);
int DecimalClassOfParameter3(int reg);
int DecimalClassOfParameter4(int reg);
