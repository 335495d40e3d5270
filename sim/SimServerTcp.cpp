// calivo-sim on Modbus TCP: one thread and one poll over every connection, and nothing in it waits
// on a single client. Each connection keeps its own queue of answers and its own schedule for an
// answer that goes out byte by byte, so a client that reads nothing, reads slowly or is owed a
// slow answer holds up only itself, and a stop is seen between any two requests.
#include "sim/SimServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/RtuFrame.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Answers a TCP client has not taken, held beyond what its socket buffers hold: past this the
// client is not reading them, and its connection is closed (sim/README.md names the bound).
constexpr size_t kMaxUnsentAnswers = size_t{1} << 20;
// What is read of one connection in one turn.
constexpr size_t kReadChunk = 4096;
// Connections taken from the listen queue in one turn, so a crowd connecting cannot starve the
// clients already served.
constexpr int kAcceptsPerTurn = 16;
// How long the listener rests when no descriptor is free for a new connection.
constexpr auto kAcceptBackOff = milliseconds(100);
// How often a connection that has been handed its last answers and its end is asked whether the
// client has taken them: the system tells no one when the last acknowledgement comes in.
constexpr auto kClosingCheck = milliseconds(50);

// Reads one chunk into `to` (nullptr: thrown away). 1 for bytes read, 0 at the end of the
// client's input, -1 when the connection failed; nothing to read counts as bytes read.
int ReadChunk(int fd, std::vector<uint8_t>* to)
{
    uint8_t chunk[kReadChunk];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0 && to)
        to->insert(to->end(), chunk, chunk + n);
    if (n == 0)
        return 0;
    if (n == -1 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return -1;
    return 1;
}

} // namespace

struct SimServer::TcpConnection {
    int fd = -1;
    std::vector<uint8_t> in;    // read and not yet answered
    std::vector<uint8_t> out;   // answers; the socket has taken the first `sent` bytes
    size_t sent = 0;
    // An answer that goes out one byte at a time (--dribble, a slow fault), each byte `gapMs`
    // after the one before was handed over. The connection's further requests wait for its last
    // byte, as on the serial line.
    std::vector<uint8_t> slow;
    size_t slowSent = 0;
    int gapMs = 0;
    Clock::time_point due{};    // of the next byte of `slow`
    bool slowBlocked = false;   // the socket took no byte when one was due: wait until it can
    bool endOfInput = false;    // the client sent all it will; its answers still go out
    bool unframed = false;      // a header framed nothing: no request from it on is answered
    // Its last answers and its end are handed over; it is closed once the client has taken
    // them, has closed its own end, or the connection fails.
    bool closing = false;
    Clock::time_point checkAt{};

    bool Slow() const { return slowSent < slow.size(); }
    bool Queued() const { return sent < out.size(); }
    // Hands the socket what it takes now; false when the connection is gone. MSG_NOSIGNAL: a
    // client that left must cost its own connection, not the process (SIGPIPE).
    bool Flush()
    {
        while (sent < out.size()) {
            const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += static_cast<size_t>(n);
            else if (n == -1 && errno == EINTR)
                continue;
            else if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            else
                return false;
        }
        if (sent == out.size()) {
            out.clear();
            sent = 0;
        } else if (sent >= out.size() / 2) {
            out.erase(out.begin(), out.begin() + static_cast<long>(sent));
            sent = 0;
        }
        return true;
    }
};

bool SimServer::ListenTcp(int port, std::string* error)
{
    // Not blocking: a connection that is gone again between poll and accept must not hold up
    // everyone else. A listen queue with room for a crowd: one that overflows drops a client's
    // connection request, which its system retries only a second later.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener == -1 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == -1 ||
        ::listen(listener, 64) == -1) {
        if (error)
            *error = "Cannot listen on TCP port " + std::to_string(port) + ": " + std::strerror(errno);
        if (listener != -1)
            ::close(listener);
        return false;
    }
    listener_ = listener;
    return true;
}

void SimServer::AnswerTcpRequests(TcpConnection& c)
{
    size_t at = 0;
    // MBAP header: transaction, protocol, length (unit id + PDU), unit id. The stop is looked at
    // between requests, so a long run of them waiting on one connection cannot hold it up.
    while (!c.Slow() && c.in.size() - at >= 7 && !Stopping()) {
        const size_t length = Word(&c.in[at + 4]);
        if (length < 2 || length > 254) {
            // Nothing after it can be framed: it and everything after it go unanswered.
            c.unframed = true;
            c.in.clear();
            return;
        }
        if (c.in.size() - at < 6 + length)
            break;
        // The same handling as on the serial line: unit id, PDU, a CRC to strip again.
        const auto request = c.in.begin() + static_cast<long>(at);
        std::vector<uint8_t> frame(request + 6, request + 6 + static_cast<long>(length));
        AppendCrc(frame);
        const std::vector<uint8_t> head(request, request + 4);
        at += 6 + length;
        int gapMs = 0;
        const std::vector<uint8_t> reply = Handle(frame, &gapMs);
        if (reply.size() < 4)
            continue;
        if (gapMs > 0) {
            c.gapMs = gapMs;
            c.due = Clock::now() + milliseconds(gapMs);
        }
        std::vector<uint8_t>& to = gapMs > 0 ? c.slow : c.out;
        const size_t body = reply.size() - 2;
        to.insert(to.end(), head.begin(), head.end());
        to.push_back(static_cast<uint8_t>(body >> 8));
        to.push_back(static_cast<uint8_t>(body & 0xFF));
        to.insert(to.end(), reply.begin(), reply.end() - 2);
    }
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(at));
}

bool SimServer::ServeTcpConnection(TcpConnection& c, short revents)
{
    if (revents & POLLERR)
        return false;
    const auto now = Clock::now();
    if (c.closing) {
        // What the client still sends is thrown away: left unread, it would turn the close into
        // a reset, which takes the answers still on their way down with it.
        if ((revents & (POLLIN | POLLHUP)) && ReadChunk(c.fd, nullptr) <= 0)
            return false;
        if (now < c.checkAt)
            return true;
        int unacknowledged = 0;
        if (::ioctl(c.fd, SIOCOUTQ, &unacknowledged) == -1 || unacknowledged == 0)
            return false;
        c.checkAt = now + kClosingCheck;
        return true;
    }

    if (!c.Flush())
        return false;
    // A byte of a slow answer goes only once every answer before it is out.
    if (c.Slow() && !c.Queued() && now >= c.due) {
        const ssize_t n = ::send(c.fd, &c.slow[c.slowSent], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == 1) {
            c.due = Clock::now() + milliseconds(c.gapMs);
            c.slowBlocked = false;
            if (++c.slowSent == c.slow.size()) {
                c.slow.clear();
                c.slowSent = 0;
            }
        } else if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            c.slowBlocked = true;
        } else {
            return false;
        }
    }
    // One chunk per connection and turn, so a client that pours in requests is served no faster
    // than the others get their turn. Nothing is read while a slow answer goes out.
    if (!c.Slow() && !c.endOfInput && !c.unframed && (revents & (POLLIN | POLLHUP))) {
        const int got = ReadChunk(c.fd, &c.in);
        if (got < 0)
            return false;
        c.endOfInput = got == 0;
    }
    if (!c.unframed)
        AnswerTcpRequests(c);
    if (!c.Flush() || c.out.size() - c.sent > kMaxUnsentAnswers)
        return false;

    if (c.Slow() || c.Queued())
        return !(c.endOfInput && (revents & POLLHUP));   // gone both ways: nobody to answer
    if (c.endOfInput)
        return false;   // nothing unread behind the client's end: the close goes after the answers
    if (c.unframed) {
        // Every answer owed is handed over: the end goes after them, and the descriptor stays
        // until they are taken (a close now with bytes unread would reset the connection).
        ::shutdown(c.fd, SHUT_WR);
        c.closing = true;
        c.checkAt = now + kClosingCheck;
    }
    return true;
}

void SimServer::CloseTcpConnection(TcpConnection& c)
{
    if (c.Slow())
        LogCut(&c.slow[6], c.slowSent, c.slow.size());   // past the MBAP header: unit id, function
    ::close(c.fd);
    c.fd = -1;
}

int SimServer::ServeTcp()
{
    const int listener = listener_;
    if (listener == -1)
        return 1;
    std::vector<TcpConnection> clients;
    // Out of descriptors the listener stays readable while accept fails: it is left out of the
    // poll until a connection closes or the back-off has passed, rather than spun on.
    bool acceptPaused = false;
    auto acceptAgainAt = Clock::time_point{};
    while (!Stopping()) {
        const auto now = Clock::now();
        if (acceptPaused && now >= acceptAgainAt)
            acceptPaused = false;
        // The poll ends in time for the earliest byte due, closing check or accept retry.
        auto wake = acceptPaused ? acceptAgainAt : Clock::time_point::max();
        std::vector<pollfd> fds = {{stopPipe_[0], POLLIN, 0}, {acceptPaused ? -1 : listener, POLLIN, 0}};
        for (const TcpConnection& c : clients) {
            short events = 0;
            if (c.closing) {
                events = POLLIN;
                wake = std::min(wake, c.checkAt);
            } else {
                // At the end of its input a socket stays readable: only its answers are waited on then.
                if (!c.endOfInput && !c.unframed && !c.Slow())
                    events |= POLLIN;
                if (c.Queued() || (c.Slow() && c.slowBlocked))
                    events |= POLLOUT;
                if (c.Slow() && !c.Queued() && !c.slowBlocked)
                    wake = std::min(wake, c.due);
            }
            fds.push_back({c.fd, events, 0});
        }
        int wait = -1;
        if (wake != Clock::time_point::max())
            wait = static_cast<int>(std::max<long long>(0, std::chrono::ceil<milliseconds>(wake - now).count()));
        if (::poll(fds.data(), fds.size(), wait) == -1) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN)
            break;
        // Every connection waiting, up to a turn's worth, so the listen queue is emptied as fast
        // as clients come and go.
        for (int taken = 0; (fds[1].revents & POLLIN) && taken < kAcceptsPerTurn; ++taken) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd != -1) {
                clients.push_back({});
                clients.back().fd = fd;
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                acceptPaused = true;
                acceptAgainAt = Clock::now() + kAcceptBackOff;
            }
            if (errno != EINTR && errno != ECONNABORTED)
                break;
        }
        // A turn over many busy connections is long: the stop is looked at between them.
        for (size_t i = 2; i < fds.size() && !Stopping(); ++i) {
            TcpConnection& c = clients[i - 2];
            if (!ServeTcpConnection(c, fds[i].revents))
                CloseTcpConnection(c);
        }
        const size_t before = clients.size();
        std::erase_if(clients, [](const TcpConnection& c) { return c.fd == -1; });
        if (clients.size() != before)
            acceptPaused = false;   // a descriptor came free
    }
    for (TcpConnection& c : clients)
        CloseTcpConnection(c);
    return 0;
}

} // namespace sim
