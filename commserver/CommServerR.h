#pragma once
// The register server: ICommServerR over a libmodbus RTU master on a serial device.
// Every call blocks until the exchange is over; the server is used from one thread only.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commserver/Commserver_tlb.h"
#include "commserver/LineTimer.h"
#include "commserver/LinkConfig.h"

struct _modbus;
class SettingsPanel;

// The link kind the program passes with every call: Modbus RTU on a serial line.
constexpr int kLinkKindModbusRtu = 6;
// Highest register count of one read (function code 3) and one write (function code 16).
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;

class CommServerR : public RefCounted<ICommServerR> {
public:
    CommServerR();

    HRESULT InitializeServer(unsigned char* out) override;
    HRESULT PrepareSettings(int kind, const char* settingName, const char* otherName) override;
    HRESULT CommitSettings(int kind, const char* settingName, const char* otherName, int* out) override;
    HRESULT ConfigureLink(const Variant& config, const char* settingName, int kind) override;
    HRESULT ReadRegisters(const char* text, int slaveAddress, int kind, int startRegister, int count,
                          int functionCode, int timeoutMs, int attempts, Variant* answer,
                          int flag) override;
    HRESULT WriteRegisters(const char* text, int slaveAddress, int kind, int startRegister, int count,
                           int timeoutMs, const Variant& data, int attempts, int* status, int flag,
                           int functionCode) override;
    HRESULT CreateSettingsWindow(HWND* handle, const char* settingName, const char* otherName,
                                 int flags) override;
    HRESULT CloseSettingsWindow() override;
    HRESULT QueryLinkConfig(int kind, Variant* config) override;
    std::string LastErrorText() const override { return lastError_; }
    std::string OpenErrorText() const override { return ctx_ ? std::string() : openError_; }

    // What the link runs with: the decoded configuration and the device it opened.
    const LinkSettings& Settings() const { return settings_; }
    const std::string& DevicePath() const { return device_; }
    bool IsOpen() const { return ctx_ != nullptr; }
    // The panel handed out by CreateSettingsWindow, until CloseSettingsWindow; null otherwise.
    SettingsPanel* Panel() const { return panel_.get(); }

    // Slave addresses a request can be sent to: 1 to 247 (0 is broadcast, which never answers).
    static bool IsUnicastAddress(int slaveAddress) { return slaveAddress >= 1 && slaveAddress <= 247; }

protected:
    ~CommServerR() override;

private:
    void CloseLink();
    // Opens the device ChooseDevice picks with the current settings. S_OK; E_FAIL with the
    // reason in openError_ (not opened) or rs485Error_ (opened, but not switched to RS-485).
    HRESULT OpenLink();
    // Before a request: opens the link again when it is closed; false (with lastError_) when it
    // cannot be opened.
    bool LinkReady();
    // The line hung up with `error`: closes the dead handle and keeps why in lineLost_.
    void LetLineGo(int error);
    // Picks the device: the one named in CommServer.ini, else the n-th device found.
    std::string ChooseDevice(std::string* why) const;
    // One attempt: waits for the line's silence, sends, receives (see RtuTransaction.h).
    // Returns 0 with the answer, else the reason.
    int Exchange(const std::vector<uint8_t>& request, size_t answerLength, int timeoutMs,
                 std::vector<uint8_t>* answer);

    _modbus* ctx_ = nullptr;
    LinkSettings settings_;
    LinkConfigBytes config_{};
    std::string device_;
    std::string openError_;   // why the last open failed; empty when it succeeded or was never tried
    std::string rs485Error_;
    std::string lineLost_;    // why the last open line was let go
    bool configured_ = false; // ConfigureLink has given settings: a closed link may be opened again
    std::string lastError_;
    std::chrono::steady_clock::time_point quietFrom_{};   // the silence before a request counts from here
    LineTimer timer_;
    bool drainFirst_ = false;   // the last attempt failed; drain the line before the next
    std::unique_ptr<SettingsPanel> panel_;
    // The device committed from the panel in this run; it holds even when CommServer.ini
    // could not be written.
    std::optional<std::string> committedDevice_;
};
