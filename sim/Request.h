#pragma once
// A request taken apart once, from a frame of either transport, and checked against what its
// function code needs: everything that serves it (the log, the write checks, the reply, the write
// log) reads the fields here, never the frame, so a frame that is too short is never read past.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

struct Request {
    uint8_t address = 0;
    uint8_t function = 0;
    size_t dataBytes = 0;    // after the function code, the CRC not counted
    // The data is exactly what the function needs (for 16 also a byte count of twice the
    // register count). Function codes the simulator does not serve always fit: they get the
    // illegal function exception whatever follows. When false, only the fields above are set.
    bool fits = false;
    int start = 0;           // first register of a read or a write
    int count = 0;           // registers asked for or written; 0 for any other function
    std::vector<uint16_t> words;   // the values of a write, one per register

    bool IsRead() const { return fits && (function == 3 || function == 4); }
    bool IsWrite() const { return fits && (function == 6 || function == 16); }
};

// Takes apart a complete frame: unit id, PDU, then two CRC bytes (not checked here). False, with
// *out untouched, when the frame cannot even hold a unit id and a function code.
bool ParseRequest(const std::vector<uint8_t>& frame, Request* out);

} // namespace sim
