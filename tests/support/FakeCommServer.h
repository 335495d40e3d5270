#pragma once
// An in-memory register server for tests of program logic: holds registers per slave address,
// can stay silent or answer short for chosen requests, and records every call in order.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commserver/Commserver_tlb.h"

class FakeCommServer : public RefCounted<ICommServerR> {
public:
    struct Call {
        std::string Op;   // "Read", "Write", "Configure", "Prepare", "Commit", "Create", "Close", "Query", "Init"
        int Slave = 0;
        int Start = 0;
        int Count = 0;
        int Attempts = 0;
        std::vector<uint8_t> Bytes;   // configuration or written data as passed
    };

    // Register values per slave; a slave with no entry does not answer.
    std::map<int, std::map<int, uint16_t>> Registers;
    // Individual registers that never answer, per slave.
    std::map<int, std::set<int>> SilentRegisters;
    // When set, decides the upper bound of a read answer (e.g. short answers): given the call and
    // the complete upper bound, returns the bound to give (0 = no answer).
    std::function<int(const Call&, int complete)> ShapeRead;
    // Status to give writes to answering slaves (1 confirms).
    std::function<int(const Call&)> WriteStatus;
    std::vector<Call> Calls;

    // Link configuration and settings panel behaviour.
    std::vector<uint8_t> QueriedConfig;   // what QueryLinkConfig answers (empty: no array)
    HRESULT ConfigureResult = S_OK;
    HRESULT CommitResult = S_OK;   // E_FAIL stands for settings the server could not save
    std::string ErrorText;
    int PanelsCreated = 0;
    HWND PanelToHandOut = nullptr;   // the panel CreateSettingsWindow gives (null: none)

    void SetRegister(int slave, int reg, uint16_t value) { Registers[slave][reg] = value; }
    std::vector<Call> CallsOf(const std::string& op) const;
    // Registers read so far at a slave, in order (start register of each read).
    std::vector<int> ReadStarts(int slave = -1) const;

    HRESULT InitializeServer(unsigned char* out) override;
    HRESULT PrepareSettings(int, const char*, const char*) override;
    HRESULT CommitSettings(int, const char*, const char*, int* out) override;
    HRESULT ConfigureLink(const Variant& config, const char*, int) override;
    HRESULT ReadRegisters(const char*, int slave, int, int start, int count, int, int, int attempts,
                          Variant* answer, int) override;
    HRESULT WriteRegisters(const char*, int slave, int, int start, int count, int, const Variant& data,
                           int attempts, int* status, int, int) override;
    HRESULT CreateSettingsWindow(HWND* handle, const char*, const char*, int) override;
    HRESULT CloseSettingsWindow() override;
    HRESULT QueryLinkConfig(int, Variant* config) override;
    std::string LastErrorText() const override { return ErrorText; }
};

// Installs a factory that hands out `server` (keeping one reference of its own) while alive.
class FakeServerInstaller {
public:
    explicit FakeServerInstaller(FakeCommServer* server);
    ~FakeServerInstaller();
    FakeCommServer* Server() const { return server_; }

private:
    FakeCommServer* server_;
};
