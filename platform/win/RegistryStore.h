#pragma once
// A registry kept in one text file (or only in memory, for tests): keys under the five root keys,
// case-insensitive key paths and value names that keep the spelling of their first writing, and
// typed values as raw bytes. The file is rewritten whole after every change.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// Value types with the values of the Windows API.
constexpr uint32_t REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                   REG_MULTI_SZ = 7;

struct RegValue {
    uint32_t Type = REG_NONE;
    std::vector<uint8_t> Data;

    static RegValue String(const std::string& s, uint32_t type = REG_SZ);   // text + NUL
    static RegValue Dword(uint32_t v);                                      // little-endian
    static RegValue Binary(std::vector<uint8_t> bytes, uint32_t type = REG_BINARY);
    // The text up to the first NUL (REG_SZ, REG_EXPAND_SZ).
    std::string Text() const;
    uint32_t Number() const;
    bool operator==(const RegValue&) const = default;
};

const char* RootName(RegRoot root);   // "HKEY_LOCAL_MACHINE"

class RegistryStore {
public:
    RegistryStore() = default;   // in memory only
    // Backed by a file: loads it when it exists; `LoadError()` tells why a file was refused. A
    // folder, a link or any other entry that is not a regular file is refused unread, and the
    // store then never writes in its place.
    explicit RegistryStore(std::filesystem::path file);
    const std::filesystem::path& File() const { return file_; }   // empty: in memory only

    bool KeyExists(RegRoot root, const std::string& path) const;
    // Creates the key and its parents; false for an invalid path (empty part, line break).
    bool CreateKey(RegRoot root, const std::string& path);
    bool DeleteKey(RegRoot root, const std::string& path);   // with its subkeys
    // The key must exist. An empty name is the key's default value.
    bool SetValue(RegRoot root, const std::string& path, const std::string& name, const RegValue& value);
    std::optional<RegValue> QueryValue(RegRoot root, const std::string& path, const std::string& name) const;
    bool DeleteValue(RegRoot root, const std::string& path, const std::string& name);
    std::vector<std::string> ValueNames(RegRoot root, const std::string& path) const;

    // The whole store as text, in the file's format (sorted by key, values in writing order).
    std::string Text() const;
    const std::string& LoadError() const { return loadError_; }
    const std::string& LastError() const { return error_; }
    // The system's reason when the last change could not be saved to the file ("No space left on
    // device"); empty after one that was saved or refused for its path. A change that could not
    // be saved is taken back, so the store holds what the file holds.
    const std::string& LastWriteError() const { return writeError_; }

private:
    struct Key {
        std::string Path;   // "HKEY_CURRENT_USER\Software\Glyphwork", as first written
        std::vector<std::pair<std::string, RegValue>> Values;
    };
    static std::string Lower(const std::string& s);
    static std::optional<std::string> CleanPath(const std::string& path);
    std::string FullKey(RegRoot root, const std::string& cleanPath) const;
    Key* Find(RegRoot root, const std::string& path);
    const Key* Find(RegRoot root, const std::string& path) const;
    bool Parse(const std::string& text);
    bool Save();
    void Reload();

    std::map<std::string, Key> keys_;   // by lower-case full path
    std::filesystem::path file_;
    std::string loadError_;
    std::string error_;
    std::string writeError_;
};

// The class library's registry object over a store: one root key, one open key at a time.
class TRegistry {
public:
    explicit TRegistry(RegistryStore& store) : store_(store) {}
    RegRoot RootKey = RegRoot::CurrentUser;
    bool OpenKey(const std::string& path, bool canCreate);
    void CloseKey() { open_ = false; }
    bool ValueExists(const std::string& name) const;
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteExpandString(const std::string& name, const std::string& value);
    bool WriteInteger(const std::string& name, int value);
    bool WriteBinaryData(const std::string& name, const std::vector<uint8_t>& data);
    bool WriteValue(const std::string& name, const RegValue& value);
    std::optional<RegValue> ReadValue(const std::string& name) const;
    bool DeleteValue(const std::string& name);

private:
    RegistryStore& store_;
    std::string path_;
    bool open_ = false;
};
