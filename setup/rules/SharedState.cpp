#include "setup/rules/SharedState.h"

#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"

TIniFile KvFile() { return IniAt(WindowsFolder + "\\KVFile.ini"); }
TIniFile OldKvFile() { return IniAt(WindowsFolder + "\\KV.ini"); }

namespace SharedState {

std::string SetLanguage() { return KvFile().ReadString("General", "SetLanguage", "0"); }

void WriteSetupProcessId(int pid) { KvFile().WriteInteger("SetupInfo", "SetupProcessID", pid); }
void DeleteSetupProcessId() { KvFile().DeleteKey("SetupInfo", "SetupProcessID"); }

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
