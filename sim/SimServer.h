#pragma once
// calivo-sim's core: a Modbus RTU slave that serves several addresses on one line. libmodbus's
// own server answers only its single slave id, so requests are framed here from the raw bytes
// and answered per address.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/LineLog.h"
#include "sim/RegisterMaps.h"
#include "sim/Request.h"
#include "sim/WriteChecks.h"

struct _modbus;

namespace sim {

struct SimOptions {
    std::string device;
    int baud = 9600;
    char parity = 'N';      // 'N', 'E' or 'O'
    int dataBits = 8;
    int stopBits = 1;
    // Answers take as long as they would on a wire at the baud rate (a pseudo-terminal has none).
    // Serial line only: TCP has no wire time to imitate.
    bool pace = false;
    // One line per request received; none when not given (an empty path is a log that cannot be
    // opened, as on the command line).
    std::optional<std::string> logPath;
    std::optional<std::string> writeLogPath;  // one line per write received (FormatWriteLogEntry); likewise
};

struct SimSlave {
    int modelCode = 0;
    char family = 0;            // 'A' to 'F' from the model code, 0 when it has none
    RegisterStore registers;
    bool silent = false;        // present on the line but never answers
    bool shortAnswers = false;  // reads get one register fewer than asked
    // Answers go out one byte at a time, each after this many milliseconds (0: off): a
    // controller far slower than its line. Takes the place of pace for this address.
    int dribbleMs = 0;
};

class SimServer {
public:
    explicit SimServer(SimOptions options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Adds (or resets) a slave with the registers of its model.
    void AddSlave(int address, int modelCode);
    void SetSilent(int address, bool silent);
    void SetShort(int address, bool shortAnswers);
    void SetDribble(int address, int milliseconds);
    void SetSilentRegister(int address, int reg);
    void SetRegister(int address, int reg, uint16_t value);
    // Register value; 0 for an unknown address.
    uint16_t Register(int address, int reg) const;
    bool HasSlave(int address) const;

    // Makes the requests the fault covers misbehave (WriteChecks.h); faults are looked at in the
    // order they were added and the first that matches a request applies.
    void AddFault(const Fault& fault);
    // Every write received so far, in order (writes to unknown addresses are not recorded).
    std::vector<WriteLogEntry> WriteLog() const;

    // Opens the logs the options name (appending to what they hold). On failure returns false
    // and says why; the server then logs nothing.
    bool OpenLogs(std::string* error);
    // Opens options.device as a serial line. On failure returns false and says why.
    bool Open(std::string* error);
    // Serves the opened device, or the given descriptor, until Stop(). Returns 0, or 1 on a
    // read error of the line.
    int Serve();
    int Serve(int fd);
    // Modbus TCP on 127.0.0.1:port instead of a serial line: Listen, then serve (several
    // clients at once, each on its own) until Stop(). The unit id of a request picks the slave.
    // Defined in SimServerTcp.cpp.
    bool ListenTcp(int port, std::string* error);
    int ServeTcp();
    // Ends Serve() from any thread or from a signal handler.
    void Stop();

    // Handles one complete request frame (CRC checked by the caller) and returns the reply;
    // empty when the request gets none. A frame whose length does not fit its function code is
    // answered with exception 3 where an answer is due, and nothing else is done with it.
    std::vector<uint8_t> Handle(const std::vector<uint8_t>& frame);
    // The same, also giving the milliseconds to wait before each byte of the reply: a slow
    // fault's, else the slave's dribble (0: none).
    std::vector<uint8_t> Handle(const std::vector<uint8_t>& frame, int* byteGapMs);

private:
    // Every step after the parse reads the checked request (Request.h), never the frame.
    static std::vector<uint8_t> Reply(SimSlave& slave, const Request& request, bool shortRead = false);
    // The write rules for a request of function 6 or 16: an exception reply when the slave
    // refuses it (with the reason in `refusal`), else empty.
    static std::vector<uint8_t> CheckWrite(const SimSlave& slave, const Request& request, std::string* refusal);
    // One client of ServeTcp, with what it has sent and what it is owed (SimServerTcp.cpp).
    struct TcpConnection;
    // Answers the complete MBAP requests at the front of the connection's input (taking them off
    // it), up to one whose answer goes out byte by byte or a header whose length frames nothing.
    void AnswerTcpRequests(TcpConnection& c);
    // One turn of one connection after poll; false when it is to be closed now.
    bool ServeTcpConnection(TcpConnection& c, short revents);
    // Closes the connection, noting an answer it leaves half sent.
    void CloseTcpConnection(TcpConnection& c);
    void RecordWrite(int slave, const Request& request, const std::string& result, const std::string& fault);
    // One log line's worth: what the request asks, e.g. "read slave=5 fc=3 start=0 count=1".
    static std::string Describe(const Request& request);
    // Sends the reply to a request of `requestBytes` whose last byte came in at `arrived` (paced,
    // dribbled or at once) and returns when its last byte was handed to the line, taken just
    // before that write.
    std::chrono::steady_clock::time_point Send(int fd, const std::vector<uint8_t>& reply,
                                               std::chrono::steady_clock::time_point arrived, size_t requestBytes,
                                               int dribbleMs);
    void Log(const std::string& line);
    void LogDropped();
    // An answer going out byte by byte that ends before its last byte: its request's log line
    // said what was to go, this says what went.
    void LogCut(const uint8_t* slaveAndFunction, size_t sent, size_t total);
    bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }
    std::chrono::microseconds CharacterTime() const;
    // The silence that ends a frame: 3.5 characters, 1.75 ms above 19200 baud.
    std::chrono::nanoseconds Silence() const;

    SimOptions options_;
    mutable std::mutex mutex_;
    std::map<int, SimSlave> slaves_;
    _modbus* ctx_ = nullptr;
    int stopPipe_[2] = {-1, -1};
    // Set with the pipe by Stop(), for loops that look between two requests or connections, not
    // only when they wait. Lock-free, so a signal handler may set it.
    std::atomic<bool> stopping_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
    int listener_ = -1;
    LineLog log_{"log"};
    LineLog writeLogFile_{"write log"};
    std::vector<Fault> faults_;
    std::vector<WriteLogEntry> writeLog_;
    size_t dropped_ = 0;
};

} // namespace sim
