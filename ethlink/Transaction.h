#pragma once
// One Modbus request over TCP: the host prepares the request whole, the plug-in carries it and
// hands back the response. Sockets are kept between calls, one per channel (opened for the call
// and closed after it, closeAfter set) or one per channel and device index (kept open).
#include <cstdint>

namespace ethlink {

constexpr int kChannelCount = 20;          // channels of the sockets closed after each call
constexpr int kDeviceChannelCount = 4;     // channels of the sockets kept open
constexpr int kDevicesPerChannel = 2048;
constexpr int kAddressTextSize = 20;       // dotted IPv4 text and its terminating zero
constexpr int kReceiveBufferSize = 22700;

// Returns the number of response bytes placed in `buffer`, 0 for every failure.
int RunEthlinkTransaction(int channel, const char* command, char* buffer, const char* ip, int port, int timeoutMs,
                          int requestLength, bool closeAfter, int deviceIndex);

// Closes the channel sockets; the device sockets stay.
void CloseChannelSockets();
// Closes every socket and forgets the device addresses (the library is being unloaded).
void CloseAllSockets();

} // namespace ethlink
