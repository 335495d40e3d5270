// Write Data of one model of each family (A, B, both D and both E variants, C and F) against the
// simulator pacing its answers at 9600 baud 8N1, through the real register server. For each model
// it prints the measured time of the command, the waits it asks for (Delay: the validator's 50 ms,
// the success end's 300 ms, family C's 200 ms before its device error read), the wire floor
// (every request and answer at that baud, each after the 3.5-character silence before a frame),
// the measured time against the wire floor and, with the command's waits taken out, against the
// same floor; then the time a plain libmodbus loop needs to send the same writes to the same
// paced simulator, against their wire floor.
//
// Usage: writedata-bench [runs]      (default 3 runs per model; the median run is printed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <modbus/modbus.h>

#include "bench/support/BenchProgram.h"
#include "calivo/Forms.h"
#include "calivo/Startup.h"
#include "calivo/Unit1.h"
#include "harness/PtyLink.h"
#include "harness/ScriptedDialogs.h"
#include "harness/SimProcess.h"
#include "platform/win/WinApi.h"

namespace {

using bench::MsSince;
using Request = bench::SimRequest;

// The same writes from a plain libmodbus master, one after the other.
double TimeLibmodbus(const std::string& device, const std::vector<Request>& requests, double* floor)
{
    modbus_t* ctx = modbus_new_rtu(device.c_str(), 9600, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) == -1) return -1;
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 1, 0);
    *floor = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const Request& r : requests) {
        if (!r.write) continue;
        *floor += bench::WireMs(r);
        modbus_write_registers(ctx, r.start, r.count, r.words.data());
    }
    const double ms = MsSince(t0);
    modbus_close(ctx);
    modbus_free(ctx);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    InitWidgetToolkit(argc, argv);
    Application->Title = ApplicationTitle;
    ScriptedDialogs dialogs;   // answers "Wrote successfully !"

    struct Model {
        const char* family;
        int code;
    } models[] = {{"A", 1150}, {"B", 3315}, {"D", 250}, {"D2", 550}, {"F", 4250}, {"E", 3750}, {"E2", 3850}, {"C", 150}};

    std::printf("%-4s %6s %10s %8s %8s %7s %7s %9s %10s %8s %7s\n", "fam", "code", "measured", "waits", "wire",
                "ratio", "-waits", "requests", "libmodbus", "wire", "ratio");
    double familyF = 0;   // the -waits ratio the goal is on
    for (const Model& m : models) {
        PtyLink link;
        SimProcess sim(link.EndB(), bench::PacedController(m.code));
        bench::BenchProgram program(link.EndA());   // identifies, sets the model up and reads it

        std::vector<bench::TimedRun> runsOf;
        for (int r = 0; r < runs; ++r) {
            dialogs.Boxes.clear();
            runsOf.push_back(bench::TimeCommand(sim, [] { Form1->WriteRegister(Form1->WriteReg); }));
            if (dialogs.BoxSummaries() != std::vector<std::string>{"OK: Wrote successfully !"}) {
                std::fprintf(stderr, "writedata-bench: model %d was not written\n", m.code);
                return 1;
            }
        }
        const bench::TimedRun run = bench::MedianRun(runsOf);
        if (std::string(m.family) == "F") familyF = run.WithoutWaitsRatio();
        program.Close();
        sim.Stop();

        // The plain loop sends the same writes on a fresh link to the same paced simulator (the
        // write key of family D first, as in the command, so the controller takes them).
        PtyLink link2;
        SimProcess sim2(link2.EndB(), bench::PacedController(m.code));
        double mbWire = 0;
        const double mb = TimeLibmodbus(link2.EndA(), run.requests, &mbWire);
        std::printf("%-4s %6d %8.0fms %6.0fms %6.0fms %7.3f %7.3f %9zu %8.0fms %6.0fms %7.3f\n", m.family, m.code,
                    run.ms, run.waitsMs, run.wireMs, run.WireRatio(), run.WithoutWaitsRatio(), run.requests.size(), mb,
                    mbWire, mb / mbWire);
        std::fflush(stdout);
    }
    std::printf("ratio = measured / wire; -waits = (measured - waits) / wire; requests include the connection "
                "check's reads\n");
    std::printf("goal: family F -waits at most 1.05: %s (%.3f)\n", familyF <= 1.05 ? "met" : "NOT met", familyF);
    return 0;
}
