#include "sim/SimServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <modbus/modbus.h>

#include "calivo/common/ModelFamily.h"
#include "sim/RtuFrame.h"

namespace sim {

namespace {

// A partial frame followed by this much silence is discarded.
constexpr auto kStaleFrame = std::chrono::milliseconds(50);

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n == -1 && errno == EINTR)
            continue;
        if (n == -1 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

SimServer::SimServer(SimOptions options) : options_(std::move(options))
{
    if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) == -1)
        stopPipe_[0] = stopPipe_[1] = -1;
}

bool SimServer::OpenLogs(std::string* error)
{
    return (!options_.logPath || log_.Open(*options_.logPath, error)) &&
           (!options_.writeLogPath || writeLogFile_.Open(*options_.writeLogPath, error));
}

SimServer::~SimServer()
{
    if (ctx_) {
        modbus_close(ctx_);
        modbus_free(ctx_);
    }
    for (int fd : stopPipe_)
        if (fd != -1)
            ::close(fd);
    if (listener_ != -1)
        ::close(listener_);
}

void SimServer::AddSlave(int address, int modelCode)
{
    std::lock_guard lock(mutex_);
    SimSlave& slave = slaves_[address];
    slave.modelCode = modelCode;
    const ModelSetUpRow* row = FindModelSetUpRow(modelCode);
    slave.family = row ? row->Family : 0;
    InitRegisters(modelCode, slave.registers);
}

void SimServer::AddFault(const Fault& fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

std::vector<WriteLogEntry> SimServer::WriteLog() const
{
    std::lock_guard lock(mutex_);
    return writeLog_;
}

void SimServer::SetSilent(int address, bool silent)
{
    std::lock_guard lock(mutex_);
    slaves_[address].silent = silent;
}

void SimServer::SetShort(int address, bool shortAnswers)
{
    std::lock_guard lock(mutex_);
    slaves_[address].shortAnswers = shortAnswers;
}

void SimServer::SetDribble(int address, int milliseconds)
{
    std::lock_guard lock(mutex_);
    slaves_[address].dribbleMs = milliseconds;
}

void SimServer::SetSilentRegister(int address, int reg)
{
    std::lock_guard lock(mutex_);
    slaves_[address].registers.silent.insert(reg);
}

void SimServer::SetRegister(int address, int reg, uint16_t value)
{
    std::lock_guard lock(mutex_);
    slaves_[address].registers.holding.at(static_cast<size_t>(reg)) = value;
}

uint16_t SimServer::Register(int address, int reg) const
{
    std::lock_guard lock(mutex_);
    auto it = slaves_.find(address);
    return it == slaves_.end() ? 0 : it->second.registers.holding.at(static_cast<size_t>(reg));
}

bool SimServer::HasSlave(int address) const
{
    std::lock_guard lock(mutex_);
    return slaves_.count(address) != 0;
}

bool SimServer::Open(std::string* error)
{
    modbus_t* ctx = modbus_new_rtu(options_.device.c_str(), options_.baud, options_.parity,
                                   options_.dataBits, options_.stopBits);
    if (!ctx || modbus_connect(ctx) == -1) {
        const int err = errno;
        if (ctx)
            modbus_free(ctx);
        if (error)
            *error = "Cannot open serial device " + options_.device + ": " + std::strerror(err);
        return false;
    }
    ctx_ = ctx;
    return true;
}

void SimServer::Stop()
{
    stopping_.store(true, std::memory_order_relaxed);
    if (stopPipe_[1] != -1) {
        const char c = 's';
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &c, 1);
    }
}

std::chrono::microseconds SimServer::CharacterTime() const
{
    const int bits = 1 + options_.dataBits + (options_.parity == 'N' ? 0 : 1) + options_.stopBits;
    const int baud = options_.baud > 0 ? options_.baud : 9600;
    return std::chrono::microseconds(1'000'000LL * bits / baud);
}

void SimServer::Log(const std::string& line)
{
    log_.Write(line);
}

void SimServer::LogCut(const uint8_t* slaveAndFunction, size_t sent, size_t total)
{
    Log("answer to slave=" + std::to_string(slaveAndFunction[0]) + " fc=" + std::to_string(slaveAndFunction[1] & 0x7F) +
        " cut after " + std::to_string(sent) + " of " + std::to_string(total) + " byte(s)");
}

void SimServer::LogDropped()
{
    if (dropped_ == 0)
        return;
    Log("drop " + std::to_string(dropped_) + " byte(s)");
    dropped_ = 0;
}

int SimServer::Serve()
{
    if (!ctx_)
        return 1;
    return Serve(modbus_get_socket(ctx_));
}

int SimServer::Serve(int fd)
{
    std::vector<uint8_t> buffer;
    auto lastByte = std::chrono::steady_clock::now();
    // When the last answer's final byte was handed to the line, valid while `answered` (not after
    // a request that got no answer). A master must keep 3.5 characters of silence after it before
    // its next request. A plain flag and an always-set time point rather than an optional: g++ 12
    // at -O2 takes the optional's value for uninitialised under its own check.
    bool answered = false;
    auto answerEnd = std::chrono::steady_clock::time_point{};
    bool arrivedDuringAnswer = false;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        const int wait = buffer.empty() ? -1 : static_cast<int>(kStaleFrame.count());
        const int ready = ::poll(fds, 2, wait);
        if (ready == -1) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & POLLIN)
            return 0;

        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t chunk[512];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                buffer.insert(buffer.end(), chunk, chunk + n);
                lastByte = std::chrono::steady_clock::now();
            } else if (n == -1 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                return 1;
            } else {
                // Nothing to read though the line said so: the other end is gone for the
                // moment (a pseudo-terminal reports a hang-up until it is opened again).
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // After a silence every frame on the line is complete, so a frame start whose
        // announced length has not arrived is noise, not a frame to wait for.
        const bool silence = ready == 0 && std::chrono::steady_clock::now() - lastByte >= kStaleFrame;

        while (!buffer.empty()) {
            const int length = RequestLength(buffer.data(), buffer.size());
            const bool incomplete = length == 0 || (length > 0 && buffer.size() < static_cast<size_t>(length));
            if (incomplete && !silence)
                break;
            if (incomplete || length < 0 || !CrcMatches(buffer.data(), static_cast<size_t>(length))) {
                // Not a frame start: slide by one byte until a frame with a good CRC lines up.
                buffer.erase(buffer.begin());
                ++dropped_;
                arrivedDuringAnswer = false;   // the frame that lines up may have come later
                continue;
            }
            std::vector<uint8_t> frame(buffer.begin(), buffer.begin() + length);
            buffer.erase(buffer.begin(), buffer.begin() + length);
            LogDropped();
            if (answered) {
                // Measured from before the answer's last byte went out to after this request
                // came in, the silence can only come out longer than it was on the line: a
                // request noted here came early for certain. Bytes already waiting when the
                // answer went out came before its end.
                const auto quiet = arrivedDuringAnswer ? std::chrono::nanoseconds(0)
                                                       : std::chrono::steady_clock::now() - answerEnd;
                if (quiet < Silence())
                    Log("early request after " +
                        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(quiet).count()) +
                        " us of silence");
            }
            answered = false;
            int byteGapMs = 0;
            const std::vector<uint8_t> reply = Handle(frame, &byteGapMs);
            if (!reply.empty()) {
                answered = true;
                answerEnd = Send(fd, reply, lastByte, frame.size(), byteGapMs);
                arrivedDuringAnswer = !buffer.empty();
            }
        }
        if (buffer.empty())
            LogDropped();
    }
}

std::chrono::steady_clock::time_point SimServer::Send(int fd, const std::vector<uint8_t>& reply,
                                                      std::chrono::steady_clock::time_point arrived,
                                                      size_t requestBytes, int dribbleMs)
{
    auto lastWrite = std::chrono::steady_clock::now();
    if (dribbleMs > 0) {
        for (size_t i = 0; i < reply.size(); ++i) {
            // The pause also listens for Stop(), which then ends the answer unfinished.
            pollfd stop{stopPipe_[0], POLLIN, 0};
            const bool stopped = ::poll(&stop, 1, dribbleMs) > 0;
            if (!stopped)
                lastWrite = std::chrono::steady_clock::now();
            if (stopped || !WriteAll(fd, &reply[i], 1)) {
                LogCut(reply.data(), i, reply.size());
                break;
            }
        }
        return lastWrite;
    }
    if (!options_.pace) {
        lastWrite = std::chrono::steady_clock::now();
        WriteAll(fd, reply.data(), reply.size());
        return lastWrite;
    }
    // A pseudo-terminal hands over the whole request at once, where a wire would still be
    // carrying it: the answer starts after the request's own wire time and its closing silence,
    // counted from when the request came in (the time spent handling it falls within that
    // turnaround, as in a controller), then each byte takes one character time.
    const auto ch = CharacterTime();
    const auto start = std::max(arrived + ch * static_cast<long>(requestBytes) + ch * 7 / 2,
                                std::chrono::steady_clock::now());
    for (size_t i = 0; i < reply.size(); ++i) {
        std::this_thread::sleep_until(start + ch * static_cast<long>(i + 1));
        lastWrite = std::chrono::steady_clock::now();
        if (!WriteAll(fd, &reply[i], 1))
            break;
    }
    return lastWrite;
}

std::chrono::nanoseconds SimServer::Silence() const
{
    if (options_.baud > 19200)
        return std::chrono::microseconds(1750);
    return CharacterTime() * 7 / 2;
}

std::string SimServer::Describe(const Request& request)
{
    std::ostringstream line;
    const int address = request.address;
    const int function = request.function;
    if (request.IsRead()) {
        line << "read slave=" << address << " fc=" << function << " start=" << request.start
             << " count=" << request.count;
    } else if (request.IsWrite()) {
        line << "write slave=" << address << " fc=" << function << " start=" << request.start
             << " count=" << request.count << " values=";
        for (size_t i = 0; i < request.words.size(); ++i)
            line << (i ? "," : "") << request.words[i];
    } else {
        line << "request slave=" << address << " fc=" << function;
        if (!request.fits)
            line << " bytes=" << request.dataBytes;
    }
    return line.str();
}

std::vector<uint8_t> SimServer::Handle(const std::vector<uint8_t>& frame)
{
    int byteGapMs = 0;
    return Handle(frame, &byteGapMs);
}

std::vector<uint8_t> SimServer::CheckWrite(const SimSlave& slave, const Request& request, std::string* refusal)
{
    if (request.words.empty() || request.start + static_cast<int>(request.words.size()) > 65536)
        return {};   // malformed: Reply answers it with its exception
    *refusal = WriteRefusal(slave.family, slave.registers.holding, request.start, request.words);
    if (refusal->empty())
        return {};
    return ExceptionReply(request.address, request.function, kIllegalDataValue);
}

void SimServer::RecordWrite(int slave, const Request& request, const std::string& result, const std::string& fault)
{
    WriteLogEntry entry{slave, request.start, request.words, result, fault};
    writeLogFile_.Write(FormatWriteLogEntry(entry));
    writeLog_.push_back(std::move(entry));
}

std::vector<uint8_t> SimServer::Handle(const std::vector<uint8_t>& frame, int* byteGapMs)
{
    std::lock_guard lock(mutex_);
    *byteGapMs = 0;
    Request request;
    if (!ParseRequest(frame, &request)) {
        if (!frame.empty())
            Log("drop " + std::to_string(frame.size()) + " byte(s)");
        return {};
    }
    const std::string what = Describe(request);
    const int address = request.address;
    const bool write = request.IsWrite();

    if (address == 0) {
        // Broadcast: every slave that accepts the write applies it, none answers.
        if (request.fits) {
            for (auto& [addr, slave] : slaves_) {
                std::string refusal;
                if (!write || CheckWrite(slave, request, &refusal).empty())
                    Reply(slave, request);
            }
        }
        if (write)
            RecordWrite(0, request, "broadcast", "");
        Log(what + " reply=none");
        return {};
    }
    auto it = slaves_.find(address);
    if (it == slaves_.end()) {
        Log(what + " reply=none (no such slave)");
        return {};
    }
    SimSlave& slave = it->second;
    *byteGapMs = slave.dribbleMs;   // a slow fault below takes its place

    if (!request.fits) {
        // Refused before anything looks at what it asks: no fault applies, nothing is written.
        std::vector<uint8_t> reply;
        if (!slave.silent)
            reply = ExceptionReply(request.address, request.function, kIllegalDataValue);
        Log(what + (slave.silent ? " reply=none (silent)" : " reply=exception (length)"));
        return reply;
    }

    const Fault* fault = nullptr;
    for (Fault& f : faults_) {
        if (f.times != 0 && FaultMatches(f, address, request.function, request.start, request.count)) {
            if (f.seen < f.from - 1) {   // served as usual until its turn comes
                ++f.seen;
                continue;
            }
            if (f.times > 0)
                --f.times;
            fault = &f;
            break;
        }
    }

    std::vector<uint8_t> reply;
    std::string result = "applied", faultNote, outcome;
    const FaultKind kind = fault ? fault->kind : FaultKind::Slow;
    if (fault && kind == FaultKind::Silence) {
        result = "fault-silence";
        outcome = " reply=none (fault)";
    } else if (fault && kind == FaultKind::Exception) {
        reply = ExceptionReply(request.address, request.function, static_cast<uint8_t>(fault->param));
        result = "fault-exception-" + std::to_string(fault->param);
        outcome = " reply=exception (fault)";
    } else if (fault && kind == FaultKind::Refuse) {
        reply = ExceptionReply(request.address, request.function, kIllegalDataValue);
        result = "fault-refused";
        outcome = " reply=exception (fault)";
    } else {
        std::string refusal;
        if (write)
            reply = CheckWrite(slave, request, &refusal);
        if (!refusal.empty()) {
            result = "refused-" + refusal;
            outcome = " reply=exception (" + refusal + ")";
        } else {
            const bool shortRead = fault && kind == FaultKind::Short && !write;
            reply = Reply(slave, request, shortRead || slave.shortAnswers);
            if (!reply.empty() && (reply[1] & 0x80))
                result = "malformed";
            if (fault && kind == FaultKind::Short) {
                // Cut inside the answer's last bytes: what arrives is no complete frame.
                if (write && reply.size() > 3)
                    reply.resize(reply.size() - 3);
                faultNote = "short";
            } else if (fault && kind == FaultKind::Slow) {
                if (fault->param > 0)   // 0 only through AddFault: the dribble stays, as before
                    *byteGapMs = fault->param;
                faultNote = "slow";
            }
        }
    }
    if (slave.silent) {
        // Whatever it would have answered or refused, nothing goes out, and the log says so.
        reply.clear();
        outcome = " reply=none (silent)";
    }
    if (outcome.empty()) {
        const bool shortRead = request.IsRead() && (slave.shortAnswers || faultNote == "short");
        outcome = reply.empty()         ? " reply=none"
                  : (reply[1] & 0x80)   ? " reply=exception"
                  : shortRead || faultNote == "short" ? " reply=short"
                  : faultNote == "slow" ? " reply=slow"
                                        : " reply=sent";
    }
    if (write)
        RecordWrite(address, request, result, faultNote);
    Log(what + outcome);
    return reply;
}

std::vector<uint8_t> SimServer::Reply(SimSlave& slave, const Request& request, bool shortRead)
{
    const uint8_t address = request.address;
    const uint8_t function = request.function;
    const int start = request.start;
    const int count = request.count;
    std::vector<uint16_t>& regs = slave.registers.holding;
    // The echo of a write: address, function, start, then the count or (function 6) the value.
    auto echo = [&](uint16_t last) {
        std::vector<uint8_t> reply = {address, function, static_cast<uint8_t>(start >> 8),
                                      static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(last >> 8),
                                      static_cast<uint8_t>(last & 0xFF)};
        AppendCrc(reply);
        return reply;
    };

    switch (function) {
    case 3:
    case 4: {
        if (count < 1 || count > 125)
            return ExceptionReply(address, function, kIllegalDataValue);
        if (start + count > 65536)
            return ExceptionReply(address, function, kIllegalDataAddress);
        for (int r = start; r < start + count; ++r)
            if (slave.registers.silent.count(r))
                return {};
        const int served = shortRead ? count - 1 : count;
        std::vector<uint8_t> reply = {address, function, static_cast<uint8_t>(2 * served)};
        for (int r = start; r < start + served; ++r) {
            reply.push_back(static_cast<uint8_t>(regs[static_cast<size_t>(r)] >> 8));
            reply.push_back(static_cast<uint8_t>(regs[static_cast<size_t>(r)] & 0xFF));
        }
        AppendCrc(reply);
        return reply;
    }
    case 6:
        regs[static_cast<size_t>(start)] = request.words[0];
        ProfileWindowWritten(slave.registers, start);
        return echo(request.words[0]);
    case 16: {
        if (count < 1 || count > 123)
            return ExceptionReply(address, function, kIllegalDataValue);
        if (start + count > 65536)
            return ExceptionReply(address, function, kIllegalDataAddress);
        for (int i = 0; i < count; ++i) {
            regs[static_cast<size_t>(start + i)] = request.words[static_cast<size_t>(i)];
            ProfileWindowWritten(slave.registers, start + i);
        }
        return echo(static_cast<uint16_t>(count));
    }
    default:
        return ExceptionReply(address, function, kIllegalFunction);
    }
}

} // namespace sim
