// Times Modbus reads on loopback through the plug-in's ConnectEthlink and through a plain
// libmodbus TCP client, both against calivo-sim's Modbus TCP side, and prints transactions per
// second and their ratio (libmodbus / plug-in; the goal is at most 1.2).
//
//   ethlink-bench [N]
//
// Two lines: a kept connection (the plug-in's device sockets; libmodbus connected once) and a
// connection per transaction (closeAfter set; libmodbus connecting and closing each time).
// Rounds alternate between the two clients and the best round of each counts, so a busy
// machine disturbs both alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <modbus/modbus.h>

#include "harness/EthlinkLibrary.h"
#include "harness/SimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSlave = 5;
constexpr int kCount = 10;
constexpr int kRounds = 5;

// Transactions per second of `once` run n times; exits on the first failure.
double Rate(int n, const std::function<bool()>& once)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (!once()) {
            std::fprintf(stderr, "a transaction failed\n");
            std::exit(1);
        }
    }
    return n / std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Pair {
    double plugin = 0;
    double libmodbus = 0;
};

Pair Best(int n, const std::function<bool()>& plugin, const std::function<bool()>& libmodbus)
{
    Pair best;
    Rate(50, plugin);
    Rate(50, libmodbus);
    for (int round = 0; round < kRounds; ++round) {
        best.plugin = std::max(best.plugin, Rate(n, plugin));
        best.libmodbus = std::max(best.libmodbus, Rate(n, libmodbus));
    }
    return best;
}

void Print(const char* line, const Pair& p)
{
    std::printf("%-28s plug-in %8.0f/s   libmodbus %8.0f/s   ratio %.2f\n", line, p.plugin, p.libmodbus,
                p.libmodbus / p.plugin);
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int port = SimProcess::FreeTcpPort();
    SimProcess sim(SimProcess::TcpPort{port}, {"--slave", "5=3705"});
    EthlinkLibrary lib;

    // The request the plug-in's hosts prepare: Modbus TCP, transaction id 0xFFFE.
    const std::vector<char> request{'\xFF', '\xFE', 0, 0, 0, 6, kSlave, 3, 0, 0, 0, kCount};
    std::vector<char> buffer(280);
    auto plugin = [&](bool closeAfter) {
        return [&, closeAfter] {
            std::copy(request.begin(), request.end(), buffer.begin());
            return lib.ConnectEthlink(0, "Read", buffer.data(), "127.0.0.1", port, 1000,
                                      static_cast<int>(request.size()), closeAfter ? 1 : 0, 0) == 2 * kCount;
        };
    };
    uint16_t regs[kCount];
    modbus_t* kept = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(kept, kSlave);
    if (modbus_connect(kept) != 0) {
        std::fprintf(stderr, "libmodbus cannot connect\n");
        return 1;
    }
    auto keptRead = [&] { return modbus_read_registers(kept, 0, kCount, regs) == kCount; };
    auto freshRead = [&] {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(ctx, kSlave);
        const bool ok = modbus_connect(ctx) == 0 && modbus_read_registers(ctx, 0, kCount, regs) == kCount;
        modbus_close(ctx);
        modbus_free(ctx);
        return ok;
    };

    std::printf("ethlink-bench: %d reads of %d registers per round, best of %d rounds, calivo-sim on loopback\n",
                n, kCount, kRounds);
    const Pair keptPair = Best(n, plugin(false), keptRead);
    Print("kept connection", keptPair);
    const Pair freshPair = Best(std::max(1, n / 4), plugin(true), freshRead);
    Print("connection per transaction", freshPair);
    modbus_close(kept);
    modbus_free(kept);
    // Every transaction counted above reached the simulator.
    const size_t expected = 2 * (50 + static_cast<size_t>(kRounds) * n) + 2 * (50 + static_cast<size_t>(kRounds) * std::max(1, n / 4));
    std::printf("requests the simulator logged: %zu of %zu\n", sim.LogLines().size(), expected);
    const double ratio = keptPair.libmodbus / keptPair.plugin;
    std::printf("goal: ratio at most 1.2 on a kept connection: %s\n", ratio <= 1.2 ? "met" : "NOT met");
    return 0;
}
