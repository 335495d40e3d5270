#pragma once

// The value encoders: from the text a parameter shows in its VALUE cell to the value of its
// controller register, the way back of the register decoders. Each parameter is taken as a
// whole number, or scaled by a fixed factor or by the controller's decimal point and rounded
// half away from zero; a register whose range starts at -19999 carries the value plus 19999,
// and some negative values travel as their 16-bit two's complement.
//
// Encoding never guesses: a text that is not a number of the kind needed raises EConvertError
// ("'x' is not a valid integer value" / "... floating point value"), and a value whose register
// word would not fit 16 bits raises EValueRangeError, so nothing is ever written truncated.
// The encoders change nothing; they read the grids as they stand when called.

#include "calivo/common/ConvertError.h"
#include "calivo/common/GridAccess.h"
#include "calivo/common/ParameterRecord.h"

#include <functional>
#include <string>
#include <string_view>

// A value that cannot travel in a 16-bit register. A conversion error too, so callers that handle
// those refuse it the same way.
class EValueRangeError : public EConvertError {
public:
    explicit EValueRangeError(const std::string& message) : EConvertError(message) {}
};

// The smallest and largest results an encoder hands out: a signed or an unsigned 16-bit word.
// A caller takes the low 16 bits of the result as the register word (-1 is 0xFFFF).
inline constexpr int LowestRegisterResult = -32768;
inline constexpr int HighestRegisterResult = 65535;

// x rounded to a whole number, halves away from zero: x + 0.5 (or x − 0.5 for x of 0 and below)
// cut toward zero. The whole number is taken modulo 2^32 as a signed 32-bit integer, so the
// result is exact only within that range (2147483649.2 gives −2147483647); NaN gives 0.
double RoundHalfAway(double x);

// value × 10, × 100 or × 1000 for decimals 1, 2 or 3 (any other count: value × 1), rounded half
// away from zero. The rounding is decided on the 15-digit text of the product, so the value the
// user sees is the value written ((2, 1.15) gives 115, (2, 2.3) gives 230, (1, −0.1) gives −1).
// Throws EValueRangeError when the result lies outside −32768 to 65535 (or is not finite).
int ScaleByDecimalPoint(int decimals, double value);

// The register word of a family C parameter: its scaled value (ScaleByDecimalPoint) minus its
// record's RangeLow, a whole number. Throws EValueRangeError unless the word lies from 0 to
// 65535 and RangeLow is a whole number.
int FamilyCRegisterValue(int scaledValue, double rangeLow);

// The VALUE text of parameter p of a family's grids (its register number), as an encoder reads it.
using ParameterTextSource = std::function<std::string(int parameter)>;

// Family E: register k (0 to 134) by its code in FormatCodeTableE; parameter 10 is the decimal
// point (code 4). std::out_of_range for a k outside 0 to 134.
int EncodeFamilyEValue(int k, const ParameterTextSource& textOf);

// Family F: register k (0 to 155) by its code in FormatCodeTableF, the RangeLow of record k + 1
// of `table`, the input type (parameter 8), decimal point (parameter 10) and parameter 17.
// std::out_of_range for a k outside 0 to 155.
int EncodeFamilyFValue(int k, const ParameterTextSource& textOf, const ParameterImage& table);

// True for the family F registers shown as minutes and seconds ("MM.SS"): 147 to 151 and 155.
bool IsMinutesSecondsRegisterF(int k);

// The VALUE texts of a family's grids from `firstGrid` on: parameter p is the VALUE cell of row
// (p mod 27) + 1 of grid firstGrid + p div 27. `grids` must outlive the source.
ParameterTextSource ValueTextsOfGrids(const GridAccess& grids, int firstGrid);
