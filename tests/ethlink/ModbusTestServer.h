#pragma once
// A Modbus TCP server on a loopback address for the plug-in's tests. libmodbus makes the answer
// to every request; a script may then send it in pieces, late, altered or not at all, and close
// the connection, the way misbehaving devices and gateways do. It can also speak RTU frames
// over TCP, as a serial gateway does.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/ethlink/ModbusRequests.h"

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

class ModbusTestServer {
public:
    using Bytes = ethlink_test::Bytes;
    enum class Framing { Tcp, Rtu };

    struct Reply {
        std::vector<Bytes> pieces;   // sent one after another, pauseMs apart
        int delayMs = 0;             // before the first piece
        int pauseMs = 0;
        enum class After { Keep, Close, HalfClose } after = After::Keep;
    };
    // From the request and libmodbus's answer to it, what the server does.
    using Script = std::function<Reply(const Bytes& request, const Bytes& answer)>;

    // Listens on address:port (port 0: a free one) and serves until destroyed.
    explicit ModbusTestServer(Framing framing = Framing::Tcp, const std::string& address = "127.0.0.1", int port = 0);
    ~ModbusTestServer();
    ModbusTestServer(const ModbusTestServer&) = delete;
    ModbusTestServer& operator=(const ModbusTestServer&) = delete;

    int Port() const { return port_; }
    void SetScript(Script script);

    int Accepted() const;
    // Connections whose client has not closed its side yet.
    int Open() const;
    // Waits (bounded) until Open() equals count.
    bool WaitForOpen(int count, int ms = 3000) const;
    std::vector<Bytes> Requests() const;

    uint16_t Register(int address) const;
    void SetRegister(int address, uint16_t value);

    static constexpr int kRegisters = 200;

private:
    void Serve();
    Bytes Answer(const Bytes& request);
    size_t RequestLength(const Bytes& buffer) const;

    Framing framing_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Script script_;
    int accepted_ = 0;
    int open_ = 0;
    std::vector<Bytes> requests_;
    modbus_t* modbus_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    int pair_[2] = {-1, -1};
    std::thread thread_;
};
