// The register server on a pseudo-terminal pair whose socat is ended, as a USB adapter pulled
// out: the line hangs up under the server (poll reports a hang-up, reads give end of file,
// writes and flushes fail). The request on it must end at once without spinning, the server must
// let the dead handle go, and the next request must open the device at the same path again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <modbus/modbus.h>

#include "commserver/CommServerR.h"
#include "commserver/RtuTransaction.h"
#include "commserver/ServerSettings.h"
#include "harness/PtyLink.h"
#include "harness/SimProcess.h"
#include "tests/support/LinkFolderTest.h"

namespace {

using Clock = std::chrono::steady_clock;

Variant DefaultConfig() { return Variant::FromBytes(std::vector<uint8_t>{0, 3, 0, 2, 3, 0, 0, 0, 0, 0, 0}); }

// CPU time of the whole process so far: a request that waits costs next to none, one that
// spins on a dead line costs as much as it lasts.
double ProcessCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What one request cost.
struct Cost {
    double wall = 0;
    double cpu = 0;
};

// A spin shows as CPU time close to the wall time; this leaves room for a sanitizer build on a
// busy machine and still catches one.
constexpr double kMaxCpuSeconds = 0.5;

class LineHangupTest : public LinkFolderTest {
protected:
    void SetUp() override
    {
        LinkFolderTest::SetUp();
        ICommServerR* raw = nullptr;
        ASSERT_EQ(CoCreateCommServerR(CLSCTX_SERVER, &raw), S_OK);
        server_.Attach(raw);
    }

    CommServerR& Real() const { return *dynamic_cast<CommServerR*>(server_.get()); }

    void StartSim(const std::vector<std::string>& options)
    {
        sim_ = std::make_unique<SimProcess>(link_.EndB(), options);
    }
    void Connect()
    {
        ASSERT_EQ(server_->ConfigureLink(DefaultConfig(), "Modbus_RS232", 6), S_OK) << server_->LastErrorText();
    }
    // The upper bound of the answer of a read, or the status of a write of `count` words.
    int Request(bool write, int slave, int start, int count, int attempts = 3, int timeoutMs = 1000)
    {
        if (write) {
            int status = 7;
            server_->WriteRegisters("", slave, 6, start, count, timeoutMs,
                                    Variant::FromBytes(std::vector<uint8_t>(static_cast<size_t>(2 * count + 1), 1)),
                                    attempts, &status, 1, 16);
            return status;
        }
        Variant answer;
        server_->ReadRegisters("", slave, 6, start, count, 3, timeoutMs, attempts, &answer, 1);
        return answer.HighBound();
    }
    template <class F>
    Cost Measure(F&& request)
    {
        const auto wall = Clock::now();
        const double cpu = ProcessCpuSeconds();
        request();
        return {SecondsSince(wall), ProcessCpuSeconds() - cpu};
    }
    // The device back at its path with a simulator on its other end: the next request opens it
    // again and is answered.
    void PlugInAgainAndExpectAnswers()
    {
        link_.Restart();
        StartSim({"--slave", "5=3705"});
        EXPECT_EQ(Request(false, 5, 140, 1), 4) << server_->LastErrorText();
        EXPECT_TRUE(Real().IsOpen());
        EXPECT_EQ(Real().DevicePath(), link_.EndA());
        EXPECT_EQ(server_->OpenErrorText(), "");
        EXPECT_EQ(sim_->LogLines(), (std::vector<std::string>{"read slave=5 fc=3 start=140 count=1 reply=sent"}));
    }
    std::string MissingDeviceText() const
    {
        return "Cannot open serial device " + link_.EndA() + ": No such file or directory";
    }

    TComInterface<ICommServerR> server_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(LineHangupTest, AHangUpMidRequestEndsItAtOnceAndTheNextRequestOpensTheDeviceAgain)
{
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        bool write;
        int slave, count;
    } cases[] = {
        {"a read waiting for its answer", {"--slave", "5=3705", "--silent", "9"}, false, 9, 1},
        {"a write waiting for its confirmation", {"--slave", "5=3705", "--silent", "9"}, true, 9, 2},
        // 45 bytes one every 30 ms: within the byte time-out, so the answer is still coming in
        // (and after its deadline, drained) when the line goes.
        {"a read while its answer dribbles in", {"--slave", "5=3705", "--dribble", "5:30"}, false, 5, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim(c.sim);
        Connect();
        std::thread unplug([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            link_.Hangup();
        });
        int result = -1;
        const Cost cost = Measure([&] { result = Request(c.write, c.slave, 100, c.count); });
        unplug.join();
        std::printf("[ figure   ] line hung up 0.3 s into %s (3 attempts of 1 s): ended after %.2f s, "
                    "%.3f s CPU\n", c.name, cost.wall, cost.cpu);
        EXPECT_EQ(result, 0);
        // Three attempts of a second each (and their drains) would run for over 3 s.
        EXPECT_LT(cost.wall, 2.0);
        EXPECT_LT(cost.cpu, kMaxCpuSeconds);
        EXPECT_FALSE(Real().IsOpen());
        EXPECT_NE(server_->LastErrorText().find("the serial device " + link_.EndA() + " hung up ("), std::string::npos)
            << server_->LastErrorText();
        // Not tried again yet: nothing to tell the user about opening the device.
        EXPECT_EQ(server_->OpenErrorText(), "");

        // The next request tries the device, which is gone: no answer, at once, and why.
        const Cost missing = Measure([&] { EXPECT_EQ(Request(c.write, 5, 140, 1), 0); });
        EXPECT_LT(missing.wall, 0.5);
        EXPECT_EQ(server_->LastErrorText(), MissingDeviceText());
        EXPECT_EQ(server_->OpenErrorText(), MissingDeviceText());

        PlugInAgainAndExpectAnswers();
    }
}

TEST_F(LineHangupTest, ALineThatHungUpBetweenRequestsIsOpenedAgainBeforeTheNextOne)
{
    struct Case {
        const char* name;
        bool failFirst;   // the last attempt failed, so the next request would drain the line first
    } cases[] = {
        {"after a failed attempt", true},
        {"after an answer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lastRequest = [&] {
            StartSim({"--slave", "5=3705", "--silent", "9"});
            Connect();
            if (c.failFirst)
                ASSERT_EQ(Request(false, 9, 0, 1, 1, 100), 0);
            else
                ASSERT_EQ(Request(false, 5, 140, 1), 4);
        };
        // Pulled out and plugged in again between two commands: the next request goes out on the
        // device opened again, and its first attempt is answered.
        lastRequest();
        PlugInAgainAndExpectAnswers();

        // Pulled out for good: the next request finds the dead handle, tries the device and
        // answers nothing, at once.
        lastRequest();
        link_.Hangup();
        int result = -1;
        const Cost cost = Measure([&] { result = Request(false, 5, 140, 1); });
        std::printf("[ figure   ] request on a line that hung up before it (%s): ended after %.3f s, %.3f s CPU\n",
                    c.name, cost.wall, cost.cpu);
        EXPECT_EQ(result, 0);
        EXPECT_LT(cost.wall, 0.5);
        EXPECT_LT(cost.cpu, kMaxCpuSeconds);
        EXPECT_FALSE(Real().IsOpen());
        EXPECT_EQ(server_->LastErrorText(), MissingDeviceText());
        EXPECT_EQ(server_->OpenErrorText(), MissingDeviceText());

        PlugInAgainAndExpectAnswers();
    }
}

// The receiver and the drain themselves on a terminal whose other side the test holds and closes:
// a hang-up before or during either ends it at once with a dead-line error.
TEST(RtuOnAHungUpLine, TheExchangeAndTheDrainEndAtOnceWithoutSpinning)
{
    const RtuTiming timing = TimingFor(LinkSettings{});
    struct Case {
        const char* name;
        int hangUpAfterMs;   // 0: before the call
        bool talk;           // the other side sends a byte every 10 ms until it closes
        bool drain;          // RtuDrain, else RtuTransact
    } cases[] = {
        {"exchange, hung up before", 0, false, false},
        {"exchange, hung up while waiting for the answer", 200, false, false},
        {"drain, hung up before", 0, false, true},
        {"drain, hung up while bytes still come in", 200, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        modbus_t* ctx = modbus_new_rtu(::ptsname(master), 9600, 'N', 8, 1);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(modbus_connect(ctx), 0);
        LineTimer timer;

        std::thread other;
        if (c.hangUpAfterMs == 0) {
            ::close(master);
            EXPECT_TRUE(RtuLineHungUp(ctx));
        } else {
            EXPECT_FALSE(RtuLineHungUp(ctx));
            other = std::thread([&] {
                const auto end = Clock::now() + std::chrono::milliseconds(c.hangUpAfterMs);
                const uint8_t byte = 0x55;
                while (Clock::now() < end) {
                    if (c.talk)
                        (void)!::write(master, &byte, 1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ::close(master);
            });
        }
        const auto wall = Clock::now();
        const double cpu = ProcessCpuSeconds();
        const int error = c.drain ? RtuDrain(ctx, timer, timing, Clock::now() + std::chrono::seconds(2))
                                  : RtuTransact(ctx, timer, {5, 3, 0, 0, 0, 1}, 7, std::chrono::seconds(2), timing).error;
        const double seconds = SecondsSince(wall);
        const double cpuSeconds = ProcessCpuSeconds() - cpu;
        if (other.joinable())
            other.join();
        std::printf("[ figure   ] %s: ended after %.3f s, %.3f s CPU\n", c.name, seconds, cpuSeconds);
        EXPECT_TRUE(IsDeadLine(error)) << error;
        EXPECT_LT(seconds, c.hangUpAfterMs / 1000.0 + 0.5);
        EXPECT_LT(cpuSeconds, kMaxCpuSeconds);
        modbus_close(ctx);
        modbus_free(ctx);
    }
}

TEST_F(LineHangupTest, ADeviceMissingWhenConfiguredIsOpenedByALaterRequest)
{
    // The configured path leads nowhere yet, as an adapter plugged in after the program started.
    const std::string later = folder_ + "/later";
    ASSERT_TRUE(WriteDeviceSetting(later));
    EXPECT_EQ(server_->ConfigureLink(DefaultConfig(), "Modbus_RS232", 6), E_FAIL);
    const std::string why = "Cannot open serial device " + later + ": No such file or directory";
    EXPECT_EQ(server_->OpenErrorText(), why);

    // Every request tries the device again, and costs next to nothing while it is missing: a
    // scan of twenty addresses.
    const Cost scan = Measure([&] {
        for (int slave = 1; slave <= 20; ++slave) {
            EXPECT_EQ(Request(false, slave, 0, 1, 1), 0);
            EXPECT_EQ(server_->LastErrorText(), why);
        }
    });
    std::printf("[ figure   ] scan of 20 addresses while the device is missing: %.3f s, %.3f s CPU\n", scan.wall,
                scan.cpu);
    EXPECT_LT(scan.wall, 1.0);
    EXPECT_EQ(server_->OpenErrorText(), why);

    StartSim({"--slave", "5=3705"});
    std::filesystem::create_symlink(link_.EndA(), later);
    EXPECT_EQ(Request(true, 5, 300, 1), 1) << server_->LastErrorText();
    EXPECT_EQ(Real().DevicePath(), later);
    EXPECT_EQ(server_->OpenErrorText(), "");
    EXPECT_EQ(server_->LastErrorText(), "");
}

} // namespace
