/*
 * Implements the INI file over plain lines, reading the file again on every call and keeping
 * nothing between calls. Reads find the first section and then the first key of the given name,
 * comparing names case-insensitively, and return the default when either is missing. Writes check
 * every entry first, then Load the whole text with its line ending and byte order mark, edit the
 * lines in memory, and Save them in one rewrite through WriteFileAtomically. Save sets lastError_
 * from the write's result, and each refusal sets it as well.
 */
#include "platform/vcl/IniFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/file/AtomicFile.h"

// The file as lines, with what a rewrite must keep: its line ending and its byte order mark.
struct TIniFile::Text {
    std::vector<std::string> lines;
    // Left as it is for a new file, or for one whose first line has no line feed after it.
    std::string eol = "\r\n";
    bool bom = false;
};

namespace {

std::string Trim(const std::string& s)
{
    // Blanks, tabs, CR and LF are cut from both ends, and a line made only of them becomes empty.
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Folds only ASCII A-Z, so any other bytes, UTF-8 letters among them, must match exactly.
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
                                   bool* bom = nullptr, std::string* unreadable = nullptr)
{
    // A file that is there but cannot be read must not be rewritten from nothing; the system's
    // reason is kept for the one who has to say why nothing was written.
    auto reason = [](int error) { return std::string(error ? std::strerror(error) : "the file cannot be read"); };
    std::vector<std::string> lines;
    // errno is cleared before the open and read straight after it, so openError is this open's
    // error or 0.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    const int openError = errno;
    // A missing file yields no lines and exists false, and callers read that as an empty file.
    exists = static_cast<bool>(in);
    std::error_code ec;
    // Only a path that exists but failed to open is reported; the error_code overload keeps
    // filesystem::exists from throwing.
    if (unreadable && !exists && std::filesystem::exists(path, ec)) *unreadable = reason(openError);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // getline splits at '\n' and the trailing '\r' is cut, so "a=1\r\n" and "a=1\n" both give
        // "a=1".
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        // A file written with bare line feeds keeps them when it is rewritten.
        if (first && eol && !in.eof()) *eol = cr ? "\r\n" : "\n";
        first = false;
        lines.push_back(line);
    }
    // bad() marks a read that failed partway, so Load refuses to rewrite a file read only in part.
    if (unreadable && in.bad()) *unreadable = reason(errno);
    // A UTF-8 byte order mark is not part of the first line.
    if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) {
        lines[0].erase(0, 3);
        if (bom) *bom = true;
    }
    return lines;
}

// Readers ignore both failures, so an unreadable file reads as empty and gives the defaults.
std::vector<std::string> ReadLines(const std::string& path)
{
    bool exists = false;
    return ReadLines(path, exists);
}

// A ']' anywhere after the '[' closes the name, and text after it is ignored: "[ Main ] x" gives
// "Main".
bool IsSectionHeader(const std::string& trimmed, std::string* name)
{
    if (trimmed.size() < 2 || trimmed.front() != '[') return false;
    size_t close = trimmed.find(']');
    if (close == std::string::npos) return false;
    if (name) *name = Trim(trimmed.substr(1, close - 1));
    return true;
}

std::string Unquote(std::string value)
{
    // Only one matching pair is removed: "'a\"" stays as written, and a lone quote is too short to
    // change.
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
        value = value.substr(1, value.size() - 2);
    return value;
}

// The body [first, end) of the first section of that name; header is -1 when it is missing.
struct SectionRange {
    int header = -1;
    int first = -1;
    int end = -1;
};

// Example: with lines "[A]", "x=1", "[B]" and section "a", the result is header 0, first 1 and end
// 2.
SectionRange FindSection(const std::vector<std::string>& lines, const std::string& section)
{
    SectionRange r;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!IsSectionHeader(Trim(lines[i]), &name)) continue;
        // The next header of any name ends the match, so later sections of the same name are never
        // searched.
        if (r.header >= 0) {
            r.end = static_cast<int>(i);
            return r;
        }
        if (SameText(name, section)) {
            r.header = static_cast<int>(i);
            r.first = static_cast<int>(i) + 1;
        }
    }
    // The matched section is the last one, so its body runs to the end of the file.
    if (r.header >= 0) r.end = static_cast<int>(lines.size());
    return r;
}

// Key and value of an entry line; false for blank, comment and other lines.
bool SplitEntry(const std::string& raw, std::string& key, std::string& value)
{
    std::string line = Trim(raw);
    // Trimming first makes indented ';' lines comments too; lines without '=' are skipped.
    if (line.empty() || line[0] == ';') return false;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c".
    key = Trim(line.substr(0, eq));
    value = Unquote(Trim(line.substr(eq + 1)));
    return true;
}

int FindKey(const std::vector<std::string>& lines, const SectionRange& r, const std::string& key)
{
    // A missing section makes every key missing.
    if (r.header < 0) return -1;
    for (int i = r.first; i < r.end; ++i) {
        std::string k, v;
        if (SplitEntry(lines[static_cast<size_t>(i)], k, v) && SameText(k, key)) return i;
    }
    return -1;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The rules of a key that do not depend on its value. The reader trims blanks and tabs around
// names and takes a line starting with ';' for a comment.
const char* UnstorableKeyText(const std::string& key)
{
    // The order of the checks picks the message when several rules fail at once.
    if (HasLineBreak(key)) return "an INI name cannot hold a line break";
    if (key.find('=') != std::string::npos) return "an INI key cannot hold '='";
    if (Trim(key).empty()) return "an INI key cannot be empty";
    if (Trim(key) != key) return "an INI name cannot begin or end with a blank or a tab";
    if (key[0] == ';') return "an INI key cannot begin with ';' (the line would be a comment)";
    return nullptr;
}

void SetEntry(std::vector<std::string>& lines, const std::string& section, const std::string& key,
              const std::string& value)
{
    SectionRange r = FindSection(lines, section);
    int at = FindKey(lines, r, key);
    if (at >= 0) {
        std::string k, v;
        // The key keeps its spelling in the file: "  NAME = 'x'" written as name with value y
        // becomes "NAME=y".
        SplitEntry(lines[static_cast<size_t>(at)], k, v);
        lines[static_cast<size_t>(at)] = k + "=" + value;
    } else if (r.header < 0) {
        // A blank line goes before a new section unless the file is empty or already ends with a
        // blank line.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    } else {
        // After the section's last non-blank line, so blank lines keep separating sections.
        int insertAt = r.first;
        for (int i = r.first; i < r.end; ++i)
            if (!Trim(lines[static_cast<size_t>(i)]).empty()) insertAt = i + 1;
        lines.insert(lines.begin() + insertAt, key + "=" + value);
    }
}

} // namespace

const char* TIniFile::UnstorableSection(const std::string& name)
{
    if (HasLineBreak(name)) return "an INI name cannot hold a line break";
    if (name.find(']') != std::string::npos) return "an INI section name cannot hold ']'";
    if (Trim(name) != name) return "an INI name cannot begin or end with a blank or a tab";
    return nullptr;
}

const char* TIniFile::UnstorableKey(const std::string& name)
{
    if (const char* why = UnstorableKeyText(name)) return why;
    // Only this check refuses a leading '['; UnstorableEntry tests the whole line instead, so "[a"
    // with value "b" passes there.
    if (name[0] == '[') return "an INI key cannot begin with '[' (with a ']' after it the line would be a section header)";
    return nullptr;
}

// Why an entry could not be stored as a line that reads back as written, or nullptr. A line
// starting with '[' that holds a ']' reads as a section header.
const char* TIniFile::UnstorableEntry(const std::string& section, const std::string& key, const std::string& value)
{
    if (const char* why = UnstorableSection(section)) return why;
    if (const char* why = UnstorableKeyText(key)) return why;
    if (HasLineBreak(value)) return "an INI value cannot hold a line break";
    // Key "[a" and value "b]" make "[a=b]", which would read back as a header.
    if (IsSectionHeader(Trim(key + "=" + value), nullptr))
        return "an INI entry cannot read as a section header";
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const
{
    // Each read opens the file again, so changes made by others show at once.
    std::vector<std::string> lines = ReadLines(path_);
    int at = FindKey(lines, FindSection(lines, section), key);
    if (at < 0) return def;
    std::string k, v;
    SplitEntry(lines[static_cast<size_t>(at)], k, v);
    return v;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    std::string s = ReadString(section, key, "");
    if (s.empty()) return def;
    int base = 10;
    size_t skip = 0;
    // "0x" alone stays decimal, and stoll then reads only its "0", so the used check below gives
    // the default.
    if (s[0] == '$') base = 16, skip = 1;
    else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, skip = 2;
    std::string digits = s.substr(skip);
    // stoll would skip leading blanks, so "$ 1F" is refused here; decimal text was already trimmed
    // by the read.
    if (digits.empty() || digits[0] == ' ' || digits[0] == '\t') return def;
    try {
        size_t used = 0;
        long long v = std::stoll(digits, &used, base);
        // Trailing text fails: "12abc" gives the default.
        if (used != digits.size()) return def;
        // Hex up to 0xFFFFFFFF wraps into int: "$FFFFFFFF" gives -1.
        if (base == 16 && v >= 0 && v <= 0xFFFFFFFFLL) return static_cast<int>(static_cast<unsigned>(v));
        if (v < -2147483648LL || v > 2147483647LL) return def;
        return static_cast<int>(v);
    } catch (...) {
        return def;
    }
}

bool TIniFile::SectionExists(const std::string& section) const
{
    return FindSection(ReadLines(path_), section).header >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    std::vector<std::string> lines = ReadLines(path_);
    return FindKey(lines, FindSection(lines, section), key) >= 0;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    for (const auto& kv : ReadSectionValues(section)) keys.push_back(kv.first);
    return keys;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    std::vector<std::string> lines = ReadLines(path_);
    SectionRange r = FindSection(lines, section);
    if (r.header < 0) return out;
    for (int i = r.first; i < r.end; ++i) {
        std::string k, v;
        // A key repeated within the section is listed each time, though ReadString returns only
        // its first value.
        if (SplitEntry(lines[static_cast<size_t>(i)], k, v)) out.emplace_back(k, v);
    }
    return out;
}

bool TIniFile::Load(Text& text)
{
    bool exists = false;
    std::string unreadable;
    // A missing file loads as no lines with the "\r\n" ending, so the first write creates it.
    text.lines = ReadLines(path_, exists, &text.eol, &text.bom, &unreadable);
    if (!unreadable.empty()) {
        lastError_ = unreadable;
        return false;
    }
    return true;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    return WriteStrings(section, {{key, value}});
}

bool TIniFile::WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Every entry is checked before the file is read, so one bad entry refuses the whole batch and
    // nothing is written.
    for (const auto& [key, value] : entries) {
        if (const char* why = UnstorableEntry(section, key, value)) {
            lastError_ = std::string(why) + ": [" + section + "] " + key;
            return false;
        }
    }
    Text text;
    if (!Load(text)) return false;
    // Each SetEntry finds the section again, so a section the first entry adds takes the later
    // ones.
    for (const auto& [key, value] : entries) SetEntry(text.lines, section, key, value);
    return Save(text);
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    return RemoveLines(section, [&](const std::string& line, bool header) {
        // drop sees trimmed lines; headers and comments are never dropped, and the key is compared
        // up to the first '='.
        if (header || line.empty() || line[0] == ';') return false;
        const size_t eq = line.find('=');
        return eq != std::string::npos && SameText(Trim(line.substr(0, eq)), key);
    });
}

bool TIniFile::EraseSection(const std::string& section)
{
    // The header is dropped as well, so the whole section goes.
    return RemoveLines(section, [](const std::string&, bool) { return true; });
}

bool TIniFile::RemoveLines(const std::string& section, const std::function<bool(const std::string&, bool)>& drop)
{
    Text text;
    // Cleared so that a call which removes nothing leaves LastError empty.
    lastError_.clear();
    if (!Load(text)) return false;
    bool inSection = false, removed = false;
    std::vector<std::string> kept;
    for (const std::string& raw : text.lines) {
        const std::string line = Trim(raw);
        std::string name;
        const bool header = IsSectionHeader(line, &name);
        // inSection is worked out again at every header, so each section of that name is covered,
        // not only the first one FindSection finds.
        if (header) inSection = SameText(name, section);
        if (inSection && drop(line, header)) {
            removed = true;
            continue;
        }
        kept.push_back(raw);
    }
    // Nothing matched, so the file is not rewritten.
    if (!removed) return true;
    text.lines = std::move(kept);
    return Save(text);
}

bool TIniFile::Save(const Text& text)
{
    if (path_.empty()) {
        lastError_ = "no file to write to";
        return false;
    }
    // The byte order mark is restored, and each line gets eol, the last one included.
    std::string bytes = text.bom ? "\xEF\xBB\xBF" : "";
    for (const std::string& l : text.lines) bytes += l + text.eol;
    FileWriteResult result = WriteFileAtomically(path_, bytes);
    // Taken from the write whatever its outcome.
    lastError_ = result.Error;
    return result.Written;
}
