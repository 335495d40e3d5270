#pragma once

// The initialised tables of register value formatting: the linear scaling pairs that a
// parameter record's range selector chooses, and the per-register format codes of families C,
// E and F that decide a parameter's decimals on the way in (decoders) and out (encoders).

#include <array>
#include <cstdint>

// The engineering values of raw 0 and raw 65535.
struct ScalePair {
    double ScaleLow;
    double ScaleHigh;
};

// 32 consecutive pairs forming one array per range selector (1, 2, 4, 5, 6, 7: a record's
// RangeLow truncated), each indexed by a decimal index: 0 to 3 for the controller's DP setting,
// 4 for a sensor input (one decimal), 5 for the second one-decimal entry that only the arrays
// of selectors 6 and 7 have. Selectors 1, 4, 6, 7 start at -19999 units of the last decimal
// place (the register holds the value plus 19999 such units); selectors 2 and 5 start at 0.
//   selector:     1   2   4   5   6   7
//   first pair:   0   5  10  15  20  26
//   pairs:        5   5   5   5   6   6
extern const std::array<ScalePair, 32> ScaleTable;

// True for the RangeLow values that choose a ScaleTable array instead of being a bound.
bool IsScaleSelector(int selector);

// The pair of `selector`'s own array at `decimalIndex`, or nullptr when the selector has no
// array or its array has no such index. Never reads outside ScaleTable.
const ScalePair* FindScalePair(int selector, int decimalIndex);

// Format code of every family C record (record r holds register r - 1), codes 0 to 12.
extern const std::array<std::int32_t, 150> FormatCodeTableC;
// Format code of every family E register, codes 0 to 9 (6 is defined but unused).
extern const std::array<std::int32_t, 150> FormatCodeTableE;
// Format code of every family F register, codes 0, 1, 2, 4, 5 and 10.
extern const std::array<std::int32_t, 156> FormatCodeTableF;
