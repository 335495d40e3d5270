// Write Multiple over 1, 4 and 16 simulated controllers of one model, the simulator pacing its
// answers at 9600 baud 8N1, through the real register server. For each range it prints the time
// of the command, the waits it asks for (Delay), its wire floor (every request and answer at that
// baud, each after the 3.5-character silence before a frame) with the command against that floor
// and, with its waits taken out, against the same floor; then the time per controller and its
// ratio to one Write Data of the same model on the same line: the cost of the command should grow
// linearly with the controllers (goal: a ratio of at most 1.10). The extra per controller is the
// range's two probes (register 0 and the model register).
//
// Usage: writemultiple-bench [model code] [runs of Write Data]   (default 1150 and 3)
#include <algorithm>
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

using bench::Median;
using bench::MsSince;

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int code = argc > 1 ? std::atoi(argv[1]) : 1150;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    InitWidgetToolkit(argc, argv);
    Application->Title = ApplicationTitle;
    ScriptedDialogs dialogs;

    std::printf("Write Multiple of model %d at 9600 baud\n", code);
    std::printf("%11s %10s %8s %8s %7s %7s %14s %12s %7s\n", "controllers", "command", "waits", "wire", "ratio",
                "-waits", "per controller", "Write Data", "ratio");
    double worst = 0;   // per controller against one Write Data, the figure the goal is on
    for (int count : {1, 4, 16}) {
        PtyLink link;
        std::vector<std::string> options = {"--pace", "--baud", "9600"};
        for (int a = 1; a <= count; ++a) options.insert(options.end(), {"--slave", std::to_string(a) + "=" + std::to_string(code)});
        SimProcess sim(link.EndB(), options);
        bench::BenchProgram program(link.EndA());  // identifies, sets the model up and reads it

        std::vector<double> single;
        for (int r = 0; r < runs; ++r) {
            dialogs.Boxes.clear();
            const auto t0 = std::chrono::steady_clock::now();
            Form1->WriteRegister(Form1->WriteReg);
            single.push_back(MsSince(t0));
            if (dialogs.BoxSummaries() != std::vector<std::string>{"OK: Wrote successfully !"}) {
                std::fprintf(stderr, "writemultiple-bench: Write Data of model %d failed\n", code);
                return 1;
            }
        }

        dialogs.OnModal("Form5", [count](TForm& f) {
            auto& d = static_cast<TForm5&>(f);
            d.MaskEdit1->Text = "1";
            d.MaskEdit2->Text = std::to_string(count);
            d.Button1->Click();
        });
        dialogs.Boxes.clear();
        const bench::TimedRun all = bench::TimeCommand(sim, [] { Form1->ToolButton1Click(Form1); });
        if (dialogs.BoxSummaries() != std::vector<std::string>(static_cast<std::size_t>(count), "OK: Wrote successfully !")) {
            std::fprintf(stderr, "writemultiple-bench: Write Multiple over %d controllers did not write each\n", count);
            return 1;
        }
        program.Close();
        sim.Stop();

        const double perController = all.ms / count, writeData = Median(single);
        worst = std::max(worst, perController / writeData);
        std::printf("%11d %8.0fms %6.0fms %6.0fms %7.3f %7.3f %12.0fms %10.0fms %7.3f\n", count, all.ms, all.waitsMs,
                    all.wireMs, all.WireRatio(), all.WithoutWaitsRatio(), perController, writeData,
                    perController / writeData);
        std::fflush(stdout);
    }
    std::printf("ratio = command / wire; -waits = (command - waits) / wire\n");
    std::printf("goal: per controller at most 1.10 of one Write Data: %s (worst %.3f)\n", worst <= 1.10 ? "met" : "NOT met",
                worst);
    return 0;
}
