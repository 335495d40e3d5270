// The plug-in in a process of its own host (ethlink-host) and against calivo-sim's Modbus TCP
// side: the same registers as a plain libmodbus client gets.
#include <string>

#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include "harness/ChildProcess.h"
#include "harness/EthlinkLibrary.h"
#include "harness/SimProcess.h"

namespace {

constexpr int kSlave = 5;

std::string Host(const std::vector<std::string>& args, int* exitCode)
{
    std::vector<std::string> argv{std::string(CALIVO_BIN_DIR) + "/ethlink-host", EthlinkLibrary::DefaultPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return harness::RunAndCapture(argv, exitCode);
}

std::string LibmodbusHex(int port, int start, int count)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, kSlave);
    std::vector<uint16_t> regs(static_cast<size_t>(count));
    EXPECT_EQ(modbus_connect(ctx), 0);
    EXPECT_EQ(modbus_read_registers(ctx, start, count, regs.data()), count);
    modbus_close(ctx);
    modbus_free(ctx);
    std::string hex;
    char word[8];
    for (uint16_t r : regs) {
        std::snprintf(word, sizeof word, "%04X", r);
        hex += word;
    }
    return hex + "\n";
}

} // namespace

TEST(HostProcessTest, AnOutsideHostReadsAndWritesCalivoSimOverTcp)
{
    const int port = SimProcess::FreeTcpPort();
    SimProcess sim(SimProcess::TcpPort{port}, {"--slave", "5=3705"});
    const std::string p = std::to_string(port);
    int rc = -1;
    for (const auto& [start, count] : {std::pair{0, 1}, std::pair{0, 80}, std::pair{140, 1}}) {
        SCOPED_TRACE(start);
        for (const char* close : {"", "--close"}) {
            std::vector<std::string> args{"read", "127.0.0.1", p, "5", std::to_string(start), std::to_string(count)};
            if (*close)
                args.push_back(close);
            EXPECT_EQ(Host(args, &rc), LibmodbusHex(port, start, count));
            EXPECT_EQ(rc, 0);
        }
    }
    // A write comes back whole (transaction 0xFFFE, unit 5, function 16, start 300, count 2).
    EXPECT_EQ(Host({"write", "127.0.0.1", p, "5", "300", "4660", "65535"}, &rc), "FFFE000000060510012C0002\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(LibmodbusHex(port, 300, 2), "1234FFFF\n");
    // An address the simulator does not serve stays silent: 0 after the time-out.
    Host({"read", "127.0.0.1", p, "9", "0", "1"}, &rc);
    EXPECT_EQ(rc, 1);
}

TEST(HostProcessTest, AnOutsideHostEmbedsThePanelAndReadsItsString)
{
    int rc = -1;
    EXPECT_EQ(Host({"panel", "502_1"}, &rc), "changed=1 config=502_1 length=5\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Host({"panel", "", "--gateway"}, &rc), "changed=1 config=26531 length=7\n");
    EXPECT_EQ(rc, 0);
}

// A host that unloads the plug-in in the README's order: its application runs on after dlclose,
// moves its window focus once more and is destroyed as the host ends. Nothing of the library may
// be left in it by then (a connection to the application's signals, a style or filter it owns).
// Once the host has freed the panels on its widget thread, it may unload the library from
// another thread, where nothing of Qt's may be touched: freeing the panels gave everything back.
TEST(HostProcessTest, AHostUnloadsThePluginAndEndsCleanly)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"not embedded", {}},
        {"embedded in the host's window", {"--embed"}},
        {"deleted twice", {"--twice"}},
        {"two panels in one slot", {"--two"}},
        {"embedded, two in one slot, deleted twice", {"--embed", "--two", "--twice"}},
        // Without DeleteTCPFormHandle, unloading frees the panels that are left.
        {"left for the unload", {"--keep"}},
        {"left embedded for the unload", {"--embed", "--keep"}},
        {"a new panel after the first was freed", {"--embed", "--again"}},
        {"unloaded on another thread", {"--thread"}},
        {"embedded, unloaded on another thread", {"--embed", "--thread"}},
        {"two in one slot, deleted twice, unloaded on another thread", {"--two", "--twice", "--thread"}},
        {"a new panel after the first was freed, unloaded on another thread", {"--embed", "--again", "--thread"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"unload"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        int rc = -1;
        Host(args, &rc);
        EXPECT_EQ(rc, 0) << "-1: ended by a signal; 1: a sanitizer's report; 5: the library stayed loaded";
    }
}
