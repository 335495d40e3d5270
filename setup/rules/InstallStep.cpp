// The install step before the copy page: destination, product folders and the records of the
// installation in KVFile.ini and in the installed "Setup.ini".
//
// The created folders are not opened to every user (the package's [Security] ChangeSecurity is
// not acted on): the installed uninstaller in them is later run with administrator rights.
#include <algorithm>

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

bool WriteFailed(SetupWizardState& s, const std::string& text)
{
    ReportWriteFailure(s.LauncherWindow, text);
    return false;
}

// The install step's writes to KVFile.ini, ended by the first that fails. Its reason is kept for
// the box: a later write would replace it, with nothing when that one succeeds. Each is made while
// the window is painted: the step's window takes no input from its Next on.
class KvRecorder {
public:
    void String(const std::string& section, const std::string& key, const std::string& value)
    {
        Do([&] { return kv_.WriteString(section, key, value); });
    }
    void Integer(const std::string& section, const std::string& key, int value)
    {
        Do([&] { return kv_.WriteInteger(section, key, value); });
    }
    void Delete(const std::string& section, const std::string& key)
    {
        Do([&] { return kv_.DeleteKey(section, key); });
    }
    const std::string& Error() const { return error_; }

private:
    template <class Write> void Do(Write write)
    {
        if (error_.empty() && !RewriteWhileWindowPaints(write)) error_ = WriteErrorOf(kv_);
    }
    TIniFile kv_ = KvFile();
    std::string error_;
};

void WriteCustomisation(KvRecorder& kv, const std::string& section, const SetupWizardState& s, const std::string& logo)
{
    if (s.CheckFlag == "1") {
        kv.String(section, "LogoName", logo);
        kv.String(section, "ProductName", ProductTitle);
        kv.String(section, "BackgroundColor", ColourTriplet(s.BackgroundColor));
        kv.String(section, "FontColor", ColourTriplet(s.FontColor));
        kv.String(section, "TitlePanelColor", ColourTriplet(s.TitlePanelColor));
        kv.String(section, "TitleFontColor", ColourTriplet(s.TitleFontColor));
    } else {
        for (const char* key : {"LogoName", "ProductName", "BackgroundColor", "FontColor", "TitlePanelColor", "TitleFontColor"})
            kv.Delete(section, key);
    }
    kv.String(section, "CompanyName", s.Company);
    kv.String(section, "GlyphworkPath", InstallFolder);
    kv.String(section, "SymbolFactoryPath", InstallFolder);
}

// The longest part of a relative folder path.
size_t LongestPart(const std::string& path)
{
    size_t longest = 0, part = 0;
    for (char c : path) {
        part = c == '\\' || c == '/' ? 0 : part + 1;
        longest = std::max(longest, part);
    }
    return longest;
}

// The packages whose product title names a section of KVFile.ini, the one with their ProductName.
bool RecordsProductName(const SetupWizardState& s)
{
    for (const char* own : {"Pastline", "Lograin", "Glyphwork", "Farscope"})
        if (s.PackageName == own) return false;
    return true;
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
    const std::string kvFile = WindowsFolder + "\\KVFile.ini";
    std::string why;
    if (!SharedState::IsTrustedFolder(InstallFolder, &why))
        return Refuse(s, "The destination folder cannot be used: " + why + ".");
    // The installation's record in KVFile.ini [ClientPath] is "base;sub path", read back by
    // splitting at ';': a ';' in any of its parts would read back as another folder, and the
    // next version's installer could not find the installation to remove it.
    auto unrecordable = [&](const std::string& named, const std::string& reason) {
        return Refuse(s, named + " cannot be recorded in " + kvFile + ": " + reason + ".");
    };
    auto ofPackage = [](const char* what, const std::string& text) { return std::string("The ") + what + " \"" + text + "\" of the package"; };
    auto hasSplit = [](const std::string& text) { return text.find(';') != std::string::npos; };
    const std::string splits = "';' separates the fields of its record";
    if (hasSplit(InstallFolder)) return unrecordable("The destination folder \"" + InstallFolder + "\"", splits);
    // The setup title names the product in KVFile.ini and the package's own description file;
    // a title that is no plain name has not even found that file.
    if (!ProductKey.empty() && !IsPlainName(ProductKey))
        return Refuse(s, ofPackage("setup title", ProductKey) + " is no folder name.");
    if (!IsPlainName(ProductTitle))
        return Refuse(s, ofPackage("product title", ProductTitle) + " is no folder name.");
    if (ProductTitle.size() > LongestName)
        return Refuse(s, ofPackage("product title", ProductTitle) + " is longer than " + std::to_string(LongestName) +
                             " characters, the longest folder name.");
    if (hasSplit(ProductTitle)) return unrecordable(ofPackage("product title", ProductTitle), splits);
    if (!s.FolderName.empty() && !IsSafeRelativePath(s.FolderName))
        return Refuse(s, ofPackage("folder name", s.FolderName) + " is no relative folder path.");
    if (hasSplit(s.FolderName)) return unrecordable(ofPackage("folder name", s.FolderName), splits);
    if (LongestPart(s.FolderName) > LongestName)
        return Refuse(s, ofPackage("folder name", s.FolderName) + " holds a name longer than " +
                             std::to_string(LongestName) + " characters, the longest folder name.");
    // Names from the package become names in KVFile.ini too: the setup title a key of
    // [ClientPath] and a section, the product title a section. One that the file cannot hold
    // would stop the recording halfway, after the folders were made.
    const char* unstorable = TIniFile::UnstorableKey(ProductKey);
    if (!unstorable) unstorable = TIniFile::UnstorableSection(ProductKey);
    if (unstorable) return unrecordable(ofPackage("setup title", ProductKey), unstorable);
    if (hasSplit(ProductKey)) return unrecordable(ofPackage("setup title", ProductKey), splits);
    if (RecordsProductName(s)) {
        if (const char* why = TIniFile::UnstorableSection(ProductTitle)) return unrecordable(ofPackage("product title", ProductTitle), why);
    }

    // The whole package is checked against the folders it will go to before any of them is
    // created or anything is recorded: a refused package leaves nothing behind, so a later
    // installation sees no trace of it.
    const std::string base = InstallFolder;
    InstallFolder = base + (s.FolderName.empty() ? "" : s.FolderName + "\\") + ProductTitle;
    if (std::string refused = CheckPackage(IniAt(PackageIniPath), s.InstalledPath); !refused.empty())
        return Refuse(s, "The package cannot be installed: " + refused);
    // The installed record is rewritten in place: a folder or a link where it goes is refused
    // now, while nothing has been made.
    if (std::string odd = NoPlainFile(InstallFolder + "\\Setup.ini"); !odd.empty())
        return Refuse(s, "The installation cannot be recorded in " + InstallFolder + "\\Setup.ini: " + odd + ".");

    if (!s.FolderName.empty() && !CreateFolder(base + s.FolderName, 5)) return Fail(s);
    if (!CreateFolder(InstallFolder, 5)) return Fail(s);
    std::string record = ClientPathRecord(base, s.FolderName, ProductTitle);

    KvRecorder kv;
    kv.Integer(ProductKey, "CheckVersion", s.PackageCheckVersion);
    kv.String("ClientPath", ProductKey, record);
    if (s.PackageName == "Glyphwork" || s.PackageName == "Farscope") {
        std::string logo = IniAt(PackageIniPath).ReadString("LogoName", "Value", "");
        std::string section = s.PackageName == "Glyphwork" ? "Glyphwork" : s.PackageName;
        WriteCustomisation(kv, section, s, logo);
        if (s.PackageName == "Farscope") kv.Integer(section, "UpdateLib", 1);
    } else if (RecordsProductName(s)) {
        kv.String(ProductTitle, "ProductName", s.SetupTitle);
    }
    if (s.PackageName == "Tagbridge") kv.String("Glyphwork", "OPCPath", InstallFolder);
    if (s.PackageName == "Vedi Zodirez") kv.String("Glyphwork", "DemoProjectPath", InstallFolder);
    if (!kv.Error().empty()) return WriteFailed(s, "The installation cannot be recorded in " + kvFile + ": " + kv.Error() + ".");

    RecordIniPath = InstallFolder + "\\Setup.ini";
    if (std::string error = RewriteWhileWindowPaints(WriteRecordStart); !error.empty())
        return WriteFailed(s, "The installation cannot be recorded in " + RecordIniPath + ": " + error + ".");
    return true;
}
