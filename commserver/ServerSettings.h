#pragma once
// The register server's own settings: the serial device path in "CommServer.ini" beside the
// executable (section [Modbus_RS232], key Device), and the serial devices the machine offers.
#include <string>
#include <vector>

constexpr const char* kServerSettingsFile = "CommServer.ini";
constexpr const char* kServerSettingsSection = "Modbus_RS232";
constexpr const char* kDeviceKey = "Device";

// Full path of "CommServer.ini" in the application folder.
std::string ServerSettingsPath();

// The configured device path; empty when the file, the section or the key is missing.
std::string ReadDeviceSetting();
// Writes Device=path into the file, keeping every other line; an empty path removes the key.
// Returns false when the file cannot be written.
bool WriteDeviceSetting(const std::string& path);

// Lower-level forms on an explicit file, for the two functions above and for tests.
std::string ReadIniValue(const std::string& file, const std::string& section, const std::string& key);
bool WriteIniValue(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value);

// Serial devices found in the device folder (ttyS*, ttyUSB*, ttyACM*), sorted by kind, then by
// number, so ttyS2 comes before ttyS10.
std::vector<std::string> FindSerialDevices();
std::vector<std::string> FindSerialDevicesIn(const std::string& folder);
// The folder searched for serial devices: /dev, or another one for tests ("" restores /dev).
void SetSerialDeviceFolder(const std::string& folder);
