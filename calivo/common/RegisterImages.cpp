/*
 * Defines the five register images, zero-initialised at compile time by constinit, and
 * ClearRegisterImages returns them all to zero for tests.
 */
#include "calivo/common/RegisterImages.h"

constinit std::array<std::uint8_t, 300> RegisterImageC{};
constinit std::array<std::uint8_t, 150> RegisterImageD{};
constinit std::array<std::uint8_t, 300> RegisterImageE{};
constinit std::array<std::uint8_t, 300> RegisterImageE2{};
constinit std::array<std::uint8_t, 400> RegisterImageF{};

void ClearRegisterImages()
{
    RegisterImageC.fill(0);
    RegisterImageD.fill(0);
    RegisterImageE.fill(0);
    RegisterImageE2.fill(0);
    RegisterImageF.fill(0);
}
