// The install step before the copy page: destination, product folders and the records of the
// installation in KVFile.ini and in the installed "Setup.ini".
//
// The created folders are not opened to every user (the package's [Security] ChangeSecurity is
// not acted on): the installed uninstaller in them is later run with administrator rights.
#include "setup/rules/CopyEngine.h"
#include "setup/rules/InstalledRecord.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"
#include "setup/rules/WizardState.h"

namespace {

SetupUi& Ui()
{
    static RecordingSetupUi none;
    return Services().Ui ? *Services().Ui : none;
}

bool Fail(SetupWizardState& s)
{
    PostToLauncher(s.LauncherWindow, LauncherFailed);
    Ui().ProcessMessages();
    return false;
}

bool Refuse(SetupWizardState& s, const std::string& text)
{
    Ui().MessageBox(text, "Error", Box::Ok | Box::IconStop, true);
    return Fail(s);
}

void WriteCustomisation(TIniFile& kv, const std::string& section, const SetupWizardState& s, const std::string& logo, bool& ok)
{
    if (s.CheckFlag == "1") {
        ok &= kv.WriteString(section, "LogoName", logo);
        ok &= kv.WriteString(section, "ProductName", ProductTitle);
        ok &= kv.WriteString(section, "BackgroundColor", ColourTriplet(s.BackgroundColor));
        ok &= kv.WriteString(section, "FontColor", ColourTriplet(s.FontColor));
        ok &= kv.WriteString(section, "TitlePanelColor", ColourTriplet(s.TitlePanelColor));
        ok &= kv.WriteString(section, "TitleFontColor", ColourTriplet(s.TitleFontColor));
    } else {
        for (const char* key : {"LogoName", "ProductName", "BackgroundColor", "FontColor", "TitlePanelColor", "TitleFontColor"})
            ok &= kv.DeleteKey(section, key);
    }
    ok &= kv.WriteString(section, "CompanyName", s.Company);
    ok &= kv.WriteString(section, "GlyphworkPath", InstallFolder);
    ok &= kv.WriteString(section, "SymbolFactoryPath", InstallFolder);
}

} // namespace

bool PrepareInstallation(SetupWizardState& s, const std::string& programFolder)
{
    if (!s.ParentPath.empty()) {
        ProgramFolderName = ProductTitle;
        InstallFolder = s.ParentPath;
        if (s.PackageName == "Pastline" && !s.InstalledPath.empty()) InstallFolder = PastlineInstallFolder(s.InstalledPath);
    } else {
        ProgramFolderName = programFolder;
    }
    if (!InstallFolder.empty() && InstallFolder.back() != '\\') InstallFolder += '\\';

    // Names from the package become folder names: they must stay where they are put.
    std::string why;
    if (!SharedState::IsTrustedFolder(InstallFolder, &why))
        return Refuse(s, "The destination folder cannot be used: " + why + ".");
    if (!IsPlainName(ProductTitle))
        return Refuse(s, "The product title \"" + ProductTitle + "\" of the package is no folder name.");
    if (!s.FolderName.empty() && !IsSafeRelativePath(s.FolderName))
        return Refuse(s, "The folder name \"" + s.FolderName + "\" of the package is no relative folder path.");

    // The whole package is checked against the folders it will go to before any of them is
    // created or anything is recorded: a refused package leaves nothing behind, so a later
    // installation sees no trace of it.
    const std::string base = InstallFolder;
    InstallFolder = base + (s.FolderName.empty() ? "" : s.FolderName + "\\") + ProductTitle;
    if (std::string refused = CheckPackage(IniAt(PackageIniPath), s.InstalledPath); !refused.empty())
        return Refuse(s, "The package cannot be installed: " + refused);

    if (!s.FolderName.empty() && !CreateFolder(base + s.FolderName, 5)) return Fail(s);
    if (!CreateFolder(InstallFolder, 5)) return Fail(s);
    std::string record = ClientPathRecord(base, s.FolderName, ProductTitle);

    bool ok = true;
    TIniFile kv = KvFile();
    ok &= kv.WriteInteger(ProductKey, "CheckVersion", s.PackageCheckVersion);
    ok &= kv.WriteString("ClientPath", ProductKey, record);
    if (s.PackageName != "Pastline" && s.PackageName != "Lograin") {
        if (s.PackageName == "Glyphwork" || s.PackageName == "Farscope") {
            std::string logo = IniAt(PackageIniPath).ReadString("LogoName", "Value", "");
            std::string section = s.PackageName == "Glyphwork" ? "Glyphwork" : s.PackageName;
            WriteCustomisation(kv, section, s, logo, ok);
            if (s.PackageName == "Farscope") ok &= kv.WriteInteger(section, "UpdateLib", 1);
        } else {
            ok &= kv.WriteString(ProductTitle, "ProductName", s.SetupTitle);
        }
        if (s.PackageName == "Tagbridge") ok &= kv.WriteString("Glyphwork", "OPCPath", InstallFolder);
        if (s.PackageName == "Vedi Zodirez") ok &= kv.WriteString("Glyphwork", "DemoProjectPath", InstallFolder);
    }
    if (!ok) return Refuse(s, "The installation cannot be recorded in " + WindowsFolder + "\\KVFile.ini: " + kv.LastError() + ".");

    RecordIniPath = InstallFolder + "\\Setup.ini";
    if (!WriteRecordStart()) return Refuse(s, "The installation cannot be recorded in " + RecordIniPath + ".");
    return true;
}
