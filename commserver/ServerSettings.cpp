#include "commserver/ServerSettings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/WinApi.h"

namespace {

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "[Name]" gives "name" (lower case); anything else gives an empty string.
std::string SectionOf(const std::string& line)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return {};
    const auto close = t.find(']');
    if (close == std::string::npos)
        return {};
    return Lower(Trim(t.substr(1, close - 1)));
}

bool IsSectionLine(const std::string& line)
{
    const std::string t = Trim(line);
    return !t.empty() && t.front() == '[' && t.find(']') != std::string::npos;
}

// The key of a "key=value" line, lower case; empty for comments and other lines.
std::string KeyOf(const std::string& line)
{
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return {};
    const auto eq = t.find('=');
    if (eq == std::string::npos)
        return {};
    return Lower(Trim(t.substr(0, eq)));
}

std::vector<std::string> ReadLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string ReadIniValue(const std::string& file, const std::string& section, const std::string& key)
{
    const std::string wantedSection = Lower(section);
    const std::string wantedKey = Lower(key);
    bool inSection = false;
    for (const std::string& line : ReadLines(file)) {
        if (IsSectionLine(line)) {
            inSection = SectionOf(line) == wantedSection;
            continue;
        }
        if (!inSection || KeyOf(line) != wantedKey)
            continue;
        std::string value = Trim(line.substr(line.find('=') + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

bool WriteIniValue(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value)
{
    std::vector<std::string> lines = ReadLines(file);
    const std::string wantedSection = Lower(section);
    const std::string wantedKey = Lower(key);
    const std::string newLine = key + "=" + value;

    // Find the section, then the key inside it (first match wins, as in lookups).
    size_t sectionLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsSectionLine(lines[i]) && SectionOf(lines[i]) == wantedSection) {
            sectionLine = i;
            break;
        }

    if (sectionLine == lines.size()) {
        if (!value.empty()) {
            if (!lines.empty() && !Trim(lines.back()).empty())
                lines.push_back("");
            lines.push_back("[" + section + "]");
            lines.push_back(newLine);
        }
    } else {
        size_t end = sectionLine + 1;
        while (end < lines.size() && !IsSectionLine(lines[end]))
            ++end;
        size_t keyLine = end;
        for (size_t i = sectionLine + 1; i < end; ++i)
            if (KeyOf(lines[i]) == wantedKey) {
                keyLine = i;
                break;
            }
        if (keyLine != end) {
            if (value.empty())
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keyLine));
            else
                lines[keyLine] = newLine;
        } else if (!value.empty()) {
            // After the section's last non-blank line, so a blank separator stays in place.
            size_t at = end;
            while (at > sectionLine + 1 && Trim(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), newLine);
        }
    }

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const std::string& line : lines)
        out << line << '\n';
    return static_cast<bool>(out.flush());
}

std::string ServerSettingsPath() { return ApplicationFile(kServerSettingsFile); }

std::string ReadDeviceSetting()
{
    return ReadIniValue(ServerSettingsPath(), kServerSettingsSection, kDeviceKey);
}

bool WriteDeviceSetting(const std::string& path)
{
    return WriteIniValue(ServerSettingsPath(), kServerSettingsSection, kDeviceKey, Trim(path));
}

namespace {

std::string& DeviceFolder()
{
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
    for (const auto& entry : std::filesystem::directory_iterator(devFolder, ec)) {
        const std::string name = entry.path().filename().string();
        for (int k = 0; k < 3; ++k) {
            const std::string prefix = kinds[k];
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string digits = name.substr(prefix.size());
            if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
                continue;
            found.push_back({k, std::stol(digits), entry.path().string()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    std::vector<std::string> paths;
    for (const Found& f : found)
        paths.push_back(f.path);
    return paths;
}
