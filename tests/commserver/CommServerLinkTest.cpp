// The real register server on one end of a pseudo-terminal pair, calivo-sim on the other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "commserver/CommServerR.h"
#include "commserver/ServerSettings.h"
#include "harness/ChildProcess.h"
#include "harness/PtyLink.h"
#include "harness/SimProcess.h"
#include "platform/win/WinApi.h"
#include "tests/support/LinkFolderTest.h"

namespace {

// Time-out used where an answer is expected not to come, so silences cost little.
constexpr int kShortTimeoutMs = 100;

Variant ConfigArray(std::vector<uint8_t> bytes)
{
    bytes.resize(kLinkConfigSize, 0);
    bytes.push_back(0);   // the program sends one element more than the data
    return Variant::FromBytes(bytes);
}

Variant DefaultConfig() { return ConfigArray({0, 3, 0, 2, 3, 0}); }

// Register values as the program sends them: high byte first, then a 0.
Variant WriteData(const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> bytes;
    for (uint16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    bytes.push_back(0);
    return Variant::FromBytes(bytes);
}

std::vector<uint16_t> Registers(const Variant& answer, int count)
{
    std::vector<uint16_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(static_cast<uint16_t>(answer.Get(2 * i) << 8 | answer.Get(2 * i + 1)));
    return values;
}

// Holds the server as the program does: one reference, released at the end.
class ServerRef {
public:
    ServerRef()
    {
        ICommServerR* raw = nullptr;
        EXPECT_EQ(CoCreateCommServerR(CLSCTX_SERVER, &raw), S_OK);
        server_.Attach(raw);
    }
    ICommServerR* operator->() const { return server_.get(); }
    CommServerR* Real() const { return dynamic_cast<CommServerR*>(server_.get()); }

private:
    TComInterface<ICommServerR> server_;
};

class CommServerLinkTest : public LinkFolderTest {
protected:
    void TearDown() override
    {
        SetSerialDeviceFolder("");
        LinkFolderTest::TearDown();
    }

    void StartSim(const std::vector<std::string>& options)
    {
        sim_ = std::make_unique<SimProcess>(link_.EndB(), options);
    }
    void Connect()
    {
        unsigned char b = 7;
        server_->InitializeServer(&b);
        ASSERT_EQ(server_->ConfigureLink(DefaultConfig(), "Modbus_RS232", 6), S_OK) << server_->LastErrorText();
    }
    Variant Read(int slave, int start, int count, int attempts = 3, int timeoutMs = 1000)
    {
        Variant answer;
        server_->ReadRegisters("", slave, 6, start, count, 3, timeoutMs, attempts, &answer, 1);
        return answer;
    }
    int Write(int slave, int start, const std::vector<uint16_t>& values, int attempts = 3,
              int timeoutMs = 1000)
    {
        int status = 7;   // the program does not reset it; the server must write it
        server_->WriteRegisters("", slave, 6, start, static_cast<int>(values.size()), timeoutMs,
                                WriteData(values), attempts, &status, 1, 16);
        return status;
    }

    std::unique_ptr<SimProcess> sim_;
    ServerRef server_;
};

TEST_F(CommServerLinkTest, CreatedServerHasOneReferenceForTheCaller)
{
    ASSERT_NE(server_.Real(), nullptr);
    EXPECT_EQ(server_.Real()->RefCount(), 1u);
}

TEST_F(CommServerLinkTest, CompleteReadsGiveRegisterBytesHighFirstAndThreeTrailingZeros)
{
    StartSim({"--slave", "5=3705", "--set", "5:100=258", "--set", "5:217=65535"});
    Connect();
    EXPECT_EQ(server_.Real()->DevicePath(), link_.EndA());

    const Variant one = Read(5, 140, 1);
    ASSERT_TRUE(one.IsArray());
    EXPECT_EQ(one.Bytes(), (std::vector<uint8_t>{0x0E, 0x79, 0, 0, 0}));   // 3705, upper bound 4

    // The longest block the program reads, spanning the preset registers.
    const Variant block = Read(5, 100, 118);
    ASSERT_EQ(block.HighBound(), 2 * 118 + 2);
    const std::vector<uint16_t> values = Registers(block, 118);
    EXPECT_EQ(values[0], 258);
    EXPECT_EQ(values[40], 3705);
    EXPECT_EQ(values[117], 65535);
    EXPECT_EQ(block.Get(236), 0);
    EXPECT_EQ(block.Get(237), 0);
    EXPECT_EQ(block.Get(238), 0);

    // The register server's own limit.
    EXPECT_EQ(Read(5, 0, 125).HighBound(), 252);
}

TEST_F(CommServerLinkTest, SilentOrShortAnswersGiveUpperBoundZeroAfterEveryAttempt)
{
    StartSim({"--slave", "5=3705", "--silent", "9", "--short", "11", "--slave", "11=1150",
              "--silent-reg", "5:140"});
    Connect();

    for (int slave : {9, 11, 20}) {
        SCOPED_TRACE(slave);
        const Variant answer = Read(slave, 0, 2, 3, kShortTimeoutMs);
        ASSERT_TRUE(answer.IsArray());
        EXPECT_EQ(answer.HighBound(), 0);
        EXPECT_NE(server_->LastErrorText(), "");
    }
    // A register that does not answer fails only the reads that touch it.
    EXPECT_EQ(Read(5, 139, 2, 1, kShortTimeoutMs).HighBound(), 0);
    EXPECT_EQ(Read(5, 141, 2).HighBound(), 6);

    // Each attempt is one request on the line.
    size_t toSilent = 0;
    for (const std::string& line : sim_->LogLines())
        if (line.rfind("read slave=9 ", 0) == 0)
            ++toSilent;
    EXPECT_EQ(toSilent, 3u);
}

TEST_F(CommServerLinkTest, LateAnswerIsNotTakenForTheNextRequest)
{
    // At 1200 baud a paced one-register answer starts about 37 ms after the request, long
    // after a 20 ms time-out.
    StartSim({"--slave", "5=3705", "--set", "5:0=1", "--pace", "--baud", "1200"});
    Connect();
    EXPECT_EQ(Read(5, 140, 1, 1, 20).HighBound(), 0);

    // Wait until the late answer (7 bytes) is waiting in the terminal's input queue, which
    // every descriptor of the terminal shares.
    const int fd = ::open(link_.EndA().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    int pending = 0;
    EXPECT_TRUE(harness::WaitUntil([&] { return ::ioctl(fd, FIONREAD, &pending) == 0 && pending == 7; },
                                   std::chrono::milliseconds(3000)));
    ::close(fd);

    // Same slave, function and count: the stale answer would pass for this one's.
    const Variant answer = Read(5, 0, 1);
    ASSERT_EQ(answer.HighBound(), 4);
    EXPECT_EQ(Registers(answer, 1), std::vector<uint16_t>{1});
}

TEST_F(CommServerLinkTest, ASlowAnswerEndsWithinTheTimeOutPlusItsWireTime)
{
    // 20 registers at 9600 baud: 8 request bytes and 45 answer bytes, 55 ms on the wire.
    constexpr int kWireMs = 55;
    struct Case {
        const char* name;
        int dribbleMs, timeoutMs, attempts;
    } cases[] = {
        // The slow controller that once held the window for 17.8 s: every gap is far beyond
        // a few character times.
        {"gaps of 450 ms", 450, 1000, 1},
        {"gaps of 450 ms, three attempts", 450, 1000, 3},
        // Every gap is short, but the whole answer (450 ms) takes far longer than allowed.
        {"gaps of 10 ms", 10, 200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim({"--slave", "5=3705", "--dribble", "5:" + std::to_string(c.dribbleMs)});
        Connect();
        const auto start = std::chrono::steady_clock::now();
        const Variant answer = Read(5, 0, 20, c.attempts, c.timeoutMs);
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ figure   ] 20-register answer, one byte every %d ms, time-out %d ms, %d attempt(s): "
                    "no answer after %lld ms\n", c.dribbleMs, c.timeoutMs, c.attempts, ms);
        EXPECT_EQ(answer.HighBound(), 0);
        // Loosely: each attempt within its bound, with room for a busy machine.
        EXPECT_LT(ms, c.attempts * (c.timeoutMs + kWireMs) + 500);
    }
}

TEST_F(CommServerLinkTest, TheRestOfAnAnswerCutOffByItsDeadlineIsNotTakenForTheNextRequest)
{
    // Slave 5 dribbles its answers, one byte every 15 ms (675 ms for 20 registers); slave 6
    // answers at once. At 1200 baud the byte time-out is 42 ms, well above the dribble's gaps,
    // and 20 registers may take 100 + 67 + 375 ms.
    StartSim({"--slave", "5=3705", "--slave", "6=3705", "--dribble", "5:15", "--set", "6:100=1234",
              "--set", "6:119=4321"});
    ASSERT_EQ(server_->ConfigureLink(ConfigArray({0, 0, 0, 2, 3, 0}), "Modbus_RS232", 6), S_OK);
    EXPECT_EQ(Read(5, 0, 20, 1, 100).HighBound(), 0);   // given up while the answer still comes in
    // One attempt is enough: the line is drained of the old answer before this request goes
    // out, so none of its bytes are read as this answer's.
    const Variant answer = Read(6, 100, 20, 1);
    ASSERT_EQ(answer.HighBound(), 42) << server_->LastErrorText();
    const std::vector<uint16_t> values = Registers(answer, 20);
    EXPECT_EQ(values.front(), 1234);
    EXPECT_EQ(values.back(), 4321);
}

TEST_F(CommServerLinkTest, EveryRequestWaitsForTheSilenceAfterTheLastAnswer)
{
    // The simulator notes a request that came in less than 3.5 characters (1.75 ms above 19200
    // baud) after its last answer. It measures from just before the answer's last byte went out
    // to after the request came in, so its figure is never shorter than the silence on the line:
    // a note means the server sent too early, however busy the machine.
    struct Case {
        const char* name;
        uint8_t baudIndex;
        bool paced;
    } cases[] = {
        {"9600 baud, answers paced", 3, true},
        {"9600 baud, answers at once", 3, false},
        {"115200 baud, answers paced", 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first write of register 300 is refused: an exception answer ends a frame too.
        std::vector<std::string> options = {"--slave", "5=3705", "--fault", "5:300:16=refuse*1", "--baud",
                                            std::to_string(kLinkBaudRates[c.baudIndex])};
        if (c.paced)
            options.push_back("--pace");
        StartSim(options);
        ASSERT_EQ(server_->ConfigureLink(ConfigArray({0, c.baudIndex, 0, 2, 3, 0}), "Modbus_RS232", 6), S_OK);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Write(5, 300 + i, {1, 2}), i == 0 ? 0 : 1);
            EXPECT_EQ(Read(5, 0, 1).HighBound(), 4);
            EXPECT_EQ(Read(5, 100, 40).HighBound(), 82);
        }
        std::string early;
        for (const std::string& line : sim_->LogLines())
            if (line.rfind("early", 0) == 0)
                early += line + "\n";
        EXPECT_EQ(early, "");
    }
}

TEST_F(CommServerLinkTest, WriteIsConfirmedAndReadsBack)
{
    StartSim({"--slave", "7=1150", "--silent", "9"});
    Connect();

    EXPECT_EQ(Write(7, 300, {1, 0x1234, 65535}), 1);
    EXPECT_EQ(Registers(Read(7, 300, 3), 3), (std::vector<uint16_t>{1, 0x1234, 65535}));
    EXPECT_EQ(sim_->LogLines().at(0), "write slave=7 fc=16 start=300 count=3 values=1,4660,65535 reply=sent");

    // The program's longest write.
    std::vector<uint16_t> many(52);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<uint16_t>(1000 + i);
    EXPECT_EQ(Write(7, 0, many), 1);
    EXPECT_EQ(Registers(Read(7, 0, 52), 52), many);

    EXPECT_EQ(Write(9, 0, {5}, 1, kShortTimeoutMs), 0);
}

TEST_F(CommServerLinkTest, AddressesRtuCannotCarryAndInvalidRequestsSendNothing)
{
    StartSim({"--slave", "5=3705"});
    Connect();

    for (int slave : {0, 248, 255, -1, 256}) {
        SCOPED_TRACE(slave);
        EXPECT_EQ(Read(slave, 0, 1).HighBound(), 0);
        EXPECT_EQ(Write(slave, 0, {1}), 0);
    }
    // Counts beyond one frame, the wrong link kind or function code, data too short or absent.
    EXPECT_EQ(Read(5, 0, 0).HighBound(), 0);
    EXPECT_EQ(Read(5, 0, 126).HighBound(), 0);
    EXPECT_EQ(Read(5, 65535, 2).HighBound(), 0);
    Variant answer;
    EXPECT_EQ(server_->ReadRegisters("", 5, 7, 0, 1, 3, 1000, 3, &answer, 1), E_INVALIDARG);
    EXPECT_EQ(answer.HighBound(), 0);
    EXPECT_EQ(server_->ReadRegisters("", 5, 6, 0, 1, 16, 1000, 3, &answer, 1), E_INVALIDARG);
    EXPECT_EQ(answer.HighBound(), 0);

    int status = 7;
    server_->WriteRegisters("", 5, 6, 0, 2, 1000, WriteData({1}), 3, &status, 1, 16);
    EXPECT_EQ(status, 0);
    status = 7;
    server_->WriteRegisters("", 5, 6, 0, 1, 1000, Variant(), 3, &status, 1, 16);
    EXPECT_EQ(status, 0);
    status = 7;
    EXPECT_EQ(server_->WriteRegisters("", 5, 6, 0, 1, 1000, WriteData({1}), 3, &status, 1, 3), E_INVALIDARG);
    EXPECT_EQ(status, 0);
    status = 7;
    server_->WriteRegisters("", 5, 5, 0, 1, 1000, WriteData({1}), 3, &status, 1, 16);
    EXPECT_EQ(status, 0);

    // One good request afterwards: once it is answered, the log holds everything that reached
    // the simulator, and that is this request alone.
    ASSERT_EQ(Read(5, 0, 1).HighBound(), 4);
    EXPECT_EQ(sim_->LogLines(), (std::vector<std::string>{"read slave=5 fc=3 start=0 count=1 reply=sent"}));
}

TEST_F(CommServerLinkTest, DeviceThatCannotBeOpenedIsReportedAndRequestsAnswerNothing)
{
    ASSERT_TRUE(WriteDeviceSetting(folder_ + "/no-such-tty"));
    EXPECT_EQ(server_->ConfigureLink(DefaultConfig(), "Modbus_RS232", 6), E_FAIL);
    const std::string expected = "Cannot open serial device " + folder_ + "/no-such-tty: No such file or directory";
    EXPECT_EQ(server_->LastErrorText(), expected);
    EXPECT_FALSE(server_.Real()->IsOpen());

    EXPECT_EQ(Read(5, 0, 1).HighBound(), 0);
    EXPECT_EQ(server_->LastErrorText(), expected);
    EXPECT_EQ(Write(5, 0, {1}), 0);

    // A file that is not a terminal cannot carry the link either.
    std::ofstream(folder_ + "/plain") << "x";
    ASSERT_TRUE(WriteDeviceSetting(folder_ + "/plain"));
    EXPECT_EQ(server_->ConfigureLink(DefaultConfig(), "Modbus_RS232", 6), E_FAIL);
    EXPECT_EQ(server_->LastErrorText().rfind("Cannot open serial device " + folder_ + "/plain: ", 0), 0u)
        << server_->LastErrorText();

    // Configuring again with a good device brings the link back.
    StartSim({"--slave", "5=3705"});
    ASSERT_TRUE(WriteDeviceSetting(link_.EndA()));
    EXPECT_EQ(server_->ConfigureLink(DefaultConfig(), "Modbus_RS232", 6), S_OK);
    EXPECT_EQ(server_->LastErrorText(), "");
    EXPECT_EQ(Read(5, 140, 1).HighBound(), 4);
}

TEST_F(CommServerLinkTest, ReconfiguringAppliesTheNewBytesAndQueryReturnsThem)
{
    StartSim({"--slave", "5=3705", "--baud", "19200", "--parity", "E"});
    Connect();
    ASSERT_EQ(server_->ConfigureLink(ConfigArray({0, 4, 2, 2, 5, 1, 0, 9}), "Modbus_RS232", 6), S_OK);
    const LinkSettings& s = server_.Real()->Settings();
    EXPECT_EQ(s.baud, 19200);
    EXPECT_EQ(s.parity, 'E');
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_EQ(s.gapCode, 5);
    EXPECT_EQ(Read(5, 140, 1).HighBound(), 4);

    Variant config;
    ASSERT_EQ(server_->QueryLinkConfig(6, &config), S_OK);
    ASSERT_EQ(config.HighBound(), 10);
    EXPECT_EQ(config.Bytes(), (std::vector<uint8_t>{0, 4, 2, 2, 5, 1, 0, 9, 0, 0, 0}));

    // The wrong link kind changes nothing.
    EXPECT_EQ(server_->ConfigureLink(ConfigArray({0, 7}), "Modbus_RS232", 5), E_INVALIDARG);
    EXPECT_EQ(server_.Real()->Settings().baud, 19200);
}

TEST_F(CommServerLinkTest, RtuModeOnATerminalWithoutItKeepsTheLinkAndSaysWhy)
{
    StartSim({"--slave", "5=3705"});
    EXPECT_EQ(server_->ConfigureLink(ConfigArray({0, 3, 0, 2, 3, 0, 1}), "Modbus_RS232", 6), E_FAIL);
    EXPECT_EQ(server_->LastErrorText().rfind("Cannot switch serial device " + link_.EndA() + " to RS-485 mode: ", 0), 0u)
        << server_->LastErrorText();
    EXPECT_EQ(Read(5, 140, 1).HighBound(), 4);
}

TEST_F(CommServerLinkTest, PortIndexPicksAmongDevicesWhenTheSettingsNameNone)
{
    StartSim({"--slave", "5=3705"});
    // A device folder with two serial devices: ttyS0 leads nowhere, ttyUSB0 is our link.
    const std::string dev = folder_ + "/dev";
    std::filesystem::create_directory(dev);
    std::filesystem::create_symlink(folder_ + "/gone", dev + "/ttyS0");
    std::filesystem::create_symlink(link_.EndA(), dev + "/ttyUSB0");
    SetSerialDeviceFolder(dev);
    ASSERT_TRUE(WriteDeviceSetting(""));

    EXPECT_EQ(server_->ConfigureLink(ConfigArray({1, 3, 0, 2, 3, 0}), "Modbus_RS232", 6), S_OK);
    EXPECT_EQ(server_.Real()->DevicePath(), dev + "/ttyUSB0");
    EXPECT_EQ(Read(5, 140, 1).HighBound(), 4);

    // An index beyond the devices found falls back to the first.
    EXPECT_EQ(server_->ConfigureLink(ConfigArray({7, 3, 0, 2, 3, 0}), "Modbus_RS232", 6), E_FAIL);
    EXPECT_EQ(server_->LastErrorText(), "Cannot open serial device " + dev + "/ttyS0: No such file or directory");

    // The device named in the settings wins over the index.
    ASSERT_TRUE(WriteDeviceSetting(link_.EndA()));
    EXPECT_EQ(server_->ConfigureLink(ConfigArray({0, 3, 0, 2, 3, 0}), "Modbus_RS232", 6), S_OK);

    // No device at all.
    ASSERT_TRUE(WriteDeviceSetting(""));
    SetSerialDeviceFolder(folder_ + "/empty");
    EXPECT_EQ(server_->ConfigureLink(DefaultConfig(), "Modbus_RS232", 6), E_FAIL);
    EXPECT_EQ(server_->LastErrorText(), "No serial device found (looked for /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*)");
}

TEST(CommServerFactory, InstalledFactoryIsUsedAndAnEmptyOneRestoresTheRealServer)
{
    int calls = 0;
    SetCommServerFactory([&](int clsctx, ICommServerR** out) {
        ++calls;
        EXPECT_EQ(clsctx, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER);
        *out = nullptr;
        return E_FAIL;
    });
    ICommServerR* server = nullptr;
    EXPECT_EQ(CoCreateCommServerR(CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, &server), E_FAIL);
    EXPECT_EQ(calls, 1);

    SetCommServerFactory({});
    ASSERT_EQ(CoCreateCommServerR(CLSCTX_SERVER, &server), S_OK);
    ASSERT_NE(dynamic_cast<CommServerR*>(server), nullptr);
    EXPECT_EQ(server->Release(), 0u);
    EXPECT_EQ(calls, 1);
}

} // namespace
