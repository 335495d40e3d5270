/*
 * Defines the block tables that the header declares, and turns complete answers into
 * register-image bytes. Families C and F use fixed block lists, while D and E choose theirs by
 * variant. StoreBlockInImage places register r at bytes 2r and 2r + 1. StoreFamilyDStep instead
 * packs the kept registers into consecutive positions of RegisterImageD, using a position counter
 * that the caller carries from one step to the next. RegistersReadByFamily merges a family's
 * blocks into one sorted list without repeats.
 */
#include "calivo/common/BlockReads.h"

#include "calivo/common/FormatState.h"
#include "calivo/common/RegisterImages.h"

#include <algorithm>

// Seven blocks of 20 and a last one of 8 cover 148 registers, 0 to 147.
const std::array<RegisterBlock, 8> FamilyCBlocks = {{
    {0, 20}, {20, 20}, {40, 20}, {60, 20}, {80, 20}, {100, 20}, {120, 20}, {140, 8},
}};

// Covers registers 0 to 79 and 80 to 155.
const std::array<RegisterBlock, 2> FamilyFBlocks = {{{0, 80}, {80, 76}}};

namespace {

// Includes both ends, so Range(60, 61) gives {60, 61}; if first is greater than last, the result
// is empty.
std::vector<int> Range(int first, int last)
{
    std::vector<int> out;
    for (int r = first; r <= last; ++r) out.push_back(r);
    return out;
}

// The first four steps keep every register they read, filling positions 0 to 61. The fifth step
// reads 128 to 147 but keeps only four of them, which land at positions 62 to 65.
const std::array<FamilyDStep, 5> FamilyDStepsFirst = {{
    {{0, 20}, Range(0, 19)},
    {{20, 20}, Range(20, 39)},
    {{40, 20}, Range(40, 59)},
    {{60, 2}, Range(60, 61)},
    {{128, 20}, {128, 140, 142, 143}},
}};

// This differs from the first layout only in the fifth step, which keeps eight registers at
// positions 62 to 69.
const std::array<FamilyDStep, 5> FamilyDStepsSecond = {{
    {{0, 20}, Range(0, 19)},
    {{20, 20}, Range(20, 39)},
    {{40, 20}, Range(40, 59)},
    {{60, 2}, Range(60, 61)},
    {{128, 20}, {128, 129, 130, 131, 132, 140, 142, 143}},
}};

const std::array<RegisterBlock, 2> FamilyEBlocksFirst = {{{0, 118}, {124, 20}}};
const std::array<RegisterBlock, 2> FamilyEBlocksSecond = {{{0, 118}, {128, 16}}};

void AddBlock(std::vector<int>& regs, const RegisterBlock& b)
{
    for (int r = b.Start; r < b.Start + b.Count; ++r) regs.push_back(r);
}

} // namespace

// Only 2 selects the second layout; any other value, 0 or 3 included, gives the first.
const std::array<FamilyDStep, 5>& FamilyDSteps(int variant)
{
    return variant == 2 ? FamilyDStepsSecond : FamilyDStepsFirst;
}

const std::array<RegisterBlock, 2>& FamilyEBlocks(int variant)
{
    return variant == 2 ? FamilyEBlocksSecond : FamilyEBlocksFirst;
}

void StoreBlockInImage(std::span<std::uint8_t> image, const RegisterBlock& block,
                       const std::uint8_t* answerBytes)
{
    for (int k = 0; k < block.Count; ++k) {
        // Example: in block {124, 20}, k = 0 is register 124, which goes to bytes 248 and 249 and
        // takes answer bytes 0 and 1.
        const std::size_t at = static_cast<std::size_t>(block.Start + k) * 2;
        // A register is written only when both of its bytes fit inside the image.
        if (block.Start + k < 0 || at + 1 >= image.size()) continue;
        image[at] = answerBytes[2 * k];
        image[at + 1] = answerBytes[2 * k + 1];
    }
}

void StoreFamilyDStep(const FamilyDStep& step, const std::uint8_t* answerBytes, int& position)
{
    for (int reg : step.Kept) {
        // k is the offset of reg within the block; for example, register 140 in the block from 128
        // gives k = 12, which reads answer bytes 24 and 25.
        const int k = reg - step.Block.Start;
        const std::size_t at = static_cast<std::size_t>(position) * 2;
        if (at + 1 < RegisterImageD.size()) {
            RegisterImageD[at] = answerBytes[2 * k];
            RegisterImageD[at + 1] = answerBytes[2 * k + 1];
        }
        // The position advances even when the write is dropped, so every later register keeps its
        // assigned position.
        ++position;
    }
}

void ApplyFamilyDDecimalPointRule()
{
    // Both layouts keep registers 9 and 11 at positions 9 and 11.
    const std::int32_t inputType = RegisterLowByte(RegisterImageD, 9);
    const std::int32_t dp = RegisterLowByte(RegisterImageD, 11);
    // Example: input type 5 gives InputDecimalCode 4, while type 15 copies the DP setting.
    InputDecimalCode = inputType < 13 ? 4 : dp;
    DecimalPoint = dp;
}

constinit std::uint8_t S16sbMode = 0;

void UpdateS16sbModeFromImage() { S16sbMode = RegisterLowByte(RegisterImageF, 103) == 2 ? 1 : 0; }

void ResetBlockReads()
{
    ClearRegisterImages();
    S16sbMode = 0;
}

std::vector<int> RegistersReadByFamily(char family, int variant)
{
    std::vector<int> regs;
    switch (family) {
    case 'A':
    case 'B':
        AddBlock(regs, PageABBlock);
        break;
    case 'C':
        for (const auto& b : FamilyCBlocks) AddBlock(regs, b);
        break;
    case 'D':
        AddBlock(regs, FamilyDProbe);
        // The probe's register 0 is also read by the first step; the deduplication below removes
        // the repeat.
        for (const auto& s : FamilyDSteps(variant)) AddBlock(regs, s.Block);
        break;
    case 'E':
        for (const auto& b : FamilyEBlocks(variant)) AddBlock(regs, b);
        break;
    case 'F':
        for (const auto& b : FamilyFBlocks) AddBlock(regs, b);
        break;
    default:
        break;
    }
    // Sorting has to come before std::unique, because unique only removes repeats that sit next to
    // each other.
    std::sort(regs.begin(), regs.end());
    regs.erase(std::unique(regs.begin(), regs.end()), regs.end());
    return regs;
}
