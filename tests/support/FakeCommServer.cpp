/*
 * Implements the fake server's calls, each of which first appends a Call to Calls so that tests
 * can check the order of requests. Reads and writes work on Registers, shaped by SilentRegisters,
 * ShapeRead and WriteStatus, while the link, settings and panel calls answer with the fields a
 * test has set. FakeServerInstaller keeps one reference of its own and installs a factory that
 * gives the server out with another reference, until it is destroyed.
 */
#include "tests/support/FakeCommServer.h"

namespace {
FakeCommServer::Call Op(const char* name)
{
    FakeCommServer::Call c;
    c.Op = name;
    return c;
}
} // namespace

std::vector<FakeCommServer::Call> FakeCommServer::CallsOf(const std::string& op) const
{
    std::vector<Call> out;
    for (const auto& c : Calls)
        if (c.Op == op) out.push_back(c);
    return out;
}

std::vector<int> FakeCommServer::ReadStarts(int slave) const
{
    std::vector<int> out;
    for (const auto& c : Calls)
        if (c.Op == "Read" && (slave < 0 || c.Slave == slave)) out.push_back(c.Start);
    return out;
}

HRESULT FakeCommServer::InitializeServer(unsigned char* out)
{
    Calls.push_back(Op("Init"));
    if (out) *out = 0;
    return S_OK;
}

HRESULT FakeCommServer::PrepareSettings(int, const char*, const char*)
{
    Calls.push_back(Op("Prepare"));
    return S_OK;
}

HRESULT FakeCommServer::CommitSettings(int, const char*, const char*, int* out)
{
    Calls.push_back(Op("Commit"));
    if (out) *out = 1;
    return CommitResult;
}

HRESULT FakeCommServer::ConfigureLink(const Variant& config, const char*, int)
{
    Call c = Op("Configure");
    if (config.IsArray()) c.Bytes = config.Bytes();
    Calls.push_back(c);
    return ConfigureResult;
}

HRESULT FakeCommServer::ReadRegisters(const char*, int slave, int, int start, int count, int, int,
                                      int attempts, Variant* answer, int)
{
    // The record is pushed before the answer is built, so a ShapeRead that inspects Calls already
    // sees this read.
    Call c{"Read", slave, start, count, attempts, {}};
    Calls.push_back(c);
    auto it = Registers.find(slave);
    int bound = 0;
    if (it != Registers.end()) {
        // A full answer is two bytes per register plus two; for example, count 3 gives a bound of
        // 8. One silent register anywhere in the range silences the whole read.
        bound = 2 * count + 2;
        const auto& silent = SilentRegisters[slave];
        for (int r = start; r < start + count; ++r)
            if (silent.count(r)) bound = 0;
    }
    if (ShapeRead) bound = ShapeRead(c, bound);
    Variant v = Variant::ByteArray(bound);
    if (it != Registers.end()) {
        // Values go high byte first. A short bound fills only the registers whose low byte index
        // is within it, and registers never set read as 0.
        for (int i = 0; i < count && 2 * i + 1 <= bound; ++i) {
            auto reg = it->second.find(start + i);
            uint16_t value = reg == it->second.end() ? 0 : reg->second;
            v.Put(2 * i, static_cast<uint8_t>(value >> 8));
            v.Put(2 * i + 1, static_cast<uint8_t>(value & 0xFF));
        }
    }
    *answer = v;
    // A bound of 0 (unknown slave, a silent register, or ShapeRead returning 0) makes the read
    // fail.
    return bound ? S_OK : E_FAIL;
}

HRESULT FakeCommServer::WriteRegisters(const char*, int slave, int, int start, int count, int,
                                       const Variant& data, int attempts, int* status, int, int)
{
    Call c{"Write", slave, start, count, attempts, data.IsArray() ? data.Bytes() : std::vector<uint8_t>{}};
    Calls.push_back(c);
    // If WriteStatus confirms a write to a slave with no entry, the store below creates that
    // entry, so the slave answers later reads.
    int st = Registers.count(slave) ? 1 : 0;
    if (WriteStatus) st = WriteStatus(c);
    if (st == 1 && data.IsArray() && data.HighBound() >= 2 * count) {
        for (int i = 0; i < count; ++i)
            Registers[slave][start + i] = static_cast<uint16_t>(data.Get(2 * i) << 8 | data.Get(2 * i + 1));
    }
    if (status) *status = st;
    // The call itself always succeeds, and the outcome is carried only in status.
    return S_OK;
}

HRESULT FakeCommServer::CreateSettingsWindow(HWND* handle, const char*, const char*, int)
{
    Calls.push_back(Op("Create"));
    ++PanelsCreated;
    if (handle) *handle = PanelToHandOut;
    return S_OK;
}

HRESULT FakeCommServer::CloseSettingsWindow()
{
    Calls.push_back(Op("Close"));
    return S_OK;
}

HRESULT FakeCommServer::QueryLinkConfig(int, Variant* config)
{
    Calls.push_back(Op("Query"));
    *config = Variant::FromBytes(QueriedConfig);
    return S_OK;
}

FakeServerInstaller::FakeServerInstaller(FakeCommServer* server) : server_(server)
{
    server_->AddRef();
    // Each hand-out adds a reference for the caller to release, so the installer's own reference
    // keeps the server alive.
    SetCommServerFactory([this](int, ICommServerR** out) {
        server_->AddRef();
        *out = server_;
        return S_OK;
    });
}

FakeServerInstaller::~FakeServerInstaller()
{
    // The factory is cleared before the reference is released, so no later request can receive a
    // released server.
    SetCommServerFactory({});
    server_->Release();
}
