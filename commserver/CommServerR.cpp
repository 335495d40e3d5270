#include "commserver/CommServerR.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <modbus/modbus.h>

#include "commserver/RtuTransaction.h"
#include "commserver/ServerSettings.h"
#include "commserver/SettingsPanel.h"

namespace {

constexpr int kDefaultTimeoutMs = 1000;
constexpr int kMaxAttempts = 100;

// The answer the program treats as "nothing came back": an array with upper bound 0, so that
// asking for its upper bound never fails.
Variant NoAnswer() { return Variant::ByteArray(0); }

std::string SystemText(int err)
{
    return err >= MODBUS_ENOBASE ? modbus_strerror(err) : std::strerror(err);
}

// A Modbus exception answer means the slave understood and refused; repeating will not help.
bool IsSlaveException(int err)
{
    return err >= EMBXILFUN && err <= EMBXGTAR;
}

int AttemptCount(int attempts) { return attempts < 1 ? 1 : attempts > kMaxAttempts ? kMaxAttempts : attempts; }

} // namespace

CommServerR::CommServerR()
{
    settings_ = DecodeLinkConfig({});
    config_ = EncodeLinkConfig(settings_);
}

CommServerR::~CommServerR()
{
    panel_.reset();
    CloseLink();
}

void CommServerR::CloseLink()
{
    if (ctx_) {
        modbus_close(ctx_);
        modbus_free(ctx_);
        ctx_ = nullptr;
    }
    device_.clear();
}

HRESULT CommServerR::InitializeServer(unsigned char* out)
{
    if (out)
        *out = 0;
    lastError_.clear();
    return S_OK;
}

HRESULT CommServerR::PrepareSettings(int kind, const char*, const char*)
{
    lastError_.clear();
    return kind == kLinkKindModbusRtu ? S_OK : E_INVALIDARG;
}

HRESULT CommServerR::CommitSettings(int kind, const char*, const char*, int* out)
{
    if (out)
        *out = 0;
    lastError_.clear();
    if (kind != kLinkKindModbusRtu)
        return E_INVALIDARG;
    if (!panel_)
        return S_OK;
    const std::string device = panel_->Device();
    committedDevice_ = device;
    std::string why;
    if (!WriteDeviceSetting(device, &why)) {
        lastError_ = "The serial device setting was not saved: cannot write " + ServerSettingsPath() +
                     (why.empty() ? "" : " (" + why + ")");
        return E_FAIL;
    }
    return S_OK;
}

std::string CommServerR::ChooseDevice(std::string* why) const
{
    const std::string configured = committedDevice_ ? *committedDevice_ : ReadDeviceSetting();
    if (!configured.empty())
        return configured;
    const std::vector<std::string> found = FindSerialDevices();
    if (found.empty()) {
        *why = "No serial device found (looked for /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*)";
        return {};
    }
    const size_t index = static_cast<size_t>(settings_.portIndex) < found.size()
                             ? static_cast<size_t>(settings_.portIndex) : 0;
    return found[index];
}

HRESULT CommServerR::ConfigureLink(const Variant& config, const char*, int kind)
{
    lastError_.clear();
    if (kind != kLinkKindModbusRtu || !config.IsArray())
        return E_INVALIDARG;

    // Elements 0 to upper bound - 1 are the configuration; the last one is padding.
    const std::vector<uint8_t>& bytes = config.Bytes();
    const size_t n = std::min<size_t>(bytes.size() - 1, kLinkConfigSize);
    settings_ = DecodeLinkConfig(std::span<const uint8_t>(bytes.data(), n));
    config_ = EncodeLinkConfig(settings_);

    CloseLink();
    configured_ = true;
    const HRESULT hr = OpenLink();
    lastError_ = hr == S_OK ? std::string() : openError_.empty() ? rs485Error_ : openError_;
    return hr;
}

HRESULT CommServerR::OpenLink()
{
    openError_.clear();
    rs485Error_.clear();
    const std::string device = ChooseDevice(&openError_);
    if (device.empty())
        return E_FAIL;

    // libmodbus opens the device without waiting (O_NDELAY), so a device that is missing or
    // refuses costs a request next to nothing.
    modbus_t* ctx = modbus_new_rtu(device.c_str(), settings_.baud, settings_.parity,
                                   settings_.dataBits, settings_.stopBits);
    if (!ctx || modbus_connect(ctx) == -1) {
        const int err = errno;
        if (ctx)
            modbus_free(ctx);
        openError_ = "Cannot open serial device " + device + ": " + SystemText(err);
        return E_FAIL;
    }
    ctx_ = ctx;
    device_ = device;
    quietFrom_ = std::chrono::steady_clock::now();
    drainFirst_ = false;

    if (settings_.rs485 && modbus_rtu_set_serial_mode(ctx_, MODBUS_RTU_RS485) == -1) {
        // The line stays usable (an adapter may switch direction by itself); say why anyway.
        rs485Error_ = "Cannot switch serial device " + device + " to RS-485 mode: " + SystemText(errno);
        return E_FAIL;
    }
    return S_OK;
}

bool CommServerR::LinkReady()
{
    // A line that hung up while nobody used it (the adapter pulled out and plugged in again
    // between two commands) is let go before this request, which then goes out on the device
    // opened again instead of failing on the dead handle.
    if (ctx_ && RtuLineHungUp(ctx_))
        LetLineGo(kLineHungUp);
    // A link let go after a hang-up, or whose device could not be opened, is opened again here,
    // with the settings of the last ConfigureLink: a device plugged in again (or for the first
    // time) serves this request without a visit to the settings window.
    if (!ctx_ && configured_)
        OpenLink();
    if (ctx_)
        return true;
    lastError_ = openError_.empty() ? "The link is not configured" : openError_;
    return false;
}

void CommServerR::LetLineGo(int error)
{
    lineLost_ = "the serial device " + device_ + " hung up (" + SystemText(error) + ")";
    CloseLink();
}

int CommServerR::Exchange(const std::vector<uint8_t>& request, size_t answerLength, int timeoutMs,
                          std::vector<uint8_t>* answer)
{
    const int ms = timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs;
    const RtuTiming timing = TimingFor(settings_);
    if (drainFirst_) {
        // The last attempt failed: the rest of its answer may still be on its way. Bounded, so
        // a line that never falls quiet holds the caller no longer than one more attempt.
        const int drained = RtuDrain(ctx_, timer_, timing,
                                     std::chrono::steady_clock::now() + std::chrono::milliseconds(ms) +
                                         WireTime(timing, 256));
        drainFirst_ = false;
        quietFrom_ = std::chrono::steady_clock::now();
        if (drained != 0)
            return drained;
    }
    // The slaves see the end of a frame only after this much silence on the line. After a taken
    // answer it has passed already (the receiver waited for it), so the request goes out at once.
    timer_.SleepUntil(quietFrom_ + timing.interFrame);
    // Whatever came in since (noise, a very late answer) must not be taken for this answer.
    if (modbus_flush(ctx_) == -1 && IsDeadLine(errno))
        return errno;
    RtuResult result = RtuTransact(ctx_, timer_, request, answerLength, std::chrono::milliseconds(ms), timing);
    // An answer that ended (taken, or the slave's refusal) was followed by the whole silence
    // already, counted from its last byte; after any other failure the drain before the next
    // request sees to it.
    const bool answered = result.error == 0 || IsSlaveException(result.error);
    quietFrom_ = answered ? result.lastByte : std::chrono::steady_clock::now();
    drainFirst_ = !answered;
    *answer = std::move(result.answer);
    return result.error;
}

HRESULT CommServerR::ReadRegisters(const char*, int slaveAddress, int kind, int startRegister,
                                   int count, int functionCode, int timeoutMs, int attempts,
                                   Variant* answer, int)
{
    if (!answer)
        return E_POINTER;
    *answer = NoAnswer();
    lastError_.clear();

    if (kind != kLinkKindModbusRtu || (functionCode != 3 && functionCode != 4) || count < 1 ||
        count > kMaxReadCount || startRegister < 0 || startRegister + count > 65536 ||
        !IsUnicastAddress(slaveAddress)) {
        lastError_ = "Invalid read request";
        return E_INVALIDARG;
    }
    if (!LinkReady())
        return E_FAIL;
    lastError_.clear();

    const std::vector<uint8_t> request = {static_cast<uint8_t>(slaveAddress), static_cast<uint8_t>(functionCode),
                                          static_cast<uint8_t>(startRegister >> 8), static_cast<uint8_t>(startRegister),
                                          static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    // Slave, function, byte count, the registers, CRC.
    const size_t answerLength = 5 + 2 * static_cast<size_t>(count);
    int err = 0;
    for (int attempt = 0, n = AttemptCount(attempts); attempt < n; ++attempt) {
        std::vector<uint8_t> got;
        err = Exchange(request, answerLength, timeoutMs, &got);
        if (err == 0) {
            Variant full = Variant::ByteArray(2 * count + 2);
            for (int i = 0; i < 2 * count; ++i)
                full.Put(i, got[static_cast<size_t>(3 + i)]);
            *answer = std::move(full);
            return S_OK;
        }
        if (IsSlaveException(err))
            break;
        if (IsDeadLine(err)) {
            // Another attempt on a dead handle would fail the same way at once; let it go.
            LetLineGo(err);
            lastError_ = "No answer from slave " + std::to_string(slaveAddress) + ": " + lineLost_;
            return E_FAIL;
        }
    }
    lastError_ = "No answer from slave " + std::to_string(slaveAddress) + ": " + SystemText(err);
    return E_FAIL;
}

HRESULT CommServerR::WriteRegisters(const char*, int slaveAddress, int kind, int startRegister,
                                    int count, int timeoutMs, const Variant& data, int attempts,
                                    int* status, int, int functionCode)
{
    if (!status)
        return E_POINTER;
    *status = 0;
    lastError_.clear();

    if (kind != kLinkKindModbusRtu || functionCode != 16 || count < 1 || count > kMaxWriteCount ||
        startRegister < 0 || startRegister + count > 65536 || !IsUnicastAddress(slaveAddress) ||
        !data.IsArray() || data.HighBound() < 2 * count) {
        lastError_ = "Invalid write request";
        return E_INVALIDARG;
    }
    if (!LinkReady())
        return E_FAIL;
    lastError_.clear();

    std::vector<uint8_t> request = {static_cast<uint8_t>(slaveAddress), 16,
                                    static_cast<uint8_t>(startRegister >> 8), static_cast<uint8_t>(startRegister),
                                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count),
                                    static_cast<uint8_t>(2 * count)};
    for (int i = 0; i < 2 * count; ++i)
        request.push_back(data.Get(i));

    int err = 0;
    for (int attempt = 0, n = AttemptCount(attempts); attempt < n; ++attempt) {
        std::vector<uint8_t> got;
        // Slave, function, start and count repeated, CRC.
        err = Exchange(request, 8, timeoutMs, &got);
        if (err == 0 && !std::equal(request.begin() + 2, request.begin() + 6, got.begin() + 2))
            err = EMBBADDATA;   // confirms some other write
        if (err == 0) {
            *status = 1;
            return S_OK;
        }
        if (IsSlaveException(err))
            break;
        if (IsDeadLine(err)) {
            LetLineGo(err);
            lastError_ = "Slave " + std::to_string(slaveAddress) + " did not confirm the write: " + lineLost_;
            return E_FAIL;
        }
    }
    lastError_ = "Slave " + std::to_string(slaveAddress) + " did not confirm the write: " + SystemText(err);
    return E_FAIL;
}

HRESULT CommServerR::CreateSettingsWindow(HWND* handle, const char*, const char*, int)
{
    if (!handle)
        return E_POINTER;
    lastError_.clear();
    // Always a new panel; one still handed out is replaced.
    panel_.reset();
    const std::string device = !device_.empty() ? device_
                               : committedDevice_ ? *committedDevice_
                                                  : ReadDeviceSetting();
    panel_ = std::make_unique<SettingsPanel>(settings_, device);
    *handle = panel_->Handle();
    return S_OK;
}

HRESULT CommServerR::CloseSettingsWindow()
{
    lastError_.clear();
    panel_.reset();
    return S_OK;
}

HRESULT CommServerR::QueryLinkConfig(int kind, Variant* config)
{
    if (!config)
        return E_POINTER;
    lastError_.clear();
    if (kind != kLinkKindModbusRtu) {
        *config = Variant();
        return E_INVALIDARG;
    }
    // The panel's edits while it is open, else what the link runs with.
    const LinkConfigBytes bytes = panel_ ? EncodeLinkConfig(panel_->Edited()) : config_;
    Variant out = Variant::ByteArray(kLinkConfigSize);
    for (int i = 0; i < kLinkConfigSize; ++i)
        out.Put(i, bytes[static_cast<size_t>(i)]);
    *config = std::move(out);
    return S_OK;
}
