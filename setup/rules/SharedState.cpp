#include "setup/rules/SharedState.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/file/AtomicFile.h"
#include "platform/file/Beneath.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"

TIniFile KvFile() { return IniAt(WindowsFolder + "\\KVFile.ini"); }
TIniFile OldKvFile() { return IniAt(WindowsFolder + "\\KV.ini"); }

namespace {

// What the process id's write found in KVFile.ini, so that its deletion can take away all that
// the write added: an installer that ends without installing leaves the file as it was.
struct ProcessIdWrite {
    bool Done = false;
    std::string Path;
    bool FileExisted = false;
    bool SectionExisted = false;
    std::string Before;   // the file's bytes before the write
    std::string After;    // and right after it
};
ProcessIdWrite& LastProcessIdWrite()
{
    static ProcessIdWrite write;
    return write;
}

// Kept aside beside KVFile.ini while the entry is there: room for the file as it was found and
// for what the installation adds to it meanwhile (its records are a few short lines), in whole
// pages of the disk.
SpaceReserve& RemovalReserve()
{
    static SpaceReserve reserve;
    return reserve;
}
std::size_t ReserveFor(std::size_t fileBytes)
{
    constexpr std::size_t slack = 2048, page = 4096;
    return (fileBytes + slack + page - 1) / page * page;
}

// The file's bytes; nothing when it is missing or cannot be read.
std::optional<std::string> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

// [SetupInfo] holds an entry other than the running installer's.
bool OthersInSetupInfo(const TIniFile& kv)
{
    for (const auto& entry : kv.ReadSectionValues("SetupInfo"))
        if (!SameTextNoCase(entry.first, "SetupProcessID")) return true;
    return false;
}

} // namespace

namespace SharedState {

std::string SetLanguage() { return KvFile().ReadString("General", "SetLanguage", "0"); }

std::string WriteSetupProcessId(int pid)
{
    TIniFile kv = KvFile();
    // The entry of an installer that is no longer running (one that could not take it out as it
    // ended) goes first: it is not part of what this run found and would put back.
    const int stale = kv.ReadInteger("SetupInfo", "SetupProcessID", 0);
    if (stale > 0 && stale != pid && ::kill(stale, 0) != 0 && errno == ESRCH) {
        // Its section goes with it when it holds nothing else, as the section that an entry
        // made goes at its installer's end: nobody knows any more whether the killed one made
        // it, and a section left empty would stay over every later run.
        if (OthersInSetupInfo(kv) ? !kv.DeleteKey("SetupInfo", "SetupProcessID") : !kv.EraseSection("SetupInfo"))
            return WriteErrorOf(kv);
    }
    // So does the space that an installer killed outright kept aside beside the file; that of an
    // installer that still runs stays (it holds its file while it runs).
    const std::string folder = std::filesystem::path(kv.FileName()).parent_path().string();
    if (!kv.FileName().empty()) SpaceReserve::RemoveAbandoned(folder);
    ProcessIdWrite write;
    write.Path = kv.FileName();
    std::error_code ec;
    std::optional<std::string> before = FileBytes(kv.FileName());
    write.FileExisted = std::filesystem::exists(std::filesystem::symlink_status(kv.FileName(), ec));
    write.SectionExisted = kv.SectionExists("SetupInfo");
    write.Before = before.value_or("");
    // Space for taking the entry out again is kept aside before the entry is written: the
    // installation may fill the disk, and the entry must not outlast this installer.
    std::string error;
    if (kv.FileName().empty() || !RemovalReserve().Make(folder, ReserveFor(write.Before.size()), &error))
        return error.empty() ? "the file cannot be written" : error;
    // A file that is there but cannot be read is not one the deletion could put back.
    const bool known = before.has_value() || !write.FileExisted;
    const std::string why = kv.WriteInteger("SetupInfo", "SetupProcessID", pid) ? std::string() : WriteErrorOf(kv);
    // A rewrite can fail after its file was replaced (the folder's sync): the entry is then there,
    // and goes at the end as one this run made, its section with it.
    if (!why.empty() && (!known || kv.ReadInteger("SetupInfo", "SetupProcessID", 0) != pid)) {
        RemovalReserve().Release();
        return why;
    }
    if (known) {
        std::optional<std::string> after = FileBytes(kv.FileName());
        write.Done = after.has_value();
        write.After = after.value_or("");
    }
    LastProcessIdWrite() = write;
    return why;
}

std::string DeleteSetupProcessId()
{
    TIniFile kv = KvFile();
    const ProcessIdWrite write = std::exchange(LastProcessIdWrite(), ProcessIdWrite());
    ArmedSpaceReserve armed(RemovalReserve());
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { RemovalReserve().Release(); }
    } releaseAtEnd;
    const bool ours = write.Done && write.Path == kv.FileName();
    if (ours && FileBytes(kv.FileName()) == write.After) {
        // Nothing else has been written since (a refused package, a cancelled wizard): the file
        // goes back to what it was byte for byte, or away when the write made it.
        if (!write.FileExisted ? RemoveFileAt(kv.FileName())
                               : WriteFileAtomically(kv.FileName(), write.Before).Written)
            return std::string();
    }
    // Windows keeps a section whose last key goes; the section that the write made goes with the
    // key, unless someone else has put an entry into it meanwhile. One rewrite either way: the
    // space kept aside carries one.
    const bool eraseSection = ours && !write.SectionExisted && !OthersInSetupInfo(kv);
    if (eraseSection ? !kv.EraseSection("SetupInfo") : !kv.DeleteKey("SetupInfo", "SetupProcessID")) return WriteErrorOf(kv);
    return std::string();
}

std::string ClientPath(const std::string& productKey)
{
    return productKey.empty() ? std::string() : KvFile().ReadString("ClientPath", productKey, "");
}

bool WriteClientPath(const std::string& productKey, const std::string& record)
{
    return KvFile().WriteString("ClientPath", productKey, record);
}

namespace {
std::string Deleted(TIniFile ini, const std::string& section, const std::string& key)
{
    return ini.DeleteKey(section, key) ? std::string() : WriteErrorOf(ini);
}
} // namespace

std::string DeleteClientPath(const std::string& productKey)
{
    return productKey.empty() ? std::string() : Deleted(KvFile(), "ClientPath", productKey);
}

int CheckVersion(const std::string& section) { return KvFile().ReadInteger(section, "CheckVersion", 0); }

bool WriteCheckVersion(const std::string& section, int version)
{
    return KvFile().WriteInteger(section, "CheckVersion", version);
}

int ChildrenId() { return KvFile().ReadInteger("UnInstallChilden", "ChildrenID", 0); }
std::string DeleteChildrenId() { return Deleted(KvFile(), "UnInstallChilden", "ChildrenID"); }

bool IsTrustedFolder(const std::string& windowsPath, std::string* error)
{
    if (windowsPath.size() < 3 || windowsPath[1] != ':' || (windowsPath[2] != '\\' && windowsPath[2] != '/')) {
        if (error) *error = "not an absolute drive path: \"" + windowsPath + "\"";
        return false;
    }
    std::string rest = windowsPath.substr(3);
    while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.pop_back();
    if (!rest.empty() && !IsSafeRelativePath(rest)) {
        if (error) *error = "the path holds \".\", \"..\", an empty part or a forbidden character: \"" + windowsPath + "\"";
        return false;
    }
    return IsSandboxPath(windowsPath, error);
}

std::optional<std::string> ClientPathFolder(const std::string& record, std::string* error)
{
    Fields f = SplitFields(record, ';');
    std::string folder;
    if (f.F1.empty()) {
        folder = record;
    } else {
        if (!f.F2.empty() || (!f.Rest.empty() && !IsSafeRelativePath(f.Rest))) {
            if (error) *error = "the sub path of \"" + record + "\" is not a plain relative path";
            return std::nullopt;
        }
        folder = f.F1 + (f.F1.back() == '\\' ? "" : "\\") + f.Rest;
    }
    if (!IsTrustedFolder(folder, error)) return std::nullopt;
    return folder;
}

std::string OldInstallFolder() { return OldKvFile().ReadString("Info_Install", "Controller", ""); }
std::string OldUninstallCommand() { return OldKvFile().ReadString("Info_Uninstall", "Controller", ""); }
std::string DeleteOldUninstallCommand() { return Deleted(OldKvFile(), "Info_Uninstall", "Controller"); }

OldShortcutFolders ReadOldShortcutFolders(const std::string& title)
{
    OldShortcutFolders r;
    if (!IsPlainName("Set_" + title + ".ini")) return r;
    TIniFile ini = IniAt(WindowsFolder + "\\Set_" + title + ".ini");
    r.Desktop = ini.ReadString("Info_Install", "DeskTopShortcut", "");
    r.Programs = ini.ReadString("Info_Install", "ProgShortcut", "");
    r.ProgramFolder = ini.ReadString("Info_Install", "ProgramFolder", "");
    return r;
}

} // namespace SharedState
