#include "commserver/RtuTransaction.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <modbus/modbus.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr size_t kExceptionLength = 5;   // slave, function | 0x80, code, CRC

// Reads what is there after poll said input is waiting: the number of bytes, 0 when it was gone
// after all (EAGAIN), -1 on a line error with errno set. End of file is a hang-up (kLineHungUp):
// a terminal that works has something to read when poll says so, and one that has hung up
// would give end of file to every read.
ssize_t ReadSome(int fd, std::vector<uint8_t>& into)
{
    uint8_t chunk[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.insert(into.end(), chunk, chunk + n);
            return n;
        }
        if (n == 0) {
            errno = kLineHungUp;
            return -1;
        }
        if (errno == EAGAIN)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

bool IsDeadLine(int error)
{
    switch (error) {
    case kLineHungUp:
    case EIO:       // a hung-up terminal's writes and ioctls
    case ENXIO:     // the device is no longer there
    case ENODEV:
    case EBADF:     // the handle is no longer open
    case EPIPE:
    case ESHUTDOWN:
        return true;
    default:
        return false;
    }
}

bool RtuLineHungUp(_modbus* ctx)
{
    pollfd p{modbus_get_socket(ctx), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int RtuDrain(_modbus* ctx, LineTimer& timer, const RtuTiming& timing, std::chrono::steady_clock::time_point limit)
{
    const int fd = modbus_get_socket(ctx);
    const microseconds quiet = std::max(timing.byteTimeout, timing.interFrame);
    std::vector<uint8_t> sink;
    while (Clock::now() < limit) {
        const LineTimer::Wait wait = timer.WaitForInput(fd, std::min(Clock::now() + quiet, limit));
        if (wait == LineTimer::Wait::HungUp)
            return kLineHungUp;
        if (wait == LineTimer::Wait::Quiet)
            break;
        sink.clear();
        if (ReadSome(fd, sink) < 0) {
            if (IsDeadLine(errno))
                return errno;
            break;
        }
    }
    if (modbus_flush(ctx) == -1 && IsDeadLine(errno))
        return errno;
    return 0;
}

uint16_t ModbusCrc(const uint8_t* data, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

RtuTiming TimingFor(const LinkSettings& settings)
{
    const microseconds ch = CharacterTime(settings);
    return {ch, std::max<microseconds>(ch * 5, std::chrono::milliseconds(50)), InterFrameGap(settings)};
}

microseconds WireTime(const RtuTiming& timing, size_t bytes)
{
    return timing.character * static_cast<long>(bytes);
}

RtuResult RtuTransact(_modbus* ctx, LineTimer& timer, const std::vector<uint8_t>& request, size_t answerLength,
                      std::chrono::milliseconds timeout, const RtuTiming& timing)
{
    RtuResult result;
    const int fd = modbus_get_socket(ctx);
    if (modbus_send_raw_request(ctx, request.data(), static_cast<int>(request.size())) == -1) {
        result.error = errno;
        return result;
    }
    const auto sent = Clock::now();
    const auto onTheWire = sent + WireTime(timing, request.size() + 2);
    result.lastByte = onTheWire;
    const auto firstByteBy = onTheWire + timeout;
    const auto deadline = firstByteBy + WireTime(timing, answerLength);
    auto fail = [&](int error) {
        result.error = error;
        result.answer.clear();
        return result;
    };

    const uint8_t slave = request[0];
    const uint8_t function = request[1];
    std::vector<uint8_t>& got = result.answer;
    size_t wanted = answerLength;
    auto& lastByte = result.lastByte;
    for (;;) {
        const auto until = got.empty() ? firstByteBy : std::min(lastByte + timing.byteTimeout, deadline);
        const LineTimer::Wait wait = timer.WaitForInput(fd, until);
        if (wait == LineTimer::Wait::HungUp)
            return fail(kLineHungUp);
        if (wait == LineTimer::Wait::Quiet)
            return fail(ETIMEDOUT);
        const ssize_t n = ReadSome(fd, got);
        if (n < 0)
            return fail(errno);
        if (n == 0)
            continue;
        lastByte = Clock::now();
        if (got[0] != slave)
            return fail(EMBBADSLAVE);
        if (got.size() >= 2) {
            if (got[1] == (function | 0x80))
                wanted = kExceptionLength;
            else if (got[1] != function)
                return fail(EMBBADDATA);
            // A read's answer announces its length: one of another length is refused at once.
            else if ((function == 3 || function == 4) && got.size() >= 3 && 5u + got[2] != answerLength)
                return fail(EMBBADDATA);
        }
        if (got.size() >= wanted)
            break;
    }

    // The answer is in; bytes that came with it or within the silence that must follow it mean
    // something else is talking on the line, and this answer may not be the one asked for. The
    // silence counts from the answer's last byte, so when it has passed the next request may go
    // out at once.
    if (got.size() > wanted)
        return fail(EMBBADDATA);
    // A hang-up after the whole answer came in leaves the answer good; the next request finds
    // the dead line when it flushes or sends.
    if (timer.WaitForInput(fd, lastByte + timing.interFrame) == LineTimer::Wait::Input)
        return fail(EMBBADDATA);
    if (ModbusCrc(got.data(), wanted - 2) != (got[wanted - 2] | got[wanted - 1] << 8))
        return fail(EMBBADCRC);
    if (wanted == kExceptionLength && answerLength != kExceptionLength) {
        const int code = got[2];
        return fail(code >= 1 && code <= 11 ? MODBUS_ENOBASE + code : EMBBADEXC);
    }
    got.resize(wanted - 2);
    return result;
}
