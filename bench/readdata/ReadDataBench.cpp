// Read Data of one model of every family against the simulator pacing its answers at 9600 baud
// 8N1, through the real register server. For each family it prints the measured time, the floor
// (the wire time of every request and answer at that baud, the silences the line needs and the
// waits the command itself asks for), their ratio, and the time mbpoll needs for the same blocks.
//
// Usage: readdata-bench [runs]      (default 3 runs per family; the median is printed)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchProgram.h"
#include "calivo/Forms.h"
#include "calivo/Startup.h"
#include "calivo/Unit1.h"
#include "platform/win/WinApi.h"
#include "tests/support/PtyLink.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SimProcess.h"

namespace {

using bench::kCharMs;
using bench::kSilenceMs;
using bench::Median;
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

// Wire time of one read: an 8-byte request, the slave's turnaround, a 5 + 2N byte answer. The
// silence before the next request is left out: a wait of the command between two requests
// covers it, so the floor stays a true lower bound.
double WireMs(const Block& b) { return (8 + 5 + 2 * b.count) * kCharMs + kSilenceMs; }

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

    std::printf("%-4s %6s %10s %10s %7s %10s %7s\n", "fam", "code", "measured", "floor", "ratio", "mbpoll", "reads");
    for (const Model& m : models) {
        PtyLink link;
        SimProcess sim(link.EndB(), bench::PacedController(m.code));
        bench::BenchProgram program(link.EndA());   // identifies and sets the model up

        std::vector<double> measured, floors;
        std::vector<Block> blocks;
        for (int r = 0; r < runs; ++r) {
            const bench::TimedRun run = bench::TimeCommand(sim, [] { Form1->ReadClick(Form1); });
            measured.push_back(run.ms);
            blocks = ReadsIn(run.requests);
            double floor = run.waitsMs;
            for (const Block& b : blocks) floor += WireMs(b);
            floors.push_back(floor);
        }
        program.Close();
        sim.Stop();
        // mbpoll reads the same blocks on a fresh link to the same paced simulator.
        PtyLink link2;
        SimProcess sim2(link2.EndB(), bench::PacedController(m.code));
        const double mb = TimeMbpoll(link2.EndA(), blocks);
        const double med = Median(measured), fl = Median(floors);
        std::printf("%-4s %6d %8.0fms %8.0fms %7.3f %8.0fms %7zu\n", m.family, m.code, med, fl, med / fl, mb,
                    blocks.size());
        std::fflush(stdout);
    }
    std::printf("goal: ratio at most 1.15 (measured / floor)\n");
    return 0;
}
