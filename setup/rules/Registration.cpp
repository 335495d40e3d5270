// Component registration, the registry lists and the uninstall entry.
#include <cstring>
#include <filesystem>
#include <vector>

#include "setup/rules/CopyEngine.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;

namespace {

// Maps a root code to a registry root: "1" to "5" give the classes, current user, local machine,
// users and current config roots, so "3" selects LocalMachine. A code that is no list number, or
// any other number, keeps the previous entry's root.
RegRoot RootFor(const std::string& code, RegRoot previous)
{
    auto n = ParseListNumber(code);
    if (!n) return previous;
    switch (*n) {
    case 1: return RegRoot::ClassesRoot;
    case 2: return RegRoot::CurrentUser;
    case 3: return RegRoot::LocalMachine;
    case 4: return RegRoot::Users;
    case 5: return RegRoot::CurrentConfig;
    default: return previous;
    }
}

// Decimal integer as the class library converts it: optional sign, digits, nothing else.
std::optional<long long> ParseInteger(const std::string& text)
{
    // Accepts at most 12 characters and a value from -2147483648 to 4294967295, so both signed and
    // unsigned 32-bit numbers pass. "+42" gives 42, while "-", "4x" and "4294967296" give nothing.
    if (text.empty()) return std::nullopt;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size() || text.size() > 12) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    long long v = std::stoll(text);
    if (v < -2147483648LL || v > 4294967295LL) return std::nullopt;
    return v;
}

// Copies the text into a zero-filled block of RegistryBufferBytes bytes. The binary and
// expand-string cases check first that the text is shorter than that, so at least one zero follows
// it.
std::vector<uint8_t> Buffer(const std::string& text)
{
    std::vector<uint8_t> buf(RegistryBufferBytes, 0);
    std::memcpy(buf.data(), text.data(), text.size());
    return buf;
}

void StartProgram(const std::string& program, const std::string& hostProgram, std::vector<std::string> args)
{
    // Without a process runner nothing starts. The arguments go to Start as a list, one element
    // each, so a path with blanks stays one argument.
    if (!Services().Processes) return;
    ProcessCommand cmd;
    cmd.Program = program;
    cmd.HostProgram = hostProgram;
    cmd.Arguments = std::move(args);
    Services().Processes->Start(cmd);   // not waited for; a failed start is not noticed
}

} // namespace

// Returns why the component may not be registered, or an empty text when it may. Both the file and
// its drive root (the first three characters, such as "C:\") must map to host paths.
std::string CopyEngine::CheckComponent(const std::string& windowsPath, bool run) const
{
    std::string host = HostPathOf(windowsPath);
    std::string drive = windowsPath.size() >= 3 ? HostPathOf(windowsPath.substr(0, 3)) : std::string();
    if (host.empty() || drive.empty()) return windowsPath + " lies outside the installation's drives";
    // No link is followed, at any level below the drive: what is registered is what the path names.
    fs::path at(drive);
    std::error_code ec;
    // Each step below the drive is checked with symlink_status, which does not follow links. For
    // "C:\App\Lib\x.dll" the checks are App, App\Lib and App\Lib\x.dll. The walk stops at the
    // first part that does not exist, because nothing below it can.
    for (const fs::path& part : fs::path(host).lexically_relative(drive)) {
        if (part.empty() || part == ".") continue;
        at /= part;
        fs::file_status st = fs::symlink_status(at, ec);
        if (fs::is_symlink(st)) return at.string() + " is a link";
        if (!fs::exists(st)) break;
    }
    std::string why;
    // Only a program that will be run and already exists goes through IsSafeToRun. A file that is
    // missing passes here, so callers that need the file check for it themselves.
    if (run && fs::exists(fs::symlink_status(host, ec)) && !IsSafeToRun(host, &why)) return why;
    return std::string();
}

void CopyEngine::RegisterComponents()
{
    SetupUi* ui = Services().Ui;
    auto refuse = [&](const std::string& path) {
        if (ui) ui->ShowMessage("Unable to register : " + path);
    };
    // An entry such as "a.dll;2" splits into F1 "a.dll" and Rest "2". The number in Rest selects
    // the destination folder from CopyPathTable.
    auto folderOf = [&](const Fields& f) { return CopyPathTable[static_cast<size_t>(*ParseListNumber(f.Rest))]; };

    // Every DLL and assembly entry is registered, also one whose file an earlier installation
    // left (a shared DLL on an upgrade): the record must list it for the uninstaller.
    int n = CountNumberedKeys("DllRegistryList");
    for (int j = 1; j <= n; ++j) {
        Step();
        std::string entry = PackageIni.ReadString("DllRegistryList", std::to_string(j), "");
        Fields f = SplitFields(entry, ';');
        std::string path = folderOf(f) + "\\" + f.F1;
        // A DLL is only loaded by Regsvr32, so it is checked without the run test and need not
        // exist yet.
        if (!CheckComponent(path, false).empty()) {
            refuse(path);
            continue;
        }
        // Regsvr32 is passed "/s" for silent registration. The entry is recorded even though the
        // start is not checked.
        StartProgram("Regsvr32", HostPathOf(SystemFolder + "\\Regsvr32.exe"), {"/s", path});
        // A failure to record ends the whole registration, including the later lists and the
        // uninstall entry.
        if (!RecordNext("DllRegistryList", entry)) return;
    }

    // A server registers itself, so it is started only when its file is there.
    n = CountNumberedKeys("ProgramRegistryList");
    for (int j = 1; j <= n; ++j) {
        Step();
        std::string entry = PackageIni.ReadString("ProgramRegistryList", std::to_string(j), "");
        Fields f = SplitFields(entry, ';');
        std::string path = folderOf(f) + "\\" + f.F1;
        // The server itself is run with "/RegServer", so it must exist and pass the run checks.
        if (!WinFileExists(path) || !CheckComponent(path, true).empty()) {
            refuse(path);
            continue;
        }
        StartProgram(path, HostPathOf(path), {"/RegServer"});
        if (!RecordNext("ProgramRegistryList", entry)) return;
    }

    n = CountNumberedKeys("AsmRegisterList");
    for (int k = 1; k <= n; ++k) {
        Step();
        std::string entry = PackageIni.ReadString("AsmRegisterList", std::to_string(k), "");
        Fields f = SplitFields(entry, ';');
        std::string folder = folderOf(f);
        std::string tool = folder + "\\RegAsm.exe", path = folder + "\\" + f.F1;
        // RegAsm.exe is taken from the assembly's own folder and checked as a program to run. When
        // the tool is refused, the message names the tool rather than the assembly.
        bool toolOk = CheckComponent(tool, true).empty();
        if (!toolOk || !CheckComponent(path, false).empty()) {
            refuse(toolOk ? path : tool);
            continue;
        }
        StartProgram(tool, HostPathOf(tool), {path});
        if (!RecordNext("AsmRegisterList", entry)) return;
    }

    // The uninstall entry.
    if (!Services().Registry) return;
    // The icon is the file name in the first field of the first desktop shortcut entry.
    std::string icon = SplitFields(PackageIni.ReadString("DesktopShortCut", "1", ""), ';').F1;
    // The version text is split on blanks. F4 is skipped, so for "Kit Suite 2.0 R1" F3 is "2.0"
    // and Rest is "R1", which gives the display version "2.0 R1".
    Fields words = SplitFields(in_.Version, ' ');
    TRegistry reg(*Services().Registry);
    reg.RootKey = RegRoot::LocalMachine;
    const std::string key = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + ProductTitle;
    // The key is made with the entry: a key that cannot be saved is as much a failure as a value.
    bool ok = reg.OpenKey(key, true) &&
              reg.WriteString("DisplayName", ProductTitle + " " + words.F3 + " " + words.Rest) &&
              reg.WriteString("DisplayVersion", words.F3 + " " + words.Rest) &&
              reg.WriteString("DisplayIcon", CopyPathTable[1] + "\\" + icon) &&
              reg.WriteString("UninstallString", InstallFolder + "\\UnInstall.exe");
    // The key is closed whether or not the writes succeeded.
    reg.CloseKey();
    // Said as the registry lists' boxes say it: where in the registry, the file, and why.
    if (!ok) {
        // When the store recorded no write failure, the registry's last error is shown instead.
        const std::string failure = RegistryWriteFailure();
        WriteFailed("The uninstall entry of " + ProductTitle + " cannot be written to the registry (" +
                    RootName(RegRoot::LocalMachine) + key + ")" +
                    (failure.empty() ? ": " + Services().Registry->LastError() : failure) + ".");
    }
}

void CopyEngine::WriteRegistryList()
{
    if (!Services().Registry) return;
    int n = CountNumberedKeys("RegistryList");
    // The root carries over from one entry to the next and starts at CurrentUser, so an entry with
    // an unknown root code writes under the previous entry's root.
    RegRoot root = RegRoot::CurrentUser;
    for (int i = 1; i <= n; ++i) {
        Step();
        std::string entry = PackageIni.ReadString("RegistryList", std::to_string(i), "");
        // The fields are the root code, key, value name, type and data, as in
        // "2;Software\X;Count;2;5", which writes 5 as an integer named Count.
        Fields f = SplitFields(entry, ';');
        // A root code or type that is no number ends the list, as a conversion error would.
        auto rootCode = ParseInteger(f.F1);
        auto type = ParseInteger(f.F4);
        if (!rootCode || !type) return;
        root = RootFor(f.F1, root);
        std::string name = f.F3, data = f.Rest;
        // Binary, expand-string and multi-string data must leave room for a terminating zero
        // inside the fixed buffer.
        if ((*type == 1 || *type == 5 || *type == 4) && data.size() >= RegistryBufferBytes) {
            if (SetupUi* ui = Services().Ui)
                ui->MessageBox("[RegistryList] " + std::to_string(i) + " is refused: its data is longer than " +
                                   std::to_string(RegistryBufferBytes - 1) + " characters.",
                               "Error", Box::Ok | Box::IconStop, true);
            return;
        }
        TRegistry reg(*Services().Registry);
        reg.RootKey = root;
        auto failed = [&] {
            WriteFailed("[RegistryList] " + std::to_string(i) + " cannot be written to the registry (" + RootName(root) + "\\" +
                        f.F2 + ")" + RegistryWriteFailure() + ".");
        };
        // A key that cannot be opened, with no write failure recorded, is passed over without a
        // message. For types other than 4 it is still recorded at the end of the loop.
        const bool opened = reg.OpenKey(f.F2, true);
        if (!opened && !RegistryWriteFailure().empty()) {
            failed();
            return;
        }
        if (opened) {
            bool ok = true;
            // For integer entries, and for string entries that carry data, the name "SetupPath" is
            // replaced by the installer's Setup.exe path.
            if ((*type == 2 || (*type == 3 && !data.empty())) && name == "SetupPath") name = InstallerFolder + "Setup.exe";
            switch (*type) {
            case 1:
                ok = reg.WriteValue(name, RegValue::Binary(Buffer(data), REG_BINARY));
                break;
            case 2: {
                auto number = ParseInteger(data);
                if (!number) return;
                // The value is narrowed to int, so values above 2147483647 wrap to negative
                // numbers: 4294967295 is written as -1.
                ok = reg.WriteInteger(name, static_cast<int>(*number));
                break;
            }
            case 3:
                // An empty string takes a default from the installation. CompanyName and
                // ProductName stay empty when they would equal "Veltrona" or "Glyphwork".
                if (data.empty()) {
                    if (name == "CompanyName") {
                        if (in_.ShortCompany != "Veltrona") data = in_.ShortCompany;
                    } else if (name == "ProductName") {
                        if (ProductTitle != "Glyphwork") data = ProductTitle;
                    } else if (name == "GlyphworkPath") {
                        data = "\"" + CopyPathTable[1] + "\\Glyphwork.exe\" \"%1\"";
                        // Clearing the name writes the key's default value, here the open command
                        // with "%1" for the file.
                        name.clear();
                    } else if (name == "IconPath") {
                        data = CopyPathTable[1] + "\\Glyphwork.exe,0";
                        name.clear();
                    } else if (name == "HistoricalPath" || name == "RealTimePath" || name == "FarscopePath") {
                        data = CopyPathTable[1];
                    } else if (name == "LogoName") {
                        std::string logo = PackageIni.ReadString("LogoName", "Value", "");
                        if (logo != "Logo.jpg") data = logo;
                    }
                }
                ok = reg.WriteString(name, data);
                break;
            // The data is added to the existing multi-string when it is missing. The value is cut
            // at each zero byte, empty items are dropped, and the list is rebuilt with a final
            // extra zero. Existing "a\0b\0\0" plus "c" gives "a\0b\0c\0\0", which is 7 bytes.
            case 4: {
                std::vector<std::string> items;
                auto current = reg.ReadValue(name);
                if (current) {
                    if (current->Data.size() >= RegistryBufferBytes) {
                        if (SetupUi* ui = Services().Ui)
                            ui->MessageBox("[RegistryList] " + std::to_string(i) + " is refused: the value " + name +
                                               " holds " + std::to_string(RegistryBufferBytes) + " bytes or more.",
                                           "Error", Box::Ok | Box::IconStop, true);
                        return;
                    }
                    std::string item;
                    for (uint8_t b : current->Data) {
                        if (b == 0) {
                            if (!item.empty()) items.push_back(item);
                            item.clear();
                        } else {
                            item += static_cast<char>(b);
                        }
                    }
                    if (!item.empty()) items.push_back(item);
                }
                bool present = false;
                for (const std::string& it : items) present = present || it == data;
                if (!present) {
                    items.push_back(data);
                    std::vector<uint8_t> bytes;
                    for (const std::string& it : items) {
                        bytes.insert(bytes.end(), it.begin(), it.end());
                        bytes.push_back(0);
                    }
                    bytes.push_back(0);
                    if (bytes.size() > RegistryBufferBytes) {
                        if (SetupUi* ui = Services().Ui)
                            ui->MessageBox("[RegistryList] " + std::to_string(i) + " is refused: the value " + name +
                                               " would grow beyond " + std::to_string(RegistryBufferBytes) + " bytes.",
                                           "Error", Box::Ok | Box::IconStop, true);
                        return;
                    }
                    ok = reg.WriteValue(name, RegValue::Binary(bytes, REG_MULTI_SZ));
                }
                break;
            }
            case 5:
                ok = reg.WriteValue(name, RegValue::Binary(Buffer(data), REG_EXPAND_SZ));
                break;
            // An unknown type writes nothing but counts as success, so the entry is still
            // recorded.
            default:
                break;
            }
            reg.CloseKey();
            // A failed write ends the list; one that could not be saved is reported.
            if (!ok && !RegistryWriteFailure().empty()) failed();
            if (!ok) return;
        }
        // Multi-string entries are not recorded for removal, so the uninstaller leaves the shared
        // list in place.
        if (*type != 4 && !RecordNext("RegistryList", entry)) return;
    }
}

void CopyEngine::DeleteRegistryList()
{
    if (!Services().Registry) return;
    int n = CountNumberedKeys("UnRegistryList");
    RegRoot root = RegRoot::CurrentUser;
    for (int i = 1; i <= n; ++i) {
        // Each entry's fields are the root code, the key and the value name to delete.
        Fields f = SplitFields(PackageIni.ReadString("UnRegistryList", std::to_string(i), ""), ';');
        root = RootFor(f.F1, root);
        TRegistry reg(*Services().Registry);
        reg.RootKey = root;
        // The key is opened with creation allowed, so deleting a value from a missing key may
        // create that key.
        if (reg.OpenKey(f.F2, true)) reg.DeleteValue(f.F3);
        reg.CloseKey();
        // Any recorded write failure, from the open or from the delete, ends the list with a
        // message.
        if (!RegistryWriteFailure().empty()) {
            WriteFailed("[UnRegistryList] " + std::to_string(i) + " cannot be written to the registry (" + RootName(root) + "\\" +
                        f.F2 + ")" + RegistryWriteFailure() + ".");
            return;
        }
    }
}
