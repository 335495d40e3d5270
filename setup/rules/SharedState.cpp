#include "setup/rules/SharedState.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/file/AtomicFile.h"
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

} // namespace

namespace SharedState {

std::string SetLanguage() { return KvFile().ReadString("General", "SetLanguage", "0"); }

void WriteSetupProcessId(int pid)
{
    TIniFile kv = KvFile();
    ProcessIdWrite write;
    write.Path = kv.FileName();
    std::error_code ec;
    std::optional<std::string> before = FileBytes(kv.FileName());
    write.FileExisted = std::filesystem::exists(std::filesystem::symlink_status(kv.FileName(), ec));
    write.SectionExisted = kv.SectionExists("SetupInfo");
    write.Before = before.value_or("");
    // A file that is there but cannot be read is not one the deletion could put back.
    const bool known = before.has_value() || !write.FileExisted;
    if (kv.WriteInteger("SetupInfo", "SetupProcessID", pid) && known) {
        std::optional<std::string> after = FileBytes(kv.FileName());
        write.Done = after.has_value();
        write.After = after.value_or("");
    }
    LastProcessIdWrite() = write;
}

void DeleteSetupProcessId()
{
    TIniFile kv = KvFile();
    const ProcessIdWrite write = std::exchange(LastProcessIdWrite(), ProcessIdWrite());
    const bool ours = write.Done && write.Path == kv.FileName();
    if (ours && FileBytes(kv.FileName()) == write.After) {
        // Nothing else has been written since (a refused package, a cancelled wizard): the file
        // goes back to what it was byte for byte, or away when the write made it.
        std::error_code ec;
        if (!write.FileExisted ? std::filesystem::remove(kv.FileName(), ec)
                               : WriteFileAtomically(kv.FileName(), write.Before).Written)
            return;
    }
    kv.DeleteKey("SetupInfo", "SetupProcessID");
    // Windows keeps a section whose last key goes; the section that the write made goes with the
    // key, unless someone else has put an entry into it meanwhile.
    if (ours && !write.SectionExisted && kv.ReadSectionValues("SetupInfo").empty()) kv.EraseSection("SetupInfo");
}

std::string ClientPath(const std::string& productKey)
{
    return productKey.empty() ? std::string() : KvFile().ReadString("ClientPath", productKey, "");
}

bool WriteClientPath(const std::string& productKey, const std::string& record)
{
    return KvFile().WriteString("ClientPath", productKey, record);
}

void DeleteClientPath(const std::string& productKey)
{
    if (!productKey.empty()) KvFile().DeleteKey("ClientPath", productKey);
}

int CheckVersion(const std::string& section) { return KvFile().ReadInteger(section, "CheckVersion", 0); }

bool WriteCheckVersion(const std::string& section, int version)
{
    return KvFile().WriteInteger(section, "CheckVersion", version);
}

int ChildrenId() { return KvFile().ReadInteger("UnInstallChilden", "ChildrenID", 0); }
void DeleteChildrenId() { KvFile().DeleteKey("UnInstallChilden", "ChildrenID"); }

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
void DeleteOldUninstallCommand() { OldKvFile().DeleteKey("Info_Uninstall", "Controller"); }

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
