#pragma once
// Small helpers to start the helper processes of tests and benches (socat, the simulator, mbpoll).
#include <chrono>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

namespace harness {

// Starts a program with arguments. stdoutFd / stderrFd (or -1 for /dev/null) become the
// child's output. Returns the child's pid; throws std::runtime_error when fork fails.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, int stderrFd);

// Sends SIGTERM, waits up to `grace`, then SIGKILL; always reaps the child. Returns its exit
// code, or -1 when it ended by a signal (SIGKILL included).
int Terminate(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

// Runs a program to its end (bounded by `limit`, after which it is killed) and returns its
// standard output; `exitCode` receives its exit status (-1 when it was killed).
std::string RunAndCapture(const std::vector<std::string>& argv, int* exitCode,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

// Polls `ready` every 2 ms until it is true or `limit` has passed.
template <class Pred>
bool WaitUntil(Pred ready, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        struct timespec ts {0, 2'000'000};
        nanosleep(&ts, nullptr);
    }
    return true;
}

// A new temporary folder (mkdtemp under $TMPDIR or /tmp) with the given prefix.
std::string MakeTempFolder(const std::string& prefix);

} // namespace harness
