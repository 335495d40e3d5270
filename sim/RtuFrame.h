#pragma once
// Modbus RTU framing on the slave side: CRC, the length of a request judged from its function
// code, and the replies the simulator sends.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

uint16_t Crc16(const uint8_t* data, size_t size);
// Appends the CRC, low byte first as RTU sends it.
void AppendCrc(std::vector<uint8_t>& frame);
// True when the last two bytes are the CRC of the rest.
bool CrcMatches(const uint8_t* frame, size_t size);

// Length of the request frame at the start of buf, from its function code:
// > 0 the full length, 0 when more bytes are needed to tell, -1 for a function code the
// simulator cannot frame (the caller drops a byte and looks again).
int RequestLength(const uint8_t* buf, size_t size);

// Exception reply: slave, function | 0x80, code, CRC.
std::vector<uint8_t> ExceptionReply(uint8_t slave, uint8_t function, uint8_t code);

constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;

inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

} // namespace sim
