// The check of a whole package before anything of it is created, recorded or installed.
#include "setup/rules/CopyEngine.h"

#include <filesystem>
#include <set>

#include "platform/file/AtomicFile.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

namespace fs = std::filesystem;

namespace {

std::string Where(const std::string& section, int key) { return "[" + section + "] " + std::to_string(key) + ": "; }

std::string CheckDestination(int code, const std::array<std::string, PathTableSlots>& table)
{
    if (code < 1 || code >= PathTableSlots) return "folder code " + std::to_string(code) + " is not a slot of [CopyPath]";
    const std::string& folder = table[static_cast<size_t>(code)];
    if (folder.empty()) return "folder code " + std::to_string(code) + " names no [CopyPath] entry";
    std::string error;
    if (!SharedState::IsTrustedFolder(folder, &error)) return "[CopyPath] " + std::to_string(code) + ": " + error;
    return std::string();
}

// A Windows path as a key of the targets written so far: Windows names ignore case.
std::string TargetKey(const std::string& windowsPath)
{
    std::string key = SandboxRoot::Normalize(windowsPath);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// A file named as the installer's own hidden files (a copy under way, a rewrite's temporary, and
// space kept aside, which is named as a rewrite's): a later run would take it for one that a
// killed run left, and remove it. Empty for any other name.
std::string TemporaryName(const std::string& item, const std::string& name)
{
    if (!IsCopyTemporaryName(name) && !IsRewriteTemporaryName(name)) return std::string();
    return "\"" + item + "\" is named as a temporary file of the installer, which a later installation removes";
}

// What the copy of a folder tree would stop at, found before anything is copied: a link (links
// are never followed, so never installed), a special file, a subfolder that cannot be read, or a
// file named as the installer's temporary files. The files the copy will write are added to
// `written`.
std::string CheckTree(const std::vector<fs::directory_entry>& entries, const std::string& source,
                      const std::string& target, std::set<std::string>& written)
{
    for (const fs::directory_entry& e : entries) {
        std::string name = e.path().filename().string();
        std::string item = source + "\\" + name;
        std::error_code ec;
        fs::file_status st = e.symlink_status(ec);
        if (fs::is_regular_file(st)) {
            if (std::string bad = TemporaryName(item, name); !bad.empty()) return bad;
            written.insert(TargetKey(target + "\\" + name));
        } else if (fs::is_symlink(st)) {
            return "\"" + item + "\" is a link, and links are not installed";
        } else if (!fs::is_directory(st)) {
            return "\"" + item + "\" is neither a file nor a folder";
        } else {
            bool listed = false;
            std::vector<fs::directory_entry> sub = SortedEntries(e.path(), listed);
            if (!listed) return "the folder \"" + item + "\" cannot be read";
            if (std::string bad = CheckTree(sub, item, target + "\\" + name, written); !bad.empty()) return bad;
        }
    }
    return std::string();
}

// The copy list's sources as the copy will find them, entry by entry in its order.
std::string CheckSources(const TIniFile& packageIni, const std::string& installedPath)
{
    auto sources = SourcePathsOf(packageIni);
    auto copies = CopyPathsOf(packageIni);
    std::set<std::string> written;   // targets that earlier entries write
    int n = CountNumberedKeys(packageIni, "FileCopyList");
    for (int k = 1; k <= n; ++k) {
        Fields f = SplitFields(packageIni.ReadString("FileCopyList", std::to_string(k), ""), ';');
        int d = *ParseListNumber(f.F2);
        int s = *ParseListNumber(f.Rest);
        CopySource src = SourceOf(sources, installedPath, f.F1, s);
        if (src.Skip) continue;
        std::string where = Where("FileCopyList", k);
        std::string host = HostPathOf(src.Path);
        if (host.empty()) {
            bool ofPackage = src.Path.compare(0, InstallerFolder.size(), InstallerFolder) == 0;
            return where + "\"" + src.Path + "\" leads out of " + (ofPackage ? "the package" : "the sandbox");
        }
        std::string target = TargetOf(copies, f.F1, d);
        if (d != 8 && d != 9) {
            // A missing source is left to the copy's own report; an existing target is kept
            // without the source being opened.
            std::error_code ec;
            fs::file_status st = fs::symlink_status(host, ec);
            bool kept = written.count(TargetKey(target)) > 0 || EntryExistsAt(target);
            if (fs::exists(st) && !fs::is_regular_file(st) && !kept)
                return where + "\"" + src.Path + "\" is " +
                       (fs::is_symlink(st) ? "a link, and links are not installed" : "not a file");
            if (std::string bad = TemporaryName(src.Path, f.F1.substr(f.F1.find_last_of("\\/") + 1)); !bad.empty())
                return where + bad;
            written.insert(TargetKey(target));
            continue;
        }
        if (SameTextNoCase(src.Path, target)) continue;
        // The folder itself is listed as the copy lists it; an empty one is passed over.
        bool listed = false;
        std::vector<fs::directory_entry> entries = SortedEntries(host, listed);
        if (entries.empty()) continue;
        if (!listed) return where + "the folder \"" + src.Path + "\" cannot be read";
        // The names at the top of a folder copied with code 9 become entries "name;1;6" of the
        // installed record, which the uninstaller splits at ';', and which the record must be
        // able to hold as written (a line break, say, it cannot).
        if (d == 9 && !(s == 11 || s == 12 || SameTextNoCase(f.F1, "UnInstall.exe"))) {
            for (const fs::directory_entry& e : entries) {
                std::string name = e.path().filename().string();
                if (name.find(';') != std::string::npos)
                    return where + "the name \"" + src.Path + "\\" + name +
                           "\" holds ';', which separates the fields of its entry in Setup.ini";
                if (const char* why = TIniFile::UnstorableEntry("FileCopyList", "1", name + ";1;6"))
                    return where + "the name \"" + src.Path + "\\" + name + "\" cannot be recorded in Setup.ini: " + why;
            }
        }
        if (std::string bad = CheckTree(entries, src.Path, target, written); !bad.empty()) return where + bad;
    }
    return std::string();
}

} // namespace

std::string CopyEngine::CheckPackage() { return ::CheckPackage(PackageIni, in_.InstalledPath); }

std::string CheckPackage(const TIniFile& packageIni, const std::string& installedPath)
{
    auto count = [&](const char* section) { return CountNumberedKeys(packageIni, section); };
    for (const char* section : {"SourcePath", "CopyPath"}) {
        if (packageIni.ValueExists(section, std::to_string(PathTableSlots)))
            return "[" + std::string(section) + "] holds more than " + std::to_string(PathTableSlots - 1) + " entries";
    }
    // The other lists are read entry by entry up to the first missing number and at most 99
    // entries, so entries past 99 would be left out without a word: refused instead. A number
    // after a gap is no entry of its list, as the lists have always been read.
    for (const char* section : {"FileCopyList", "DllRegistryList", "ProgramRegistryList", "AsmRegisterList", "RegistryList",
                                "UnRegistryList", "ProgramShortCut", "DesktopShortCut", "ChangeDefaultPath"}) {
        if (count(section) == MaxNumberedKeys && packageIni.ValueExists(section, std::to_string(MaxNumberedKeys + 1)))
            return "[" + std::string(section) + "] holds more than " + std::to_string(MaxNumberedKeys) + " entries";
    }
    auto sources = SourcePathsOf(packageIni);
    auto copies = CopyPathsOf(packageIni);
    // A slot holds the folder as resolved: a [CopyPath] entry's keyword becomes the product
    // folder or a system folder, so the entry is named with what it became.
    const std::string limit = std::to_string(PathSlotChars - 1) + " characters";
    for (int i = 1; i < PathTableSlots; ++i) {
        const std::string key = std::to_string(i);
        if (sources[static_cast<size_t>(i)].size() >= PathSlotChars)
            return "[SourcePath] " + key + " \"" + packageIni.ReadString("SourcePath", key, "") + "\" is longer than " + limit;
        const std::string& copy = copies[static_cast<size_t>(i)];
        if (copy.size() >= PathSlotChars)
            return "[CopyPath] " + key + " \"" + packageIni.ReadString("CopyPath", key, "") + "\" gives the folder \"" + copy +
                   "\" of " + std::to_string(copy.size()) + " characters, longer than " + limit;
    }

    int n = count("FileCopyList");
    for (int k = 1; k <= n; ++k) {
        Fields f = SplitFields(packageIni.ReadString("FileCopyList", std::to_string(k), ""), ';');
        auto d = ParseListNumber(f.F2);
        auto s = ParseListNumber(f.Rest);
        std::string where = Where("FileCopyList", k);
        if (!IsSafeRelativePath(f.F1)) return where + "\"" + f.F1 + "\" is not a relative path inside the package";
        if (!d || *d >= PathTableSlots) return where + "the destination code is not a number from 0 to 19";
        if (!s || *s >= PathTableSlots) return where + "the source code is not a number from 0 to 19";
        const std::string& slot = sources[static_cast<size_t>(*s)];
        bool special = slot.empty() || slot == "Default" || slot == "Historical" || slot == "RealTime";
        if (!special && !IsSafeRelativePath(slot))
            return where + "[SourcePath] " + std::to_string(*s) + " is not a folder of the package";
        if ((slot == "Historical" || slot == "RealTime") && !installedPath.empty() &&
            !SharedState::ClientPathFolder(installedPath))
            return where + "the recorded installation \"" + installedPath + "\" is not a folder of this computer";
        std::string bad = CheckDestination(*d == 8 || *d == 9 ? 1 : *d, copies);
        if (!bad.empty()) return where + bad;
    }

    for (const char* section : {"DllRegistryList", "ProgramRegistryList", "AsmRegisterList"}) {
        int entries = count(section);
        for (int j = 1; j <= entries; ++j) {
            Fields f = SplitFields(packageIni.ReadString(section, std::to_string(j), ""), ';');
            auto c = ParseListNumber(f.Rest);
            if (!IsSafeRelativePath(f.F1)) return Where(section, j) + "\"" + f.F1 + "\" is not a relative path";
            std::string bad = c ? CheckDestination(*c, copies) : "the folder code is not a number";
            if (!bad.empty()) return Where(section, j) + bad;
        }
    }

    for (const char* section : {"ProgramShortCut", "DesktopShortCut"}) {
        int entries = count(section);
        if (entries > 0 && !IsSafeRelativePath(ProgramFolderName))
            return "the program folder name \"" + ProgramFolderName + "\" is not a folder name";
        for (int q = 1; q <= entries; ++q) {
            Fields f = SplitFields(packageIni.ReadString(section, std::to_string(q), ""), ';');
            std::string where = Where(section, q);
            std::string shortcut = f.F2 == "Calivo" ? ShortcutProgram : f.F2;
            auto c = ParseListNumber(f.Rest);
            if (!IsSafeRelativePath(f.F1)) return where + "\"" + f.F1 + "\" is not a relative path";
            if (!IsPlainName(shortcut + ".lnk")) return where + "\"" + shortcut + "\" is not a shortcut name";
            // The entry is recorded in Setup.ini with this name in its second field.
            if (shortcut.find(';') != std::string::npos)
                return where + "the shortcut name \"" + shortcut + "\" holds ';', which separates the fields of its entry in Setup.ini";
            for (const std::string* sub : {&f.F3, &f.F4})
                if (!sub->empty() && !IsPlainName(*sub)) return where + "\"" + *sub + "\" is not a folder name";
            std::string bad = c ? CheckDestination(*c, copies) : "the folder code is not a number";
            if (!bad.empty()) return where + bad;
        }
    }
    return CheckSources(packageIni, installedPath);
}
