// calivo-sim: register maps that identification accepts, request handling, and the process
// itself on a pseudo-terminal (framing, pacing, signals, an independent master).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "commserver/CommServerR.h"
#include "commserver/ServerSettings.h"
#include "harness/ChildProcess.h"
#include "harness/PtyLink.h"
#include "harness/SimProcess.h"
#include "platform/win/WinApi.h"
#include "sim/RegisterMaps.h"
#include "sim/RtuFrame.h"
#include "sim/SimServer.h"
#include "sim/WriteChecks.h"
#include "tests/sim/RequestFrames.h"
#include "tests/support/FullDisk.h"
#include "tests/support/LinkFolderTest.h"

namespace {

// The controller identification as the program runs it: register 5 selects where the code is.
std::optional<int> Identify(const sim::RegisterStore& store)
{
    auto read = [&](int reg) -> std::optional<int> {
        if (store.silent.count(reg))
            return std::nullopt;
        return store.holding[static_cast<size_t>(reg)];
    };
    const auto selector = read(5);
    if (!selector)
        return std::nullopt;
    if (*selector > 2) {
        if (const auto code = read(140))
            return code;
        const auto code57 = read(57);
        if (code57 && *code57 >= 2401 && *code57 <= 2499)
            return code57;
        return std::nullopt;
    }
    const auto code71 = read(71);
    if (!code71)
        return std::nullopt;
    if (sim::CodeInRegister71(*code71))
        return code71;
    return read(140);
}

TEST(SimRegisterMaps, IdentificationFindsEveryModelCode)
{
    for (int code : {605, 1150, 1201, 1399, 3305, 3420, 250, 3705, 2450, 99, 501, 65535}) {
        SCOPED_TRACE(code);
        sim::RegisterStore store;
        sim::InitRegisters(code, store);
        EXPECT_EQ(Identify(store), code);
        EXPECT_NE(store.holding[sim::kProbeRegister], 0);
        EXPECT_EQ(store.holding[sim::kSelectorRegister] <= 2, sim::CodeInRegister71(code));
    }
    // A 24xx controller whose register 140 stays silent is found through register 57.
    sim::RegisterStore store;
    sim::InitRegisters(2450, store);
    store.silent.insert(140);
    EXPECT_EQ(Identify(store), 2450);
}

TEST(SimServerHandle, AnswersReadsWritesAndRefusesWhatItCannotServe)
{
    sim::SimServer server(sim::SimOptions{});
    server.AddSlave(5, 3705);
    server.AddSlave(6, 1150);

    // Function code 3: byte count, registers high byte first; registers no model defines read 0.
    EXPECT_EQ(server.Handle(Frame({5, 3, 0, 139, 0, 2})), Frame({5, 3, 4, 0, 0, 0x0E, 0x79}));
    // Function code 6 and 16 echo the request's head.
    EXPECT_EQ(server.Handle(Frame({5, 6, 0, 10, 0x12, 0x34})), Frame({5, 6, 0, 10, 0x12, 0x34}));
    EXPECT_EQ(server.Handle(Frame({5, 16, 0, 11, 0, 2, 4, 0, 1, 0, 2})), Frame({5, 16, 0, 11, 0, 2}));
    EXPECT_EQ(server.Register(5, 10), 0x1234);
    EXPECT_EQ(server.Register(5, 12), 2);

    // Exceptions: a count no frame can carry, a range past the last register, an unknown code.
    EXPECT_EQ(server.Handle(Frame({5, 3, 0, 0, 0, 126})), Frame({5, 0x83, 3}));
    EXPECT_EQ(server.Handle(Frame({5, 3, 0xFF, 0xFF, 0, 2})), Frame({5, 0x83, 2}));
    EXPECT_EQ(server.Handle(Frame({5, 16, 0, 0, 0, 2, 2, 0, 1, 0, 2})), Frame({5, 0x90, 3}));
    EXPECT_EQ(server.Handle(Frame({5, 1, 0, 0, 0, 1})), Frame({5, 0x81, 1}));
    // A frame too short for its function code is refused, not read past its end.
    EXPECT_EQ(server.Handle(Frame({5, 16, 0, 11, 0, 2, 4, 0, 1})), Frame({5, 0x90, 3}));
    EXPECT_TRUE(server.Handle({5, 3}).empty());   // not even room for a CRC

    // Unknown addresses stay silent; a broadcast write reaches every slave and gets no answer.
    EXPECT_TRUE(server.Handle(Frame({9, 3, 0, 0, 0, 1})).empty());
    EXPECT_TRUE(server.Handle(Frame({0, 6, 0, 20, 0, 99})).empty());
    EXPECT_EQ(server.Register(5, 20), 99);
    EXPECT_EQ(server.Register(6, 20), 99);
}

TEST(SimServerHandle, FaultOptionsShapeTheAnswers)
{
    sim::SimServer server(sim::SimOptions{});
    server.AddSlave(5, 3705);
    server.SetShort(5, true);
    EXPECT_EQ(server.Handle(Frame({5, 3, 0, 140, 0, 2})), Frame({5, 3, 2, 0x0E, 0x79}));
    server.SetShort(5, false);
    server.SetSilentRegister(5, 141);
    EXPECT_TRUE(server.Handle(Frame({5, 3, 0, 140, 0, 2})).empty());
    EXPECT_EQ(server.Handle(Frame({5, 3, 0, 140, 0, 1})), Frame({5, 3, 2, 0x0E, 0x79}));
    server.SetSilent(5, true);
    EXPECT_TRUE(server.Handle(Frame({5, 3, 0, 140, 0, 1})).empty());
    // A silent controller still takes writes; it only never answers.
    EXPECT_TRUE(server.Handle(Frame({5, 6, 0, 1, 0, 7})).empty());
    EXPECT_EQ(server.Register(5, 1), 7);
}

// The --log line of every kind of answer, and whether anything went out agrees with it: a
// silent controller that would have refused a write must not be logged as answering.
TEST(SimServerLog, EveryReplyNamesWhatWentOut)
{
    const std::string folder = harness::MakeTempFolder("sim-log-");
    const std::string logPath = folder + "/requests.log";
    sim::SimOptions options;
    options.logPath = logPath;
    sim::SimServer server(options);
    std::string why;
    ASSERT_TRUE(server.OpenLogs(&why)) << why;
    server.AddSlave(1, 1150);   // family A: faults on registers 20 to 24, register 30 silent
    server.AddSlave(2, 250);    // family D, write key in place
    server.AddSlave(3, 4250);   // family F, lock 6482 without its pass: home page only
    server.AddSlave(4, 1150);   // family A, locked
    server.AddSlave(6, 4250);   // family F in S16sb mode
    server.AddSlave(7, 1150);   // silent, and locked
    server.SetSilentRegister(1, 30);
    server.SetRegister(2, 142, 0x5AA5);
    server.SetRegister(3, 133, 6482);
    server.SetRegister(4, 3, 2);
    server.SetRegister(6, 103, 2);
    server.SetRegister(7, 3, 2);
    server.SetSilent(7, true);
    for (const char* text : {"1:20:3=silence", "1:21:3=exception/4", "1:22:16=refuse", "1:23:3=short", "1:24:3=slow/5"}) {
        sim::Fault f;
        ASSERT_TRUE(sim::ParseFault(text, &f, nullptr)) << text;
        server.AddFault(f);
    }
    const uint16_t highD = server.Register(2, 29);
    ASSERT_LT(highD, 65535);

    const struct {
        std::vector<uint8_t> request;
        std::string line;
    } cases[] = {
        {Frame({1, 3, 0, 0, 0, 1}), "read slave=1 fc=3 start=0 count=1 reply=sent"},
        {Frame({4, 3, 0, 0, 0, 126}), "read slave=4 fc=3 start=0 count=126 reply=exception"},
        {Frame({4, 1, 0, 0, 0, 1}), "request slave=4 fc=1 reply=exception"},
        {Frame({4, 3}), "request slave=4 fc=3 bytes=0 reply=exception (length)"},
        {Frame({4, 16, 0, 4, 0, 2, 2, 0, 1}), "request slave=4 fc=16 bytes=7 reply=exception (length)"},
        {Frame({7, 6, 0, 4}), "request slave=7 fc=6 bytes=2 reply=none (silent)"},
        {Frame({1, 3, 0, 29, 0, 2}), "read slave=1 fc=3 start=29 count=2 reply=none"},
        {Frame({0, 6, 0, 40, 0, 9}), "write slave=0 fc=6 start=40 count=1 values=9 reply=none"},
        {Frame({8, 3, 0, 0, 0, 1}), "read slave=8 fc=3 start=0 count=1 reply=none (no such slave)"},
        {Frame({1, 3, 0, 20, 0, 1}), "read slave=1 fc=3 start=20 count=1 reply=none (fault)"},
        {Frame({1, 3, 0, 21, 0, 1}), "read slave=1 fc=3 start=21 count=1 reply=exception (fault)"},
        {WriteFrame(1, 22, {5}), "write slave=1 fc=16 start=22 count=1 values=5 reply=exception (fault)"},
        {Frame({1, 3, 0, 23, 0, 2}), "read slave=1 fc=3 start=23 count=2 reply=short"},
        {Frame({1, 3, 0, 24, 0, 1}), "read slave=1 fc=3 start=24 count=1 reply=slow"},
        {WriteFrame(4, 4, {1}), "write slave=4 fc=16 start=4 count=1 values=1 reply=exception (locked)"},
        {WriteFrame(2, 28, {static_cast<uint16_t>(highD + 1)}),
         "write slave=2 fc=16 start=28 count=1 values=" + std::to_string(highD + 1) + " reply=exception (order)"},
        {WriteFrame(3, 15, {1}), "write slave=3 fc=16 start=15 count=1 values=1 reply=exception (home-page)"},
        {WriteFrame(6, 15, {1}), "write slave=6 fc=16 start=15 count=1 values=1 reply=exception (s16sb)"},
        {Frame({7, 3, 0, 0, 0, 1}), "read slave=7 fc=3 start=0 count=1 reply=none (silent)"},
        {WriteFrame(7, 4, {1}), "write slave=7 fc=16 start=4 count=1 values=1 reply=none (silent)"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int gap = 0;
        const std::vector<uint8_t> reply = server.Handle(c.request, &gap);
        EXPECT_EQ(reply.empty(), c.line.find("reply=none") != std::string::npos);
        EXPECT_EQ(!reply.empty() && (reply[1] & 0x80), c.line.find("reply=exception") != std::string::npos);
        expected.push_back(c.line);
    }
    std::ifstream log(logPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, expected);
    std::filesystem::remove_all(folder);
}

// The simulator process on one end, the real register server on the other.
class SimOnLink : public LinkFolderTest {
protected:
    void TearDown() override
    {
        server_.Reset();
        LinkFolderTest::TearDown();
    }
    void Connect(std::vector<uint8_t> config = {0, 3, 0, 2, 3, 0})
    {
        ICommServerR* raw = nullptr;
        ASSERT_EQ(CoCreateCommServerR(CLSCTX_SERVER, &raw), S_OK);
        server_.Attach(raw);
        config.resize(11, 0);
        ASSERT_EQ(server_->ConfigureLink(Variant::FromBytes(config), "Modbus_RS232", 6), S_OK)
            << server_->LastErrorText();
    }
    int ReadBound(int slave, int start, int count, int timeoutMs = 1000)
    {
        Variant answer;
        server_->ReadRegisters("", slave, 6, start, count, 3, timeoutMs, 1, &answer, 1);
        return answer.HighBound();
    }
    // The register's value, or -1 when no whole answer came.
    int ReadWord(int slave, int reg)
    {
        Variant answer;
        server_->ReadRegisters("", slave, 6, reg, 1, 3, 1000, 1, &answer, 1);
        return answer.HighBound() == 4 ? answer.Get(0) << 8 | answer.Get(1) : -1;
    }
    // Writes one register with function 16; true when the controller confirmed it.
    bool WriteWord(int slave, int reg, uint16_t value)
    {
        const uint8_t bytes[] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF), 0};
        int status = 0;
        server_->WriteRegisters("", slave, 6, reg, 1, 1000, Variant::FromBytes(std::vector<uint8_t>(bytes, bytes + 3)),
                                1, &status, 1, 16);
        return status == 1;
    }

    TComInterface<ICommServerR> server_;
};

TEST_F(SimOnLink, LineNoiseIsSkippedAndTheNextRequestAnswered)
{
    SimProcess sim(link_.EndB(), {"--slave", "5=3705"});
    Connect();

    // Bytes that look like the start of a long write, then nothing: after the line falls
    // silent the simulator must not keep waiting for the rest, or it would swallow the request.
    const int fd = ::open(link_.EndA().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const uint8_t noise[] = {5, 16, 0, 0, 0, 1, 0xFF, 0x42};
    ASSERT_EQ(::write(fd, noise, sizeof noise), static_cast<ssize_t>(sizeof noise));
    ::close(fd);

    EXPECT_EQ(ReadBound(5, 140, 1), 4);
    const std::vector<std::string> log = sim.LogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "drop 8 byte(s)");
    EXPECT_EQ(log[1], "read slave=5 fc=3 start=140 count=1 reply=sent");
}

TEST_F(SimOnLink, PacedAnswersTakeTheirTimeOnTheWire)
{
    SimProcess sim(link_.EndB(), {"--slave", "5=3705", "--pace", "--baud", "9600"});
    Connect();
    // 80 registers: 165 answer bytes of 10 bits at 9600 baud, at least 171 ms on any machine.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadBound(5, 0, 80), 162);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(171));
}

TEST_F(SimOnLink, ARequestBeforeTheSilenceAfterAnAnswerIsNoted)
{
    SimProcess sim(link_.EndB(), {"--slave", "5=3705"});
    const int fd = ::open(link_.EndA().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    auto linesAfter = [&](size_t n) {
        return harness::WaitUntil([&] { return sim.LogLines().size() >= n; }, std::chrono::milliseconds(5000));
    };

    // Two requests in one go: the second was on the line before the first one's answer went out.
    std::vector<uint8_t> both = Frame({5, 3, 0, 140, 0, 1});
    const std::vector<uint8_t> second = Frame({5, 3, 0, 0, 0, 1});
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_EQ(::write(fd, both.data(), both.size()), static_cast<ssize_t>(both.size()));
    ASSERT_TRUE(linesAfter(3));
    // Then one well after the last answer (3.5 characters at 9600 baud are 3.65 ms).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ASSERT_TRUE(linesAfter(4));
    ::close(fd);

    // Noted once, before the request it is about; the late one is not.
    EXPECT_EQ(sim.LogLines(), (std::vector<std::string>{"read slave=5 fc=3 start=140 count=1 reply=sent",
                                                         "early request after 0 us of silence",
                                                         "read slave=5 fc=3 start=0 count=1 reply=sent",
                                                         "read slave=5 fc=3 start=0 count=1 reply=sent"}));
}

TEST_F(SimOnLink, TerminationSignalEndsTheSimulatorCleanly)
{
    SimProcess sim(link_.EndB(), {"--slave", "5=3705"});
    Connect();
    EXPECT_EQ(ReadBound(5, 0, 1), 4);
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(ReadBound(5, 0, 1, 100), 0);
}

TEST_F(SimOnLink, AnIndependentMasterReadsTheModelCodes)
{
    SimProcess sim(link_.EndB(), {"--slave", "5=3705", "--slave", "7=1150"});
    // mbpoll numbers registers from 1: reference 141 is register 140.
    int code = -1;
    std::string out = harness::RunAndCapture(
        {"mbpoll", "-m", "rtu", "-a", "5", "-b", "9600", "-P", "none", "-t", "4", "-r", "141", "-c", "1",
         "-1", link_.EndA()},
        &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[141]: \t3705"), std::string::npos) << out;

    out = harness::RunAndCapture(
        {"mbpoll", "-m", "rtu", "-a", "7", "-b", "9600", "-P", "none", "-t", "4", "-0", "-r", "71", "-c", "1",
         "-1", link_.EndA()},
        &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[71]: \t1150"), std::string::npos) << out;
}

// A controller's PROG names its own model (its word, at two decimals, is the code), so a page
// saved from it opens on it as its own model; --set still presets it.
TEST_F(SimOnLink, FamilyEControllersNameTheirOwnModelInProg)
{
    const int codes[] = {3501, 3515, 3540, 3715, 3740, 3799, 3815};
    std::vector<std::string> options;
    for (size_t i = 0; i < std::size(codes); ++i)
        options.insert(options.end(), {"--slave", std::to_string(i + 1) + "=" + std::to_string(codes[i])});
    options.insert(options.end(), {"--slave", "20=3515", "--set", "20:134=3750"});
    SimProcess sim(link_.EndB(), options);
    Connect();
    for (size_t i = 0; i < std::size(codes); ++i) {
        SCOPED_TRACE(codes[i]);
        EXPECT_EQ(ReadWord(static_cast<int>(i + 1), 134), codes[i]);
        EXPECT_EQ(ReadWord(static_cast<int>(i + 1), 140), codes[i]);
    }
    EXPECT_EQ(ReadWord(20, 134), 3750);
}

// The log's lines must be the expected ones in order, except that a run of them may be missing
// where one "lost N entry(s)" line stands for exactly the N missing. Returns how many were lost.
size_t CheckLossIsMarked(const std::string& text, const std::vector<std::string>& expected)
{
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the log ends in a cut line";
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    size_t at = 0;
    size_t lost = 0;
    for (const std::string& line : lines) {
        size_t n = 0;
        if (std::sscanf(line.c_str(), "lost %zu", &n) == 1 && line == "lost " + std::to_string(n) + " entry(s)") {
            EXPECT_EQ(lost, 0u) << "a second loss";
            lost = n;
            at += n;
            continue;
        }
        if (at >= expected.size()) {
            ADD_FAILURE() << "an extra line: " << line;
            break;
        }
        EXPECT_EQ(line, expected[at]) << "line for entry " << at;
        ++at;
    }
    EXPECT_EQ(at, expected.size()) << "entries missing without a mark";
    return lost;
}

// A log whose disk fills up keeps whole lines only: what cannot be written is said once on
// standard error, and counted in the log once the disk has room again.
TEST_F(SimOnLink, LogsOnAFullDiskLoseWholeEntriesAndSaySo)
{
    FullDisk disk;
    if (disk.Kind() != "tmpfs")
        GTEST_SKIP() << "a full disk for another process needs a tmpfs, and mounting one was refused";
    const std::string writeLog = disk.Folder() + "/writes.log";
    const std::string requestLog = disk.Folder() + "/requests.log";
    SimProcess sim(link_.EndB(), {"--slave", "1=1150", "--write-log", writeLog, "--log", requestLog});
    Connect();

    std::vector<std::string> writes, requests;
    auto write = [&](uint16_t value) {
        ASSERT_TRUE(WriteWord(1, 10, value));
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", value);
        writes.push_back(std::string("slave=1 start=10 words=") + hex + " result=applied");
        requests.push_back("write slave=1 fc=16 start=10 count=1 values=" + std::to_string(value) + " reply=sent");
    };
    for (uint16_t v = 1; v <= 5; ++v)
        write(v);
    disk.Fill();
    // Far more than the room left in the files' last pages.
    for (uint16_t v = 100; v < 400; ++v)
        write(v);
    disk.Free();
    for (uint16_t v = 1000; v < 1003; ++v)
        write(v);
    const std::string err = sim.ErrorText();

    for (const auto& [path, expected] : {std::pair{writeLog, writes}, std::pair{requestLog, requests}}) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GT(CheckLossIsMarked(text, expected), 0u);
        size_t said = 0;
        for (size_t at = err.find(path + ": No space left on device"); at != std::string::npos;
             at = err.find(path + ": No space left on device", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << err;
    }
    EXPECT_EQ(sim.Stop(), 0);
}

// A log that cannot be opened stops the simulator before it serves, with the reason, as a bad
// option does: one in a missing folder, and an empty path (shown as '').
TEST_F(SimOnLink, ALogThatCannotBeOpenedStopsTheSimulator)
{
    for (const char* option : {"--log", "--write-log"}) {
        for (const std::string& path : {folder_ + "/missing/sim.log", std::string()}) {
            SCOPED_TRACE(std::string(option) + " '" + path + "'");
            int code = 0;
            const std::string said = harness::RunAndCapture(
                {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", SimProcess::Executable(), "--device", link_.EndB(),
                 "--slave", "5=3705", option, path},
                &code);
            EXPECT_EQ(code, 2);
            EXPECT_EQ(said, std::string("calivo-sim: cannot open the ") +
                                (option == std::string("--log") ? "log " : "write log ") +
                                (path.empty() ? "''" : path) + ": No such file or directory\n");
        }
    }
}

// Entries appended to a log whose last line has no line end start on a line of their own; a log
// that ends its last line gets no empty line.
TEST_F(SimOnLink, EntriesAppendedToALogWithoutAFinalLineEndStartALineOfTheirOwn)
{
    const std::string requestLog = folder_ + "/requests.log";
    const std::string writeLog = folder_ + "/writes.log";
    std::ofstream(requestLog, std::ios::binary) << "earlier line\n";
    std::ofstream(writeLog, std::ios::binary) << "previous entry";
    const std::string out = folder_ + "/sim.out";
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(outFd, 0);
    const pid_t pid = harness::Spawn({SimProcess::Executable(), "--device", link_.EndB(), "--slave", "1=1150",
                                      "--log", requestLog, "--write-log", writeLog},
                                     outFd, -1);
    ::close(outFd);
    auto fileText = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const bool ready =
        harness::WaitUntil([&] { return fileText(out) == "ready\n"; }, std::chrono::milliseconds(10000));
    if (ready) {
        Connect();
        EXPECT_TRUE(WriteWord(1, 14, 7));
    }
    EXPECT_EQ(harness::Terminate(pid), 0);
    ASSERT_TRUE(ready);
    EXPECT_EQ(fileText(writeLog), "previous entry\nslave=1 start=14 words=0007 result=applied\n");
    EXPECT_EQ(fileText(requestLog),
              "earlier line\nwrite slave=1 fc=16 start=14 count=1 values=7 reply=sent\n");
}

TEST(SimOnTcp, ServesModbusTcpByUnitId)
{
    const int port = SimProcess::FreeTcpPort();
    SimProcess sim(SimProcess::TcpPort{port}, {"--slave", "5=3705", "--slave", "7=1150"});
    auto mbpoll = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = {"mbpoll", "-m", "tcp", "-p", std::to_string(port), "-t", "4", "-1", "-o", "0.5"};
        argv.insert(argv.end(), args.begin(), args.end());
        int code = -1;
        std::string out = harness::RunAndCapture(argv, &code);
        return std::make_pair(code, out);
    };
    auto [code, out] = mbpoll({"-a", "5", "-r", "141", "127.0.0.1"});
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[141]: \t3705"), std::string::npos) << out;

    std::tie(code, out) = mbpoll({"-a", "7", "-r", "11", "127.0.0.1", "--", "123", "456"});
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(sim.LogLines().back(), "write slave=7 fc=16 start=10 count=2 values=123,456 reply=sent");

    std::tie(code, out) = mbpoll({"-a", "9", "-r", "1", "127.0.0.1"});
    EXPECT_NE(code, 0) << out;
    EXPECT_EQ(sim.LogLines().back(), "read slave=9 fc=3 start=0 count=1 reply=none (no such slave)");
}

// Over TCP a request's length is whatever the client's MBAP header claims: the simulator reads no
// byte past its end, refuses it with exception 3 (a broadcast gets nothing) and serves the
// connection on.
TEST(SimServerTcp, ARequestOfTheWrongLengthIsRefusedAndTheConnectionServesOn)
{
    sim::SimServer server(sim::SimOptions{});
    server.AddSlave(1, 1150);
    const uint16_t reg0 = server.Register(1, 0), reg9 = server.Register(1, 9);
    ASSERT_NE(reg9, 0xBAD0);
    const int port = SimProcess::FreeTcpPort();
    std::string error;
    ASSERT_TRUE(server.ListenTcp(port, &error)) << error;
    struct Serving {
        sim::SimServer& server;
        std::thread thread{[this] { server.ServeTcp(); }};
        ~Serving()
        {
            server.Stop();
            thread.join();
        }
    } serving{server};

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    auto receive = [&] { return ReceiveTcpFrame(fd, std::chrono::seconds(2)); };
    auto send = [&](const std::vector<uint8_t>& bytes) {
        return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    };

    const struct {
        std::vector<uint8_t> request;   // unit id and PDU
        bool answered;                  // with exception 3; a broadcast gets nothing
    } cases[] = {
        {{1, 3}, true},
        {{1, 6}, true},
        {{1, 16}, true},
        {{1, 3, 0, 0, 0}, true},
        {{1, 6, 0, 9, 0xBA}, true},
        {{1, 16, 0, 9, 0, 1}, true},                          // no byte count
        {{1, 16, 0, 9, 0, 2, 4, 0xBA, 0xD0, 0xBA}, true},     // fewer bytes than the byte count
        {{1, 16, 0, 9, 0, 2, 2, 0xBA, 0xD0}, true},           // a byte count for one register of two
        {{1, 6, 0, 9, 0xBA, 0xD0, 0}, true},                  // a byte too many
        {{0, 3}, false},
        {{0, 6}, false},
        {{0, 16}, false},
        {{0, 16, 0, 9, 0, 1, 2, 0xBA}, false},
    };
    uint16_t transaction = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.request));
        const uint16_t refused = ++transaction, read = ++transaction;
        ASSERT_TRUE(send(TcpFrame(refused, c.request)));
        ASSERT_TRUE(send(TcpFrame(read, {1, 3, 0, 0, 0, 1})));
        if (c.answered) {
            EXPECT_EQ(receive(), TcpFrame(refused, {c.request[0], static_cast<uint8_t>(c.request[1] | 0x80), 3}));
        }
        EXPECT_EQ(receive(),
                  TcpFrame(read, {1, 3, 2, static_cast<uint8_t>(reg0 >> 8), static_cast<uint8_t>(reg0 & 0xFF)}));
    }
    ::close(fd);
    EXPECT_EQ(server.Register(1, 9), reg9);
    EXPECT_TRUE(server.WriteLog().empty());
}

// Asked for, the usage is the output: standard output, status 0, nothing opened. A bad command
// line says what is wrong and the usage on standard error, status 2, and nothing on standard output.
TEST(SimProcessStart, HelpOnStandardOutputErrorsOnStandardError)
{
    // Standard output and standard error of one run, each captured alone.
    auto run = [](std::vector<std::string> args, int* code) {
        std::vector<std::string> out = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null", SimProcess::Executable()};
        std::vector<std::string> err = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1 >/dev/null", SimProcess::Executable()};
        out.insert(out.end(), args.begin(), args.end());
        err.insert(err.end(), args.begin(), args.end());
        int errCode = -1;
        std::pair<std::string, std::string> both{harness::RunAndCapture(out, code), harness::RunAndCapture(err, &errCode)};
        EXPECT_EQ(errCode, *code);
        return both;
    };
    int code = -1;
    const auto [help, helpErr] = run({"--help"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(helpErr, "");
    EXPECT_EQ(help.rfind("usage: calivo-sim (--device PATH | --tcp PORT)", 0), 0u) << help;
    for (const char* named : {"--baud", "--parity", "--data", "--stop", "--slave", "--log", "--pace", "--models",
                              "--dribble", "--silent ADDR", "--short", "--silent-reg", "--set", "--fault",
                              "--write-log", "exception/CODE", "refuse", "silence", "slow/MS", "ready"})
        EXPECT_NE(help.find(named), std::string::npos) << named << " in\n" << help;

    const std::string folder = harness::MakeTempFolder("sim-help-");
    const std::string device = folder + "/not-a-device";
    struct {
        std::vector<std::string> args;
        int code;
        std::string error;   // what standard error says before the usage
    } cases[] = {
        {{"-h"}, 0, ""},
        {{"--device", device, "--slave", "5=3705", "--help"}, 0, ""},
        {{"--device", device, "--slave", "5=3705", "--bogus", "--help"}, 2, "calivo-sim: bad or incomplete option --bogus\n"},
        {{"--device", device, "--slave"}, 2, "calivo-sim: bad or incomplete option --slave\n"},
        {{"--device", device, "--fault", "5:1:3=melt"}, 2,
         "calivo-sim: bad fault \"5:1:3=melt\": kind must be exception, refuse, silence, short or slow\n"
         "calivo-sim: bad or incomplete option --fault\n"},
        {{"--device", device}, 2, "calivo-sim: no --slave given\n"},
        {{"--slave", "5=3705"}, 2, "calivo-sim: give one of --device and --tcp\n"},
        {{"--device", device, "--tcp", "1502", "--slave", "5=3705"}, 2, "calivo-sim: give one of --device and --tcp\n"},
        {{"--tcp", "1502", "--slave", "5=3705", "--pace"}, 2, "calivo-sim: --pace is for a serial line (--device), not --tcp\n"},
        {{}, 2, "calivo-sim: no --slave given\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto [out, err] = run(c.args, &code);
        EXPECT_EQ(code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(out, help);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(err, c.error + help);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(device)) << "the device was opened";
    std::filesystem::remove_all(folder);
}

TEST(SimProcessStart, BadOptionsAndMissingDevicesStopTheSimulator)
{
    int code = 0;
    harness::RunAndCapture({SimProcess::Executable(), "--device", "/tmp/x", "--slave", "300=1"}, &code);
    EXPECT_EQ(code, 2);
    harness::RunAndCapture({SimProcess::Executable(), "--device", "/tmp/x"}, &code);
    EXPECT_EQ(code, 2);
    for (const char* dribble : {"450", "5:0", "5:60001", "5:x"}) {
        harness::RunAndCapture({SimProcess::Executable(), "--device", "/tmp/x", "--slave", "5=3705", "--dribble", dribble}, &code);
        EXPECT_EQ(code, 2) << dribble;
    }
    try {
        SimProcess sim("/nonexistent/tty", {"--slave", "5=3705"});
        ADD_FAILURE() << "the simulator started without its device";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open serial device /nonexistent/tty: No such file or directory"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
