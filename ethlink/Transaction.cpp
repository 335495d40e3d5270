#include "ethlink/Transaction.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ethlink/Framing.h"

namespace ethlink {

namespace {

constexpr int kNoSocket = -1;

// The socket tables live as long as the library; loading empties them, and the library's unload
// hook closes what is still open (the tables have no destructor of their own, so that hook may
// run in any order with the other static destructors). Calls are not serialised: a host calls
// from one thread at a time.
struct SocketTables {
    int channel[kChannelCount];
    int device[kDeviceChannelCount][kDevicesPerChannel];
    char address[kDeviceChannelCount][kDevicesPerChannel][kAddressTextSize];
    int emptyReceiveCount = 0;

    SocketTables()
    {
        for (int& s : channel)
            s = kNoSocket;
        for (auto& row : device)
            for (int& s : row)
                s = kNoSocket;
        std::memset(address, 0, sizeof address);
    }
    void CloseAll()
    {
        for (int& s : channel)
            Close(s);
        for (auto& row : device)
            for (int& s : row)
                Close(s);
        std::memset(address, 0, sizeof address);
    }

    // Closes the socket of a slot once and empties the slot.
    static void Close(int& slot)
    {
        if (slot != kNoSocket)
            ::close(slot);
        slot = kNoSocket;
    }
};

SocketTables& Tables()
{
    static SocketTables tables;
    return tables;
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on the socket until the deadline; true when one of them (or an error or
// hang-up, which the next call reports) is signalled.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, MsLeft(deadline));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

bool OpenConnection(int& slot, const char* ip, int port, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd == -1)
        return false;
    slot = fd;
    timeval tv{};
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = static_cast<suseconds_t>(timeoutMs % 1000) * 1000;
    const int on = 1;
    in_addr addr{};
    // inet_aton reads the dotted forms inet_addr reads; the broadcast address is refused as
    // inet_addr's failure value.
    const bool ok = ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 &&
                    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 && ::inet_aton(ip, &addr) != 0 &&
                    addr.s_addr != INADDR_NONE;
    if (!ok) {
        SocketTables::Close(slot);
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    to.sin_addr = addr;
    // The outcome shows when the socket becomes writable.
    (void)::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return true;
}

bool Connected(int fd, Clock::time_point deadline)
{
    if (!WaitFor(fd, POLLOUT, deadline))
        return false;
    int error = 0;
    socklen_t len = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

// Bytes left over on a kept socket (the tail of an earlier answer) would be taken for this
// call's answer.
void DropStaleBytes(int fd)
{
    uint8_t scrap[512];
    while (::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
}

bool SendAll(int fd, const uint8_t* data, size_t length, Clock::time_point deadline)
{
    size_t sent = 0;
    while (sent < length) {
        const ssize_t r = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            sent += static_cast<size_t>(r);
            continue;
        }
        if (r == -1 && errno == EINTR)
            continue;
        if (r == -1 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

enum class Received { Frame, Closed, Failed };

// Gathers one response, in as many pieces as it comes, until it is complete, refused or the
// deadline passes.
Received ReceiveFrame(int fd, Framing framing, const uint8_t* request, size_t requestLength, uint8_t* rx,
                      size_t* n, Clock::time_point deadline)
{
    *n = 0;
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline))
            return Received::Failed;
        const ssize_t r = ::recv(fd, rx + *n, kReceiveBufferSize - *n, MSG_DONTWAIT);
        if (r == -1 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (r == -1)
            return Received::Failed;
        if (r == 0)
            return *n == 0 ? Received::Closed : Received::Failed;
        *n += static_cast<size_t>(r);
        const ResponseCheck check = CheckResponse(framing, request, requestLength, rx, *n);
        if (check.progress == Progress::Complete)
            return Received::Frame;
        if (check.progress == Progress::Invalid || *n == kReceiveBufferSize)
            return Received::Failed;
    }
}

bool ArgumentsValid(int channel, const char* command, const char* buffer, const char* ip, int timeoutMs,
                    int requestLength, bool closeAfter, int deviceIndex)
{
    if (!command || !buffer || !ip || timeoutMs <= 0)
        return false;
    if (requestLength < 1 || static_cast<size_t>(requestLength) > kHostBufferMinimum)
        return false;
    if (::strnlen(ip, kAddressTextSize) >= static_cast<size_t>(kAddressTextSize))
        return false;
    if (closeAfter)
        return channel >= 0 && channel < kChannelCount;
    return channel >= 0 && channel < kDeviceChannelCount && deviceIndex >= 0 && deviceIndex < kDevicesPerChannel;
}

} // namespace

int RunEthlinkTransaction(int channel, const char* command, char* buffer, const char* ip, int port, int timeoutMs,
                          int requestLength, bool closeAfter, int deviceIndex)
{
    if (!ArgumentsValid(channel, command, buffer, ip, timeoutMs, requestLength, closeAfter, deviceIndex))
        return 0;
    SocketTables& tables = Tables();
    int* slot = nullptr;
    if (closeAfter) {
        slot = &tables.channel[channel];
    } else {
        char* known = tables.address[channel][deviceIndex];
        if (std::strcmp(known, ip) != 0) {
            // The device moved to another address: its old connection is of no further use.
            std::strcpy(known, ip);
            SocketTables::Close(tables.device[channel][deviceIndex]);
        }
        slot = &tables.device[channel][deviceIndex];
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(ExchangeWaitMs(timeoutMs));
    bool ready = true;
    if (*slot == kNoSocket) {
        if (!OpenConnection(*slot, ip, port, timeoutMs))
            return 0;
        ready = Connected(*slot, deadline);
    } else {
        DropStaleBytes(*slot);
    }
    const int fd = *slot;
    const auto* request = reinterpret_cast<const uint8_t*>(buffer);
    const size_t requestBytes = static_cast<size_t>(requestLength);
    if (!ready || !SendAll(fd, request, requestBytes, deadline)) {
        SocketTables::Close(*slot);
        return 0;
    }

    uint8_t rx[kReceiveBufferSize];
    size_t n = 0;
    const Framing framing = RequestFraming(request, requestBytes);
    // The request stays in the host's buffer until the answer has been judged against it.
    switch (ReceiveFrame(fd, framing, request, requestBytes, rx, &n, deadline)) {
    case Received::Failed:
        SocketTables::Close(*slot);
        return 0;
    case Received::Closed:
        // The device closed its side; the socket is given up after the third such answer in a row.
        if (++tables.emptyReceiveCount >= 3) {
            tables.emptyReceiveCount = 0;
            SocketTables::Close(*slot);
        }
        return 0;
    case Received::Frame:
        tables.emptyReceiveCount = 0;
        break;
    }

    auto* host = reinterpret_cast<uint8_t*>(buffer);
    if (std::strcmp(command, "Read") == 0) {
        if (closeAfter)
            SocketTables::Close(*slot);
        const int placed = UnframeRead(framing, rx, n, host);
        if (placed < 0) {
            SocketTables::Close(*slot);
            return 0;
        }
        return placed;
    }
    if (std::strcmp(command, "Write") == 0) {
        const int placed = UnframeWrite(rx, n, host);
        if (closeAfter || placed < 0)
            SocketTables::Close(*slot);
        return placed < 0 ? 0 : placed;
    }
    return 0;
}

void CloseChannelSockets()
{
    for (int& s : Tables().channel)
        SocketTables::Close(s);
}

void CloseAllSockets() { Tables().CloseAll(); }

} // namespace ethlink
