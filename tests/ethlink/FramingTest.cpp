// The plug-in's pure rules: the configuration string, which framing a request uses, when an
// answer is complete, and the wait derived from the host's time-out.
#include <gtest/gtest.h>

#include "ethlink/Framing.h"
#include "tests/ethlink/ModbusRequests.h"

using namespace ethlink;
using namespace ethlink_test;

// Each text is split at its first "_", so "1_2_3" gives "1" and "2_3"; a missing or empty right
// part comes back as "NULL". The port is always the left part, and the format is 0 for "NULL" or
// "0", 1 for "1" or "01", and -1 for any other right part, such as "2_3" or " 1".
TEST(FramingTest, SplitAtSeparatorAndConfigurationStrings)
{
    struct Case {
        const char* text;
        const char* left;
        const char* right;
        int format;
    };
    const Case cases[] = {
        {"502", "502", "NULL", 0},   {"502_1", "502", "1", 1},   {"502_", "502", "NULL", 0},
        {"_1", "", "1", 1},          {"", "", "NULL", 0},        {"1_2_3", "1", "2_3", -1},
        {"26531_0", "26531", "0", 0}, {"502_01", "502", "01", 1}, {"502_ 1", "502", " 1", -1},
        {"502_NULL", "502", "NULL", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SplitText split = SplitAtSeparator("_", c.text);
        EXPECT_EQ(split.left, c.left);
        EXPECT_EQ(split.right, c.right);
        const Configuration config = ParseConfiguration(c.text);
        EXPECT_EQ(config.port, c.left);
        EXPECT_EQ(config.format, c.format);
    }
    // Format 0 writes the port alone, while format 1 appends "_1", the reverse of the parse above.
    EXPECT_EQ(FormatConfiguration("502", 0), "502");
    EXPECT_EQ(FormatConfiguration("502", 1), "502_1");
}

TEST(FramingTest, RequestFramingFollowsTheHostsRequest)
{
    struct Case {
        const char* name;
        Bytes request;
        Framing framing;
    };
    // The cases show that the framing is read from the request bytes alone: a Modbus TCP header is
    // accepted whatever its transaction id, and anything shorter than a header is taken as RTU.
    const Case cases[] = {
        {"Modbus TCP read", Mbap(1, ReadPdu(0, 10)), Framing::ModbusTcp},
        {"Modbus TCP with another transaction id", Mbap(1, ReadPdu(0, 10), 0x0102), Framing::ModbusTcp},
        {"RTU read", Rtu(1, ReadPdu(5, 10)), Framing::Rtu},
        // Reading 2 registers from 0 in RTU looks like a Modbus TCP header; its CRC tells.
        {"RTU read that looks like a header", Rtu(1, ReadPdu(0, 2)), Framing::Rtu},
        {"RTU write", Rtu(1, WritePdu(3, {1, 2})), Framing::Rtu},
        {"too short for a header", Bytes{1, 3}, Framing::Rtu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RequestFraming(c.request.data(), c.request.size()), c.framing);
    }
}

TEST(FramingTest, AnswersAreCompleteAtTheLengthTheirHeaderGives)
{
    const Bytes tcpRequest = Mbap(1, ReadPdu(0, 2));
    const Bytes tcpAnswer = Mbap(1, {0x03, 4, 0, 1, 0, 2});
    const Bytes rtuRequest = Rtu(1, ReadPdu(0, 2));
    struct Case {
        const char* name;
        Framing framing;
        // This is a reference, so the cases share tcpRequest and rtuRequest, which outlive the
        // array.
        const Bytes& request;
        Bytes answer;
        Progress progress;
    };
    // The expected length is the header's, checked in both directions. In TCP, one byte short or
    // the header alone needs more, and one byte over is refused. A length field of 1 or 255 is
    // refused outright. In RTU, a read completes at 3 + byte count + 2 CRC bytes, here 3 + 4 + 2 =
    // 9. An exception completes at 5 bytes, an unknown function is taken as complete as received,
    // and 300 bytes of one is refused.
    const Case cases[] = {
        {"tcp whole", Framing::ModbusTcp, tcpRequest, tcpAnswer, Progress::Complete},
        {"tcp one byte short", Framing::ModbusTcp, tcpRequest, Bytes(tcpAnswer.begin(), tcpAnswer.end() - 1), Progress::NeedMore},
        {"tcp header only", Framing::ModbusTcp, tcpRequest, Bytes(tcpAnswer.begin(), tcpAnswer.begin() + 6), Progress::NeedMore},
        {"tcp one byte too many", Framing::ModbusTcp, tcpRequest, [&] { Bytes a = tcpAnswer; a.push_back(0); return a; }(), Progress::Invalid},
        {"tcp wrong id in the first byte", Framing::ModbusTcp, tcpRequest, Bytes{0xFE}, Progress::Invalid},
        {"tcp length 1", Framing::ModbusTcp, tcpRequest, Bytes{0xFF, 0xFE, 0, 0, 0, 1}, Progress::Invalid},
        {"tcp length 255", Framing::ModbusTcp, tcpRequest, Bytes{0xFF, 0xFE, 0, 0, 0, 255}, Progress::Invalid},
        {"rtu read", Framing::Rtu, rtuRequest, WithCrc({1, 3, 4, 0, 1, 0, 2}), Progress::Complete},
        {"rtu read without its CRC", Framing::Rtu, rtuRequest, Bytes{1, 3, 4, 0, 1, 0, 2}, Progress::NeedMore},
        {"rtu exception", Framing::Rtu, rtuRequest, WithCrc({1, 0x83, 2}), Progress::Complete},
        {"rtu write", Framing::Rtu, rtuRequest, WithCrc({1, 6, 0, 1, 0, 2}), Progress::Complete},
        {"rtu unknown function", Framing::Rtu, rtuRequest, Bytes{1, 0x2B, 9, 9}, Progress::Complete},
        {"rtu unknown function, too long", Framing::Rtu, rtuRequest, Bytes(300, 0x2B), Progress::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResponseCheck check = CheckResponse(c.framing, c.request.data(), c.request.size(), c.answer.data(), c.answer.size());
        EXPECT_EQ(check.progress, c.progress);
        // frameLength is only checked for complete answers, and it must then cover the whole
        // answer.
        if (c.progress == Progress::Complete) {
            EXPECT_EQ(check.frameLength, c.answer.size());
        }
    }
}

TEST(FramingTest, ReadAnswersLoseTheirFramingAndTheBlockIsZeroFilled)
{
    // 9 + k bytes with byte count k give k data bytes.
    Bytes host(kHostBufferMinimum, 0xAA);
    // This is 7 header bytes, function and byte count, then 4 data bytes: 13 = 9 + 4.
    const Bytes answer = Mbap(1, {0x03, 4, 9, 8, 7, 6});
    ASSERT_EQ(UnframeRead(Framing::ModbusTcp, answer.data(), answer.size(), host.data()), 4);
    EXPECT_EQ(Bytes(host.begin(), host.begin() + 4), (Bytes{9, 8, 7, 6}));
    // The data is followed by zeros up to the end of the read block, and the byte just past the
    // block keeps its 0xAA.
    EXPECT_EQ(host[kModbusTcpReadBlock - 1], 0);
    EXPECT_EQ(host[kModbusTcpReadBlock], 0xAA);
    // A byte count that does not match, and answers of 3 bytes or fewer, are refused untouched.
    Bytes wrong = answer;
    // Byte 8 is the byte count, so 5 no longer matches the 4 data bytes that follow.
    wrong[8] = 5;
    Bytes untouched(kHostBufferMinimum, 0xAA);
    EXPECT_EQ(UnframeRead(Framing::ModbusTcp, wrong.data(), wrong.size(), untouched.data()), -1);
    EXPECT_EQ(UnframeRead(Framing::Rtu, answer.data(), 3, untouched.data()), -1);
    EXPECT_EQ(untouched, Bytes(kHostBufferMinimum, 0xAA));
    // Payloads larger than their block are refused, never cut.
    const Bytes big(kWriteBlock + 1, 1);
    EXPECT_EQ(UnframeRead(Framing::Rtu, big.data(), big.size(), untouched.data()), -1);
    EXPECT_EQ(UnframeWrite(big.data(), big.size(), untouched.data()), -1);
}

// Time-outs up to 1000 ms are used as they are, and longer ones lose 100 ms, e.g. 1001 gives 901
// and 3000 gives 2900. Zero and negative time-outs give 0.
TEST(FramingTest, WaitKeepsAMarginAboveOneSecondAndNeverDropsToZero)
{
    struct Case {
        int timeout, wait;
    };
    for (const Case c : {Case{1, 1}, Case{100, 100}, Case{999, 999}, Case{1000, 1000}, Case{1001, 901},
                         Case{3000, 2900}, Case{0, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.timeout);
        EXPECT_EQ(ExchangeWaitMs(c.timeout), c.wait);
    }
}
