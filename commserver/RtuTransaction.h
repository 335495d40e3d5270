#pragma once
// One request and its answer on a Modbus RTU line, timed from the line's own speed. libmodbus
// frames and sends the request; the answer is received here, because libmodbus bounds only the
// wait for its first byte and each gap between bytes, never the whole answer.
//
// The bounds of one attempt:
//   - the answer must start within the time-out, counted from when the request has left the
//     wire (the request's own wire time after it was handed to the driver);
//   - no gap inside the answer may exceed the byte time-out (a few character times, see below);
//   - the whole answer must be in by the time-out plus the request's and the answer's wire times.
// An answer from another slave, with another function, a wrong length or CRC, or one followed at
// once by more bytes is not taken. After a failure the caller drains the line (RtuDrain) before
// its next request, so the rest of a late answer cannot be taken for the next request's.
//
// A line that has hung up (an adapter unplugged, the other side of a pseudo-terminal closed) shows
// it in every way at once: poll reports a hang-up, a read gives end of file, a write or a flush
// fails with EIO. Each of them ends the exchange or the drain at once with a dead-line error
// (IsDeadLine): the handle never works again, so the caller lets it go instead of trying again.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "commserver/LineTimer.h"
#include "commserver/LinkConfig.h"

struct _modbus;

struct RtuTiming {
    std::chrono::microseconds character;     // one character on the wire
    std::chrono::microseconds byteTimeout;   // longest gap allowed inside an answer
    std::chrono::microseconds interFrame;    // the silence that separates frames
};

// Byte time-out: 5 character times, but at least 50 ms, since USB serial adapters hand bytes
// over in bursts (a common chip holds them up to 16 ms) and a busy machine wakes a reader late.
RtuTiming TimingFor(const LinkSettings& settings);

// Time `bytes` characters take on the wire.
std::chrono::microseconds WireTime(const RtuTiming& timing, size_t bytes);

// The error of a hang-up seen by poll or as end of file ("Link has been severed").
constexpr int kLineHungUp = ENOLINK;

// True for the errors after which the serial handle is dead: kLineHungUp and the errors a
// hung-up or removed device gives its reads, writes and flushes (EIO, ENXIO, ENODEV, ...).
bool IsDeadLine(int error);

struct RtuResult {
    // 0 when the answer was taken; else ETIMEDOUT, EMBBADCRC, EMBBADSLAVE, EMBBADDATA, the
    // slave's exception (EMBXILFUN ...) or the line's errno (IsDeadLine: the line is gone).
    int error = 0;
    // The answer without its CRC, when taken.
    std::vector<uint8_t> answer;
    // When the line last carried a byte of this exchange: the silence before the next request
    // counts from here.
    std::chrono::steady_clock::time_point lastByte;
};

// Sends `request` (slave address, function code, data; libmodbus adds the CRC) and receives an
// answer of `answerLength` bytes with its CRC. Returns when the answer is taken or the attempt's
// deadline has passed, never later.
RtuResult RtuTransact(_modbus* ctx, LineTimer& timer, const std::vector<uint8_t>& request, size_t answerLength,
                      std::chrono::milliseconds timeout, const RtuTiming& timing);

// Reads and throws away what comes in until the line has been quiet for the inter-frame silence
// (and at least the byte time-out, the gap after which an answer counts as ended), at most until
// `limit`; whatever is left then is flushed. Returns 0, or the dead-line error (IsDeadLine) when
// the line hung up, at once and without reading on.
int RtuDrain(_modbus* ctx, LineTimer& timer, const RtuTiming& timing, std::chrono::steady_clock::time_point limit);

// True when the line has hung up already (poll reports it at once): a handle that went dead while
// nobody used it.
bool RtuLineHungUp(_modbus* ctx);

// Modbus CRC-16 of `n` bytes (low byte first on the wire).
uint16_t ModbusCrc(const uint8_t* data, size_t n);
