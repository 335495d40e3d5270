// calivo-sim's write support: the refusal rules of a controller, the fault table, and the ordered
// write log, in the core and through the real register server on a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "calivo/common/WritePlans.h"
#include "commserver/CommServerR.h"
#include "commserver/ServerSettings.h"
#include "harness/ChildProcess.h"
#include "harness/SimProcess.h"
#include "platform/win/WinApi.h"
#include "sim/RtuFrame.h"
#include "sim/SimServer.h"
#include "sim/WriteChecks.h"
#include "tests/sim/RequestFrames.h"
#include "tests/support/LinkFolderTest.h"

namespace {

bool Accepted(const std::vector<uint8_t>& reply) { return reply.size() == 8 && !(reply[1] & 0x80); }

std::vector<std::string> LogOf(const sim::SimServer& server)
{
    std::vector<std::string> lines;
    for (const auto& e : server.WriteLog()) lines.push_back(sim::FormatWriteLogEntry(e));
    return lines;
}

TEST(SimFaultTable, ParsesWhatTheCommandLineSays)
{
    struct Case {
        const char* text;
        bool ok;
        int address = 0, reg = 0, function = 0;
        sim::FaultKind kind = sim::FaultKind::Silence;
        int param = 0, times = 0, from = 1;
    } cases[] = {
        {"5:29:16=refuse*1", true, 5, 29, 16, sim::FaultKind::Refuse, 0, 1},
        {"7:*:3=slow/20", true, 7, -1, 3, sim::FaultKind::Slow, 20, -1},
        {"1:0:*=exception/4*2", true, 1, 0, 0, sim::FaultKind::Exception, 4, 2},
        {"2:142:16=silence", true, 2, 142, 16, sim::FaultKind::Silence, 0, -1},
        {"2:3:16=short", true, 2, 3, 16, sim::FaultKind::Short, 0, -1},
        {"1:5:3=silence@4", true, 1, 5, 3, sim::FaultKind::Silence, 0, -1, 4},
        {"1:0:3=exception/2*2@3", true, 1, 0, 3, sim::FaultKind::Exception, 2, 2, 3},
        {"1:5:3=silence@0", false},
        {"0:3:16=refuse", false},          // no such slave address
        {"5:3=refuse", false},             // function missing
        {"5:3:16=exception", false},       // exception without its code
        {"5:3:16=refuse/2", false},        // refuse takes no parameter
        {"5:3:16=melt", false},
        {"5:3:16=refuse*0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sim::Fault f;
        std::string why;
        ASSERT_EQ(sim::ParseFault(c.text, &f, &why), c.ok) << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(f.address, c.address);
        EXPECT_EQ(f.reg, c.reg);
        EXPECT_EQ(f.function, c.function);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.param, c.param);
        EXPECT_EQ(f.times, c.times);
        EXPECT_EQ(f.from, c.from);
    }
}

// A family D controller takes nothing before its write key, keeps its limit pairs in order, and
// later reads see what it accepted; a family A controller takes nothing but LOCK while locked.
TEST(SimWriteRules, RefusesWhatAControllerWouldAndAppliesTheRest)
{
    sim::SimServer server(sim::SimOptions{});
    server.AddSlave(2, 250);
    server.AddSlave(1, 1150);
    const uint16_t low = server.Register(2, 28), high = server.Register(2, 29);
    ASSERT_LT(low, high);

    EXPECT_FALSE(Accepted(server.Handle(WriteFrame(2, 9, {1}))));                 // no key yet
    EXPECT_TRUE(Accepted(server.Handle(WriteFrame(2, FamilyDKeyRegister, {FamilyDWriteKey}))));
    EXPECT_TRUE(Accepted(server.Handle(WriteFrame(2, 9, {1}))));
    EXPECT_FALSE(Accepted(server.Handle(WriteFrame(2, 29, {static_cast<uint16_t>(low - 1)}))));  // high below low
    EXPECT_FALSE(Accepted(server.Handle(WriteFrame(2, 28, {static_cast<uint16_t>(high + 1)}))));  // low above high
    EXPECT_TRUE(Accepted(server.Handle(WriteFrame(2, 28, {static_cast<uint16_t>(low - 5)}))));
    EXPECT_TRUE(Accepted(server.Handle(WriteFrame(2, 29, {static_cast<uint16_t>(low - 1)}))));
    // Both of a pair in one request are judged together.
    EXPECT_TRUE(Accepted(server.Handle(WriteFrame(2, 28, {40000, 40001}))));
    EXPECT_EQ(server.Handle(Frame({2, 3, 0, 28, 0, 2})), Frame({2, 3, 4, 0x9C, 0x40, 0x9C, 0x41}));

    server.SetRegister(1, FamilyABLockRegister, 2);
    EXPECT_FALSE(Accepted(server.Handle(WriteFrame(1, 0, std::vector<uint16_t>(52, 0)))));
    EXPECT_TRUE(Accepted(server.Handle(WriteFrame(1, 3, {0}))));
    EXPECT_TRUE(Accepted(server.Handle(WriteFrame(1, 4, {7}))));
    EXPECT_EQ(server.Register(1, 4), 7);

    std::vector<std::string> results;
    for (const auto& e : server.WriteLog()) results.push_back(std::to_string(e.slave) + ":" + std::to_string(e.start) + " " + e.result);
    EXPECT_EQ(results, (std::vector<std::string>{"2:9 refused-locked", "2:142 applied", "2:9 applied",
                                                 "2:29 refused-order", "2:28 refused-order", "2:28 applied",
                                                 "2:29 applied", "2:28 applied", "1:0 refused-locked",
                                                 "1:3 applied", "1:4 applied"}));
    EXPECT_EQ(LogOf(server)[7], "slave=2 start=28 words=9C40,9C41 result=applied");
}

TEST(SimFaultTable, ShapesTheAnswersOfTheRequestsItCovers)
{
    sim::SimServer server(sim::SimOptions{});
    server.AddSlave(1, 1150);
    const uint16_t reg11 = server.Register(1, 11), reg12 = server.Register(1, 12);
    ASSERT_NE(reg12, 5);
    auto fault = [&](const char* text) {
        sim::Fault f;
        ASSERT_TRUE(sim::ParseFault(text, &f, nullptr)) << text;
        server.AddFault(f);
    };
    fault("1:10:16=exception/6*1");
    fault("1:11:16=refuse");
    fault("1:12:16=silence*1");
    fault("1:13:16=short*1");
    fault("1:14:*=slow/5");
    fault("1:20:3=short");
    fault("1:30:3=silence*1@2");

    int gap = -1;
    EXPECT_EQ(server.Handle(WriteFrame(1, 9, {1, 2}), &gap), Frame({1, 0x90, 6}));   // touches 10, once
    EXPECT_EQ(server.Handle(WriteFrame(1, 9, {1, 2}), &gap), Frame({1, 16, 0, 9, 0, 2}));
    EXPECT_EQ(server.Handle(WriteFrame(1, 11, {5}), &gap), Frame({1, 0x90, 3}));
    EXPECT_TRUE(server.Handle(WriteFrame(1, 12, {5}), &gap).empty());
    EXPECT_EQ(server.Handle(WriteFrame(1, 13, {5}), &gap).size(), 5u);   // cut, but applied
    EXPECT_EQ(gap, 0);
    EXPECT_TRUE(Accepted(server.Handle(WriteFrame(1, 14, {5}), &gap)));
    EXPECT_EQ(gap, 5);
    EXPECT_EQ(server.Handle(Frame({1, 3, 0, 19, 0, 2}), &gap).size(), 2u + 1 + 2 + 2);  // one register fewer
    // Served until its turn, then silent once, then served again.
    for (bool answered : {true, false, true})
        EXPECT_EQ(server.Handle(Frame({1, 3, 0, 30, 0, 1}), &gap).empty(), !answered);
    EXPECT_EQ(server.Register(1, 11), reg11);   // neither refused nor unanswered writes apply
    EXPECT_EQ(server.Register(1, 12), reg12);
    EXPECT_EQ(server.Register(1, 13), 5);
    EXPECT_EQ(server.Register(1, 14), 5);

    const std::vector<std::string> log = LogOf(server);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "slave=1 start=9 words=0001,0002 result=fault-exception-6");
    EXPECT_EQ(log[1], "slave=1 start=9 words=0001,0002 result=applied");
    EXPECT_EQ(log[2], "slave=1 start=11 words=0005 result=fault-refused");
    EXPECT_EQ(log[3], "slave=1 start=12 words=0005 result=fault-silence");
    EXPECT_EQ(log[4], "slave=1 start=13 words=0005 result=applied fault=short");
    EXPECT_EQ(log[5], "slave=1 start=14 words=0005 result=applied fault=slow");
}

// The register server's write status under every fault, over a real line to the simulator
// process, with the write log the process keeps.
class SimWriteOnLink : public LinkFolderTest {};

TEST_F(SimWriteOnLink, TheWriteStatusFollowsTheFaults)
{
    SimProcess sim(link_.EndB(), {"--slave", "1=1150", "--fault", "1:10:16=exception/4", "--fault",
                                 "1:11:16=silence", "--fault", "1:12:16=short", "--fault", "1:13:16=slow/10",
                                 "--fault", "1:14:16=slow/250", "--fault", "1:15:16=refuse*1"});
    TComInterface<ICommServerR> server;
    {
        ICommServerR* raw = nullptr;
        ASSERT_EQ(CoCreateCommServerR(CLSCTX_SERVER, &raw), S_OK);
        server.Attach(raw);
        std::vector<uint8_t> config = {0, 3, 0, 2, 3, 0};
        config.resize(11, 0);
        ASSERT_EQ(server->ConfigureLink(Variant::FromBytes(config), "Modbus_RS232", 6), S_OK);
    }
    struct Case {
        int reg;
        int status;
    } cases[] = {
        {9, 1},    // no fault
        {10, 0},   // exception
        {11, 0},   // silence
        {12, 0},   // a cut answer, though the controller applied it
        {13, 1},   // slow bytes, the whole answer inside the time-out
        {15, 0},   // refused once
        {15, 1},   // then taken
        {14, 0},   // slow bytes past it: the time-out bounds the whole answer (last: the
                   // simulator is still busy sending it for a while)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg);
        const unsigned char bytes[] = {0x12, 0x34, 0};
        int status = -1;
        server->WriteRegisters("", 1, 6, c.reg, 1, 1000, Variant::FromBytes(std::vector<uint8_t>(bytes, bytes + 3)), 1, &status, 1, 16);
        EXPECT_EQ(status, c.status);
    }
    const std::vector<std::string> log = sim.WriteLogLines();
    ASSERT_EQ(log.size(), std::size(cases));
    EXPECT_EQ(log[0], "slave=1 start=9 words=1234 result=applied");
    EXPECT_EQ(log[1], "slave=1 start=10 words=1234 result=fault-exception-4");
    EXPECT_EQ(log[5], "slave=1 start=15 words=1234 result=fault-refused");
    EXPECT_EQ(log[6], "slave=1 start=15 words=1234 result=applied");
    EXPECT_EQ(log[7], "slave=1 start=14 words=1234 result=applied fault=slow");
    server.Reset();
}

} // namespace
