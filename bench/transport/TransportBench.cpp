// Times N one-register and N 80-register reads through the register server and through plain
// libmodbus calls on the same link to calivo-sim, and prints the medians and their ratios.
//
//   transport-bench [N]
//
// Three lines are measured, all with the link configured for their baud rate: a pseudo-terminal
// without pacing at 9600 baud (the answers come at once, so what is left is the software's cost
// and the silence before each request), and the simulator pacing its answers at 115200 and at 9600
// baud (what a real line costs). A correct RTU master keeps 3.5 characters of silence (1.75 ms
// above 19200 baud) after each answer before its next request; the register server does, so the
// libmodbus loop is timed both with that silence (libmodbus+gap, the fair comparison: ratio) and
// without it (plain libmodbus). "-silence" sets the register server's time less that one silence
// per read against plain libmodbus: its cost beyond the silence it must keep. "gap -silence" does
// the same for the libmodbus+gap loop: waking from any wait of a few milliseconds costs more than
// the wait itself (the other processes of the link have gone idle meanwhile), and that share is
// no cost of the register server. The goal is on the ratio, which the register server alone
// decides: at most 1.02 on every line; the bench says whether it was met.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <modbus/modbus.h>

#include "commserver/CommServerR.h"
#include "commserver/ServerSettings.h"
#include "harness/ChildProcess.h"
#include "harness/PtyLink.h"
#include "harness/SimProcess.h"
#include "platform/win/WinApi.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSlave = 5;

double MedianMs(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times `once` n times (after two warm-up runs); throws at the first failure, with the reason
// `once` gave (an empty reason means success).
double Time(int n, const char* what, const std::function<std::string()>& once)
{
    once();
    once();
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        const std::string failure = once();
        if (!failure.empty())
            throw std::runtime_error(std::string("a read through ") + what + " failed: " + failure);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return MedianMs(ms);
}

// Empty when libmodbus read `count` registers, else why not.
std::string LibmodbusRead(modbus_t* ctx, int count, std::vector<uint16_t>& regs)
{
    return modbus_read_registers(ctx, 0, count, regs.data()) == count ? "" : modbus_strerror(errno);
}

struct Figures {
    double server, plainGap, plain, silence;
};

Figures Measure(const PtyLink& link, int baudIndex, int count, int n)
{
    Figures f{};
    const std::vector<uint8_t> config = {0, static_cast<uint8_t>(baudIndex), 0, 2, 3, 0, 0, 0, 0, 0, 0};
    const LinkSettings settings = DecodeLinkConfig(config);
    f.silence = std::chrono::duration<double, std::milli>(InterFrameGap(settings)).count();

    {
        ICommServerR* raw = nullptr;
        CoCreateCommServerR(CLSCTX_SERVER, &raw);
        TComInterface<ICommServerR> server;
        server.Attach(raw);
        if (server->ConfigureLink(Variant::FromBytes(config), "Modbus_RS232", 6) != S_OK)
            throw std::runtime_error(server->LastErrorText());
        f.server = Time(n, "CommServerR", [&] {
            Variant answer;
            server->ReadRegisters("", kSlave, 6, 0, count, 3, 1000, 3, &answer, 1);
            return answer.HighBound() == 2 * count + 2 ? std::string() : server->LastErrorText();
        });
    }

    modbus_t* ctx = modbus_new_rtu(link.EndA().c_str(), settings.baud, settings.parity, 8, 1);
    if (!ctx || modbus_connect(ctx) == -1)
        throw std::runtime_error("libmodbus cannot open " + link.EndA());
    std::unique_ptr<modbus_t, void (*)(modbus_t*)> closed(ctx, [](modbus_t* c) {
        modbus_close(c);
        modbus_free(c);
    });
    modbus_set_slave(ctx, kSlave);
    modbus_set_response_timeout(ctx, 1, 0);
    std::vector<uint16_t> regs(static_cast<size_t>(count));
    auto quietFrom = Clock::now();
    f.plainGap = Time(n, "libmodbus+gap", [&] {
        std::this_thread::sleep_until(quietFrom + InterFrameGap(settings));
        std::string failure = LibmodbusRead(ctx, count, regs);
        quietFrom = Clock::now();
        return failure;
    });
    f.plain = Time(n, "libmodbus", [&] { return LibmodbusRead(ctx, count, regs); });
    return f;
}

void Run(const PtyLink& link, int n);

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    PtyLink link;
    const std::string folder = harness::MakeTempFolder("calivo-bench-");
    SetApplicationFolder(folder);
    WriteDeviceSetting(link.EndA());
    // A failed read ends the bench through an exception, so the simulator, the link and the
    // folder still go.
    int status = 0;
    try {
        Run(link, n);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transport-bench: %s\n", e.what());
        status = 1;
    }
    SetApplicationFolder("");
    std::filesystem::remove_all(folder);
    return status;
}

namespace {

void Run(const PtyLink& link, int n)
{

    struct Line {
        const char* name;
        bool pace;
        int baudIndex;
        int n;
    };
    // At 9600 baud an 80-register answer takes about 0.2 s, so that line runs fewer reads.
    const Line lines[] = {{"unpaced 9600", false, 3, n},
                          {"paced 115200", true, 7, n},
                          {"paced 9600", true, 3, std::max(1, n / 5)}};

    std::printf("median time per read in ms (N reads each); every CommServerR and libmodbus+gap read includes one "
                "silence before it (3.65 ms at 9600 baud, 1.75 ms at 115200)\n");
    std::printf("%-12s %5s %4s %12s %14s %10s %7s %9s %13s\n", "link", "regs", "N", "CommServerR", "libmodbus+gap",
                "libmodbus", "ratio", "-silence", "gap -silence");
    // The goal is what the register server itself controls: against a libmodbus loop that keeps
    // the same silence. Plain libmodbus keeps none, so "-silence" also counts the machine's cost
    // of waking from a short wait, which no master that keeps the silence avoids.
    constexpr double kGoal = 1.02;
    double worst = 0;
    std::string worstLine;
    for (const Line& line : lines) {
        std::vector<std::string> options = {"--slave", std::to_string(kSlave) + "=3705", "--baud",
                                            std::to_string(kLinkBaudRates[static_cast<size_t>(line.baudIndex)])};
        if (line.pace)
            options.push_back("--pace");
        SimProcess sim(link.EndB(), options);
        for (int count : {1, 80}) {
            const Figures f = Measure(link, line.baudIndex, count, line.n);
            std::printf("%-12s %5d %4d %12.3f %14.3f %10.3f %7.3f %9.3f %13.3f\n", line.name, count, line.n, f.server,
                        f.plainGap, f.plain, f.server / f.plainGap, (f.server - f.silence) / f.plain,
                        (f.plainGap - f.silence) / f.plain);
            std::fflush(stdout);
            if (f.server / f.plainGap > worst) {
                worst = f.server / f.plainGap;
                worstLine = std::string(line.name) + ", " + std::to_string(count) + " regs";
            }
        }
    }
    std::printf("ratio = CommServerR / libmodbus+gap; -silence = (CommServerR - silence) / libmodbus; "
                "gap -silence = (libmodbus+gap - silence) / libmodbus\n");
    std::printf("goal: ratio at most %.2f on every line: %s (worst %.3f, %s); -silence and gap -silence are "
                "information\n",
                kGoal, worst <= kGoal ? "met" : "NOT met", worst, worstLine.c_str());
}

} // namespace
