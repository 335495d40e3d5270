#pragma once
// The register server interface. The program calls these operations synchronously; success of
// a request is judged only by its out values (the answer's upper bound, the write status), never
// by the returned HRESULT.
#include <functional>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/win/Handles.h"

class ICommServerR : public IUnknownRef {
public:
    // Called once after creation; the byte is an out value nobody reads.
    virtual HRESULT InitializeServer(unsigned char* out) = 0;
    virtual HRESULT PrepareSettings(int kind, const char* settingName, const char* otherName) = 0;
    virtual HRESULT CommitSettings(int kind, const char* settingName, const char* otherName, int* out) = 0;
    // Applies the link configuration bytes (elements 0..upper bound - 1 of the array).
    virtual HRESULT ConfigureLink(const Variant& config, const char* settingName, int kind) = 0;
    // Function code 3. Answer: upper bound 2*count + 2 when complete (register bytes high byte
    // first, then trailing bytes), upper bound 0 when nothing usable came back.
    virtual HRESULT ReadRegisters(const char* text, int slaveAddress, int kind, int startRegister,
                                  int count, int functionCode, int timeoutMs, int attempts,
                                  Variant* answer, int flag) = 0;
    // Function code 16. Data: upper bound 2*count (register bytes high byte first, then a 0).
    // Status is written on every call: 1 when the controller confirmed the write.
    virtual HRESULT WriteRegisters(const char* text, int slaveAddress, int kind, int startRegister,
                                   int count, int timeoutMs, const Variant& data, int attempts,
                                   int* status, int flag, int functionCode) = 0;
    // Hands out the server's own settings panel, a window that can be re-parented.
    virtual HRESULT CreateSettingsWindow(HWND* handle, const char* settingName, const char* otherName, int flags) = 0;
    virtual HRESULT CloseSettingsWindow() = 0;
    // The configuration bytes after the user's edits in the settings panel.
    virtual HRESULT QueryLinkConfig(int kind, Variant* config) = 0;

    // Why the last operation failed, for the one message the program shows when the link
    // cannot be opened; empty when it did not fail.
    virtual std::string LastErrorText() const = 0;

    // Why the serial device could not be opened, while the link stays closed for that reason:
    // every request tries to open it again, and the program tells the user once per outage.
    // Empty while the link is open, and after a hang-up until a request has tried the device
    // again. A server without a device of its own never has a reason.
    virtual std::string OpenErrorText() const { return std::string(); }
};

// Class context flags of the creation call.
constexpr int CLSCTX_INPROC_SERVER = 0x1;
constexpr int CLSCTX_LOCAL_SERVER = 0x4;
constexpr int CLSCTX_REMOTE_SERVER = 0x10;
constexpr int CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Creates a CommServerR instance with one reference owned by the caller. Tests replace the
// factory with one that makes a double; an empty factory restores the real server.
using CommServerFactory = std::function<HRESULT(int clsctx, ICommServerR** out)>;
HRESULT CoCreateCommServerR(int clsctx, ICommServerR** out);
void SetCommServerFactory(CommServerFactory factory);
