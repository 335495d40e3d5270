#include "platform/vcl/IniFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/file/AtomicFile.h"

// The file as lines, with what a rewrite must keep: its line ending and its byte order mark.
struct TIniFile::Text {
    std::vector<std::string> lines;
    std::string eol = "\r\n";
    bool bom = false;
};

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

std::vector<std::string> ReadLines(const std::string& path, bool& exists, std::string* eol = nullptr,
                                   bool* bom = nullptr, bool* unreadable = nullptr)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    // A file that is there but cannot be read must not be rewritten from nothing.
    std::error_code ec;
    if (unreadable) *unreadable = !exists && std::filesystem::exists(path, ec);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        // A file written with bare line feeds keeps them when it is rewritten.
        if (first && eol && !in.eof()) *eol = cr ? "\r\n" : "\n";
        first = false;
        lines.push_back(line);
    }
    if (unreadable && in.bad()) *unreadable = true;
    // A UTF-8 byte order mark is not part of the first line.
    if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) {
        lines[0].erase(0, 3);
        if (bom) *bom = true;
    }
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
    Text text;
    bool unreadable = false;
    text.lines = ReadLines(path_, exists, &text.eol, &text.bom, &unreadable);
    if (unreadable) {
        lastError_ = "the file cannot be read";
        return false;
    }
    std::vector<std::string>& lines = text.lines;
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
    return Save(text);
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    bool exists = false;
    Text text;
    bool unreadable = false;
    text.lines = ReadLines(path_, exists, &text.eol, &text.bom, &unreadable);
    lastError_.clear();
    if (unreadable) {
        lastError_ = "the file cannot be read";
        return false;
    }
    bool inSection = false, removed = false;
    std::vector<std::string> kept;
    for (const std::string& raw : text.lines) {
        std::string line = Trim(raw);
        std::string name;
        if (IsSectionHeader(line, &name)) {
            inSection = SameText(name, section);
        } else if (inSection && !line.empty() && line[0] != ';') {
            size_t eq = line.find('=');
            if (eq != std::string::npos && SameText(Trim(line.substr(0, eq)), key)) {
                removed = true;
                continue;
            }
        }
        kept.push_back(raw);
    }
    if (!removed) return true;
    text.lines = std::move(kept);
    return Save(text);
}

bool TIniFile::Save(const Text& text)
{
    std::string bytes = text.bom ? "\xEF\xBB\xBF" : "";
    for (const std::string& l : text.lines) bytes += l + text.eol;
    FileWriteResult result = WriteFileAtomically(path_, bytes);
    lastError_ = result.Error;
    return result.Written;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}
