// The check of a whole package before anything of it is created, recorded or installed.
#include "setup/rules/CopyEngine.h"

#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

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

} // namespace

std::string CopyEngine::CheckPackage() { return ::CheckPackage(PackageIni, in_.InstalledPath); }

std::string CheckPackage(const TIniFile& packageIni, const std::string& installedPath)
{
    auto count = [&](const char* section) { return CountNumberedKeys(packageIni, section); };
    for (const char* section : {"SourcePath", "CopyPath"}) {
        if (packageIni.ValueExists(section, std::to_string(PathTableSlots)))
            return "[" + std::string(section) + "] holds more than " + std::to_string(PathTableSlots - 1) + " entries";
    }
    auto sources = SourcePathsOf(packageIni);
    auto copies = CopyPathsOf(packageIni);
    for (int i = 1; i < PathTableSlots; ++i) {
        if (sources[static_cast<size_t>(i)].size() >= PathSlotChars)
            return "[SourcePath] " + std::to_string(i) + " is longer than " + std::to_string(PathSlotChars - 1) + " characters";
        if (copies[static_cast<size_t>(i)].size() >= PathSlotChars)
            return "[CopyPath] " + std::to_string(i) + " is longer than " + std::to_string(PathSlotChars - 1) + " characters";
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
            for (const std::string* sub : {&f.F3, &f.F4})
                if (!sub->empty() && !IsPlainName(*sub)) return where + "\"" + *sub + "\" is not a folder name";
            std::string bad = c ? CheckDestination(*c, copies) : "the folder code is not a number";
            if (!bad.empty()) return where + bad;
        }
    }
    return std::string();
}
