/*
 * Keeps the registry in memory as a map from the lower-cased full key path to a key with its
 * ordered values, and mirrors it into one text file. Each change builds the map key through
 * CleanPath and FullKey, updates the map, then calls Save, which writes the whole Text() form
 * through WriteFileAtomically. A failed write reloads the file, so memory and disk agree again.
 * Reload and Parse read the same format back: bracketed key lines, then name=value lines holding a
 * quoted string, a dword: number or hex(type): bytes. A file that cannot be read or parsed sets
 * loadError_, and Save then refuses to write.
 */
#include "platform/win/RegistryStore.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/file/AtomicFile.h"

namespace {

// The first line of every saved file; Parse skips it like any line starting with ';'.
const char* const kHeader = "; registry of the installer sandbox";

// Ordered as the RegRoot enumerators, so RootName can index it by the enum's value and Parse can
// turn a position back into a RegRoot.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// Escapes only the quote and the backslash, so Unquote can take any character after a backslash
// literally; for example a"b is written as "a\"b".
std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool Unquote(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"') return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '\\') {
            // A backslash as the last character leaves the text unterminated, and the read fails.
            if (++pos >= s.size()) return false;
            out += s[pos];
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            out += c;
        }
    }
    // Reaching the end of the line without a closing quote is a failure.
    return false;
}

std::string Hex(const std::vector<uint8_t>& data)
{
    std::string out;
    // Room for two hex digits and the terminating NUL.
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i) {
        // Each byte becomes two lower-case digits, with commas between bytes: {0x0a, 0xff} gives
        // 0a,ff.
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        if (i) out += ',';
        out += buf;
    }
    return out;
}

bool ParseHex(const std::string& s, std::vector<uint8_t>& out)
{
    out.clear();
    size_t i = 0;
    // Reads pairs of hex digits in either case, each followed by a comma or by the end; an empty
    // text gives empty data.
    while (i < s.size()) {
        // A single digit left at the end is rejected.
        if (i + 2 > s.size()) return false;
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = s[i + static_cast<size_t>(k)];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        out.push_back(static_cast<uint8_t>(v));
        i += 2;
        if (i < s.size()) {
            if (s[i] != ',') return false;
            ++i;
        }
    }
    return true;
}

bool IsPlainString(const RegValue& v)
{
    // Only a REG_SZ whose bytes end in one NUL, with no NUL, CR or LF before it, can be written as
    // a quoted line and read back unchanged. Any other string, and every REG_EXPAND_SZ, is written
    // in hex form instead.
    if (v.Type != REG_SZ || v.Data.empty() || v.Data.back() != 0) return false;
    for (size_t i = 0; i + 1 < v.Data.size(); ++i)
        if (v.Data[i] == 0 || v.Data[i] == '\n' || v.Data[i] == '\r') return false;
    return true;
}

} // namespace

RegValue RegValue::String(const std::string& s, uint32_t type)
{
    RegValue v;
    v.Type = type;
    v.Data.assign(s.begin(), s.end());
    // The trailing NUL is part of the data, as Text and IsPlainString expect.
    v.Data.push_back(0);
    return v;
}

RegValue RegValue::Dword(uint32_t n)
{
    RegValue v;
    v.Type = REG_DWORD;
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) v.Data.push_back(static_cast<uint8_t>(n >> (8 * i)));
    return v;
}

RegValue RegValue::Binary(std::vector<uint8_t> bytes, uint32_t type)
{
    RegValue v;
    v.Type = type;
    v.Data = std::move(bytes);
    return v;
}

std::string RegValue::Text() const
{
    std::string s;
    for (uint8_t b : Data) {
        // Stops at the first NUL, so the terminator that String appends is not part of the text.
        if (b == 0) break;
        s += static_cast<char>(b);
    }
    return s;
}

uint32_t RegValue::Number() const
{
    uint32_t n = 0;
    // Reassembles up to four little-endian bytes; shorter data leaves the missing high bytes zero.
    for (size_t i = 0; i < 4 && i < Data.size(); ++i) n |= static_cast<uint32_t>(Data[i]) << (8 * i);
    return n;
}

const char* RootName(RegRoot root) { return kRootNames[static_cast<int>(root)]; }

RegistryStore::RegistryStore(std::filesystem::path file) : file_(std::move(file)) { Reload(); }

void RegistryStore::Reload()
{
    // Emptied first, so each early return below leaves an empty store.
    keys_.clear();
    // Read through a link and rewritten by a rename over it, the store would read one file and
    // write another; a folder would read as an empty registry that can never be saved.
    std::error_code ec;
    // symlink_status does not follow a link, so the entry at the path itself is judged.
    std::filesystem::file_status st = std::filesystem::symlink_status(file_, ec);
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        loadError_ = file_.string() + (std::filesystem::is_symlink(st)     ? " is a link"
                                       : std::filesystem::is_directory(st) ? " is a folder"
                                                                           : " is not a regular file");
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    // A file that does not exist or cannot be opened leaves an empty store without a load error;
    // the next Save then writes a new file.
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    // Parse has set loadError_ and may have added keys from the lines before the bad one; dropping
    // them leaves an empty store that Save will not write over the file.
    if (!Parse(ss.str())) keys_.clear();
}

std::string RegistryStore::Lower(const std::string& s)
{
    std::string out = s;
    // Only ASCII letters are folded; other bytes compare as they are.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::string> RegistryStore::CleanPath(const std::string& path)
{
    // Leading and trailing backslashes are allowed, as the class library allows them.
    std::string out, part;
    auto flush = [&]() -> bool {
        if (part.empty()) return true;
        out += (out.empty() ? "" : "\\") + part;
        part.clear();
        return true;
    };
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        // Brackets are refused because a key line in the file is bracketed; a line break or NUL
        // would split or cut that line.
        if (c == '\r' || c == '\n' || c == '\0' || c == '[' || c == ']') return std::nullopt;
        if (c == '\\') {
            if (i > 0 && i + 1 < path.size() && path[i + 1] == '\\') return std::nullopt;   // empty part
            flush();
        } else {
            part += c;
        }
    }
    flush();
    return out;
}

std::string RegistryStore::FullKey(RegRoot root, const std::string& cleanPath) const
{
    // The root's canonical name, then the cleaned path; an empty path is the root key itself.
    return std::string(RootName(root)) + (cleanPath.empty() ? "" : "\\" + cleanPath);
}

RegistryStore::Key* RegistryStore::Find(RegRoot root, const std::string& path)
{
    auto clean = CleanPath(path);
    if (!clean) return nullptr;
    // The lookup ignores case because the map is keyed by the lower-cased full path.
    auto it = keys_.find(Lower(FullKey(root, *clean)));
    return it == keys_.end() ? nullptr : &it->second;
}

const RegistryStore::Key* RegistryStore::Find(RegRoot root, const std::string& path) const
{
    return const_cast<RegistryStore*>(this)->Find(root, path);
}

bool RegistryStore::KeyExists(RegRoot root, const std::string& path) const
{
    auto clean = CleanPath(path);
    if (!clean) return false;
    // A root key always exists, although it is never stored in keys_.
    return clean->empty() || Find(root, path) != nullptr;
}

bool RegistryStore::CreateKey(RegRoot root, const std::string& path)
{
    writeError_.clear();
    auto clean = CleanPath(path);
    if (!clean) {
        error_ = "invalid registry key \"" + path + "\"";
        return false;
    }
    // The root itself needs no entry and no save.
    if (clean->empty()) return true;
    bool changed = false;
    std::string sub;
    size_t start = 0;
    // Adds every ancestor before the key itself: Software\Glyphwork adds
    // HKEY_CURRENT_USER\Software, then HKEY_CURRENT_USER\Software\Glyphwork. Only a new entry
    // takes the spelling given now.
    while (start <= clean->size()) {
        size_t bs = clean->find('\\', start);
        if (bs == std::string::npos) bs = clean->size();
        sub = clean->substr(0, bs);
        std::string full = FullKey(root, sub);
        std::string lower = Lower(full);
        if (!keys_.count(lower)) {
            keys_[lower].Path = full;
            changed = true;
        }
        // After the last part bs equals the size, so start moves past it and the loop ends.
        start = bs + 1;
    }
    // With nothing new there is nothing to save, and the call succeeds.
    return !changed || Save();
}

bool RegistryStore::DeleteKey(RegRoot root, const std::string& path)
{
    writeError_.clear();
    auto clean = CleanPath(path);
    // A root key cannot be deleted.
    if (!clean || clean->empty()) return false;
    std::string lower = Lower(FullKey(root, *clean));
    bool changed = false;
    for (auto it = keys_.begin(); it != keys_.end();) {
        // Matches the key and every path that begins with it plus a backslash, so deleting
        // ...\Soft leaves ...\Software.
        if (it->first == lower || it->first.rfind(lower + "\\", 0) == 0) {
            it = keys_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // False when no key matched, without writing.
    return changed && Save();
}

bool RegistryStore::SetValue(RegRoot root, const std::string& path, const std::string& name, const RegValue& value)
{
    writeError_.clear();
    Key* key = Find(root, path);
    if (!key) {
        error_ = "no registry key \"" + path + "\"";
        return false;
    }
    // A line break or NUL in the name would break the file's line format.
    if (name.find_first_of("\r\n", 0) != std::string::npos || name.find('\0') != std::string::npos) {
        error_ = "invalid value name";
        return false;
    }
    for (auto& [n, v] : key->Values) {
        // An existing name, matched in any case, keeps its first spelling and takes the new value.
        if (Lower(n) == Lower(name)) {
            v = value;
            return Save();
        }
    }
    // A new name goes at the end, which is the order Text writes and ValueNames returns.
    key->Values.emplace_back(name, value);
    return Save();
}

std::optional<RegValue> RegistryStore::QueryValue(RegRoot root, const std::string& path, const std::string& name) const
{
    const Key* key = Find(root, path);
    if (!key) return std::nullopt;
    for (const auto& [n, v] : key->Values)
        if (Lower(n) == Lower(name)) return v;
    return std::nullopt;
}

bool RegistryStore::DeleteValue(RegRoot root, const std::string& path, const std::string& name)
{
    writeError_.clear();
    Key* key = Find(root, path);
    if (!key) return false;
    for (auto it = key->Values.begin(); it != key->Values.end(); ++it) {
        if (Lower(it->first) == Lower(name)) {
            key->Values.erase(it);
            return Save();
        }
    }
    // With no matching value nothing changes and nothing is saved.
    return false;
}

std::vector<std::string> RegistryStore::ValueNames(RegRoot root, const std::string& path) const
{
    std::vector<std::string> names;
    if (const Key* key = Find(root, path))
        for (const auto& nv : key->Values) names.push_back(nv.first);
    return names;
}

std::string RegistryStore::Text() const
{
    std::string out = std::string(kHeader) + "\n";
    // keys_ iterates in order of the lower-cased path, so the text is sorted without regard to
    // case and parents come before their subkeys.
    for (const auto& [lower, key] : keys_) {
        out += "\n[" + key.Path + "]\n";
        for (const auto& [name, v] : key.Values) {
            // @ stands for the default value, whose name is empty; Parse reads it back the same
            // way.
            out += name.empty() ? "@" : Quote(name);
            out += "=";
            if (IsPlainString(v)) {
                out += Quote(v.Text());
            } else if (v.Type == REG_DWORD && v.Data.size() == 4) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", v.Number());
                out += buf;
            } else {
                // Anything else keeps its type number and raw bytes; an expandable string "A"
                // becomes hex(2):41,00.
                out += "hex(" + std::to_string(v.Type) + "):" + Hex(v.Data);
            }
            out += "\n";
        }
    }
    return out;
}

bool RegistryStore::Parse(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    Key* current = nullptr;
    int number = 0;
    // Each failure records the file and the line number, and ends the parse at that line.
    auto fail = [&](const std::string& why) {
        loadError_ = file_.string() + " line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines starting with ';', the header among them, are skipped.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']') return fail("unterminated key");
            std::string full = line.substr(1, line.size() - 2);
            // The part before the first backslash names the root, matched without regard to case;
            // the rest is cleaned like any key path, so the stored path uses the canonical root
            // name.
            size_t bs = full.find('\\');
            std::string rootName = full.substr(0, bs);
            int r = -1;
            for (int i = 0; i < 5; ++i)
                if (Lower(rootName) == Lower(kRootNames[i])) r = i;
            if (r < 0) return fail("unknown root key");
            auto clean = CleanPath(bs == std::string::npos ? "" : full.substr(bs + 1));
            if (!clean) return fail("invalid key path");
            std::string fullKey = FullKey(static_cast<RegRoot>(r), *clean);
            // A key named in two sections gets the values of both, in file order.
            current = &keys_[Lower(fullKey)];
            current->Path = fullKey;
            continue;
        }
        if (!current) return fail("a value outside a key");
        std::string name;
        size_t pos = 0;
        if (line[0] == '@') {
            pos = 1;
        } else if (!Unquote(line, pos, name)) {
            return fail("bad value name");
        }
        if (pos >= line.size() || line[pos] != '=') return fail("missing '='");
        std::string data = line.substr(pos + 1);
        RegValue v;
        if (!data.empty() && data[0] == '"') {
            size_t p = 0;
            std::string s;
            if (!Unquote(data, p, s) || p != data.size()) return fail("bad string");
            v = RegValue::String(s);
        } else if (data.rfind("dword:", 0) == 0 && data.size() == 14) {
            std::vector<uint8_t> b;
            std::string hex = data.substr(6);
            std::string spaced;
            for (size_t i = 0; i < 8; i += 2) spaced += (i ? "," : "") + hex.substr(6 - i, 2);
            if (!ParseHex(spaced, b)) return fail("bad number");
            v = RegValue::Binary(b, REG_DWORD);
        } else if (data.rfind("hex(", 0) == 0) {
            size_t close = data.find("):");
            if (close == std::string::npos) return fail("bad typed value");
            try {
                // stoul throws on text that is not a number, and the throw becomes a parse
                // failure.
                v.Type = static_cast<uint32_t>(std::stoul(data.substr(4, close - 4)));
            } catch (...) {
                return fail("bad value type");
            }
            if (!ParseHex(data.substr(close + 2), v.Data)) return fail("bad hex data");
        } else {
            return fail("unknown value format");
        }
        current->Values.emplace_back(name, v);
    }
    return true;
}

bool RegistryStore::Save()
{
    writeError_.clear();
    // A store without a file has nothing to write and always succeeds.
    if (file_.empty()) return true;
    // A file that could not be read is never overwritten with what little was understood of it.
    if (!loadError_.empty()) {
        error_ = loadError_;
        return false;
    }
    // The whole store is rewritten on each change.
    FileWriteResult result = WriteFileAtomically(file_.string(), Text());
    error_ = result.Error;
    if (!result.Written) {
        writeError_ = result.Error.empty() ? "the file cannot be written" : result.Error;
        // What is not on disk is not in the store either: a later save must not write it.
        Reload();
    }
    return result.Written;
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate)
{
    // Cleared first, so a failed open leaves no key open and later reads and writes fail.
    open_ = false;
    // An existing key opens as it is; a missing one is created only when canCreate allows it.
    if (!store_.KeyExists(RootKey, path) && !(canCreate && store_.CreateKey(RootKey, path))) return false;
    path_ = path;
    open_ = true;
    return true;
}

bool TRegistry::ValueExists(const std::string& name) const
{
    // While no key is open, each accessor answers false or nothing.
    return open_ && store_.QueryValue(RootKey, path_, name).has_value();
}

bool TRegistry::WriteValue(const std::string& name, const RegValue& value)
{
    return open_ && store_.SetValue(RootKey, path_, name, value);
}

bool TRegistry::WriteString(const std::string& name, const std::string& value)
{
    return WriteValue(name, RegValue::String(value));
}

bool TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    return WriteValue(name, RegValue::String(value, REG_EXPAND_SZ));
}

bool TRegistry::WriteInteger(const std::string& name, int value)
{
    // A negative int keeps its 32-bit two's-complement pattern: -1 is stored as ffffffff.
    return WriteValue(name, RegValue::Dword(static_cast<uint32_t>(value)));
}

bool TRegistry::WriteBinaryData(const std::string& name, const std::vector<uint8_t>& data)
{
    return WriteValue(name, RegValue::Binary(data));
}

std::optional<RegValue> TRegistry::ReadValue(const std::string& name) const
{
    if (!open_) return std::nullopt;
    return store_.QueryValue(RootKey, path_, name);
}

bool TRegistry::DeleteValue(const std::string& name)
{
    return open_ && store_.DeleteValue(RootKey, path_, name);
}
