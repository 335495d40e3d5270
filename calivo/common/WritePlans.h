#pragma once

// The register order of each family's Write Data, as plain data beside the block reads: which
// registers every request of a write carries, in the order the controller receives them, the
// low/high register pairs a controller keeps in order, and the register that locks a controller
// against writes. The writers send these requests and the simulator enforces the same pairs and
// locks, so both take them from here.

#include <array>
#include <cstdint>
#include <span>

#include "calivo/common/BlockReads.h"

// Families A and B: nine requests. Register 3 (LOCK) is written with its entered value, cleared,
// carried as 0 in the block of registers 0 to 51, and receives its entered value last.
inline constexpr int FamilyABLockRegister = 3;
inline constexpr RegisterBlock FamilyABBlock{0, 52};
inline constexpr std::array<RegisterBlock, 9> FamilyABWriteOrder = {{
    {3, 1},   // 1: LOCK, the full-range code of its entered value
    {3, 1},   // 2: LOCK := 0
    {4, 1},   // 3-7: input type, unit, decimal point, set-point limits (progress +1 each)
    {5, 1},
    {6, 1},
    {9, 1},
    {10, 1},
    {0, 52},  // 8: the block, LOCK held at 0
    {3, 1},   // 9: LOCK, the low byte of its entered value
}};
// Requests of FamilyABWriteOrder that advance the progress bar (0-based): 2 to 6.
inline constexpr int FamilyABFirstCountedRequest = 2;
inline constexpr int FamilyABLastCountedRequest = 6;

// Family D: the first write variant serves model codes 201-299 and 3601-3699, the second 501-599
// (the reads split the same codes differently). 0 for a code of neither.
int FamilyDWriteVariant(int modelCode);

// The register of the family D write key and the fixed word every family D write sends it first.
// A family D controller takes parameter writes only while its key register holds this word; the
// word is the same in every run and both variants.
inline constexpr int FamilyDKeyRegister = 142;
inline constexpr std::uint16_t FamilyDWriteKey = 0x5AA5;

enum class FamilyDStepKind {
    Always,
    KeyWord,        // the fixed word FamilyDWriteKey to FamilyDKeyRegister
    LinearInput,    // only while the input type (register 9) is above 10
    PairUpperFirst, // two steps: the upper register of the pair Block.Start, Block.Start + 1
                    // first, falling back to the lower one when the upper is refused
};

// One entry of a family D write: a block of registers whose words come from the encoded image
// (register r from the VALUE of the row that shows it), or a pair step.
struct FamilyDWriteStep {
    RegisterBlock Block;
    FamilyDStepKind Kind = FamilyDStepKind::Always;
};

// The entries of variant 1 or 2, in order. A pair entry stands for two write steps.
std::span<const FamilyDWriteStep> FamilyDWriteSteps(int variant);
// The registers of family D encoded from the grids: 0 to 49 (variant 1) or 0 to 50 (variant 2).
int FamilyDEncodedRegisterCount(int variant);
// Progress bar maximum of a family D write.
inline constexpr int FamilyDProgressMax = 9;

// A low/high pair a controller keeps in order: it refuses a write that would leave the low
// register's word above the high register's word. The words are full-range codes of one range,
// so their order is the order of the values.
struct RegisterPair {
    int Low;
    int High;
};
// The pairs of a family ('A' to 'F'); empty where none is known.
std::span<const RegisterPair> OrderedPairs(char family);

// What locks a controller of a family against writes: while register `Register` holds any word
// but `UnlockedWord`, the controller refuses every write except one that touches only that
// register. Register -1: the family has no lock.
struct WriteLock {
    int Register = -1;
    std::uint16_t UnlockedWord = 0;
};
WriteLock WriteLockOf(char family);
