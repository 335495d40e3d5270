#pragma once
// INI files with the Windows profile rules: sections and keys case-insensitive, first match wins,
// the value is what follows the first '=', surrounding blanks trimmed and one pair of surrounding
// quotes removed, ';' comment lines; a missing file or key gives the default. Every write
// replaces the whole file at once (temporary file, synced, renamed), so a failed write leaves
// the old file as it was.
#include <functional>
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

    // Returns false when the file cannot be written; LastError() then says why. An entry that
    // could not be stored as one line (a line break in it, '=' in a key, ']' in a section name)
    // or not be found again (a blank or tab around a name, a key beginning with ';', a line that
    // would read as a section header) is refused the same way, with the file left as it was.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    // The rule for names, for callers that must know before they write anything: why a text
    // cannot be a section name, or a key whatever its value (so not one beginning with '['
    // either, which a value holding ']' would turn into a section header); nullptr when it can.
    static const char* UnstorableSection(const std::string& name);
    static const char* UnstorableKey(const std::string& name);
    // The whole rule that a write asks of an entry (its section, its key and its value).
    static const char* UnstorableEntry(const std::string& section, const std::string& key, const std::string& value);
    // Several entries of one section with one rewrite of the file; the same result as writing
    // them one by one.
    bool WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);
    // Removes every line of the key from every section of that name, so that no lookup finds
    // it afterwards. True when nothing was left to remove or the file was written.
    bool DeleteKey(const std::string& section, const std::string& key);
    // Removes every section of that name with its entries; true when there was none.
    bool EraseSection(const std::string& section);
    const std::string& FileName() const { return path_; }
    // Why the last write failed ("No space left on device"); empty after one that did not.
    const std::string& LastError() const { return lastError_; }

private:
    struct Text;
    bool Load(Text& text);
    bool Save(const Text& text);
    // Drops the lines of `section` that `drop` picks (it sees each trimmed line and whether it is
    // the section's header) and saves the file when any went.
    bool RemoveLines(const std::string& section, const std::function<bool(const std::string&, bool)>& drop);

    std::string path_;
    std::string lastError_;
};
