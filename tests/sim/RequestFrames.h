#pragma once
// Request and answer frames for the simulator's request handling, with their CRC.
#include <chrono>
#include <cstdint>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "sim/RtuFrame.h"

// `bytes` with the CRC appended.
inline std::vector<uint8_t> Frame(std::vector<uint8_t> bytes)
{
    sim::AppendCrc(bytes);
    return bytes;
}

// A function-16 request of `words` from `start`.
inline std::vector<uint8_t> WriteFrame(uint8_t slave, int start, const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> f = {slave, 16, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start & 0xFF), 0,
                              static_cast<uint8_t>(words.size()), static_cast<uint8_t>(2 * words.size())};
    for (uint16_t w : words) {
        f.push_back(static_cast<uint8_t>(w >> 8));
        f.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    return Frame(f);
}

// The same request (unit id and PDU, no CRC) as Modbus TCP sends it, behind its MBAP header.
inline std::vector<uint8_t> TcpFrame(uint16_t transaction, const std::vector<uint8_t>& unitAndPdu)
{
    std::vector<uint8_t> f = {static_cast<uint8_t>(transaction >> 8), static_cast<uint8_t>(transaction & 0xFF), 0, 0,
                              static_cast<uint8_t>(unitAndPdu.size() >> 8),
                              static_cast<uint8_t>(unitAndPdu.size() & 0xFF)};
    f.insert(f.end(), unitAndPdu.begin(), unitAndPdu.end());
    return f;
}

// One Modbus TCP frame (its MBAP header's length), or what arrived of it within `limit`.
inline std::vector<uint8_t> ReceiveTcpFrame(int fd, std::chrono::milliseconds limit)
{
    using std::chrono::steady_clock;
    std::vector<uint8_t> in;
    const auto deadline = steady_clock::now() + limit;
    while (in.size() < 7 || in.size() < 6u + sim::Word(&in[4])) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1)
            break;
        uint8_t byte = 0;
        if (::read(fd, &byte, 1) != 1)
            break;
        in.push_back(byte);
    }
    return in;
}
