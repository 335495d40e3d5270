/*
 * Converts between the ten link configuration bytes and LinkSettings, and derives wire timings
 * from those settings. DecodeLinkConfig replaces each missing or unknown byte with its default,
 * and EncodeLinkConfig clamps out-of-range fields the same way, so both directions yield a usable
 * link. BitsPerCharacter feeds CharacterTime and InterFrameGap, and each of those falls back to
 * 9600 baud when the baud rate is zero or negative.
 */
#include "commserver/LinkConfig.h"

namespace {

constexpr int kDefaultBaudIndex = 3;   // 9600
constexpr int kMaxGapCode = 50;

int ByteAt(std::span<const uint8_t> bytes, size_t i, int fallback)
{
    return i < bytes.size() ? bytes[i] : fallback;
}

} // namespace

LinkSettings DecodeLinkConfig(std::span<const uint8_t> bytes)
{
    LinkSettings s;
    s.portIndex = ByteAt(bytes, 0, 0);

    const int baud = ByteAt(bytes, 1, kDefaultBaudIndex);
    // An index past the table, for example 9, falls back to index 3, which is 9600 baud.
    s.baud = kLinkBaudRates[static_cast<size_t>(baud < static_cast<int>(kLinkBaudRates.size()) ? baud : kDefaultBaudIndex)];

    switch (ByteAt(bytes, 2, 0)) {
    case 1: s.parity = 'O'; break;
    case 2: s.parity = 'E'; break;
    default: s.parity = 'N'; break;
    }

    // Only the value 1 gives 7 data bits; 0, the default 2 and any other value give 8.
    s.dataBits = ByteAt(bytes, 3, 2) == 1 ? 7 : 8;

    const int gap = ByteAt(bytes, 4, 3);
    // Codes 0 to 2 and codes above 50 become 3, which stands for 3.5 characters.
    s.gapCode = (gap >= 3 && gap <= kMaxGapCode) ? gap : 3;

    s.stopBits = ByteAt(bytes, 5, 0) == 1 ? 2 : 1;
    s.rs485 = ByteAt(bytes, 6, 0) == 1;

    for (size_t i = 0; i < s.reserved.size(); ++i)
        s.reserved[i] = static_cast<uint8_t>(ByteAt(bytes, 7 + i, 0));
    return s;
}

int BaudIndex(int baud)
{
    for (size_t i = 0; i < kLinkBaudRates.size(); ++i)
        if (kLinkBaudRates[i] == baud)
            return static_cast<int>(i);
    return -1;
}

LinkConfigBytes EncodeLinkConfig(const LinkSettings& s)
{
    LinkConfigBytes b{};
    b[0] = static_cast<uint8_t>(s.portIndex >= 0 && s.portIndex <= 255 ? s.portIndex : 0);
    const int baud = BaudIndex(s.baud);
    b[1] = static_cast<uint8_t>(baud >= 0 ? baud : kDefaultBaudIndex);
    b[2] = s.parity == 'O' ? 1 : s.parity == 'E' ? 2 : 0;
    b[3] = s.dataBits == 7 ? 1 : 2;
    b[4] = static_cast<uint8_t>(s.gapCode >= 3 && s.gapCode <= kMaxGapCode ? s.gapCode : 3);
    b[5] = s.stopBits == 2 ? 1 : 0;
    b[6] = s.rs485 ? 1 : 0;
    for (size_t i = 0; i < s.reserved.size(); ++i)
        b[7 + i] = s.reserved[i];
    return b;
}

int BitsPerCharacter(const LinkSettings& s)
{
    // For example, 8E1 takes 1 + 8 + 1 + 1 = 11 bits.
    return 1 + s.dataBits + (s.parity == 'N' ? 0 : 1) + s.stopBits;
}

std::chrono::microseconds CharacterTime(const LinkSettings& s)
{
    const int baud = s.baud > 0 ? s.baud : 9600;
    // Truncated: 8N1 at 9600 baud gives 10,000,000 / 9600 = 1041 us.
    return std::chrono::microseconds(1'000'000LL * BitsPerCharacter(s) / baud);
}

std::chrono::microseconds InterFrameGap(const LinkSettings& s)
{
    const long long baud = s.baud > 0 ? s.baud : 9600;
    // Above 19200 baud the standard fixes the silence at 1.75 ms instead of 3.5 characters.
    if (s.gapCode == 3 && baud > 19200)
        return std::chrono::microseconds(1750);
    // Counted in half characters and rounded up, so the silence is never a few microseconds
    // short of its characters (3.5 characters at 9600 baud are 3645.8 us).
    const long long halves = s.gapCode == 3 ? 7 : 2LL * s.gapCode;
    // For gapCode 3 at 9600 8N1: 7 * 10 * 1,000,000 = 70,000,000, divided by 19,200 and rounded
    // up, gives 3646 us.
    const long long num = halves * BitsPerCharacter(s) * 1'000'000LL;
    const long long den = 2 * baud;
    return std::chrono::microseconds((num + den - 1) / den);
}
