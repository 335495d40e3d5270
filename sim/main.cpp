// calivo-sim: simulated controllers on a serial line, for tests, the demo and benchmarks.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

#include "sim/RegisterMaps.h"
#include "sim/SimServer.h"

namespace {

// The server that OnSignal stops. It is set only after the device or port has opened and is
// cleared once serving returns, so a signal outside that span does nothing.
sim::SimServer* g_server = nullptr;

// Installed by main for SIGTERM and SIGINT just before serving starts. It only asks the server to
// stop; the serving loop then returns, and its status becomes the process's exit status.
void OnSignal(int)
{
    if (g_server)
        g_server->Stop();
}

// Asked for, the usage is the output (standard output, status 0); after a bad command line it
// explains the error (standard error, status 2).
void Usage(std::FILE* to)
{
    std::fputs(
        "usage: calivo-sim (--device PATH | --tcp PORT) [--baud N] [--parity N|E|O] [--data 7|8]\n"
        "                  [--stop 1|2]\n"
        "                  --slave ADDR=MODELCODE [--slave ...] [--log FILE] [--pace] [--models DIR]\n"
        "                  [--dribble ADDR:MS]\n"
        "                  [--silent ADDR] [--short ADDR] [--silent-reg ADDR:REG]\n"
        "                  [--set ADDR:REG=VALUE] [--fault ADDR:REG:FC=KIND[/PARAM][*TIMES][@FROM]]\n"
        "                  [--write-log FILE]\n"
        "       calivo-sim --help | -h\n"
        "Serves each slave address with the registers of its model code, on a serial device or\n"
        "pseudo-terminal (--device) or as Modbus TCP on 127.0.0.1 (--tcp). Prints \"ready\" once\n"
        "the device is open. --models reads the model definitions from DIR instead of the models\n"
        "folder beside the program. --log writes one line per request received (reply=sent, none,\n"
        "short, slow or exception, some with the reason in parentheses).\n"
        "--pace makes answers take as long as on a wire at the baud rate (serial line only);\n"
        "--dribble sends the address's answers one byte at a time, each after MS ms;\n"
        "--silent keeps an address quiet; --short answers reads with one register fewer;\n"
        "--silent-reg leaves reads that touch a register unanswered; --set presets a register.\n"
        "--fault makes requests that touch REG (or * any) with function FC (or *) misbehave:\n"
        "KIND is exception/CODE, refuse, silence, short or slow/MS, for every such request or\n"
        "the first TIMES; from the FROM-th such request on when @FROM is given (the earlier ones\n"
        "are answered as usual). --write-log records every write received, one line each.\n"
        "A line of either log is written whole or not at all: entries that cannot be written are\n"
        "said once on standard error and counted by a line \"lost N entry(s)\" once it can be.\n"
        "Ends on SIGTERM or SIGINT with status 0; 1 when the device cannot be opened, 2 for bad\n"
        "options or a log that cannot be opened.\n",
        to);
}

// Accepts only a whole decimal integer in [lo, hi] and leaves *out untouched otherwise. With
// 1..247, "247" gives 247, while "248", "12x" and "" fail. strtol itself skips leading blanks and
// takes a sign, so " 5" and "+5" pass.
bool ParseInt(const std::string& text, int lo, int hi, int* out)
{
    // Without this check strtol would read nothing, leave end at the terminator and return 0, so
    // "" would pass as zero.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno only on overflow and never clears it, so a stale value would turn a good
    // number into a failure.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// "A<sep>B" with both parts integers in range.
bool ParsePair(const std::string& text, char sep, int loA, int hiA, int loB, int hiB, int* a, int* b)
{
    // The split is at the first separator. So "5:3:1" becomes "5" and "3:1", and the second part
    // then fails ParseInt.
    const auto at = text.find(sep);
    return at != std::string::npos && ParseInt(text.substr(0, at), loA, hiA, a) &&
           ParseInt(text.substr(at + 1), loB, hiB, b);
}

} // namespace

int main(int argc, char** argv)
{
    // Serial settings and log paths, handed to SimServer at its construction; slaves and faults
    // are added to the server afterwards.
    sim::SimOptions options;
    // Per-address settings kept in command-line order and applied only after every slave has been
    // added. `reg` holds the milliseconds for --dribble; `value` is used only by --set.
    struct Fault {
        std::string kind;
        int address, reg, value;
    };
    // Pairs of (slave address, model code), e.g. "--slave 5=3501" gives (5, 3501).
    std::vector<std::pair<int, int>> slaves;
    std::vector<Fault> faults;
    std::vector<sim::Fault> requestFaults;
    // Zero means no --tcp was given. The accepted range 1..65535 keeps a given port from ever
    // being zero.
    int tcpPort = 0;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument as this option's value and advances i past it, so the loop
        // never reads a value as an option. It returns false when the option is the last argument.
        auto next = [&](std::string* out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        // Scratch results, reused by every option that parses a pair or an address.
        int a = 0, b = 0;
        bool ok = true;
        if (arg == "--device") {
            ok = next(&options.device);
        } else if (arg == "--baud") {
            ok = next(&v) && ParseInt(v, 50, 4000000, &options.baud);
        } else if (arg == "--parity") {
            ok = next(&v) && (v == "N" || v == "E" || v == "O");
            if (ok)
                options.parity = v[0];
        } else if (arg == "--data") {
            ok = next(&v) && ParseInt(v, 7, 8, &options.dataBits);
        } else if (arg == "--stop") {
            ok = next(&v) && ParseInt(v, 1, 2, &options.stopBits);
        } else if (arg == "--slave") {
            ok = next(&v) && ParsePair(v, '=', 1, 247, 0, 65535, &a, &b);
            if (ok)
                slaves.emplace_back(a, b);
        } else if (arg == "--tcp") {
            ok = next(&v) && ParseInt(v, 1, 65535, &tcpPort);
        } else if (arg == "--log" || arg == "--write-log") {
            // Given, even as an empty path, it is a log to open: one that cannot be ends the run.
            ok = next(&v);
            if (ok)
                (arg == "--log" ? options.logPath : options.writeLogPath) = v;
        } else if (arg == "--fault") {
            sim::Fault fault;
            std::string why;
            // ParseFault's reason is printed first, followed by the general bad-option message.
            // When the value itself is missing, `why` stays empty and only the general message
            // appears.
            ok = next(&v) && sim::ParseFault(v, &fault, &why);
            if (!ok && !why.empty())
                std::fprintf(stderr, "calivo-sim: %s\n", why.c_str());
            if (ok)
                requestFaults.push_back(fault);
        } else if (arg == "--models") {
            std::string folder;
            ok = next(&folder);
            if (ok)
                sim::SetModelDefinitionFolder(folder);
        } else if (arg == "--pace") {
            options.pace = true;
        } else if (arg == "--dribble") {
            // "7:20" means address 7, with each byte of its answers sent 20 ms apart. The
            // milliseconds travel in the reg field.
            ok = next(&v) && ParsePair(v, ':', 1, 247, 1, 60000, &a, &b);
            if (ok)
                faults.push_back({arg, a, b, 0});
        } else if (arg == "--silent" || arg == "--short") {
            ok = next(&v) && ParseInt(v, 1, 247, &a);
            if (ok)
                faults.push_back({arg, a, 0, 0});
        } else if (arg == "--silent-reg") {
            ok = next(&v) && ParsePair(v, ':', 1, 247, 0, 65535, &a, &b);
            if (ok)
                faults.push_back({arg, a, b, 0});
        } else if (arg == "--set") {
            int value = 0;
            ok = next(&v);
            // The value is split at the first '=' before the left part is split at ':'. "5:29=100"
            // presets register 29 of slave 5 to 100. A missing value leaves v empty, and the check
            // then fails on npos.
            const auto at = v.find('=');
            ok = ok && at != std::string::npos && ParsePair(v.substr(0, at), ':', 1, 247, 0, 65535, &a, &b) &&
                 ParseInt(v.substr(at + 1), 0, 65535, &value);
            if (ok)
                faults.push_back({arg, a, b, value});
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else {
            // Any option not recognised above ends the run like a malformed one.
            ok = false;
        }
        // Every option failure stops here with status 2, before any log or device is opened.
        if (!ok) {
            std::fprintf(stderr, "calivo-sim: bad or incomplete option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    // The two emptiness tests agree exactly when both --device and --tcp were given or neither
    // was, so one of them is required. A missing --slave is the error reported when both checks
    // fail.
    if ((options.device.empty() == (tcpPort == 0)) || slaves.empty()) {
        std::fputs(slaves.empty() ? "calivo-sim: no --slave given\n" : "calivo-sim: give one of --device and --tcp\n",
                   stderr);
        Usage(stderr);
        return 2;
    }
    // A wire's time at a baud rate has no meaning on TCP; taken silently, it would leave a
    // master's timing test believing it had been paced.
    if (tcpPort != 0 && options.pace) {
        std::fputs("calivo-sim: --pace is for a serial line (--device), not --tcp\n", stderr);
        Usage(stderr);
        return 2;
    }

    // The answer queues of a crowd of TCP clients come from the heap rather than each from a
    // mapping of its own: at a stop, handing back a thousand mappings one by one took the
    // system most of a second, and the process's end waits on it.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // Slaves are added before any fault or setting, whatever order they took on the command line.
    // Request faults follow, then the per-address settings in the order given.
    sim::SimServer server(options);
    for (const auto& [address, code] : slaves)
        server.AddSlave(address, code);
    for (const sim::Fault& f : requestFaults)
        server.AddFault(f);
    for (const Fault& f : faults) {
        if (f.kind == "--silent")
            server.SetSilent(f.address, true);
        else if (f.kind == "--short")
            server.SetShort(f.address, true);
        else if (f.kind == "--dribble")
            server.SetDribble(f.address, f.reg);
        else if (f.kind == "--silent-reg")
            server.SetSilentRegister(f.address, f.reg);
        else if (f.kind == "--set")
            server.SetRegister(f.address, f.reg, static_cast<uint16_t>(f.value));
    }

    // A log asked for and not kept would pass for one with nothing in it.
    std::string error;
    // Logs are opened before the device or port, so a bad log path ends the run with status 2 and
    // nothing is ever served.
    if (!server.OpenLogs(&error)) {
        std::fprintf(stderr, "calivo-sim: %s\n", error.c_str());
        return 2;
    }
    // A device or port that cannot be opened gives status 1, distinct from the status 2 used for
    // bad options and logs.
    if (tcpPort != 0 ? !server.ListenTcp(tcpPort, &error) : !server.Open(&error)) {
        std::fprintf(stderr, "calivo-sim: %s\n", error.c_str());
        return 1;
    }

    g_server = &server;
    // Zero-initialised, so sa_flags is 0 and no other signal is blocked while the handler runs.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    // Flushed at once because stdout may be a pipe and so fully buffered. Whoever waits for
    // "ready" would otherwise not see it until exit.
    std::printf("ready\n");
    std::fflush(stdout);
    // The serving loop's return value is the process's exit status; status 0 on SIGTERM or SIGINT
    // is as the usage text states.
    const int rc = tcpPort != 0 ? server.ServeTcp() : server.Serve();
    g_server = nullptr;
    return rc;
}
