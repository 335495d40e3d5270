#pragma once
// The ramp/soak program that a simulated program model holds after power-up.
#include "sim/RegisterMaps.h"

namespace sim {

// True for the model codes that run ramp/soak programs (4401-4499, 7301-7399, 8401-8599).
bool IsProgramModel(int modelCode);

// Registers 161 to 222 of a program model: program 3 (segments 1 to 8) with a set point, a ramp
// and a soak time in every segment. Other models keep those registers at 0.
void InitProgramRegisters(int modelCode, RegisterStore& store);

} // namespace sim
