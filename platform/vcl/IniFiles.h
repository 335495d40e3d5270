#pragma once
// INI files with the Windows profile rules: sections and keys case-insensitive, first match wins,
// the value is what follows the first '=', surrounding blanks trimmed and one pair of surrounding
// quotes removed, ';' comment lines; a missing file or key gives the default; writes go straight
// to the file.
#include <string>

class TIniFile {
public:
    explicit TIniFile(std::string path) : path_(std::move(path)) {}
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // Returns false when the file cannot be written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    const std::string& FileName() const { return path_; }

private:
    std::string path_;
};
