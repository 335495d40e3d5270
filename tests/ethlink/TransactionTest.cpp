// The transaction through the plug-in's exports, against real servers on loopback.
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include "ethlink/Framing.h"
#include "harness/EthlinkLibrary.h"
#include "harness/SimProcess.h"
#include "tests/ethlink/ModbusRequests.h"
#include "tests/ethlink/ModbusTestServer.h"

using namespace ethlink_test;
using Reply = ModbusTestServer::Reply;

namespace {

// Unit identifier written into every MBAP and RTU request frame built in these tests.
constexpr int kUnit = 1;
// Fill value for host buffer bytes the plug-in must leave alone; the checks compare against it to
// catch any write past the expected block.
constexpr uint8_t kUnwritten = 0xAA;

// Arguments of one ConnectEthlink call; the defaults give a Read on loopback with a one second
// time-out on channel 0, device 0.
struct Call {
    const char* command = "Read";
    Bytes request;
    // 0 stands for the fixture server's port, which Run puts in its place.
    int port = 0;
    const char* ip = "127.0.0.1";
    int timeoutMs = 1000;
    // Passed as 1 or 0; the cases below accept channels 0 to 19 when it is set, and channels 0 to
    // 3 with devices 0 to 2047 when it is not.
    bool closeAfter = false;
    int channel = 0;
    int device = 0;
};

// What one call gives back: the returned count and the host buffer as it stands afterwards.
struct Outcome {
    int result = 0;
    Bytes buffer;   // the host's whole buffer after the call
};

// Each test gets its own ModbusTestServer on loopback and a freshly loaded library.
class TransactionTest : public ::testing::Test {
protected:
    // Runs one call with a host buffer of exactly the minimum size, its unused bytes marked.
    Outcome Run(Call call)
    {
        if (call.port == 0)
            call.port = server.Port();
        Outcome out;
        // The buffer is exactly the minimum size and filled with kUnwritten, so a write past the
        // expected block is visible; the request goes at its front because the same buffer carries
        // the request in and the response out.
        out.buffer.assign(ethlink::kHostBufferMinimum, kUnwritten);
        std::copy(call.request.begin(), call.request.end(), out.buffer.begin());
        // The request length travels as its own argument, and closeAfter is narrowed to 0 or 1.
        out.result = lib->ConnectEthlink(call.channel, call.command, reinterpret_cast<char*>(out.buffer.data()),
                                         call.ip, call.port, call.timeoutMs, static_cast<int>(call.request.size()),
                                         call.closeAfter ? 1 : 0, call.device);
        return out;
    }

    // Registers as a plain libmodbus client reads them from the same server.
    Bytes ReadWithLibmodbus(int start, int count)
    {
        // A separate connection, so each call counts as one accepted connection on the server;
        // AnswersInPiecesAreGathered counts on that.
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", server.Port());
        std::vector<uint16_t> regs(static_cast<size_t>(count));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(modbus_connect(ctx), 0);
        EXPECT_EQ(modbus_read_registers(ctx, start, count, regs.data()), count);
        modbus_close(ctx);
        modbus_free(ctx);
        Bytes bytes;
        // Each register is appended high byte first, as the write test expects: 0x1234 becomes
        // 0x12, 0x34.
        for (uint16_t r : regs)
            PutWord(bytes, r);
        return bytes;
    }

    ModbusTestServer server;
    // Held by pointer so a test can unload the library and load a fresh one in its place.
    std::unique_ptr<EthlinkLibrary> lib = std::make_unique<EthlinkLibrary>();
};

// The block behind the response holds zeros up to its end; the rest of the buffer is untouched.
void ExpectBlock(const Outcome& out, const Bytes& response, size_t block)
{
    // Stops here when the count is wrong, because the later checks slice the buffer by that count;
    // reading 10 registers, for example, must give 20 bytes, zeros from 20 up to the block end,
    // and kUnwritten after that.
    ASSERT_EQ(out.result, static_cast<int>(response.size()));
    EXPECT_EQ(Bytes(out.buffer.begin(), out.buffer.begin() + out.result), response);
    for (size_t i = response.size(); i < block; ++i)
        ASSERT_EQ(out.buffer[i], 0) << "byte " << i;
    for (size_t i = block; i < out.buffer.size(); ++i)
        ASSERT_EQ(out.buffer[i], kUnwritten) << "byte " << i;
}

} // namespace

// The plug-in's read result is compared with the register bytes libmodbus returns, 2 bytes per
// register, with no frame header.
TEST_F(TransactionTest, ReadsWhatALibmodbusClientReads)
{
    struct Case {
        int start, count;
        bool closeAfter;
    };
    // The cases are one register, a range inside the map, 125 registers (the most a Modbus
    // function 3 read allows), and one call with closeAfter set, which goes through a channel
    // socket.
    for (const Case c : {Case{0, 1, false}, Case{3, 10, false}, Case{0, 125, false}, Case{7, 2, true}}) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " count " + std::to_string(c.count));
        Call call;
        call.request = Mbap(kUnit, ReadPdu(c.start, c.count));
        call.closeAfter = c.closeAfter;
        ExpectBlock(Run(call), ReadWithLibmodbus(c.start, c.count), ethlink::kModbusTcpReadBlock);
    }
}

// A Write returns the whole response, header included: 7 MBAP bytes and a 5-byte PDU make 12.
TEST_F(TransactionTest, WriteReturnsTheWholeResponseAndTheRegistersChange)
{
    Call call;
    call.command = "Write";
    call.request = Mbap(kUnit, WritePdu(20, {0x1234, 0xFFFF, 0}));
    const Outcome out = Run(call);
    // What libmodbus's server answers to a write of 3 registers at 20.
    Bytes expected = Mbap(kUnit, {0x10, 0x00, 20, 0x00, 3});
    // The write response fills kWriteBlock, and the buffer beyond it stays unwritten.
    ExpectBlock(out, expected, ethlink::kWriteBlock);
    // The three values really reached the server's registers, read back high byte first.
    EXPECT_EQ(ReadWithLibmodbus(20, 3), (Bytes{0x12, 0x34, 0xFF, 0xFF, 0x00, 0x00}));
}

// For RTU framing the result drops unit, function and byte count but keeps the CRC: a 10-byte
// answer with 5 data bytes gives 10 - 3 = 7.
TEST(TransactionRtuTest, RtuFramesOverTcpLoseTheirFirstThreeBytes)
{
    ModbusTestServer server(ModbusTestServer::Framing::Rtu);
    EthlinkLibrary lib;
    // A gateway's answer of 5 data bytes: the result is the data and the CRC, 7 bytes.
    const Bytes data{1, 2, 3, 4, 5};
    // Unit, function, byte count and 5 data bytes are 8 bytes, and WithCrc makes them 10.
    Bytes answer = WithCrc({kUnit, 0x03, 5, 1, 2, 3, 4, 5});
    // Every request gets this fixed answer, whatever it asked.
    server.SetScript([&](const Bytes&, const Bytes&) { return Reply{{answer}}; });
    Bytes buffer(ethlink::kHostBufferMinimum, kUnwritten);
    const Bytes request = Rtu(kUnit, ReadPdu(0, 2));
    std::copy(request.begin(), request.end(), buffer.begin());
    // Channel 1 with closeAfter 0 uses a device socket.
    const int n = lib.ConnectEthlink(1, "Read", reinterpret_cast<char*>(buffer.data()), "127.0.0.1", server.Port(),
                                     1000, static_cast<int>(request.size()), 0, 0);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 7), Bytes(answer.begin() + 3, answer.end()));
    // Zeros run from the end of the result up to the last byte of kOtherReadBlock, and the byte
    // after the block is still unwritten.
    EXPECT_EQ(buffer[7], 0);
    EXPECT_EQ(buffer[ethlink::kOtherReadBlock - 1], 0);
    EXPECT_EQ(buffer[ethlink::kOtherReadBlock], kUnwritten);

    // libmodbus's own RTU answer, sent a byte at a time, is gathered whole: registers and CRC.
    server.SetScript([](const Bytes&, const Bytes& a) {
        // Each byte of the server's own answer is sent as a separate piece, 2 ms apart, so the
        // plug-in has to gather it over many receives.
        Reply r;
        for (uint8_t b : a)
            r.pieces.push_back({b});
        r.pauseMs = 2;
        return r;
    });
    std::copy(request.begin(), request.end(), buffer.begin());
    // Two registers give 4 data bytes plus 2 CRC bytes, 6 in all.
    ASSERT_EQ(lib.ConnectEthlink(1, "Read", reinterpret_cast<char*>(buffer.data()), "127.0.0.1", server.Port(), 1000,
                                 static_cast<int>(request.size()), 0, 0),
              6);
    // The first 4 bytes are the two register values, high byte first.
    EXPECT_EQ(buffer[0] << 8 | buffer[1], server.Register(0));
    EXPECT_EQ(buffer[2] << 8 | buffer[3], server.Register(1));

    // A write in RTU framing comes back whole.
    const Bytes write = Rtu(kUnit, {0x06, 0x00, 0x05, 0xBE, 0xEF});
    // With an empty script the server answers for itself; a single-register write is echoed back,
    // so unit, function, address, value and CRC make 8 bytes.
    server.SetScript({});
    std::copy(write.begin(), write.end(), buffer.begin());
    ASSERT_EQ(lib.ConnectEthlink(1, "Write", reinterpret_cast<char*>(buffer.data()), "127.0.0.1", server.Port(), 1000,
                                 static_cast<int>(write.size()), 0, 0),
              8);
    // The result is the request frame, unchanged.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 8), write);
    EXPECT_EQ(server.Register(5), 0xBEEF);
}

// 60 registers make a 129-byte answer (9 header bytes and 120 data bytes). The cuts split it
// inside the MBAP header, right after it, into three pieces, and with the byte count at offset 8
// as a piece of its own.
TEST_F(TransactionTest, AnswersInPiecesAreGathered)
{
    const int count = 60;
    const Bytes expected = ReadWithLibmodbus(0, count);
    struct Case {
        const char* name;
        std::vector<size_t> cuts;   // piece boundaries within the answer
    };
    for (const Case& c : {Case{"header split", {3}}, Case{"after the header", {7}}, Case{"three pieces", {5, 40}},
                          Case{"byte count alone", {8, 9}}}) {
        SCOPED_TRACE(c.name);
        // Captures c by reference; the script is replaced on the next pass, before c goes out of
        // scope.
        server.SetScript([&](const Bytes&, const Bytes& a) {
            Reply r;
            size_t from = 0;
            for (size_t cut : c.cuts) {
                // Each piece runs from the previous cut up to this one, not including it.
                r.pieces.emplace_back(a.begin() + static_cast<long>(from), a.begin() + static_cast<long>(cut));
                from = cut;
            }
            r.pieces.emplace_back(a.begin() + static_cast<long>(from), a.end());
            // A 30 ms pause between pieces, so they reach the plug-in in separate receives.
            r.pauseMs = 30;
            return r;
        });
        Call call;
        call.request = Mbap(kUnit, ReadPdu(0, count));
        ExpectBlock(Run(call), expected, ethlink::kModbusTcpReadBlock);
    }
    // One connection served every answer.
    EXPECT_EQ(server.Accepted(), 2);   // the libmodbus client's and the plug-in's
}

// Each altered answer must give 0, leave the buffer as the host left it, and drop the device
// socket.
TEST_F(TransactionTest, WrongAnswersGiveZeroAndCloseTheConnection)
{
    using Alter = std::function<Reply(Bytes)>;
    struct Case {
        const char* name;
        Alter alter;
    };
    // Sends the bytes as a single piece.
    auto send = [](Bytes b) { return Reply{{std::move(b)}}; };
    const std::vector<Case> cases{
        {"another transaction id", [&](Bytes a) { a[1] = 0x01; return send(a); }},
        {"protocol id not 0", [&](Bytes a) { a[3] = 1; return send(a); }},
        {"length larger than sent, then silence", [&](Bytes a) { a[5] += 4; return send(a); }},
        {"length smaller than sent", [&](Bytes a) { a[5] -= 2; return send(a); }},
        {"byte count differs from the data", [&](Bytes a) { a[8] -= 2; return send(a); }},
        {"answer followed by extra bytes", [&](Bytes a) { a.push_back(0); a.push_back(0); return send(a); }},
        {"oversized answer", [&](Bytes a) {
             // Keeps the first 9 bytes, declares 301 bytes after the length field, and pads to 6 +
             // 301 = 307 bytes, an answer too large to accept.
             Bytes big(a.begin(), a.begin() + 9);
             big[4] = 0x01; big[5] = 0x2D;   // 301 bytes behind the length field
             big.resize(6 + 0x12D, 0x55);
             return send(big);
         }},
        {"oversized in several pieces", [&](Bytes) {
             Reply r;
             // Transaction id 0xFFFE and a declared length of 0x1000 = 4096, followed by 2000
             // filler bytes in two pieces.
             Bytes head{0xFF, 0xFE, 0, 0, 0x10, 0x00};
             r.pieces = {head, Bytes(1000, 0x33), Bytes(1000, 0x44)};
             return r;
         }},
        {"three bytes, then the connection closes", [&](Bytes a) {
             // Only part of the header arrives before the server closes.
             Reply r{{Bytes(a.begin(), a.begin() + 3)}};
             r.after = Reply::After::Close;
             return r;
         }},
        {"exception answer", [&](Bytes a) { return send(Mbap(a[6], {0x83, 0x02})); }},
        {"silence", [&](Bytes) { return Reply{}; }},
    };
    // A refused answer closes the device socket, so each pass opens exactly one new connection.
    int expectedConnections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetScript([&](const Bytes&, const Bytes& a) { return c.alter(a); });
        Call call;
        call.request = Mbap(kUnit, ReadPdu(0, 4));
        // A short time-out keeps the silent cases brief.
        call.timeoutMs = 300;
        const Outcome out = Run(call);
        EXPECT_EQ(out.result, 0);
        // The request is still where the host put it; nothing of the refused answer was copied.
        EXPECT_EQ(Bytes(out.buffer.begin(), out.buffer.begin() + 12), call.request);
        // 12 is the request's length: 7 header bytes and a 5-byte read PDU.
        for (size_t i = 12; i < out.buffer.size(); ++i)
            ASSERT_EQ(out.buffer[i], kUnwritten) << "byte " << i;
        // The device socket was given up: the next call connects anew.
        EXPECT_EQ(server.Accepted(), ++expectedConnections);
        EXPECT_TRUE(server.WaitForOpen(0));
    }
}

// The server answers after 20 ms; with time-outs below one second the call must still wait for the
// answer and give 4 bytes for 2 registers.
TEST_F(TransactionTest, ShortTimeOutsStillWaitForTheAnswer)
{
    // Any delay at all would have been too long for a wait that drops to zero below one second.
    for (int timeout : {150, 500, 1000}) {
        SCOPED_TRACE(timeout);
        server.SetScript([&](const Bytes&, const Bytes& a) {
            Reply r{{a}};
            r.delayMs = 20;
            return r;
        });
        Call call;
        call.request = Mbap(kUnit, ReadPdu(0, 2));
        call.timeoutMs = timeout;
        EXPECT_EQ(Run(call).result, 4);
    }
}

TEST_F(TransactionTest, DeviceSocketsAreKeptPerChannelAndDevice)
{
    Call call;
    call.request = Mbap(kUnit, ReadPdu(0, 2));
    // Three calls with the same channel and device share one connection.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Run(call).result, 4);
    EXPECT_EQ(server.Accepted(), 1);
    // Another device index or channel has its own connection.
    call.device = 2047;
    ASSERT_EQ(Run(call).result, 4);
    // Channel 3 is the highest device channel accepted; 4 is refused.
    call.channel = 3;
    ASSERT_EQ(Run(call).result, 4);
    EXPECT_EQ(server.Accepted(), 3);
    EXPECT_EQ(server.Open(), 3);
    // Closing the channel list leaves the device sockets alone.
    lib->CloseSocketList();
    call.device = 0;
    call.channel = 0;
    ASSERT_EQ(Run(call).result, 4);
    EXPECT_EQ(server.Accepted(), 3);
}

TEST_F(TransactionTest, ADeviceThatMovesGetsANewConnectionAndTheOldOneIsClosed)
{
    ModbusTestServer moved(ModbusTestServer::Framing::Tcp, "127.0.0.2", server.Port());
    Call call;
    call.request = Mbap(kUnit, ReadPdu(0, 2));
    ASSERT_EQ(Run(call).result, 4);
    call.ip = "127.0.0.2";
    ASSERT_EQ(Run(call).result, 4);
    EXPECT_EQ(moved.Accepted(), 1);
    // Moving to the new address closed the old connection.
    EXPECT_TRUE(server.WaitForOpen(0));
    call.ip = "127.0.0.1";
    ASSERT_EQ(Run(call).result, 4);
    EXPECT_EQ(server.Accepted(), 2);
    EXPECT_TRUE(moved.WaitForOpen(0));
}

// Channel 19 is the highest channel accepted with closeAfter set.
TEST_F(TransactionTest, ChannelSocketsCloseAfterEachCompletedTransaction)
{
    Call call;
    call.command = "Write";
    call.request = Mbap(kUnit, WritePdu(1, {7}));
    call.closeAfter = true;
    call.channel = 19;
    // 12 is the whole write response for a single register.
    ASSERT_EQ(Run(call).result, 12);
    EXPECT_TRUE(server.WaitForOpen(0));
    ASSERT_EQ(Run(call).result, 12);
    EXPECT_EQ(server.Accepted(), 2);

    // An unknown command is carried but gives 0, and its socket stays until the list is closed.
    call.command = "read";
    call.request = Mbap(kUnit, ReadPdu(0, 1));
    EXPECT_EQ(Run(call).result, 0);
    // The request is still sent: the server has seen three requests.
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_TRUE(server.WaitForOpen(1));
    lib->CloseSocketList();
    EXPECT_TRUE(server.WaitForOpen(0));
    // A second close with an empty list must be harmless.
    lib->CloseSocketList();   // nothing left to close
}

TEST_F(TransactionTest, ThirdEmptyAnswerInARowClosesItsSocket)
{
    // The device closes its sending side without answering: each receive comes back empty.
    server.SetScript([](const Bytes&, const Bytes&) {
        Reply r;
        r.after = Reply::After::HalfClose;
        return r;
    });
    Call call;
    call.request = Mbap(kUnit, ReadPdu(0, 1));
    call.closeAfter = true;
    // Each call goes to its own channel socket, and each gets an empty answer; none completes, so
    // closeAfter closes none of them.
    for (int channel : {0, 1, 2}) {
        call.channel = channel;
        EXPECT_EQ(Run(call).result, 0);
    }
    // Two sockets stay open, so the empty answers are counted across the calls and the third
    // call's socket is the one closed.
    EXPECT_TRUE(server.WaitForOpen(2));
    lib->CloseSocketList();
    EXPECT_TRUE(server.WaitForOpen(0));
}

TEST_F(TransactionTest, HostArgumentsOutsideTheirTablesAreRefusedBeforeAnyConnection)
{
    // Twenty characters with no terminating zero; the plug-in must refuse it without reading past
    // the array.
    const char longIp[20] = {'1', '2', '7', '.', '0', '0', '0', '0', '0', '0',
                             '0', '0', '0', '.', '0', '.', '0', '.', '1', '1'};   // no terminating zero
    struct Case {
        const char* name;
        std::function<void(Call&)> change;
    };
    const std::vector<Case> cases{
        {"channel 20 with closeAfter", [](Call& c) { c.closeAfter = true; c.channel = 20; }},
        {"channel -1", [](Call& c) { c.closeAfter = true; c.channel = -1; }},
        {"device channel 4", [](Call& c) { c.channel = 4; }},
        {"device index 2048", [](Call& c) { c.device = 2048; }},
        {"device index -1", [](Call& c) { c.device = -1; }},
        {"address of 20 characters", [&](Call& c) { c.ip = longIp; }},
        {"address that is no address", [](Call& c) { c.ip = "localhost"; }},
        {"broadcast address", [](Call& c) { c.ip = "255.255.255.255"; }},
        {"no time-out", [](Call& c) { c.timeoutMs = 0; }},
        {"negative time-out", [](Call& c) { c.timeoutMs = -5; }},
        {"empty request", [](Call& c) { c.request.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call;
        call.request = Mbap(kUnit, ReadPdu(0, 1));
        c.change(call);
        EXPECT_EQ(Run(call).result, 0);
    }
    // A zeroed buffer for the null-argument calls.
    char buffer[ethlink::kHostBufferMinimum] = {};
    EXPECT_EQ(lib->ConnectEthlink(0, nullptr, buffer, "127.0.0.1", server.Port(), 500, 12, 0, 0), 0);
    EXPECT_EQ(lib->ConnectEthlink(0, "Read", nullptr, "127.0.0.1", server.Port(), 500, 12, 0, 0), 0);
    EXPECT_EQ(lib->ConnectEthlink(0, "Read", buffer, nullptr, server.Port(), 500, 12, 0, 0), 0);
    // A request length of 281 is refused.
    EXPECT_EQ(lib->ConnectEthlink(0, "Read", buffer, "127.0.0.1", server.Port(), 500, 281, 0, 0), 0);
    // None of the refused calls opened a connection.
    EXPECT_EQ(server.Accepted(), 0);

    // Only the low 16 bits of the port count, and only the low byte of closeAfter.
    Call call;
    call.request = Mbap(kUnit, ReadPdu(0, 1));
    // Adding 0x10000 leaves the low 16 bits as the same port.
    call.port = server.Port() + 0x10000;
    // One register gives 2 bytes.
    EXPECT_EQ(Run(call).result, 2);
    std::vector<char> b(ethlink::kHostBufferMinimum);
    std::copy(call.request.begin(), call.request.end(), b.begin());
    // 0x100 has a low byte of 0, so this call runs in device mode on channel 1.
    EXPECT_EQ(lib->ConnectEthlink(1, "Read", b.data(), "127.0.0.1", server.Port(), 500, 12, 0x100, 0), 2);
    EXPECT_EQ(server.Accepted(), 2);   // device mode: the first call's socket (channel 0), then channel 1's
}

TEST_F(TransactionTest, AClosedPortGivesZero)
{
    Call call;
    call.request = Mbap(kUnit, ReadPdu(0, 1));
    // A port with nothing listening, so the connect fails.
    call.port = SimProcess::FreeTcpPort();
    for (bool closeAfter : {false, true}) {
        call.closeAfter = closeAfter;
        EXPECT_EQ(Run(call).result, 0);
    }
}

TEST_F(TransactionTest, SocketsAboveDescriptor1024Work)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Skipped when the hard limit does not allow 1100 descriptors.
    if (limit.rlim_max < 1100)
        GTEST_SKIP() << "the descriptor limit is below 1100";
    const rlimit saved = limit;
    // Raises only the soft limit, and only when it is below 1100.
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, 1100);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> filler;
    // Duplicates of descriptor 0 take up the low numbers until a dup fails or returns 1030 or
    // more, so the plug-in's socket gets a number above 1024.
    for (int fd = ::dup(0); fd != -1 && fd < 1030; fd = ::dup(0))
        filler.push_back(fd);
    Call call;
    call.request = Mbap(kUnit, ReadPdu(0, 3));
    const Outcome out = Run(call);
    // The filler descriptors are closed and the limit restored before the result is checked, so a
    // failed check does not leave them behind.
    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // Three registers give 6 bytes.
    EXPECT_EQ(out.result, 6);
}

TEST_F(TransactionTest, UnloadingTheLibraryClosesItsSockets)
{
    Call call;
    call.request = Mbap(kUnit, ReadPdu(0, 1));
    // Opens a device socket.
    ASSERT_EQ(Run(call).result, 2);           // a device socket
    call.command = "read";
    call.closeAfter = true;
    // The unknown command leaves its channel socket open.
    ASSERT_EQ(Run(call).result, 0);           // a channel socket left open
    EXPECT_TRUE(server.WaitForOpen(2));
    // Unloading closes both sockets.
    EXPECT_TRUE(lib->Unload());
    EXPECT_TRUE(server.WaitForOpen(0));
    // Loaded again, the tables start empty.
    lib = std::make_unique<EthlinkLibrary>();
    call.command = "Read";
    call.closeAfter = false;
    ASSERT_EQ(Run(call).result, 2);
    EXPECT_EQ(server.Accepted(), 3);
}
