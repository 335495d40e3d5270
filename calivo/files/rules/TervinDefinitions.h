#pragma once

// The built-in definitions of the Tervin model (family F, model codes 6200-6299): register
// number, mnemonic, register range and access of each of its 156 parameters, records 1 to 156.
// The model's default parameter file carries the same definitions (with values and limits).

#include "calivo/common/ParameterRecord.h"

#include <array>
#include <cstddef>
#include <string_view>

enum class TervinRange {
    Offset,  // -19999 to 45536: the register travels as the value plus 19999
    Full,    // 0 to 65536
};

struct TervinDefinition {
    std::string_view Name;
    TervinRange Range;
    bool ReadOnly;
};

inline constexpr std::size_t TervinDefinitionCount = 156;

// Entry k - 1 belongs to record k (register k - 1).
extern const std::array<TervinDefinition, TervinDefinitionCount> TervinDefinitionTable;

// The RangeLow and RangeHigh of a range class.
double TervinRangeLow(TervinRange range);
double TervinRangeHigh(TervinRange range);

// Writes AddrText, NameText, RangeLow, RangeHigh and Access of records 1 to 156 from the table;
// Value, Spare, MinValue, MaxValue, the padding and records 0 and 157 to 159 stay as they are.
void ApplyTervinDefinitions(ParameterImage& table);
