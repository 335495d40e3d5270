#pragma once
// The profiles of a simulated profile model. The controller shows one profile and one segment
// at a time through its register window: writing the profile number to register 86 brings that
// profile's registers 87-90 (and its current segment) into the window, writing the segment
// number to register 91 brings that segment's registers 92-100; writes to the window go to the
// profile and segment it shows. A multi-register write is applied register by register, so a
// block from 86 first selects the profile and then fills it.
#include <array>
#include <cstdint>
#include <vector>

namespace sim {

struct RegisterStore;

struct ProfileBanks {
    bool active = false;
    int profile = 1;
    int segment = 0;
    std::array<std::array<uint16_t, 4>, 10> profiles{};                  // 87-90 of profiles 1-9
    std::array<std::vector<std::array<uint16_t, 9>>, 10> segments{};     // 92-100 per segment
};

// True for the profile models (3501-3599, 3701-3899).
bool IsProfileModel(int modelCode);
// Nine profiles, each a short ramp/soak profile ending in an END segment; the window shows the
// profile and segment that the model's definitions select, with the definitions' values.
void InitProfileBanks(int modelCode, RegisterStore& store);
// Called after register `reg` was written.
void ProfileWindowWritten(RegisterStore& store, int reg);

} // namespace sim
