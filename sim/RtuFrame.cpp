/*
 * Computes the Modbus RTU CRC-16 (start 0xFFFF, reflected polynomial 0xA001), appends and checks
 * it low byte first, tells a request's length from its function code, and builds exception replies
 * that carry their own CRC.
 */
#include "sim/RtuFrame.h"

namespace sim {

uint16_t Crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void AppendCrc(std::vector<uint8_t>& frame)
{
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool CrcMatches(const uint8_t* frame, size_t size)
{
    // A frame needs at least a unit id, a function code and two CRC bytes.
    if (size < 4)
        return false;
    const uint16_t crc = Crc16(frame, size - 2);
    return frame[size - 2] == (crc & 0xFF) && frame[size - 1] == (crc >> 8);
}

int RequestLength(const uint8_t* buf, size_t size)
{
    if (size < 2)
        return 0;
    switch (buf[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8:
        return 8;
    case 7: case 11: case 12: case 17:
        return 4;
    case 15: case 16:
        // Nine fixed bytes plus the byte count at offset 6: a write of two registers has a count
        // of 4, so the frame is 13 bytes.
        return size < 7 ? 0 : 9 + buf[6];
    case 22:
        return 10;
    case 23:
        return size < 11 ? 0 : 13 + buf[10];
    default:
        return -1;
    }
}

std::vector<uint8_t> ExceptionReply(uint8_t slave, uint8_t function, uint8_t code)
{
    std::vector<uint8_t> reply = {slave, static_cast<uint8_t>(function | 0x80), code};
    AppendCrc(reply);
    return reply;
}

} // namespace sim
