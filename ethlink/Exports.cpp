// The plug-in's C exports: the only symbols the library shows a host (see exports.map).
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

// Unloading the library closes what is still open; the panels are freed only while the host's
// widget application still runs on this thread, and nothing whose code goes with the library
// stays in that application.
struct Unload {
    ~Unload()
    {
        ethlink::ReleasePanelsAtUnload();
        ReleaseApplicationTies();
        ethlink::CloseAllSockets();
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
