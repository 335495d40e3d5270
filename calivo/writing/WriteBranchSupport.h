#pragma once
// What the family C, E and F branches share beyond the write run: the overlay editors as the
// commit rules see them, and reads of the controller being written.
#include <cstdint>
#include <optional>
#include <vector>

#include "calivo/writing/rules/PendingEditCommit.h"

// The overlay editors and the edit state now.
PendingEdit CurrentPendingEdit();
// Writes the committed text into its cell, hides the editors the rule names and forgets the
// pending edit (EditGrid 0).
void ApplyPendingEditCommit(const PendingEditCommit& commit);

// `count` registers from `start` of the controller at CurrentSlaveAddress; no value when it did
// not answer them all.
std::optional<std::vector<std::uint16_t>> ReadControllerRegisters(int start, int count);
