// Link start-up, the link settings window and "Bank.cfg".
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calivo/Unit1.h"
#include "calivo/Unit4.h"
#include "calivo/link/NullCommServer.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/LinkOutage.h"
#include "platform/file/AtomicFile.h"
#include "platform/win/WinApi.h"

namespace {

std::string BankConfigPath() { return ApplicationFolder() + "Bank.cfg"; }

std::string ErrorText(HRESULT hr)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    std::string text = "The register server could not be created (error " + std::string(buf) + ").";
    if (hr == E_INVALIDARG) text += " One or more arguments are invalid.";
    return text;
}

} // namespace

void TForm1::InitCommLink()
{
    LinkConfigBlock.fill(0);
    CreateCommServer();
    LoadBankConfig();
    ApplyLinkConfig();
}

void TForm1::CreateCommServer()
{
    ICommServerR* server = nullptr;
    HRESULT hr = CoCreateCommServerR(CLSCTX_SERVER, &server);
    if (hr == E_INVALIDARG) hr = CoCreateCommServerR(CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, &server);
    if (FAILED(hr) || !server) {
        MessageBox(nullptr, ErrorText(hr), "Error", MB_OK | MB_ICONERROR);
        // Every later request goes through the interface without a test of its own: a server
        // that answers nothing lets the scan and the connection check report the failure.
        server = new NullCommServer();
        server->AddRef();
    }
    ServerInterface.Attach(server);
    ServerInterface->AddRef();   // the program holds two references until it closes
    serverReleased_ = false;
    unsigned char initialised = 0;
    ServerInterface->InitializeServer(&initialised);
}

void TForm1::LoadBankConfig()
{
    std::ifstream in(BankConfigPath(), std::ios::binary);
    if (!in) {
        const unsigned char defaults[6] = {0, 3, 0, 2, 3, 0};
        std::copy(std::begin(defaults), std::end(defaults), LinkConfigBlock.begin());
        return;
    }
    in.read(reinterpret_cast<char*>(LinkConfigBlock.data()), 1000);
}

void TForm1::ApplyLinkConfig()
{
    Variant config = VarArrayCreateBytes(0, 10);
    for (int i = 0; i < 10; ++i) config.Put(i, LinkConfigBlock[static_cast<size_t>(i)]);
    HRESULT hr = ServerInterface->ConfigureLink(config, "Modbus_RS232", 6);
    bool told = false;
    if (FAILED(hr)) {
        std::string reason = ServerInterface->LastErrorText();
        told = !reason.empty();
        if (told) MessageBox(nullptr, reason, "Error", MB_OK | MB_ICONERROR);
    }
    // This box is the one for an outage that starts with the program.
    NoteLinkOutageTold(ServerInterface.get(), told);
    Sleep(100);
}

void TForm1::ReleaseCommServer()
{
    if (serverReleased_ || !ServerInterface) return;
    serverReleased_ = true;
    ServerInterface->Release();   // the extra reference taken at creation
    ServerInterface.Reset();
}

void TForm1::Setup1Click(TObject*)
{
    // Saving the settings opens the line anew, under a command that may be waiting for an answer.
    if (CommandSequence::AnyRunning()) return;
    Form4->ShowModal();
}

void TForm4::PrepareLinkSettingsWindow()
{
    ICommServerR* server = Form1->ServerInterface.get();
    if (!server) return;
    server->PrepareSettings(6, "SetModbus_RS232", "OtherConfigure");
    if (!Form1->SettingsWindowHandle) {
        HWND handle = nullptr;
        server->CreateSettingsWindow(&handle, "Modbus_RS232", "OtherConfigure", 0);
        Form1->SettingsWindowHandle = handle;
    }
    if (Form1->SettingsWindowHandle) ShowWindow(Form1->SettingsWindowHandle, false);
}

void TForm4::DockLinkSettingsWindow()
{
    HWND panel = Form1->SettingsWindowHandle;
    if (!panel) return;
    SetParent(panel, Panel1);
    SetWindowPos(panel, Panel1->ClientWidth() / 2 - 130, 5, 290, 320);
    ShowWindow(panel, true);
}

void TForm4::ApplyLinkSettings()
{
    ICommServerR* server = Form1->ServerInterface.get();
    if (!server) return;
    panelKeyboard_.clear();
    if (HWND panel = Form1->SettingsWindowHandle) {
        panelKeyboard_ = KeyboardPlace(panel);   // hiding the panel takes the keyboard from it
        ShowWindow(panel, false);
        SetParent(panel, nullptr);
    }
    int committed = 0;
    if (FAILED(server->CommitSettings(6, "Modbus_RS232", "OtherConfigure", &committed))) {
        // The server keeps the device for this run; the user must know it will not be kept.
        std::string reason = server->LastErrorText();
        if (!reason.empty()) MessageBox(nullptr, reason, "Error", MB_OK | MB_ICONERROR);
    }
    Variant config;
    server->QueryLinkConfig(6, &config);
    if (VarIsArray(config)) {
        HRESULT hr = server->ConfigureLink(config, "Modbus_RS232", 6);
        bool told = false;
        if (FAILED(hr)) {
            std::string reason = server->LastErrorText();
            told = !reason.empty();
            if (told) MessageBox(nullptr, reason, "Error", MB_OK | MB_ICONERROR);
        }
        NoteLinkOutageTold(server, told);
        const int n = std::min(VarArrayHighBound(config), 1000);
        for (int i = 0; i < n; ++i) Form1->LinkConfigBlock[static_cast<size_t>(i)] = config.Get(i);
    }
    SaveLinkConfigFile();
    server->CloseSettingsWindow();
    Form1->SettingsWindowHandle = nullptr;
}

void TForm4::SaveLinkConfigFile()
{
    // The whole file is replaced at once, so a full disk or a failed write keeps the previous
    // settings intact instead of leaving a short or zero-filled file that would decode as another
    // baud rate at the next start. Bytes beyond the first 1000 of a longer file are carried over.
    const std::string path = BankConfigPath();
    std::string contents(reinterpret_cast<const char*>(Form1->LinkConfigBlock.data()), 1000);
    std::string reason;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::ifstream old(path, std::ios::binary);
        if (old && old.seekg(1000)) {
            std::ostringstream tail;
            tail << old.rdbuf();
            contents += tail.str();
        }
        if (!old || old.bad()) reason = "the file cannot be read";
    }
    if (reason.empty()) {
        FileWriteResult written = WriteFileAtomically(path, contents);
        if (written) return;
        reason = written.Error;
    }
    // The block keeps the new configuration for the rest of the run.
    MessageBox(nullptr, "The link settings were not saved: cannot write " + path + " (" + reason + ").",
               "Error", MB_OK | MB_ICONERROR);
}
