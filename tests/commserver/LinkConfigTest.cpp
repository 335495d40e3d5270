// The meaning of the link configuration bytes, as documented in commserver/README.md.
#include <gtest/gtest.h>

#include <vector>

#include "commserver/LinkConfig.h"

namespace {

struct ConfigCase {
    std::vector<uint8_t> bytes;
    int baud;
    char parity;
    int dataBits;
    int stopBits;
    int gapCode;
    bool rs485;
    int portIndex;
};

class LinkConfigTable : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(LinkConfigTable, DecodesEachByte)
{
    const ConfigCase& c = GetParam();
    const LinkSettings s = DecodeLinkConfig(c.bytes);
    EXPECT_EQ(s.baud, c.baud);
    EXPECT_EQ(s.parity, c.parity);
    EXPECT_EQ(s.dataBits, c.dataBits);
    EXPECT_EQ(s.stopBits, c.stopBits);
    EXPECT_EQ(s.gapCode, c.gapCode);
    EXPECT_EQ(s.rs485, c.rs485);
    EXPECT_EQ(s.portIndex, c.portIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LinkConfigTable,
    ::testing::Values(
        // The program's defaults when "Bank.cfg" is missing: 9600 8N1, standard gap, first device.
        ConfigCase{{0, 3, 0, 2, 3, 0, 0, 0, 0, 0}, 9600, 'N', 8, 1, 3, false, 0},
        // Every baud index, the other parities, 7 data bits, 2 stop bits, RS-485, a longer gap.
        ConfigCase{{0, 0, 0, 2, 3, 0}, 1200, 'N', 8, 1, 3, false, 0},
        ConfigCase{{0, 1, 0, 2, 3, 0}, 2400, 'N', 8, 1, 3, false, 0},
        ConfigCase{{0, 2, 0, 2, 3, 0}, 4800, 'N', 8, 1, 3, false, 0},
        ConfigCase{{0, 4, 0, 2, 3, 0}, 19200, 'N', 8, 1, 3, false, 0},
        ConfigCase{{0, 5, 0, 2, 3, 0}, 38400, 'N', 8, 1, 3, false, 0},
        ConfigCase{{0, 6, 0, 2, 3, 0}, 57600, 'N', 8, 1, 3, false, 0},
        ConfigCase{{2, 7, 1, 1, 10, 1, 1}, 115200, 'O', 7, 2, 10, true, 2},
        ConfigCase{{0, 3, 2, 2, 4, 0, 0}, 9600, 'E', 8, 1, 4, false, 0},
        // An all-zero block (a "Bank.cfg" of zeros) still gives a working link.
        ConfigCase{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1200, 'N', 8, 1, 3, false, 0},
        // Out-of-range bytes fall back to their defaults, one by one.
        ConfigCase{{255, 8, 3, 3, 51, 2, 2}, 9600, 'N', 8, 1, 3, false, 255},
        ConfigCase{{1, 200, 9, 7, 2, 9, 9}, 9600, 'N', 8, 1, 3, false, 1},
        // Missing bytes (a short array) take the defaults too.
        ConfigCase{{}, 9600, 'N', 8, 1, 3, false, 0},
        ConfigCase{{4, 7}, 115200, 'N', 8, 1, 3, false, 4}));

TEST(LinkConfig, EncodeGivesBackNormalisedBytesAndKeepsReserved)
{
    const std::vector<uint8_t> raw = {1, 5, 2, 1, 7, 1, 1, 42, 43, 44};
    const LinkConfigBytes encoded = EncodeLinkConfig(DecodeLinkConfig(raw));
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), raw);

    const std::vector<uint8_t> junk = {0, 99, 99, 99, 99, 99, 99, 0, 0, 0};
    const LinkConfigBytes fixed = EncodeLinkConfig(DecodeLinkConfig(junk));
    EXPECT_EQ(std::vector<uint8_t>(fixed.begin(), fixed.end()),
              (std::vector<uint8_t>{0, 3, 0, 2, 3, 0, 0, 0, 0, 0}));
}

TEST(LinkConfig, InterFrameGapFollowsBaudAndCharacterFormat)
{
    LinkSettings s = DecodeLinkConfig(std::vector<uint8_t>{0, 3, 0, 2, 3, 0});
    EXPECT_EQ(BitsPerCharacter(s), 10);
    EXPECT_EQ(InterFrameGap(s).count(), 3646);   // 3.5 characters of 1041.7 us, rounded up

    s.parity = 'E';
    s.stopBits = 2;
    EXPECT_EQ(BitsPerCharacter(s), 12);
    s.gapCode = 5;
    EXPECT_EQ(InterFrameGap(s).count(), 1250 * 5);

    // Above 19200 baud the standard fixes the gap at 1.75 ms.
    s = DecodeLinkConfig(std::vector<uint8_t>{0, 7, 0, 2, 3, 0});
    EXPECT_EQ(InterFrameGap(s).count(), 1750);
}

} // namespace
