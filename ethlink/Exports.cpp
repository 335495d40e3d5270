// The plug-in's C exports: the only symbols the library shows a host (see exports.map).
#include <cstdio>
#include <cstring>
#include <string>

#include "ethlink/Framing.h"
#include "ethlink/TCPMainForm.h"
#include "ethlink/Transaction.h"
#include "platform/vcl/ApplicationTies.h"

#define ETHLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Hosts pass booleans in a 32-bit argument whose upper bytes may hold anything.
bool LowByte(int value) { return (value & 0xFF) != 0; }

// What a file browser or `strings` shows of the library.
[[gnu::used]] const char kVersionInfo[] =
    "FileDescription=Ethlink DLL;ProductName=Ethlink DLL;FileVersion=1.0.0.0;ProductVersion=1.0.0.0";

// Unloading the library closes its sockets. A host that freed its panels (DeleteTCPFormHandle)
// has nothing of the library's left in its application by then, so it may unload from any
// thread. Panels still there are freed, with the widget layer's ties to the application, only on
// the host's widget thread: another thread may not touch that application's objects, so they are
// left, and the host will fail once it reaches them; it is told why now rather than never.
struct Unload {
    ~Unload()
    {
        const bool panelsFreed = ethlink::ReleasePanelsAtUnload();
        const bool tiesFreed = ReleaseApplicationTies();
        ethlink::CloseAllSockets();
        if (!panelsFreed || !tiesFreed)
            std::fputs("libEthlink: unloaded off the host's widget thread with its panels left; call "
                       "DeleteTCPFormHandle on that thread first\n",
                       stderr);
    }
} unload;

} // namespace

ETHLINK_EXPORT void* GetTCPFormHandle(int slot, int virtualGateway)
{
    return ethlink::CreatePanel(slot, virtualGateway != 0);
}

ETHLINK_EXPORT void DeleteTCPFormHandle() { ethlink::DeletePanels(); }

ETHLINK_EXPORT void SetTCPConfigure(int slot, int useDefault, const char* configuration)
{
    const std::string text = configuration
                                 ? std::string(configuration, ::strnlen(configuration, ethlink::kConfigurationBufferSize))
                                 : std::string();
    ethlink::ApplyConfiguration(slot, LowByte(useDefault), text);
}

ETHLINK_EXPORT int UpdataTCPConfigure(int slot, char* configuration, short* length)
{
    return ethlink::UpdateConfiguration(slot, configuration, length);
}

ETHLINK_EXPORT void CloseSocketList() { ethlink::CloseChannelSockets(); }

ETHLINK_EXPORT int ConnectEthlink(int channel, const char* command, char* buffer, const char* ip, int port,
                                  int timeoutMs, int requestLength, int closeAfter, int deviceIndex)
{
    return ethlink::RunEthlinkTransaction(channel, command, buffer, ip, port, timeoutMs, requestLength,
                                          LowByte(closeAfter), deviceIndex);
}
