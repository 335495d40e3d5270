/*
 * Starts the real program for a bench and turns calivo-sim's request log into timed figures.
 * BenchProgram fills a temporary folder with the default parameter files and a CommServer.ini,
 * points the application at it, creates the forms and connects to controller 1. Close() undoes
 * that once. TimeCommand notes the log length and TotalDelayRequested, runs the command, parses
 * only the new log lines and prices them on the wire, so it needs a running SimProcess whose log
 * grows as requests arrive.
 */
#include "bench/support/BenchProgram.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string_view>

#include "calivo/Forms.h"
#include "calivo/ProgramState.h"
#include "calivo/Startup.h"
#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "platform/win/WinApi.h"
#include "calivo/services/RegisterLink.h"
#include "harness/ChildProcess.h"
#include "harness/SimProcess.h"

namespace bench {

BenchProgram::BenchProgram(const std::string& device)
    : folder_(harness::MakeTempFolder("calivo-bench-"))
{
    // Each default model's parameter file is copied from the build's bin folder, so the program
    // finds it in its own folder.
    for (std::string_view model : DefaultFileModels())
        std::filesystem::copy_file(std::filesystem::path(CALIVO_BIN_DIR) / DefaultParameterFileName(model),
                                   folder_ / DefaultParameterFileName(model),
                                   std::filesystem::copy_options::overwrite_existing);
    {
        std::FILE* f = std::fopen((folder_ / "CommServer.ini").c_str(), "w");
        std::fprintf(f, "[Modbus_RS232]\nDevice=%s\n", device.c_str());
        std::fclose(f);
    }
    // The folder is set and the state reset before the forms are created, so the forms start from
    // this folder's files.
    SetApplicationFolder(folder_.string());
    ResetProgramState();
    CreateProgramForms();
    open_ = true;
    // Address 1 is set before Connect because PacedController puts the simulated controller at
    // address 1.
    CurrentSlaveAddress = 1;
    Form1->ConnectBtnClick(Form1);
}

BenchProgram::~BenchProgram() { Close(); }

void BenchProgram::Close()
{
    // open_ makes Close run once, so the destructor after an explicit Close does nothing.
    if (!open_) return;
    open_ = false;
    Application->DestroyForms();
    SetApplicationFolder("");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::vector<SimRequest> RequestsIn(const std::vector<std::string>& lines, std::size_t from)
{
    static const std::regex read(R"(read slave=\d+ fc=3 start=(\d+) count=(\d+))");
    static const std::regex write(R"(write slave=\d+ fc=16 start=(\d+) count=(\d+) values=([0-9,]+))");
    std::vector<SimRequest> out;
    for (std::size_t i = from; i < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_search(lines[i], m, write)) {
            SimRequest r{true, std::stoi(m[1]), std::stoi(m[2]), {}};
            std::string values = m[3];
            // The listed words are split at commas: for "7,8", "7" is taken first; find then gives
            // npos, "8" runs to the end, and at jumps to the end.
            for (std::size_t at = 0; at < values.size();) {
                const std::size_t comma = values.find(',', at);
                r.words.push_back(static_cast<uint16_t>(std::stoi(values.substr(at, comma - at))));
                at = comma == std::string::npos ? values.size() : comma + 1;
            }
            out.push_back(r);
        } else if (std::regex_search(lines[i], m, read)) {
            out.push_back({false, std::stoi(m[1]), std::stoi(m[2]), {}});
        }
    }
    return out;
}

double WireMs(const SimRequest& request)
{
    // For a read of 10 registers: 8 + 5 + 20 = 33 bytes, times about 1.042 ms, is 34.4 ms, plus
    // two silences of 3.65 ms, about 41.7 ms.
    const int bytes = request.write ? 9 + 2 * request.count + 8 : 8 + 5 + 2 * request.count;
    return bytes * kCharMs + 2 * kSilenceMs;
}

double WireMs(const std::vector<SimRequest>& requests)
{
    double ms = 0;
    for (const SimRequest& r : requests) ms += WireMs(r);
    return ms;
}

std::vector<std::string> PacedController(int modelCode)
{
    return {"--slave", "1=" + std::to_string(modelCode), "--pace", "--baud", "9600"};
}

TimedRun TimeCommand(const SimProcess& sim, const std::function<void()>& command)
{
    const std::size_t logFrom = sim.LogLines().size();
    // Only the counter's growth while the command runs is taken as its waits.
    const uint64_t waitsFrom = TotalDelayRequested;
    const auto t0 = std::chrono::steady_clock::now();
    command();
    const double ms = MsSince(t0);
    std::vector<SimRequest> requests = RequestsIn(sim.LogLines(), logFrom);
    const double wire = WireMs(requests);
    return {ms, std::move(requests), static_cast<double>(TotalDelayRequested - waitsFrom), wire};
}

TimedRun MedianRun(std::vector<TimedRun> runs)
{
    std::sort(runs.begin(), runs.end(), [](const TimedRun& a, const TimedRun& b) { return a.ms < b.ms; });
    // With an even count the upper middle is taken; of 4 runs, index 2, the slower of the middle
    // two.
    return runs[runs.size() / 2];
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace bench
