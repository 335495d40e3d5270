/*
 * Builders for request bytes: ReadPdu and WritePdu make a function 3 or 16 PDU, which Mbap wraps
 * in a TCP header and Rtu prefixes with the unit byte before WithCrc appends the checksum.
 */
#pragma once
// Requests as the plug-in's hosts prepare them: Modbus TCP with the transaction id 0xFFFE, or
// RTU frames (with their CRC) carried over TCP.
#include <cstdint>
#include <vector>

#include "ethlink/Framing.h"

namespace ethlink_test {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits high byte first; start 300 gives 0x01 0x2C.
inline void PutWord(Bytes& b, int v)
{
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    b.push_back(static_cast<uint8_t>(v & 0xFF));
}

inline Bytes Mbap(int unit, const Bytes& pdu, int transaction = 0xFFFE)
{
    Bytes b;
    PutWord(b, transaction);
    PutWord(b, 0);
    // The length field counts the unit byte and the PDU, so a read PDU of 5 bytes gives 6.
    PutWord(b, static_cast<int>(pdu.size()) + 1);
    b.push_back(static_cast<uint8_t>(unit));
    b.insert(b.end(), pdu.begin(), pdu.end());
    return b;
}

inline Bytes ReadPdu(int start, int count)
{
    Bytes pdu{0x03};
    PutWord(pdu, start);
    PutWord(pdu, count);
    return pdu;
}

inline Bytes WritePdu(int start, const std::vector<uint16_t>& values)
{
    Bytes pdu{0x10};
    PutWord(pdu, start);
    PutWord(pdu, static_cast<int>(values.size()));
    pdu.push_back(static_cast<uint8_t>(values.size() * 2));
    for (uint16_t v : values)
        PutWord(pdu, v);
    return pdu;
}

inline Bytes WithCrc(Bytes frame)
{
    const uint16_t crc = ethlink::ModbusCrc(frame.data(), frame.size());
    // The CRC goes low byte first, as RTU frames carry it.
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

inline Bytes Rtu(int unit, const Bytes& pdu)
{
    Bytes frame{static_cast<uint8_t>(unit)};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    return WithCrc(frame);
}

} // namespace ethlink_test
