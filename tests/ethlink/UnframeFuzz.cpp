// Fuzz target for the response rules: any bytes, in any pieces, judged against any request,
// must never make the plug-in read or write outside its buffers, and what it reports placed
// must be what it placed.
//
// Input: byte 0 picks the command and how the response is cut into pieces, byte 1 the request
// length r; then r request bytes; the rest is the response.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ethlink/Framing.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ethlink;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const size_t requestLength = std::min<size_t>(data[1], size - 2);
    // Heap copies of exactly their size, so a sanitizer sees any overrun.
    const std::vector<uint8_t> request(data + 2, data + 2 + requestLength);
    const std::vector<uint8_t> response(data + 2 + requestLength, data + size);
    const Framing framing = RequestFraming(request.data(), request.size());

    // Feed the response in pieces of a size the mode picks, as the receive loop does.
    const size_t step = 1 + (mode >> 2);
    size_t n = 0;
    ResponseCheck check;
    while (n < response.size()) {
        n = std::min(response.size(), n + step);
        check = CheckResponse(framing, request.data(), request.size(), response.data(), n);
        if (check.progress != Progress::NeedMore)
            break;
    }
    if (check.progress != Progress::Complete)
        return 0;
    Require(check.frameLength == n && n <= kMaxFrame);
    if (framing == Framing::ModbusTcp)
        Require(n >= 8 && response[0] == request[0] && response[1] == request[1]);

    auto host = std::make_unique<uint8_t[]>(kHostBufferMinimum);
    std::memset(host.get(), 0xAA, kHostBufferMinimum);
    const bool read = (mode & 1) == 0;
    const int placed = read ? UnframeRead(framing, response.data(), n, host.get())
                            : UnframeWrite(response.data(), n, host.get());
    if (placed < 0) {
        for (size_t i = 0; i < kHostBufferMinimum; ++i)
            Require(host[i] == 0xAA);
        return 0;
    }
    const size_t skip = !read ? 0 : framing == Framing::ModbusTcp ? 9 : 3;
    const size_t block = !read ? kWriteBlock : framing == Framing::ModbusTcp ? kModbusTcpReadBlock : kOtherReadBlock;
    Require(static_cast<size_t>(placed) == n - skip);
    Require(std::memcmp(host.get(), response.data() + skip, static_cast<size_t>(placed)) == 0);
    for (size_t i = static_cast<size_t>(placed); i < block; ++i)
        Require(host[i] == 0);
    for (size_t i = block; i < kHostBufferMinimum; ++i)
        Require(host[i] == 0xAA);
    return 0;
}
