#include "commserver/LineTimer.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

// A span or a point of the steady clock as the kernel spells it; the steady clock of the C++
// library on Linux is the monotonic clock, so its points can be handed to that clock as they are.
timespec ToTimespec(Clock::duration d)
{
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

} // namespace

LineTimer::LineTimer() : timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {}

LineTimer::~LineTimer()
{
    if (timer_ >= 0)
        ::close(timer_);
}

bool LineTimer::Arm(Clock::time_point until)
{
    const itimerspec at{{0, 0}, ToTimespec(until.time_since_epoch())};
    return timer_ >= 0 && ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &at, nullptr) == 0;
}

LineTimer::Wait LineTimer::WaitForInput(int fd, Clock::time_point until)
{
    for (;;) {
        const Clock::duration left = until - Clock::now();
        if (left <= Clock::duration::zero())
            return Wait::Quiet;
        pollfd p[2] = {{fd, POLLIN, 0}, {timer_, POLLIN, 0}};
        int rc;
        if (Arm(until)) {
            rc = ::poll(p, 2, -1);
        } else {
            const timespec wait = ToTimespec(left);
            rc = ::ppoll(p, 1, &wait, nullptr);
        }
        // A hung-up terminal reports input too (its reads end at once); the hang-up decides.
        if (rc > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return Wait::HungUp;
        if (rc > 0 && p[0].revents != 0)
            return Wait::Input;
        if (rc < 0 && errno != EINTR)
            return Wait::Quiet;
    }
}

void LineTimer::SleepUntil(Clock::time_point until)
{
    if (Clock::now() >= until)
        return;
    if (Arm(until)) {
        uint64_t expirations = 0;
        while (::read(timer_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
        }
        return;
    }
    const timespec at = ToTimespec(until.time_since_epoch());
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
