// Read Data of one model of every family against the simulator pacing its answers at 9600 baud
// 8N1, through the real register server. For each family it prints the measured time, the waits
// the command itself asks for (Delay), the wire floor (every request and answer at that baud,
// each after the 3.5-character silence before a frame), the measured time against the wire floor
// and, with the command's waits taken out, against the same floor, and the time mbpoll needs for
// the same blocks.
//
// Usage: readdata-bench [runs]      (default 3 runs per family; the median run is printed)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

struct Block {
    int start, count;
};

// The read requests among those the simulator saw.
std::vector<Block> ReadsIn(const std::vector<bench::SimRequest>& requests)
{
    std::vector<Block> out;
    for (const bench::SimRequest& r : requests)
        if (!r.write) out.push_back({r.start, r.count});
    return out;
}

double TimeMbpoll(const std::string& device, const std::vector<Block>& blocks)
{
    auto t0 = std::chrono::steady_clock::now();
    for (const Block& b : blocks) {
        std::string cmd = "mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -r " + std::to_string(b.start + 1) + " -c " +
                          std::to_string(b.count) + " -1 -q " + device + " > /dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return -1;
    }
    return MsSince(t0);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    InitWidgetToolkit(argc, argv);
    Application->Title = ApplicationTitle;
    ScriptedDialogs dialogs;   // answers "Read successfully !" and friends

    struct Model {
        const char* family;
        int code;
    } models[] = {{"A", 1150}, {"B", 3315}, {"C", 150}, {"D", 250}, {"D2", 550},
                  {"E", 3715}, {"E2", 3815}, {"F", 2215}};

    std::printf("%-4s %6s %10s %8s %8s %7s %8s %9s %6s\n", "fam", "code", "measured", "waits", "wire", "ratio",
                "-waits", "mbpoll", "reads");
    for (const Model& m : models) {
        PtyLink link;
        SimProcess sim(link.EndB(), bench::PacedController(m.code));
        bench::BenchProgram program(link.EndA());   // identifies and sets the model up

        std::vector<bench::TimedRun> runsOf;
        for (int r = 0; r < runs; ++r)
            runsOf.push_back(bench::TimeCommand(sim, [] { Form1->ReadClick(Form1); }));
        const bench::TimedRun run = bench::MedianRun(runsOf);
        const std::vector<Block> blocks = ReadsIn(run.requests);
        program.Close();
        sim.Stop();
        // mbpoll reads the same blocks on a fresh link to the same paced simulator.
        PtyLink link2;
        SimProcess sim2(link2.EndB(), bench::PacedController(m.code));
        const double mb = TimeMbpoll(link2.EndA(), blocks);
        std::printf("%-4s %6d %8.0fms %6.0fms %6.0fms %7.3f %8.3f %7.0fms %6zu\n", m.family, m.code, run.ms,
                    run.waitsMs, run.wireMs, run.WireRatio(), run.WithoutWaitsRatio(), mb, blocks.size());
        std::fflush(stdout);
    }
    std::printf("ratio = measured / wire; -waits = (measured - waits) / wire\n");
    return 0;
}
