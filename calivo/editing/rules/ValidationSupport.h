#pragma once

// What the page checks of the four families share: reading a cell as a number or a setting,
// the refusal that names a parameter, the limit table and the rescaling of a bound by the
// page's decimal point. Internal to the validators.

#include "calivo/common/ParameterRecord.h"
#include "calivo/editing/rules/ValidationCore.h"

#include <array>
#include <cstddef>
#include <string>

namespace validation_detail {

// Thrown inside a check when a cell that must hold a number, or a setting with a value its
// rules can use, does not; the check turns it into the refusal that names the record.
struct CellRefused {
    int Record;
};

// The NameText of a ParameterTable record ("" outside the table).
std::string RecordName(int record);

// NotValidRefusal naming a record.
Refusal NotValidRecord(int record);

// The refusal of an option the family does not accept: the parse-pass text, but with
// " Please input an VALID value !!" as its last words.
Refusal NotValidOption(std::string_view name);

// The VALUE of (grid, row) as a real number / a whole number; CellRefused{record} when it is not.
double RealAt(const GridAccess& page, int grid, int row, int record);
int WholeAt(const GridAccess& page, int grid, int row, int record);

// True when the text converts as a real number.
bool IsNumber(const std::string& text);

// A bound divided by 10 to the power `decimals` through its number text, as the page shows
// such values. decimals must lie from 0 to 3.
double Rescaled(double bound, int decimals);

// Limit pairs by record index 0 to N − 1, each (MaxValue, MinValue) of its record; entry 0 unused.
template <std::size_t N>
std::array<LimitPair, N> RecordLimits()
{
    static_assert(N <= ParameterRecordCount);
    std::array<LimitPair, N> limits{};
    for (std::size_t r = 1; r < N; ++r)
        limits[r] = LimitPair{ParameterTable[r].MaxValue, ParameterTable[r].MinValue};
    return limits;
}

// Sets the pair of `record`: minimum first, as the rules state them.
template <std::size_t N>
void SetLimits(std::array<LimitPair, N>& limits, int record, double min, double max)
{
    limits[static_cast<std::size_t>(record)] = LimitPair{max, min};
}

// True when v lies outside the pair (a value equal to a bound passes).
inline bool OutsideLimits(double v, const LimitPair& limits)
{
    return v < limits.Min || v > limits.Max;
}

}  // namespace validation_detail
