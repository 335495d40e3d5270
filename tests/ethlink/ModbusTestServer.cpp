/*
 * Serves Modbus on a loopback listener from one background thread. That thread polls the listener
 * and every client, cuts each client's bytes into whole requests and has libmodbus answer them
 * through a socket pair. Each answer then passes through the optional script before it is sent.
 * The mutex guards the counters, the recorded requests, the script and the register map, which the
 * test thread reads and changes while the server thread serves. The constructor starts the thread
 * last, once everything it uses exists; the destructor stops and joins it before freeing the
 * libmodbus objects.
 */
#include "tests/ethlink/ModbusTestServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void SendAll(int fd, const uint8_t* data, size_t n)
{
    size_t sent = 0;
    while (sent < n) {
        const ssize_t r = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL);
        if (r <= 0)
            return;
        sent += static_cast<size_t>(r);
    }
}

} // namespace

ModbusTestServer::ModbusTestServer(Framing framing, const std::string& address, int port) : framing_(framing)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    socklen_t len = sizeof addr;
    // With port 0 the kernel picks a free port; getsockname reads it back into addr.
    if (listener_ == -1 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test server cannot listen on " + address + ": " + std::strerror(errno));
    port_ = ntohs(addr.sin_port);

    // libmodbus writes its answers into one end of a socket pair; the server reads them back.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_) != 0)
        throw std::runtime_error("socketpair failed");
    // Neither context is connected: each only frames requests and answers, writing to the socket
    // handed to it below.
    modbus_ = framing == Framing::Tcp ? modbus_new_tcp("127.0.0.1", 502) : modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    // Only holding registers are mapped, kRegisters of them.
    mapping_ = modbus_mapping_new(0, 0, kRegisters, 0);
    if (!modbus_ || !mapping_)
        throw std::runtime_error("libmodbus context failed");
    modbus_set_socket(modbus_, pair_[0]);
    for (int i = 0; i < kRegisters; ++i)
        mapping_->tab_registers[i] = static_cast<uint16_t>(0x1000 + i * 7);
    thread_ = std::thread([this] { Serve(); });
}

ModbusTestServer::~ModbusTestServer()
{
    // Serve checks stop_ once per poll round of at most 10 ms, plus any reply delay it is sleeping
    // through.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    ::close(listener_);
    modbus_free(modbus_);   // does not close the socket it was handed
    modbus_mapping_free(mapping_);
    ::close(pair_[0]);
    ::close(pair_[1]);
}

void ModbusTestServer::SetScript(Script script)
{
    std::lock_guard lock(mutex_);
    // Serve copies the script per request, so a new one applies from the next request.
    script_ = std::move(script);
}

int ModbusTestServer::Accepted() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

int ModbusTestServer::Open() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

bool ModbusTestServer::WaitForOpen(int count, int ms) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (Open() == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Open() == count;
}

std::vector<ModbusTestServer::Bytes> ModbusTestServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

uint16_t ModbusTestServer::Register(int address) const
{
    std::lock_guard lock(mutex_);
    // address must lie below kRegisters.
    return mapping_->tab_registers[address];
}

void ModbusTestServer::SetRegister(int address, uint16_t value)
{
    std::lock_guard lock(mutex_);
    mapping_->tab_registers[address] = value;
}

size_t ModbusTestServer::RequestLength(const Bytes& b) const
{
    // TCP: 6 header bytes plus the header's length field, so a length of 6 means 12 bytes; 0 means
    // the header is not complete yet.
    if (framing_ == Framing::Tcp)
        return b.size() < 6 ? 0 : 6 + static_cast<size_t>(b[4] << 8 | b[5]);
    if (b.size() < 2)
        return 0;
    // RTU: functions 15 and 16 carry a byte count at offset 6, giving 9 + count bytes (13 for two
    // registers); other requests are 8 bytes with their CRC.
    switch (b[1]) {
    case 0x0F:
    case 0x10:
        return b.size() < 7 ? 0 : 9 + static_cast<size_t>(b[6]);
    default:
        return 8;
    }
}

ModbusTestServer::Bytes ModbusTestServer::Answer(const Bytes& request)
{
    std::lock_guard lock(mutex_);
    // An RTU request names its unit in its first byte; the context answers as that unit.
    if (framing_ == Framing::Rtu)
        modbus_set_slave(modbus_, request[0]);
    // If libmodbus sends nothing or fails, the answer is empty and the script sees it so.
    if (modbus_reply(modbus_, request.data(), static_cast<int>(request.size()), mapping_) <= 0)
        return {};
    Bytes answer(600);
    // libmodbus wrote the answer into pair_[0]; the other end hands it back without blocking.
    const ssize_t n = ::recv(pair_[1], answer.data(), answer.size(), MSG_DONTWAIT);
    answer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return answer;
}

void ModbusTestServer::Serve()
{
    struct Client {
        int fd;
        Bytes buffer;
        bool readClosed = false;
    };
    std::vector<Client> clients;
    // forget only marks the client; removal waits until after the loop so fds[i] still matches
    // clients[i - 1].
    auto forget = [&](Client& c) {
        ::close(c.fd);
        c.fd = -1;
        std::lock_guard lock(mutex_);
        --open_;
    };
    while (!stop_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (const Client& c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 10) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd != -1) {
                // A new client is polled from the next round, since this round's fds do not hold
                // it.
                clients.push_back({fd, {}});
                std::lock_guard lock(mutex_);
                ++accepted_;
                ++open_;
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            Client& c = clients[i - 1];
            // Hang-up and error wake the client too; recv then returns 0 or less and the client is
            // forgotten.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            uint8_t chunk[1024];
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                forget(c);
                continue;
            }
            c.buffer.insert(c.buffer.end(), chunk, chunk + n);
            // Every complete request in the buffer is served in turn, stopping once a Close reply
            // has forgotten the client.
            for (size_t length = RequestLength(c.buffer); length > 0 && c.buffer.size() >= length && c.fd != -1;
                 length = RequestLength(c.buffer)) {
                Bytes request(c.buffer.begin(), c.buffer.begin() + static_cast<long>(length));
                c.buffer.erase(c.buffer.begin(), c.buffer.begin() + static_cast<long>(length));
                const Bytes answer = Answer(request);
                Script script;
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                    script = script_;
                }
                // Without a script, libmodbus's answer goes as one piece, at once, and the
                // connection stays.
                const Reply reply = script ? script(request, answer) : Reply{{answer}};
                // Delays sleep the server thread, so other clients wait too.
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
                for (size_t p = 0; p < reply.pieces.size(); ++p) {
                    if (p > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
                    SendAll(c.fd, reply.pieces[p].data(), reply.pieces[p].size());
                }
                if (reply.after == Reply::After::Close)
                    forget(c);
                else if (reply.after == Reply::After::HalfClose)
                    ::shutdown(c.fd, SHUT_WR);
            }
        }
        std::erase_if(clients, [](const Client& c) { return c.fd == -1; });
    }
    // Connections left at stop are closed without changing open_.
    for (Client& c : clients)
        ::close(c.fd);
}
