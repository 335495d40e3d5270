/*
 * Pure helpers for the Ethernet plug-in: parsing and building the "port_format" configuration
 * text, telling from the request bytes whether it is Modbus TCP or RTU framing, judging whether
 * the bytes received so far form a complete response, and copying a response into the host's
 * fixed-size buffer with zero padding. The framing found for the request selects both the length
 * rule CheckResponse applies and the header UnframeRead strips. No function keeps state.
 */
#include "ethlink/Framing.h"

#include <algorithm>
#include <cstring>

namespace ethlink {

// For example, "502_1" gives {"502", "1"}, while both "502_" and "502" give {"502", "NULL"}. An
// empty separator never matches.
SplitText SplitAtSeparator(const std::string& separator, const std::string& text)
{
    const size_t at = separator.empty() ? std::string::npos : text.find(separator);
    if (at == std::string::npos)
        return {text, "NULL"};
    const size_t rest = at + separator.size();
    return {text.substr(0, at), rest >= text.size() ? std::string("NULL") : text.substr(rest)};
}

namespace {

// A decimal integer, optionally signed, and nothing else.
bool ParseDecimal(const std::string& text, long* value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A lone sign or empty text is rejected, and at most 9 digits are taken, so the value fits
    // even a 32-bit long (999999999 < 2^31).
    if (i == text.size() || text.size() - i > 9)
        return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = negative ? -v : v;
    return true;
}

// Big-endian: the first byte is the high byte.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

} // namespace

Configuration ParseConfiguration(const std::string& text)
{
    // "502_1" gives port "502" with format 1, and "502" keeps format 0. "502_2" and "502_x" give
    // -1. The split is at the first '_', so "a_b_1" has the format part "b_1" and gives -1.
    const SplitText split = SplitAtSeparator("_", text);
    Configuration config;
    config.port = split.left;
    if (split.right == "NULL")
        return config;
    long format = -1;
    config.format = ParseDecimal(split.right, &format) && (format == 0 || format == 1) ? static_cast<int>(format) : -1;
    return config;
}

std::string FormatConfiguration(const std::string& port, int format)
{
    // Any non-zero format, -1 included, is written as "_1".
    return format != 0 ? port + "_1" : port;
}

// CRC-16/Modbus: starts at 0xFFFF, uses the reflected polynomial 0xA001 and has no final XOR.
uint16_t ModbusCrc(const uint8_t* data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

Framing RequestFraming(const uint8_t* request, size_t length)
{
    if (length >= 2 && request[0] == 0xFF && request[1] == 0xFE)
        return Framing::ModbusTcp;
    // The protocol id (bytes 2-3) must be 0 and the length field must count the bytes after the
    // 6-byte header; for example, a 12-byte request needs a length of 6.
    const bool header = length >= 8 && Word(request + 2) == 0 && Word(request + 4) == length - 6;
    if (!header)
        return Framing::Rtu;
    // The CRC travels low byte first.
    const uint16_t crc = ModbusCrc(request, length - 2);
    const bool crcValid = request[length - 2] == (crc & 0xFF) && request[length - 1] == (crc >> 8);
    // A request that passes the header test but ends in a valid CRC fits both framings; the CRC
    // decides it for RTU.
    return crcValid ? Framing::Rtu : Framing::ModbusTcp;
}

namespace {

// Given an expected total of 8 bytes, 5 received gives NeedMore, 8 gives Complete and 9 gives
// Invalid.
ResponseCheck Judge(size_t frameLength, size_t n)
{
    if (frameLength > kMaxFrame || n > frameLength)
        return {Progress::Invalid, 0};
    if (n < frameLength)
        return {Progress::NeedMore, 0};
    return {Progress::Complete, frameLength};
}

// Only the transaction id (bytes 0-1) is compared with the request, one byte at a time as each
// arrives, and never beyond requestLength.
ResponseCheck CheckModbusTcp(const uint8_t* request, size_t requestLength, const uint8_t* data, size_t n)
{
    // Each header field is judged as soon as it has arrived.
    for (size_t i = 0; i < std::min<size_t>(n, 2); ++i)
        if (i < requestLength && data[i] != request[i])
            return {Progress::Invalid, 0};
    if (n >= 3 && data[2] != 0)
        return {Progress::Invalid, 0};
    if (n >= 4 && data[3] != 0)
        return {Progress::Invalid, 0};
    if (n < 6)
        return {Progress::NeedMore, 0};
    const size_t length = Word(data + 4);
    // The length counts the unit id and the PDU; for example, a length of 5 completes the frame at
    // 11 bytes.
    if (length < 2 || length > 254)
        return {Progress::Invalid, 0};
    return Judge(6 + length, n);
}

ResponseCheck CheckRtu(const uint8_t* data, size_t n)
{
    if (n < 2)
        return {Progress::NeedMore, 0};
    const uint8_t function = data[1];
    // An exception response is address, function|0x80, exception code and a 2-byte CRC: 5 bytes.
    if (function & 0x80)
        return Judge(5, n);
    switch (function) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x0C: case 0x11: case 0x14: case 0x15: case 0x17:
        if (n < 3)
            return {Progress::NeedMore, 0};
        // Address, function, byte count, the data, then the CRC; for example, a count of 4 gives 9
        // bytes.
        return Judge(5 + static_cast<size_t>(data[2]), n);
    case 0x07:
        return Judge(5, n);
    case 0x05: case 0x06: case 0x08: case 0x0B: case 0x0F: case 0x10:
        return Judge(8, n);
    case 0x16:
        return Judge(10, n);
    default:
        // No length rule for this function: what has arrived is the frame.
        return n > kMaxFrame ? ResponseCheck{Progress::Invalid, 0} : ResponseCheck{Progress::Complete, n};
    }
}

} // namespace

ResponseCheck CheckResponse(Framing framing, const uint8_t* request, size_t requestLength, const uint8_t* data,
                            size_t n)
{
    if (n == 0)
        return {Progress::NeedMore, 0};
    return framing == Framing::ModbusTcp ? CheckModbusTcp(request, requestLength, data, n) : CheckRtu(data, n);
}

namespace {

// Copies count bytes and zeros the rest of the block. When count exceeds the block it returns -1
// and writes nothing.
int PlaceBlock(const uint8_t* from, size_t count, size_t block, uint8_t* host)
{
    if (count > block)
        return -1;
    if (count > 0)
        std::memcpy(host, from, count);
    std::memset(host + count, 0, block - count);
    return static_cast<int>(count);
}

} // namespace

int UnframeRead(Framing framing, const uint8_t* data, size_t n, uint8_t* host)
{
    if (n <= 3)
        return -1;
    if (framing == Framing::ModbusTcp) {
        // Byte 8 is the data byte count. A 13-byte response needs a count of 4, giving 4 data
        // bytes followed by 267 zeros.
        if (n < 9 || n - 9 != data[8])
            return -1;
        return PlaceBlock(data + 9, n - 9, kModbusTcpReadBlock, host);
    }
    return PlaceBlock(data + 3, n - 3, kOtherReadBlock, host);
}

int UnframeWrite(const uint8_t* data, size_t n, uint8_t* host)
{
    if (n == 0)
        return -1;
    return PlaceBlock(data, n, kWriteBlock, host);
}

int ExchangeWaitMs(int timeoutMs)
{
    if (timeoutMs <= 0)
        return 0;
    // For example, 3000 gives 2900 and 1000 gives 1000, but 1001 gives 901.
    return timeoutMs > 1000 ? timeoutMs - 100 : timeoutMs;
}

} // namespace ethlink
