#pragma once
// The one register link: every request of the program to the register server (the main
// window's ServerInterface) goes through these calls, which name the link kind, the time-out and
// the attempts once. Beside them the services every command sequence shares: Delay, the byte
// arrays of the server's calls and the response buffer the decoders read.
//
// An answer to a read of N registers is an array whose upper bound is 2N + 2 when complete (the
// register bytes, high byte first, then the server's trailing bytes); a silent slave gives 0.
#include <array>
#include <cstdint>
#include <vector>

#include "calivo/common/BlockReads.h"
#include "platform/com/Variant.h"

// What the link asks of the server on every request.
inline constexpr int LinkKind = 6;              // Modbus RTU over the serial line
inline constexpr int LinkTimeoutMs = 1000;      // response time-out of one attempt
inline constexpr int LinkTries = 3;             // attempts the server makes per request
inline constexpr int ProbeTries = 1;            // attempts per address of the bus scan
inline constexpr int ReadFunctionCode = 3;      // read holding registers
inline constexpr int WriteFunctionCode = 16;    // write multiple registers
inline constexpr int LinkFlag = 1;

// The answer to one block read.
struct BlockAnswer {
    // Upper bound of the server's answer array: 2N + 2 when complete, 0 when nothing came back.
    int HighBound = 0;
    // True exactly when HighBound is 2N + 2.
    bool Complete = false;
    // The N register values when Complete, else empty.
    std::vector<std::uint16_t> Words;
    // The answer's bytes 0 to HighBound as the server gave them (empty for no array).
    std::vector<std::uint8_t> Bytes;

    // At least one register came back (the bus scan's test for a controller at an address).
    bool Answered() const { return HighBound >= 4; }
};

// Reads `count` holding registers from `start` at `slave`, the server trying `tries` times.
// Touches no program state (ResponseBuffer included).
BlockAnswer ReadBlock(int slave, int start, int count, int tries = LinkTries);
inline BlockAnswer ReadBlock(int slave, const RegisterBlock& block, int tries = LinkTries)
{
    return ReadBlock(slave, block.Start, block.Count, tries);
}

// Writes `words` to the registers from `start` at `slave`. Returns the server's status: 1 when
// the controller confirmed the write, anything else when it did not.
int WriteWords(int slave, int start, const std::vector<std::uint16_t>& words, int tries = LinkTries);

// The scan's probe of one address: register 0, one attempt.
BlockAnswer ProbeAddress(int slave);

// The address of the controller the commands talk to.
extern std::int32_t CurrentSlaveAddress;

// The register bytes of the latest answer a reader kept, which the decoders read.
extern std::array<unsigned char, 600> ResponseBuffer;

// Copies the register bytes of an answer (elements 0 to upper bound − 3, at most 600) into
// ResponseBuffer; an answer without an array copies nothing. Returns ResponseBuffer.
unsigned char* CopyResponseBytes(const Variant& answer);
unsigned char* CopyResponseBytes(const BlockAnswer& answer);
// Upper bound of an answer, 0 for a variant that holds no array.
int AnswerHighBound(const Variant& answer);
// A byte array with bounds 0 to count: the first count bytes of the buffer, then a 0.
Variant MakeByteVariant(const unsigned char* bytes, int count);

// Waits until the tick count has advanced by `ms` (modulo 2^32), handling window messages all the
// while, without spinning a core.
void Delay(std::uint32_t ms);
// Milliseconds asked of Delay since the start, for measurements of command sequences.
extern std::uint64_t TotalDelayRequested;
