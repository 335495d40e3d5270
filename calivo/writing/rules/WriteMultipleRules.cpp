/*
 * Sorts model codes into Write Multiple's decisions by numeric ranges with strict bounds, so edge
 * codes fall through to later rules.
 */
#include "calivo/writing/rules/WriteMultipleRules.h"

namespace {
bool Within(int c, int first, int last) { return c >= first && c <= last; }
}  // namespace

bool WriteMultipleRefuses(int c) { return (c > 3700 && c < 3900) || (c > 3500 && c < 3700); }

int WriteMultipleModelRegister(int modelCode)
{
    // Integer division takes the hundreds, e.g. 1150 gives 11, so register 71.
    switch (modelCode / 100) {
    case 6: case 11: case 12: case 13: case 33: case 34: return 71;
    default: return 140;
    }
}

WriteBranch PerAddressWriteBranch(int c)
{
    // The F ranges are tested before the others.
    if (Within(c, 2200, 2399) || Within(c, 4200, 4499) || Within(c, 6200, 6299) || Within(c, 7200, 7399) ||
        Within(c, 8200, 8599))
        return WriteBranch::F;
    if (c > 3699 && c < 3800) return WriteBranch::E1;
    if (c > 3799 && c < 3900) return WriteBranch::E2;
    if (c > 600 && c < 2000) return WriteBranch::A;
    if (c > 3000 && c < 3500) return WriteBranch::B;
    if ((c > 200 && c < 300) || (c > 3600 && c < 3700)) return WriteBranch::D1;
    if (c > 500 && c < 600) return WriteBranch::D2;
    // Any code below 500 not caught above, such as 200, 300 or a negative code, goes to C.
    if (c < 500) return WriteBranch::C;
    return WriteBranch::None;
}
