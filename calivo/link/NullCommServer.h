#pragma once
// The register server the program keeps when the real one cannot be created: it accepts every
// call and answers nothing, so reads come back empty and writes unconfirmed.
#include "commserver/Commserver_tlb.h"

class NullCommServer : public RefCounted<ICommServerR> {
public:
    HRESULT InitializeServer(unsigned char* out) override
    {
        if (out) *out = 0;
        return S_OK;
    }
    HRESULT PrepareSettings(int, const char*, const char*) override { return S_OK; }
    HRESULT CommitSettings(int, const char*, const char*, int*) override { return S_OK; }
    HRESULT ConfigureLink(const Variant&, const char*, int) override { return S_OK; }
    HRESULT ReadRegisters(const char*, int, int, int, int, int, int, int, Variant* answer, int) override
    {
        if (answer) *answer = Variant::ByteArray(0);
        return E_FAIL;
    }
    HRESULT WriteRegisters(const char*, int, int, int, int, int, const Variant&, int, int* status, int, int) override
    {
        if (status) *status = 0;
        return E_FAIL;
    }
    HRESULT CreateSettingsWindow(HWND* handle, const char*, const char*, int) override
    {
        if (handle) *handle = nullptr;
        return E_FAIL;
    }
    HRESULT CloseSettingsWindow() override { return S_OK; }
    HRESULT QueryLinkConfig(int, Variant* config) override
    {
        if (config) config->Clear();
        return E_FAIL;
    }
    std::string LastErrorText() const override { return std::string(); }
};
