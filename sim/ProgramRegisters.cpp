#include "sim/ProgramRegisters.h"

namespace sim {

bool IsProgramModel(int modelCode)
{
    return (modelCode >= 4401 && modelCode <= 4499) || (modelCode >= 7301 && modelCode <= 7399) ||
           (modelCode >= 8401 && modelCode <= 8599);
}

void InitProgramRegisters(int modelCode, RegisterStore& store)
{
    if (!IsProgramModel(modelCode)) return;
    // PROF 3 (segments 1-8), RUN, RMPU, STAR, END, PFR, HBLO 5.0, HBHI 5.0 (one decimal under a
    // thermocouple), HBT 1 min, CYCL 1, CYCR 0, STEP 1.RP, TIMR 0, STAT 0.
    const uint16_t settings[] = {3, 0, 0, 0, 0, 0, 50, 50, 60, 1, 0, 2, 0, 0};
    for (int i = 0; i < 14; ++i) store.holding[static_cast<size_t>(161 + i)] = settings[i];
    for (int n = 1; n <= 16; ++n) {
        const size_t first = static_cast<size_t>(175 + 3 * (n - 1));
        // Set points 50.0, 100.0, ... at one decimal, stored as value + 19999.
        store.holding[first] = static_cast<uint16_t>(19999 + 500 * n);
        store.holding[first + 1] = 30;    // ramp 00.30
        store.holding[first + 2] = 100;   // soak 01.00
    }
}

} // namespace sim
