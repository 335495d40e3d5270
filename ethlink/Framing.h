#pragma once
// The plug-in's text and byte rules, as pure functions: the configuration string, how long a
// response is, and how a response is copied into the host's buffer.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ethlink {

// ---- configuration string ----

// Left: the text before the first separator. Right: the text after it, or "NULL" when the
// separator does not occur or ends the text (callers test right against "NULL").
struct SplitText {
    std::string left;
    std::string right;
};
SplitText SplitAtSeparator(const std::string& separator, const std::string& text);

// The host keeps the configuration string in a buffer of this many bytes.
constexpr size_t kConfigurationBufferSize = 1000;
// Port texts longer than this would not fit the host's buffer with "_1" and the terminating zero.
constexpr size_t kMaxPortText = kConfigurationBufferSize - 3;

// "502" or "502_1": the port text and the format index (0 Standard, 1 Virtual gateway).
struct Configuration {
    std::string port;
    int format = 0;       // 0 without a format part; -1 when the part is not 0 or 1
};
Configuration ParseConfiguration(const std::string& text);
// The text the host stores for a panel that shows `port` and format index `format`.
std::string FormatConfiguration(const std::string& port, int format);

// ---- responses ----

// The largest frame a Modbus device sends: a Modbus TCP ADU (7-byte header and 253-byte PDU);
// an RTU frame is at most 256 bytes.
constexpr size_t kMaxFrame = 260;
// What the library writes into the host's buffer for each kind of response; the host's buffer
// holds at least kWriteBlock bytes.
constexpr size_t kModbusTcpReadBlock = 271;
constexpr size_t kOtherReadBlock = 277;
constexpr size_t kWriteBlock = 280;
constexpr size_t kHostBufferMinimum = kWriteBlock;

enum class Framing { ModbusTcp, Rtu };

uint16_t ModbusCrc(const uint8_t* data, size_t length);

// How the host framed its request: Modbus TCP when it carries the transaction id 0xFFFE the
// host's requests use, or when its header is consistent (protocol 0, length field matching) and
// it does not end in a valid RTU CRC; otherwise RTU framing carried over TCP.
Framing RequestFraming(const uint8_t* request, size_t length);

enum class Progress { NeedMore, Complete, Invalid };
struct ResponseCheck {
    Progress progress = Progress::NeedMore;
    size_t frameLength = 0;   // the whole frame, when Complete
};
// Judges the bytes received so far. A Modbus TCP response must echo the request's transaction id,
// carry protocol 0 and a length of 2 to 254; it is complete at 6 + length bytes. An RTU response
// is as long as its function code says (exceptions 5 bytes, reads 5 + byte count, single and
// multiple writes 8); for a function code whose length is not known, what arrived is the frame.
// More bytes than the frame, or a frame longer than kMaxFrame, are Invalid.
ResponseCheck CheckResponse(Framing framing, const uint8_t* request, size_t requestLength, const uint8_t* data,
                            size_t n);

// A "Read" response into the host's buffer (at least kHostBufferMinimum bytes). Modbus TCP: the
// data bytes behind the 9-byte header, whose byte count (byte 8) must equal n - 9; the block is
// kModbusTcpReadBlock bytes. RTU: everything behind the address, function code and byte count
// (the CRC included); the block is kOtherReadBlock bytes. The bytes behind the response are
// zeros. Returns the number of response bytes written, or -1 when the response is refused
// (3 bytes or fewer, a byte count that does not match, a payload larger than its block).
int UnframeRead(Framing framing, const uint8_t* data, size_t n, uint8_t* host);
// A "Write" response, whole, in a block of kWriteBlock bytes. Returns n, or -1 when n is 0 or
// larger than the block.
int UnframeWrite(const uint8_t* data, size_t n, uint8_t* host);

// The wait for a connection and for the response, from the host's time-out in milliseconds:
// above 1000 ms it keeps 100 ms in hand, up to 1000 ms it is the time-out itself. 0 for a
// time-out that is not positive.
int ExchangeWaitMs(int timeoutMs);

} // namespace ethlink
