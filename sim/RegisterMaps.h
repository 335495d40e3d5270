#pragma once
// The registers a simulated controller serves, and their start values per model code.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/ProfileBanks.h"

namespace sim {

struct RegisterStore {
    // Holding registers 0 to 65535; whatever a model does not define reads as 0.
    std::vector<uint16_t> holding = std::vector<uint16_t>(65536, 0);
    // Registers that make a read touching them go unanswered.
    std::set<int> silent;
    // The profiles behind the register window of a profile model.
    ProfileBanks profiles;
};

// Registers the identification reads: the selector, the family A/B code, the 24xx code and
// the general code register.
constexpr int kSelectorRegister = 5;
constexpr int kCode24Register = 57;
constexpr int kFamilyABCodeRegister = 71;
constexpr int kModelCodeRegister = 140;
// The register every probe of a bus scan reads.
constexpr int kProbeRegister = 0;

// True when identification takes the code of this model from register 71 (families A and B).
bool CodeInRegister71(int modelCode);

// Sets the store to what a controller of this model holds after power-up: every register of the
// model's definition (the same definitions the default parameter files come from) at its
// default, then the identification registers. A model without a definition serves only the
// identification.
void InitRegisters(int modelCode, RegisterStore& store);

// Where the model definitions are read from: by default the "models" folder beside the
// simulator (the build copies them there).
void SetModelDefinitionFolder(const std::string& folder);
std::string ModelDefinitionFolder();

} // namespace sim
