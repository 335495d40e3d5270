#include "sim/ProfileBanks.h"

#include "sim/RegisterMaps.h"

namespace sim {

namespace {

int SegmentsOf(int profile) { return profile <= 4 ? 16 : profile <= 7 ? 32 : 64; }

void ShowSegment(RegisterStore& store)
{
    ProfileBanks& b = store.profiles;
    store.holding[91] = static_cast<uint16_t>(b.segment);
    const auto& seg = b.segments[static_cast<size_t>(b.profile)][static_cast<size_t>(b.segment)];
    for (size_t k = 0; k < 9; ++k) store.holding[92 + k] = seg[k];
}

void ShowProfile(RegisterStore& store)
{
    ProfileBanks& b = store.profiles;
    store.holding[86] = static_cast<uint16_t>(b.profile);
    for (size_t k = 0; k < 4; ++k) store.holding[87 + k] = b.profiles[static_cast<size_t>(b.profile)][k];
    if (b.segment >= SegmentsOf(b.profile)) b.segment = 0;
    ShowSegment(store);
}

}  // namespace

bool IsProfileModel(int modelCode)
{
    return (modelCode >= 3501 && modelCode <= 3599) || (modelCode >= 3701 && modelCode <= 3899);
}

void InitProfileBanks(int modelCode, RegisterStore& store)
{
    ProfileBanks& b = store.profiles;
    b = ProfileBanks{};
    if (!IsProfileModel(modelCode)) return;
    b.active = true;
    for (int p = 1; p <= 9; ++p) {
        const auto sp = [p](int tenths) { return static_cast<uint16_t>(tenths + 100 * p); };
        // HBBD, STSP (25.0 + 10 p at one decimal), RMPU HH.MM, DLLU HH.MM.
        b.profiles[static_cast<size_t>(p)] = {10, sp(250), 0, 0};
        auto& segs = b.segments[static_cast<size_t>(p)];
        segs.assign(static_cast<size_t>(SegmentsOf(p)), {});
        // SGTY TGSP RTRR P2EV HBTY DLLT SEG CYCL FSP
        segs[0] = {0, sp(1000), 30, 1, 0, 0, 0, 0, 0};    // ramp to 100.0 + 10 p in 00.30
        segs[1] = {1, 0, 0, 2, 1, 100, 0, 0, 0};           // dwell 01.00
        segs[2] = {0, sp(500), 45, 0, 3, 0, 0, 0, 0};      // ramp down in 00.45
        segs[3] = {3, 0, 0, 0, 0, 0, 0, 1, sp(250)};       // end, one cycle, final set point
    }
    // At power-up the window shows what the model's definitions hold for registers 86-100, so
    // a read right after connecting sees every register at its defined default.
    const int p = store.holding[86] & 0xFF;
    b.profile = p >= 1 && p <= 9 ? p : 1;
    const int s = store.holding[91] & 0xFF;
    b.segment = s < SegmentsOf(b.profile) ? s : 0;
    for (size_t k = 0; k < 4; ++k) b.profiles[static_cast<size_t>(b.profile)][k] = store.holding[87 + k];
    for (size_t k = 0; k < 9; ++k)
        b.segments[static_cast<size_t>(b.profile)][static_cast<size_t>(b.segment)][k] = store.holding[92 + k];
    ShowProfile(store);
}

void ProfileWindowWritten(RegisterStore& store, int reg)
{
    ProfileBanks& b = store.profiles;
    if (!b.active || reg < 86 || reg > 100) return;
    const uint16_t value = store.holding[static_cast<size_t>(reg)];
    if (reg == 86) {
        const int p = value & 0xFF;
        if (p >= 1 && p <= 9) b.profile = p;
        ShowProfile(store);
    } else if (reg <= 90) {
        b.profiles[static_cast<size_t>(b.profile)][static_cast<size_t>(reg - 87)] = value;
    } else if (reg == 91) {
        const int s = value & 0xFF;
        if (s < SegmentsOf(b.profile)) b.segment = s;
        ShowSegment(store);
    } else {
        b.segments[static_cast<size_t>(b.profile)][static_cast<size_t>(b.segment)][static_cast<size_t>(reg - 92)] = value;
    }
}

} // namespace sim
