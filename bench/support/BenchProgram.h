#pragma once
// Shared by the benches that time the whole program against calivo-sim through the real register
// server: the program started in a temporary folder, the simulator's request log read back, and
// the figures every bench prints.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class SimProcess;

namespace bench {

// One character at 9600 baud 8N1 (start + 8 data + stop bits) and the silence before a frame.
constexpr double kBaud = 9600.0;
constexpr double kCharMs = 10.0 * 1000.0 / kBaud;
constexpr double kSilenceMs = 3.5 * kCharMs;

// The program with its default parameter files and a CommServer.ini naming `device`, in a
// temporary folder of its own, its forms created and connected to controller 1 (Connect, which
// identifies the model and sets it up). Close() (or the destructor) destroys the forms and
// removes the folder.
class BenchProgram {
public:
    explicit BenchProgram(const std::string& device);
    ~BenchProgram();
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    void Close();

private:
    std::filesystem::path folder_;
    bool open_ = false;
};

// A request the simulator logged: a read (fc 3) or a write (fc 16, with its words).
struct SimRequest {
    bool write;
    int start, count;
    std::vector<uint16_t> words;
};

// The requests in the simulator's log lines from `from` on, in order.
std::vector<SimRequest> RequestsIn(const std::vector<std::string>& lines, std::size_t from);

// The wire floor of requests at 9600 baud 8N1: every request and its answer, each after the
// 3.5-character silence that comes before a frame. A read is an 8-byte request and a 5 + 2N byte
// answer, a write a 9 + 2N byte request and an 8-byte answer.
double WireMs(const SimRequest& request);
double WireMs(const std::vector<SimRequest>& requests);

// calivo-sim's options for one controller of `modelCode` at address 1, pacing its answers at
// 9600 baud.
std::vector<std::string> PacedController(int modelCode);

// One timed run of a command: how long it took, the requests the simulator logged meanwhile, the
// waits the program asked for (TotalDelayRequested) and the requests' wire floor, in ms.
struct TimedRun {
    double ms;
    std::vector<SimRequest> requests;
    double waitsMs;
    double wireMs;

    // Measured against the wire alone, and with the program's own waits taken out.
    double WireRatio() const { return ms / wireMs; }
    double WithoutWaitsRatio() const { return (ms - waitsMs) / wireMs; }
};
TimedRun TimeCommand(const SimProcess& sim, const std::function<void()>& command);
// The run of median time among `runs` (the middle one of the sorted runs).
TimedRun MedianRun(std::vector<TimedRun> runs);

double Median(std::vector<double> v);
double MsSince(std::chrono::steady_clock::time_point t0);

}  // namespace bench
