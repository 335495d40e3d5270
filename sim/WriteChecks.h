#pragma once
// What calivo-sim checks and records of writes: the fault table that makes chosen requests
// misbehave, the refusal rules of a real controller (low/high pairs kept in order, no writes
// while locked), and the ordered log of every write received.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class FaultKind {
    Exception,  // answers with the Modbus exception code `param`; nothing is applied
    Refuse,     // answers as a refused write (exception 3, illegal data value); nothing applied
    Silence,    // no answer at all; nothing applied
    Short,      // applied, but the answer is cut short (reads: one register fewer)
    Slow,       // applied and answered in full, each byte of the answer after `param` milliseconds
};

// A fault for the requests to `address` with function code `function` that touch register `reg`
// (any of them when -1 / 0), for the first `times` such requests (every one when -1).
struct Fault {
    int address = 0;
    int reg = -1;
    int function = 0;
    FaultKind kind = FaultKind::Silence;
    int param = 0;
    int times = -1;
    int from = 1;     // the first request covered that misbehaves (1: the first one)
    int seen = 0;     // covered requests served as usual so far (at most from - 1)
};

// Parses "ADDR:REG:FC=KIND[/PARAM][*TIMES][@FROM]", where REG and FC may be "*" for any, KIND is
// one of exception (PARAM: the code, 1-255), refuse, silence, short, slow (PARAM: ms between
// bytes, 1-10000), and FROM the first covered request that misbehaves (the earlier ones are
// served as usual); for example "5:29:16=refuse*1", "7:*:3=slow/20" or "1:5:3=silence@4".
// False with a reason on error.
bool ParseFault(const std::string& text, Fault* out, std::string* error);

// True when the fault covers a request of `function` from `start` for `count` registers to
// `address`; does not look at the remaining count.
bool FaultMatches(const Fault& f, int address, int function, int start, int count);

// One write as the simulator received it, and what became of it: "applied", "refused-locked",
// "refused-order" (a pair would leave low above high), "fault-exception-N", "fault-refused",
// "fault-silence", or "applied" with a fault note of "short" or "slow".
struct WriteLogEntry {
    int slave = 0;
    int start = 0;
    std::vector<uint16_t> words;
    std::string result;
    std::string fault;   // "short", "slow" or empty
};

// "slave=5 start=3 words=4E1F,0000 result=applied" (words in four uppercase hex digits), with
// " fault=short" when the entry has a fault note.
std::string FormatWriteLogEntry(const WriteLogEntry& entry);

// The rules of a controller of `family` ('A' to 'F') against a write of `words` from `start`,
// given its registers now: "locked" while its lock register holds any word but the unlocked one
// (a write of that register alone always passes), "order" when a low/high pair would end with
// the low word above the high word; empty when the write is accepted.
std::string WriteRefusal(char family, const std::vector<uint16_t>& registers, int start,
                         const std::vector<uint16_t>& words);

} // namespace sim
