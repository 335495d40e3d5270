/*
 * Reads and writes the device entry of the server's settings file next to the application, and
 * lists the serial devices in a folder. FindSerialDevices lists the folder held by
 * SetSerialDeviceFolder, which is "/dev" until changed. Only names made of ttyS, ttyUSB or ttyACM
 * followed by digits are listed.
 */
#include "commserver/ServerSettings.h"

#include <algorithm>
#include <filesystem>

#include "platform/vcl/IniFiles.h"
#include "platform/win/WinApi.h"

namespace {

// A string of only blanks gives an empty string.
std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

} // namespace

std::string ServerSettingsPath() { return ApplicationFile(kServerSettingsFile); }

std::string ReadDeviceSetting()
{
    return TIniFile(ServerSettingsPath()).ReadString(kServerSettingsSection, kDeviceKey, "");
}

bool WriteDeviceSetting(const std::string& path, std::string* why)
{
    TIniFile ini(ServerSettingsPath());
    const std::string device = Trim(path);
    // An empty or all-blank path removes the key instead of storing an empty value, so
    // ReadDeviceSetting falls back to its "" default.
    const bool ok = device.empty() ? ini.DeleteKey(kServerSettingsSection, kDeviceKey)
                                   : ini.WriteString(kServerSettingsSection, kDeviceKey, device);
    // The file's last error text is handed back whether or not the write succeeded.
    if (why)
        *why = ini.LastError();
    return ok;
}

namespace {

std::string& DeviceFolder()
{
    // One folder shared by every caller; SetSerialDeviceFolder("") puts "/dev" back.
    static std::string folder = "/dev";
    return folder;
}

} // namespace

void SetSerialDeviceFolder(const std::string& folder) { DeviceFolder() = folder.empty() ? "/dev" : folder; }

std::vector<std::string> FindSerialDevices() { return FindSerialDevicesIn(DeviceFolder()); }

std::vector<std::string> FindSerialDevicesIn(const std::string& devFolder)
{
    static const char* const kinds[] = {"ttyS", "ttyUSB", "ttyACM"};
    struct Found {
        int kind;
        long number;
        std::string path;
    };
    std::vector<Found> found;
    std::error_code ec;
    // Using the error_code form, a missing or unreadable folder ends the loop without throwing and
    // gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(devFolder, ec)) {
        const std::string name = entry.path().filename().string();
        for (int k = 0; k < 3; ++k) {
            const std::string prefix = kinds[k];
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string digits = name.substr(prefix.size());
            // At most six digits, so the std::stol call below cannot overflow; a bare prefix such
            // as "ttyS" was already skipped above.
            if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
                continue;
            found.push_back({k, std::stol(digits), entry.path().string()});
        }
    }
    // Orders by kind, then numerically, so ttyS2 comes before ttyS10 and every ttyS before any
    // ttyUSB or ttyACM.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    std::vector<std::string> paths;
    for (const Found& f : found)
        paths.push_back(f.path);
    return paths;
}
