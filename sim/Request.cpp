#include "sim/Request.h"

#include <utility>

#include "sim/RtuFrame.h"

namespace sim {

bool ParseRequest(const std::vector<uint8_t>& frame, Request* out)
{
    if (frame.size() < 4)
        return false;
    Request r;
    r.address = frame[0];
    r.function = frame[1];
    r.dataBytes = frame.size() - 4;
    if (r.function != 3 && r.function != 4 && r.function != 6 && r.function != 16) {
        r.fits = true;
        *out = std::move(r);
        return true;
    }
    // The serial line frames by this same rule, so both transports judge a length alike; over TCP
    // the MBAP length marks the end, and a frame of any other length is not this function's. A
    // byte count that disagrees with the register count leaves the values in doubt.
    const size_t size = frame.size();
    if (RequestLength(frame.data(), size) != static_cast<int>(size) ||
        (r.function == 16 && frame[6] != 2 * Word(&frame[4]))) {
        *out = std::move(r);
        return true;
    }
    r.fits = true;
    r.start = Word(&frame[2]);
    if (r.function == 6) {
        r.count = 1;
        r.words = {Word(&frame[4])};
    } else {
        r.count = Word(&frame[4]);
    }
    if (r.function == 16)
        for (int i = 0; i < r.count; ++i)
            r.words.push_back(Word(&frame[7 + 2 * static_cast<size_t>(i)]));
    *out = std::move(r);
    return true;
}

} // namespace sim
