#include "platform/vcl/IniFiles.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::vector<std::string> ReadLines(const std::string& path, bool& exists)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // A UTF-8 byte order mark is not part of the first line.
    if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
    return lines;
}

bool IsSectionHeader(const std::string& trimmed, std::string* name)
{
    if (trimmed.size() < 2 || trimmed.front() != '[') return false;
    size_t close = trimmed.find(']');
    if (close == std::string::npos) return false;
    if (name) *name = Trim(trimmed.substr(1, close - 1));
    return true;
}

} // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const
{
    bool exists = false;
    std::vector<std::string> lines = ReadLines(path_, exists);
    bool inSection = false;
    for (const std::string& raw : lines) {
        std::string line = Trim(raw);
        std::string name;
        if (IsSectionHeader(line, &name)) {
            // The first matching section is the one that counts.
            if (inSection) break;
            inSection = SameText(name, section);
            continue;
        }
        if (!inSection || line.empty() || line[0] == ';') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (!SameText(Trim(line.substr(0, eq)), key)) continue;
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                  (value.front() == '\'' && value.back() == '\'')))
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    std::string s = ReadString(section, key, "");
    if (s.empty()) return def;
    try {
        size_t used = 0;
        long v = s.size() > 2 && (s[0] == '$') ? std::stol(s.substr(1), &used, 16) : std::stol(s, &used, 10);
        if (used != s.size() - (s[0] == '$' ? 1 : 0)) return def;
        return static_cast<int>(v);
    } catch (...) {
        return def;
    }
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    bool exists = false;
    std::vector<std::string> lines = ReadLines(path_, exists);
    int sectionLine = -1, insertAt = -1;
    bool inSection = false, written = false;
    for (size_t i = 0; i < lines.size() && !written; ++i) {
        std::string line = Trim(lines[i]);
        std::string name;
        if (IsSectionHeader(line, &name)) {
            if (inSection) break;
            inSection = SameText(name, section);
            if (inSection) sectionLine = static_cast<int>(i), insertAt = static_cast<int>(i) + 1;
            continue;
        }
        if (!inSection) continue;
        if (!line.empty()) insertAt = static_cast<int>(i) + 1;
        if (line.empty() || line[0] == ';') continue;
        size_t eq = line.find('=');
        if (eq != std::string::npos && SameText(Trim(line.substr(0, eq)), key)) {
            lines[i] = Trim(line.substr(0, eq)) + "=" + value;
            written = true;
        }
    }
    if (!written) {
        if (sectionLine < 0) {
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
            lines.push_back("[" + section + "]");
            lines.push_back(key + "=" + value);
        } else {
            lines.insert(lines.begin() + insertAt, key + "=" + value);
        }
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& l : lines) out << l << "\r\n";
    return static_cast<bool>(out);
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}
