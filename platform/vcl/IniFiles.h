#pragma once
// INI files with the Windows profile rules: sections and keys case-insensitive, first match wins,
// the value is what follows the first '=', surrounding blanks trimmed and one pair of surrounding
// quotes removed, ';' comment lines; a missing file or key gives the default; writes go straight
// to the file, which is rewritten whole through a temporary file and a rename.
#include <string>
#include <utility>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string path) : path_(std::move(path)) {}
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // The keys of the first section of that name, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // Its entries as (key, value) pairs, in file order, values read as ReadString reads them.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;

    // Writes return false when the file cannot be written (the old file then stays as it was) or
    // when a section, key or value could not be stored as one line (a line break in it, '=' in a
    // key, ']' in a section name).
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    // Several entries of one section with one rewrite of the file; the same result as writing
    // them one by one.
    bool WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);
    // Removing what is not there succeeds and leaves the file untouched.
    bool DeleteKey(const std::string& section, const std::string& key);
    bool EraseSection(const std::string& section);

    const std::string& FileName() const { return path_; }
    // Why the last write failed.
    const std::string& LastError() const { return error_; }

private:
    static void SetEntry(std::vector<std::string>& lines, const std::string& section, const std::string& key,
                         const std::string& value);
    bool Save(const std::vector<std::string>& lines);
    std::string path_;
    std::string error_;
};
