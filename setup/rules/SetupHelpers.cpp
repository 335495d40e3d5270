/*
 * Shared helpers map Windows-style paths into host paths through the sandbox, split the
 * ';'-separated list entries of the package INI, and count its numbered keys. They also create and
 * remove folders and check names and file types. Most of them read the process-wide Services():
 * without a sandbox, a path maps to nothing and the checks fail. Folder creation marks the run
 * failed and tells the user why, and folder removal reports success even when it skips the folder.
 */
#include "setup/rules/SetupHelpers.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "platform/file/AtomicFile.h"
#include "platform/file/Beneath.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;

void GetSystemFolders()
{
    // Without a sandbox, WindowsFolder and SystemFolder keep their earlier values.
    if (!Services().Sandbox) return;
    WindowsFolder = Services().Sandbox->WindowsFolder();
    SystemFolder = Services().Sandbox->ShellFolder(CSIDL_SYSTEMX86);
}

std::string RegistryWriteFailure()
{
    const RegistryStore* store = Services().Registry;
    if (!store || store->LastWriteError().empty()) return std::string();
    // The sandbox's registry has no Windows name: its file on this machine is where it failed.
    return (store->File().empty() ? std::string() : " in " + store->File().string()) + ": " + store->LastWriteError();
}

void SplitFields(const std::string& text, char delimiter, std::string& field1, std::string& field2,
                 std::string& field3, std::string& field4, std::string& rest)
{
    field1.clear(), field2.clear(), field3.clear(), field4.clear(), rest.clear();
    std::string* outputs[] = {&field1, &field2, &field3, &field4};
    std::string s = text;
    size_t p = s.find(delimiter);
    if (p == std::string::npos) {
        rest = s;
        return;
    }
    int piece = 0;
    while (p != std::string::npos) {
        if (piece < 4) *outputs[piece] = s.substr(0, p);
        ++piece;
        s = s.substr(p + 1);
        p = s.find(delimiter);
    }
    rest = s;
}

Fields SplitFields(const std::string& text, char delimiter)
{
    Fields f;
    SplitFields(text, delimiter, f.F1, f.F2, f.F3, f.F4, f.Rest);
    return f;
}

int CountNumberedKeys(const TIniFile& ini, const std::string& section)
{
    int found = 0;
    // One read of the section instead of one read of the file per key.
    auto entries = ini.ReadSectionValues(section);
    for (int i = 1; i <= MaxNumberedKeys; ++i) {
        bool present = false;
        for (const auto& kv : entries) present = present || SameTextNoCase(kv.first, std::to_string(i));
        if (!present) break;
        found = i;
    }
    return found;
}

bool CreateFolder(const std::string& folder, int attempts)
{
    if (attempts <= 0) return true;
    std::string host = HostPathOf(folder);
    std::string reason = host.empty() ? "the folder lies outside the sandbox" : std::string();
    for (int i = 0; i < attempts && !host.empty(); ++i)
        if (CreateFolderChecked(host, &reason)) return true;
    MarkRunFailed();
    if (SetupUi* ui = Services().Ui) {
        // The designed sentence, and under it why the system refused.
        if (SelectedLanguage != "0")
            ui->MessageBox(InsertAtMark(SetupText("S_FormMessageCanNot..."), folder) + "\n" + reason,
                           SetupText("S_FormMessageError"), Box::Ok | Box::IconStop, true);
        else
            ui->ShowMessage("Can not create " + folder + " directory.\n" + reason);
    }
    return false;
}

bool DeleteFolderTree(const std::string& folder)
{
    SandboxRoot* sandbox = Services().Sandbox;
    if (!sandbox || folder.empty() || sandbox->IsProtectedFolder(folder)) return true;
    HostPath p = sandbox->ToHost(folder);
    if (!p.Ok) return true;
    // Opened from the root without passing a link, the folder itself included: a link in its place,
    // or one swapped in meanwhile, is not followed, and a link inside goes as a link.
    RemoveFolderTree(p.Path.string());
    return true;
}

std::string InsertAtMark(const std::string& text, const std::string& value)
{
    Fields f = SplitFields(text, '^');
    return f.F1 + value + f.Rest;
}

bool IsSafeRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '\\' || path[0] == '/') return false;
    std::string part;
    for (size_t i = 0; i <= path.size(); ++i) {
        char c = i < path.size() ? path[i] : '\\';
        if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
        if (c == '\\' || c == '/') {
            if (part.empty() || part == "." || part == "..") return false;
            part.clear();
        } else {
            part += c;
        }
    }
    return true;
}

bool IsPlainName(const std::string& name)
{
    return IsSafeRelativePath(name) && name.find_first_of("\\/") == std::string::npos;
}

bool IsSandboxPath(const std::string& windowsPath, std::string* error)
{
    if (!Services().Sandbox) {
        if (error) *error = "no sandbox";
        return false;
    }
    HostPath p = Services().Sandbox->ToHost(windowsPath);
    if (!p.Ok && error) *error = p.Error;
    return p.Ok;
}

std::string NoPlainHostFile(const std::string& hostPath)
{
    std::error_code ec;
    fs::file_status st = fs::symlink_status(hostPath, ec);
    if (!fs::exists(st) || fs::is_regular_file(st)) return std::string();
    if (fs::is_symlink(st)) return "it is a link";
    if (fs::is_directory(st)) return "it is a folder";
    return "it is not a regular file";
}

std::string UnusableLogFile(const std::string& hostPath)
{
    WritePlace place(hostPath);
    struct stat st {};
    if (!place.Ok()) return FileErrorText(place.Error());
    if (::fstatat(place.Dir(), place.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : FileErrorText(errno);
    return UnusableLogText(st.st_mode, st.st_nlink);
}

std::string NoPlainFile(const std::string& windowsPath)
{
    if (!Services().Sandbox) return "there is no sandbox";
    HostPath p = Services().Sandbox->ToHost(windowsPath);
    // A name that cannot be mapped at all is no state file; one that leads out of the sandbox
    // is a link on the way.
    if (!p.Ok) return "it leads out of the sandbox";
    return NoPlainHostFile(p.Path.string());
}

bool WinFileExists(const std::string& windowsPath)
{
    std::string host = HostPathOf(windowsPath);
    std::error_code ec;
    return !host.empty() && fs::is_regular_file(host, ec);
}

bool WinFolderExists(const std::string& windowsPath)
{
    std::string host = HostPathOf(windowsPath);
    std::error_code ec;
    return !host.empty() && fs::is_directory(host, ec);
}
