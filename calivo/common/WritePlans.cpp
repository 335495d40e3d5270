/*
 * Holds the two family D write sequences as constant tables and answers which variant, step list,
 * encoded register count, ordered pairs and write lock apply to a model code or family. Variant 2
 * gets the second list; every other value, including 0, gets the first.
 */
#include "calivo/common/WritePlans.h"

namespace {

using K = FamilyDStepKind;

constexpr std::array<FamilyDWriteStep, 11> FamilyDStepsFirst = {{
    {{FamilyDKeyRegister, 1}, K::KeyWord},
    {{9, 3}, K::Always},
    {{12, 2}, K::LinearInput},
    {{14, 2}, K::Always},
    {{28, 2}, K::PairUpperFirst},
    {{30, 2}, K::PairUpperFirst},
    {{1, 3}, K::Always},
    {{17, 1}, K::Always},
    {{20, 1}, K::Always},
    {{44, 6}, K::Always},
    {{35, 1}, K::Always},
}};

constexpr std::array<FamilyDWriteStep, 15> FamilyDStepsSecond = {{
    {{FamilyDKeyRegister, 1}, K::KeyWord},
    {{9, 3}, K::Always},
    {{12, 2}, K::LinearInput},
    {{14, 2}, K::Always},
    {{28, 1}, K::Always},
    {{29, 1}, K::Always},
    {{30, 1}, K::Always},
    {{31, 1}, K::Always},
    {{1, 3}, K::Always},
    {{17, 1}, K::Always},
    {{20, 1}, K::Always},
    {{34, 1}, K::Always},
    {{35, 1}, K::Always},
    {{43, 6}, K::Always},
    {{50, 1}, K::Always},
}};

// Family D: the linear input scale and the two limit pairs (the writer sends the limit pairs upper
// register first and falls back to the lower one when the controller refuses).
constexpr std::array<RegisterPair, 3> PairsD = {{{12, 13}, {28, 29}, {30, 31}}};

} // namespace

int FamilyDWriteVariant(int modelCode)
{
    // All bounds are exclusive, so 200, 300, 3600 and 500 each give 0.
    if ((modelCode > 200 && modelCode < 300) || (modelCode > 3600 && modelCode < 3700)) return 1;
    if (modelCode > 500 && modelCode < 600) return 2;
    return 0;
}

std::span<const FamilyDWriteStep> FamilyDWriteSteps(int variant)
{
    if (variant == 2) return FamilyDStepsSecond;
    return FamilyDStepsFirst;
}

// Variant 2's last step writes register 50, one past variant 1's last block of 44 to 49, which is
// why the counts are 51 and 50.
int FamilyDEncodedRegisterCount(int variant) { return variant == 2 ? 51 : 50; }

std::span<const RegisterPair> OrderedPairs(char family)
{
    // Only family D has known pairs; every other family gets an empty span.
    switch (family) {
    case 'D':
        return PairsD;
    default:
        return {};
    }
}

WriteLock WriteLockOf(char family)
{
    // Families A and B are unlocked while register 3 holds 0; families other than A, B and D get
    // the default of register -1, meaning no lock.
    switch (family) {
    case 'A':
    case 'B':
        return {FamilyABLockRegister, 0};
    case 'D':
        return {FamilyDKeyRegister, FamilyDWriteKey};
    default:
        return {};
    }
}
