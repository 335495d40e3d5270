#pragma once

// The block reads of every model family, as plain data: which holding registers each reader
// asks for, when an answer counts as complete, and where the registers of a complete answer go
// in the family's register image. The readers of the link subsystem send the requests and the
// simulator serves the same registers, so both take the blocks from here.
//
// An answer to a request of N registers is complete exactly when its upper bound is 2N + 2 (the
// register bytes, high byte first, then the server's trailing bytes); any other bound, the 0 of
// a missing answer included, makes it incomplete.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// N consecutive holding registers from Start.
struct RegisterBlock {
    int Start;
    int Count;

    constexpr int CompleteHighBound() const { return 2 * Count + 2; }
};

constexpr bool IsCompleteAnswer(int highBound, int count) { return highBound == 2 * count + 2; }

// How often a reader sends one block before it gives the read up.
inline constexpr int MaxRequestsPerBlock = 20;

// Families A and B: one page of 80 registers from 0 (records 1 to 80 show registers 0 to 79).
inline constexpr RegisterBlock PageABBlock{0, 80};

// Family C: eight steps over registers 0 to 147, each retried until complete.
extern const std::array<RegisterBlock, 8> FamilyCBlocks;

// Family D: a probe of register 0, then five steps whose registers fill the compact image in
// the order of the reads. Variant 1 is the first layout (201-299), variant 2 the second
// (501-599 and 3601-3699).
inline constexpr RegisterBlock FamilyDProbe{0, 1};
struct FamilyDStep {
    RegisterBlock Block;
    // The registers of the block that are kept, in image order.
    std::vector<int> Kept;
};
const std::array<FamilyDStep, 5>& FamilyDSteps(int variant);

// Family E (variant 1: codes 3501-3599 and 3701-3799; variant 2: 3801-3899) and family F:
// two blocks each, sent once.
const std::array<RegisterBlock, 2>& FamilyEBlocks(int variant);
extern const std::array<RegisterBlock, 2> FamilyFBlocks;

// Copies the register bytes of a complete answer to `block` into an image laid out by register
// number (register r at bytes 2r and 2r + 1). Registers that would fall outside the image are
// dropped.
void StoreBlockInImage(std::span<std::uint8_t> image, const RegisterBlock& block,
                       const std::uint8_t* answerBytes);

// Copies the kept registers of a complete answer to family D step `step` into RegisterImageD
// from `position` on, advancing `position` by one per register kept; positions past the image
// are dropped.
void StoreFamilyDStep(const FamilyDStep& step, const std::uint8_t* answerBytes, int& position);

// The family D decimal-point rule: the input type (low byte of position 9) and the DP setting
// (low byte of position 11) of RegisterImageD. A sensor input (type below 13) gives
// InputDecimalCode 4 and DecimalPoint = DP; any other type gives both the DP setting.
void ApplyFamilyDDecimalPointRule();

// 1 while the family F controller last read works in S16sb mode (low byte of its register 103
// is 2), else 0. The readers of family F and the Write Data command set it; Write Data reads it.
extern constinit std::uint8_t S16sbMode;

// S16sbMode from register 103 of RegisterImageF.
void UpdateS16sbModeFromImage();

// Every register image and S16sbMode back to their program-start state (tests).
void ResetBlockReads();

// Every register the readers of a family ask for, in ascending order without repeats: what a
// controller (or the simulator) must answer for a read of that family to complete. `family` is
// 'A' to 'F'; `variant` 1 or 2 chooses the layout of families D and E.
std::vector<int> RegistersReadByFamily(char family, int variant = 1);
