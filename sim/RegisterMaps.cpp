#include "sim/RegisterMaps.h"

#include <algorithm>

namespace sim {

bool CodeInRegister71(int modelCode)
{
    const int hundreds = modelCode / 100;
    return hundreds == 6 || hundreds == 11 || hundreds == 12 || hundreds == 13 || hundreds == 33 ||
           hundreds == 34;
}

void InitRegisters(int modelCode, RegisterStore& store)
{
    std::fill(store.holding.begin(), store.holding.end(), 0);
    store.silent.clear();
    const auto code = static_cast<uint16_t>(modelCode);

    store.holding[kProbeRegister] = 1;
    if (CodeInRegister71(modelCode)) {
        // Selector 2 or below sends identification to register 71.
        store.holding[kSelectorRegister] = 0;
        store.holding[kFamilyABCodeRegister] = code;
    } else {
        store.holding[kSelectorRegister] = 3;
        store.holding[kModelCodeRegister] = code;
        // Controllers of the 24xx series also give their code in register 57, which is
        // consulted when register 140 does not answer.
        if (modelCode >= 2401 && modelCode <= 2499)
            store.holding[kCode24Register] = code;
    }
}

} // namespace sim
