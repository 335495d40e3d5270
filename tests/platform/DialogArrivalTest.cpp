// A window manager's close that reaches the program after a box has appeared, stamped with the
// time the user gave it: when that time is not after the box was mapped, the close was meant for
// the window the box now blocks. The times are the X server's milliseconds, which wrap.
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/vcl/DialogArrival.h"

namespace {

TEST(DialogArrivalTest, AStampedCloseGoesBehindTheBoxWhenItCameBeforeTheMap)
{
    constexpr std::uint32_t kMax = 0xFFFFFFFFu;
    struct Case {
        const char* what;
        std::uint32_t closeTime;
        bool mapTimeKnown;
        std::uint32_t mapTime;
        bool behind;
    };
    const Case cases[] = {
        {"given 5 ms before the map", 100'000, true, 100'005, true},
        {"given 1 ms before the map", 100'004, true, 100'005, true},
        {"given in the millisecond of the map", 100'005, true, 100'005, true},
        {"given 1 ms after the map", 100'006, true, 100'005, false},
        {"given a minute after the map", 160'005, true, 100'005, false},
        {"given just before the clock wrapped, mapped just after", kMax - 2, true, 3, true},
        {"given just after the clock wrapped, mapped just before", 3, true, kMax - 2, false},
        {"given at the clock's last millisecond, mapped at its first", kMax, true, 1, true},
        {"given just under half the clock's round before the map", 1, true, 0x80000000u, true},
        {"given just under half the clock's round after the map", 0x7FFFFFFFu, true, 0, false},
        {"without a time (CurrentTime) before the map", 0, true, 100'005, false},
        {"without a time, the map's unknown", 0, false, 0, false},
        {"before a map whose time is not known", 100'000, false, 0, false},
        {"after a map whose time is not known", 100'010, false, 100'005, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DialogArrival::ClosedBeforeMapped(c.closeTime, c.mapTimeKnown, c.mapTime), c.behind);
    }
}

} // namespace
