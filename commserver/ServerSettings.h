#pragma once
// The register server's own settings: the serial device path in "CommServer.ini" beside the
// executable (section [Modbus_RS232], key Device), read and written with the program's TIniFile,
// and the serial devices the machine offers.
#include <string>
#include <vector>

constexpr const char* kServerSettingsFile = "CommServer.ini";
constexpr const char* kServerSettingsSection = "Modbus_RS232";
constexpr const char* kDeviceKey = "Device";

// Full path of "CommServer.ini" in the application folder.
std::string ServerSettingsPath();

// The configured device path; empty when the file, the section or the key is missing.
std::string ReadDeviceSetting();
// Writes Device=path into the file, keeping every other line; an empty path removes every
// Device line of the section, so that no lookup finds one. The file is replaced whole, so a
// failure leaves it as it was; then the result is false and `why` (when given) says why.
bool WriteDeviceSetting(const std::string& path, std::string* why = nullptr);

// Serial devices found in the device folder (ttyS*, ttyUSB*, ttyACM*), sorted by kind, then by
// number, so ttyS2 comes before ttyS10.
std::vector<std::string> FindSerialDevices();
std::vector<std::string> FindSerialDevicesIn(const std::string& folder);
// The folder searched for serial devices: /dev, or another one for tests ("" restores /dev).
void SetSerialDeviceFolder(const std::string& folder);
