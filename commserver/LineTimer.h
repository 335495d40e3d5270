#pragma once
// Waits of the serial line to a moment of the steady clock: the silence between frames, the
// time-outs of an answer. A timer descriptor on the monotonic clock keeps the moment: it fires
// when due, where the time-outs of poll and nanosleep may end up to 50 us late on purpose (the
// kernel's timer slack), which would lengthen every 3.65 ms silence at 9600 baud for nothing.
// When no timer descriptor can be made the waits fall back to those time-outs.
#include <chrono>

class LineTimer {
public:
    LineTimer();
    ~LineTimer();
    LineTimer(const LineTimer&) = delete;
    LineTimer& operator=(const LineTimer&) = delete;

    enum class Wait {
        Input,    // there is input to read
        Quiet,    // `until` has come without input
        HungUp,   // the line is gone: poll reports a hang-up or an error on it (an adapter
                  // unplugged, the other side of a pseudo-terminal closed); it never recovers
    };
    // Waits until `fd` has input, until `until` has come, or until the line hangs up. A hang-up
    // is never reported as input: a read would give end of file at once, again and again.
    Wait WaitForInput(int fd, std::chrono::steady_clock::time_point until);
    // Sleeps until `until`; returns at once when it has passed.
    void SleepUntil(std::chrono::steady_clock::time_point until);

private:
    bool Arm(std::chrono::steady_clock::time_point until);

    int timer_ = -1;
};
