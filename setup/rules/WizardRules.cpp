// The installer main window's rules without a window: command line, package description, the
// destination page's default and the install step's records.
#include <cctype>
#include <cstdio>
#include <unistd.h>

#include "platform/vcl/Controls.h"
#include "setup/rules/Languages.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"
#include "setup/rules/WizardState.h"

std::optional<long long> ParseInteger(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string t = text.substr(b, e - b);
    if (t.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        i = 1;
    }
    int base = 10;
    if (t.compare(i, 1, "$") == 0) {
        base = 16;
        i += 1;
    } else if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size() || t.size() - i > 18) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        int d = std::isdigit(static_cast<unsigned char>(t[i])) ? t[i] - '0'
                : (base == 16 && std::isxdigit(static_cast<unsigned char>(t[i]))) ? std::tolower(t[i]) - 'a' + 10
                                                                                  : -1;
        if (d < 0) return std::nullopt;
        v = v * base + d;
    }
    return negative ? -v : v;
}

namespace {
std::string NotAnInteger(const std::string& text) { return "'" + text + "' is not a valid integer value"; }
} // namespace

SetupCommandLine ParseSetupCommandLine(const std::vector<std::string>& args)
{
    SetupCommandLine c;
    if (args.empty()) return c;
    c.Child = true;
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    std::optional<long long> window = ParseInteger(arg(0));
    if (!window || *window < 0 || *window > 0xFFFFFFFFLL) {
        c.Error = NotAnInteger(arg(0));
        return c;
    }
    c.LauncherWindow = static_cast<uint32_t>(*window);
    c.ParentIndex = arg(1) == "Pass" ? std::string() : arg(1);
    if (!arg(2).empty()) {
        std::optional<long long> skip = ParseInteger(arg(2));
        if (!skip || *skip < INT32_MIN || *skip > INT32_MAX) {
            c.Error = NotAnInteger(arg(2));
            return c;
        }
        c.SkipFinish = static_cast<int>(*skip);
    }
    if (!c.ParentIndex.empty() && !ParseInteger(c.ParentIndex)) c.Error = NotAnInteger(c.ParentIndex);
    return c;
}

bool RefuseUnusableStateFiles(uint32_t launcherWindow)
{
    std::string file = WindowsFolder + "\\KVFile.ini";
    std::string why = NoPlainFile(file);
    if (why.empty() && Services().Registry && !Services().Registry->File().empty()) {
        file = Services().Registry->File().string();
        why = NoPlainHostFile(file);
    }
    // The log of the programs it starts is appended to in place, so it must be the root's own
    // file: another name of it (a hard link) would carry the lines out of the root, a FIFO would
    // hold the install. Refused here, before anything is written, as a state file is.
    std::string what = "state file";
    if (const std::string log = Services().Processes ? Services().Processes->LogFile().string() : std::string();
        why.empty() && !log.empty()) {
        file = log;
        why = UnusableLogFile(log);
        what = "log file";
    }
    if (why.empty()) return false;
    // A KVFile.ini that cannot be read would read as a computer with nothing installed: the
    // launcher's product would not be found and an unattended run would wait on the wizard's
    // pages for a user.
    if (SetupUi* ui = Services().Ui) ui->MessageBox("The installer's " + what + " " + file + " cannot be used: " + why + ".", "Error",
                                                    Box::Ok | Box::IconStop, true);
    if (launcherWindow != 0) {
        PostToLauncher(launcherWindow, LauncherFailed);
        if (SetupUi* ui = Services().Ui) {
            ui->ProcessMessages();
            ui->Delay(100);
        }
    }
    return true;
}

std::string ParentPathFromClientPath(const std::string& value)
{
    Fields f = SplitFields(value, ';');
    std::string path;
    if (f.F1.empty()) {
        // Up to and including the second-to-last backslash.
        size_t last = value.rfind('\\');
        if (last == std::string::npos || last == 0) return std::string();
        size_t before = value.rfind('\\', last - 1);
        if (before == std::string::npos) return std::string();
        path = value.substr(0, before + 1);
    } else if (f.F1.size() < 4) {
        path = f.F1;
    } else {
        path = f.F1 + "\\";
    }
    // The launcher names the key, but the value comes from a file other programs write too.
    if (!SharedState::IsTrustedFolder(path)) return std::string();
    return path;
}

void ReadPackageDescription(SetupWizardState& s, const std::string& parentIndex)
{
    ProductIniPath = SetupInfoFolder + "Product.ini";
    {
        TIniFile product = IniAt(ProductIniPath);
        s.Company = product.ReadString("Product", "Company", "");
        s.ShortCompany = product.ReadString("Product", "ShortCompany", "");
        s.PackageName = product.ReadString("Product", "PackageName", "");
        s.SetupTitle = product.ReadString(s.PackageName, "SetupTitle", "");
        s.Version = product.ReadString(s.PackageName, "Version", "");
        s.PackageCheckVersion = product.ReadInteger("Version", "CheckVersion", 0);
    }
    if (!parentIndex.empty()) {
        std::optional<long long> index = ParseInteger(parentIndex);
        if (!index) throw Exception(NotAnInteger(parentIndex));
        // The folder that holds the installer's folder.
        std::string folder = InstallerFolder;
        if (!folder.empty() && folder.back() == '\\') folder.pop_back();
        size_t cut = folder.rfind('\\');
        s.SetupParentFolder = cut == std::string::npos ? folder + "\\" : folder.substr(0, cut + 1);
        s.WizardIniPath = s.SetupParentFolder + "SetupWizard.ini";
        s.ParentPath = IniAt(s.WizardIniPath).ReadString("Parent Path", std::to_string(*index), "");
    }
    // The setup title names a file of the package: it must be a plain name.
    PackageIniPath = SetupInfoFolder + (IsPlainName(s.SetupTitle + "_Setup.ini") ? s.SetupTitle : std::string()) + "_Setup.ini";
    {
        TIniFile package = IniAt(PackageIniPath);
        ProductTitle = package.ReadString("Software", "Category", "");
        s.FolderName = package.ReadString("CopyFolderName", "FolderName", "");
        s.CheckFlag = package.ReadString("Customization", "CheckFlag", "");
        s.BackgroundColor = static_cast<uint32_t>(package.ReadInteger("Customization", "BackgroundColor", 14797434));
        s.FontColor = static_cast<uint32_t>(package.ReadInteger("Customization", "FontColor", 12582912));
        s.TitlePanelColor = static_cast<uint32_t>(package.ReadInteger("Customization", "TitlePanelColor", 6666292));
        s.TitleFontColor = static_cast<uint32_t>(package.ReadInteger("Customization", "TitleFontColor", 16777215));
        s.ChangeSecurity = package.ReadInteger("Security", "ChangeSecurity", 0);
    }
    if (s.PackageName == "Calivo") {
        ProductIniPath = InstallerFolder + "Product.ini";
        TIniFile product = IniAt(ProductIniPath);
        ProductTitle = product.ReadString("Product", "Title", "");
        ShortcutProgram = product.ReadString("Shortcuts", "Calivo.exe", "");
    }
    SelectedLanguage = SharedState::SetLanguage();
    // The installed version is read under the key that the install step writes it under (the
    // setup title), so that a newer installed version is found for every package.
    s.InstalledCheckVersion = s.SetupTitle.empty() ? 0 : SharedState::CheckVersion(s.SetupTitle);
    if (!s.ParentPath.empty()) {
        std::string value = KvFile().ReadString("ClientPath", s.ParentPath, "0");
        s.ParentPath = ParentPathFromClientPath(value);
    }
}

std::string DefaultDestination(const std::string& installedPath, const std::string& windowsFolder, bool listed)
{
    if (installedPath.empty()) {
        if (listed) return "C:\\";
        size_t slash = windowsFolder.find('\\');
        return (slash == std::string::npos ? windowsFolder : windowsFolder.substr(0, slash)) + "\\Program Files";
    }
    Fields f = SplitFields(installedPath, ';');
    if (!f.F1.empty()) {
        if (listed && f.F1 == "C:\\Program Files") return "C:\\";
        return f.F1;
    }
    std::string rest = installedPath;
    for (int i = 0; i < 2; ++i) {
        size_t cut = rest.rfind('\\');
        rest = cut == std::string::npos ? std::string() : rest.substr(0, cut);
    }
    return rest.empty() ? "C:\\" : rest;
}

bool SystemLanguageListed()
{
    TIniFile package = IniAt(PackageIniPath);
    std::string sys = GetSystemLanguageName();
    int n = CountNumberedKeys(package, "ChangeDefaultPath");
    for (int i = 1; i <= n; ++i)
        if (package.ReadString("ChangeDefaultPath", std::to_string(i), "") == sys) return true;
    return false;
}

std::string ClientPathRecord(const std::string& installFolder, const std::string& folderName, const std::string& productTitle)
{
    std::string base = installFolder.size() > 3 ? installFolder.substr(0, installFolder.size() - 1) : installFolder;
    return base + ";" + (folderName.empty() ? productTitle : folderName + "\\" + productTitle);
}

std::string ColourTriplet(uint32_t c)
{
    return std::to_string(c & 0xFF) + ";" + std::to_string((c >> 8) & 0xFF) + ";" + std::to_string((c >> 16) & 0xFF);
}

std::string PastlineInstallFolder(const std::string& installedPath)
{
    Fields f = SplitFields(installedPath, ';');
    if (!f.F1.empty()) return f.F1.back() == '\\' ? f.F1 : f.F1 + "\\";
    size_t last = installedPath.rfind('\\');
    if (last != std::string::npos && last > 0) {
        size_t before = installedPath.rfind('\\', last - 1);
        if (before != std::string::npos) return installedPath.substr(0, before + 1);
    }
    return "C:\\";
}

namespace {
std::function<void(int)>& ExitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
} // namespace

void SetSetupExitHandler(std::function<void(int)> handler) { ExitHandler() = std::move(handler); }

void EndSetupProcessId(uint32_t launcherWindow, bool windowPainted)
{
    const std::string error =
        windowPainted ? RewriteWhileWindowPaints(SharedState::DeleteSetupProcessId) : SharedState::DeleteSetupProcessId();
    if (!error.empty())
        ReportWriteFailure(launcherWindow, "The running installer's entry [SetupInfo] SetupProcessID cannot be taken out of " +
                                               WindowsFolder + "\\KVFile.ini: " + error + ".");
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

void AbortSetup(const SetupWizardState& s, int code)
{
    if (s.LauncherWindow != 0) {
        PostToLauncher(s.LauncherWindow, static_cast<uint32_t>(code));
        if (Services().Ui) {
            Services().Ui->ProcessMessages();
            Services().Ui->Delay(100);
        }
    }
    EndSetupProcessId(s.LauncherWindow);
    if (ExitHandler()) {
        ExitHandler()(code);
        return;
    }
    // At once, as the installer ends here: no window handler runs. Every file is already whole
    // on disk (each write is a whole-file rename).
    std::fflush(nullptr);
    ::_exit(RunFailed() ? 1 : 0);
}
