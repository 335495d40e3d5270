#pragma once

// The register images that the block readers fill and the decoders, the decimal classes and
// the writers read. They live here, outside the reader code, because the formatting rules read
// them too and must stay free of the user interface.
//
// Register r occupies bytes 2r (high byte) and 2r + 1 (low byte), in the byte order of the
// controller's answer; the family D image is compact instead, its positions following the order
// of the reads. All are zero at program start and keep the last read of their family: a read
// writes only the bytes of the blocks that it takes.

#include <array>
#include <cstddef>
#include <cstdint>

// Family C, registers 0 to 147 (bytes 296 to 299 are never written by its reader).
extern constinit std::array<std::uint8_t, 300> RegisterImageC;
// Family D, compact: 66 or 70 registers in the order of the reads.
extern constinit std::array<std::uint8_t, 150> RegisterImageD;
// Family E first variant: registers 0 to 117 and 124 to 143.
extern constinit std::array<std::uint8_t, 300> RegisterImageE;
// Family E second variant: registers 0 to 117 and 128 to 143.
extern constinit std::array<std::uint8_t, 300> RegisterImageE2;
// Family F, registers 0 to 155.
extern constinit std::array<std::uint8_t, 400> RegisterImageF;

// The low byte of register `reg` of an image laid out by register number, or 0 when the image
// has no such register.
template <std::size_t N>
std::int32_t RegisterLowByte(const std::array<std::uint8_t, N>& image, int reg)
{
    if (reg < 0 || static_cast<std::size_t>(reg) * 2 + 1 >= N)
        return 0;
    return image[static_cast<std::size_t>(reg) * 2 + 1];
}

// The whole unsigned word of register `reg`, high byte first, or 0 when the image has no such
// register.
template <std::size_t N>
std::int32_t RegisterWord(const std::array<std::uint8_t, N>& image, int reg)
{
    if (reg < 0 || static_cast<std::size_t>(reg) * 2 + 1 >= N)
        return 0;
    const std::size_t at = static_cast<std::size_t>(reg) * 2;
    return image[at] * 256 + image[at + 1];
}

// Puts every image back to its program-start state (all zero). For tests.
void ClearRegisterImages();
