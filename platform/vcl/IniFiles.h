#pragma once
// INI files with the Windows profile rules: sections and keys case-insensitive, first match wins,
// the value is what follows the first '=', surrounding blanks trimmed and one pair of surrounding
// quotes removed, ';' comment lines; a missing file or key gives the default. Every write
// replaces the whole file at once (temporary file, synced, renamed), so a failed write leaves
// the old file as it was.
#include <string>

class TIniFile {
public:
    explicit TIniFile(std::string path) : path_(std::move(path)) {}
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // Returns false when the file cannot be written; LastError() then says why.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    // Removes every line of the key from every section of that name, so that no lookup finds
    // it afterwards. True when nothing was left to remove or the file was written.
    bool DeleteKey(const std::string& section, const std::string& key);
    const std::string& FileName() const { return path_; }
    // Why the last write failed ("No space left on device"); empty after one that did not.
    const std::string& LastError() const { return lastError_; }

private:
    struct Text;
    bool Save(const Text& text);

    std::string path_;
    std::string lastError_;
};
