// Measuring ranges of the input types, held against by the page validators.
//
// Records 0 to 10 are the thermocouple and RTD sensors in the order of the INPT (families A
// and B) and IN1 (family C) option lists. The linear limits -19999 and 45536 are the bounds of
// a register value sent with an offset of 19999. Family F's INPT list orders its sensors
// differently and does not use these tables.

#include "calivo/catalogue/OptionCatalogue.h"

#include <array>
#include <cstddef>

namespace {

struct SensorLimits {
    double HighC;
    double HighF;
    double LowC;
    double LowF;
};

constexpr std::array<SensorLimits, 11> SensorRanges = {{
    {1000, 1832, -120, -184},    // 0  J_TC
    {1370, 2498, -200, -328},    // 1  K_TC
    {400, 752, -250, -418},      // 2  T_TC
    {900, 1652, -100, -148},     // 3  E_TC
    {1800, 3272, 0, 32},         // 4  B_TC
    {1767.8, 3214, 0, 32},       // 5  R_TC
    {1767.8, 3214, 0, 32},       // 6  S_TC
    {1300, 2372, -250, -418},    // 7  N_TC
    {900, 1652, -200, -328},     // 8  L_TC
    {700, 1292, -210, -346},     // 9  PTDN
    {600, 1112, -200, -328},     // 10  PTJS
}};

constexpr double LinearRangeLow = -19999;
constexpr double LinearRangeHigh = 45536;

// IN1 has no option 18, so that record keeps no limits.
constexpr std::size_t UnusedLinearRecord = 18;

template <std::size_t N>
void SetSensorRanges(std::array<InputRangeRecord, N>& table) {
    static_assert(N >= SensorRanges.size());
    for (std::size_t i = 0; i < SensorRanges.size(); ++i) {
        table[i].HighC = SensorRanges[i].HighC;
        table[i].HighF = SensorRanges[i].HighF;
        table[i].LowC = SensorRanges[i].LowC;
        table[i].LowF = SensorRanges[i].LowF;
    }
}

}  // namespace

void BuildInputRangeTable() {
    SetSensorRanges(InputRangeTable1);
}

void BuildInputRangeTableLinear() {
    SetSensorRanges(InputRangeTable2);
    for (std::size_t i = SensorRanges.size(); i < InputRangeTable2.size(); ++i) {
        if (i == UnusedLinearRecord) continue;
        InputRangeTable2[i].LinearLow = LinearRangeLow;
        InputRangeTable2[i].LinearHigh = LinearRangeHigh;
    }
}
