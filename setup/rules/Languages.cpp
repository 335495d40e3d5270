/*
 * Picks the installer language and prepares its texts. SystemLocaleId yields a Windows locale
 * number, from the test override if set, else from the POSIX environment. LanguageNameForLocale
 * maps that number to one of InstallerLanguageNames, and PreselectLanguage matches the name
 * against what OfferedLanguages reads from the package. The choice is stored in KVFile.ini and as
 * an index in the registry. ConvertLanguageFile then writes MultiLanguage.ini, which
 * OpenLanguageFile loads as LanguageFile for GetLanguageString.
 */
#include "setup/rules/Languages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/file/AtomicFile.h"
#include "platform/win/Utf16Text.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

// The position of each name is the index stored in the registry, so reordering this table changes
// stored indexes. For example, "Korean" is 4.
const char* const InstallerLanguageNames[InstallerLanguageCount] = {
    "English", "SimplifiedChinese", "TraditionalChinese", "Japanese", "Korean", "French", "German",
    "Italian", "Polish", "Spanish", "Portuguese", "Brazil Portuguese", "Russian", "Thai", "Czech",
    "Danish", "Dutch", "Swedish", "Turkish", "Greek"};

namespace {

// The function-local static keeps the override set by SetSystemLocaleId for the whole run. While
// it is empty, the environment is read.
std::optional<unsigned>& LocaleOverride()
{
    static std::optional<unsigned> lcid;
    return lcid;
}

// The largest language file accepted: far above any real one.
constexpr size_t MaxLanguageFileBytes = 4 * 1024 * 1024;

void ErrorBox(const std::string& text)
{
    // With no UI service set, the message is dropped and only the caller's false result remains.
    if (SetupUi* ui = Services().Ui) ui->MessageBox(text, "Error", Box::Ok, false);
}

} // namespace

int LanguageIndex(const std::string& name)
{
    // Matching is exact and case-sensitive. An unknown name gives 0, the same index as "English".
    for (int i = 0; i < InstallerLanguageCount; ++i)
        if (name == InstallerLanguageNames[i]) return i;
    return 0;
}

void SetSystemLocaleId(std::optional<unsigned> lcid) { LocaleOverride() = lcid; }

unsigned LocaleIdFromPosixName(const std::string& posixName)
{
    // Drops the codeset and any modifier, so "de_CH.UTF-8" becomes "de_CH" and "sr_RS@latin"
    // becomes "sr_RS".
    std::string name = posixName.substr(0, posixName.find_first_of(".@"));
    struct Entry {
        const char* name;
        unsigned lcid;
    };
    static const Entry table[] = {
        {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
        {"cs_CZ", 0x0405}, {"da_DK", 0x0406}, {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07},
        {"de_LU", 0x1007}, {"de_LI", 0x1407}, {"el_GR", 0x0408}, {"en_US", 0x0409}, {"en_GB", 0x0809},
        {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_GT", 0x100A}, {"es_CR", 0x140A}, {"es_PA", 0x180A},
        {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A}, {"es_PE", 0x280A}, {"es_AR", 0x2C0A},
        {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A}, {"es_BO", 0x400A},
        {"es_SV", 0x440A}, {"es_HN", 0x480A}, {"es_NI", 0x4C0A}, {"es_PR", 0x500A},
        {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C},
        {"fr_MC", 0x180C}, {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"ja_JP", 0x0411}, {"ko_KR", 0x0412},
        {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"pl_PL", 0x0415}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816},
        {"ru_RU", 0x0419}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D}, {"th_TH", 0x041E}, {"tr_TR", 0x041F},
    };
    // An exact language_region match is tried first.
    for (const Entry& e : table)
        if (name == e.name) return e.lcid;
    // A language without a known region: its main locale.
    std::string lang = name.substr(0, name.find('_'));
    static const Entry primary[] = {
        {"zh", 0x0804}, {"cs", 0x0405}, {"da", 0x0406}, {"de", 0x0407}, {"el", 0x0408}, {"es", 0x0C0A},
        {"fr", 0x040C}, {"it", 0x0410}, {"ja", 0x0411}, {"ko", 0x0412}, {"nl", 0x0413}, {"pl", 0x0415},
        {"pt", 0x0816}, {"ru", 0x0419}, {"sv", 0x041D}, {"th", 0x041E}, {"tr", 0x041F},
    };
    for (const Entry& e : primary)
        if (lang == e.name) return e.lcid;
    return 0x0409;
}

unsigned SystemLocaleId()
{
    // The override wins even when the environment is set.
    if (LocaleOverride()) return *LocaleOverride();
    // The first variable that is set and non-empty decides. For example, with LC_ALL="" and
    // LANG="fr_FR.UTF-8", LANG gives 0x040C.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return LocaleIdFromPosixName(v);
    }
    return 0x0409;
}

std::string LanguageNameForLocale(unsigned id)
{
    switch (id) {
    case 0x0404: return "TraditionalChinese";
    case 0x0804: case 0x0C04: case 0x1004: case 0x1404: return "SimplifiedChinese";
    case 0x0405: return "Czech";
    case 0x0406: return "Danish";
    case 0x0407: case 0x0807: case 0x0C07: case 0x1007: case 0x1407: return "German";
    case 0x0408: return "Greek";
    case 0x040C: case 0x080C: case 0x0C0C: case 0x100C: case 0x140C: case 0x180C: return "French";
    case 0x0410: case 0x0810: return "Italian";
    case 0x0411: return "Japanese";
    case 0x0412: return "Korean";
    case 0x0413: case 0x0813: return "Dutch";
    case 0x0415: return "Polish";
    case 0x0416: return "Brazil Portuguese";
    case 0x0816: return "Portuguese";
    case 0x0419: return "Russian";
    case 0x041D: case 0x081D: return "Swedish";
    case 0x041E: return "Thai";
    case 0x041F: return "Turkish";
    default: break;
    }
    // Spanish: 0x040A and every 0x400 further up to 0x500A.
    if ((id & 0x3FF) == 0x00A && id >= 0x040A && id <= 0x500A) return "Spanish";
    return "English";
}

std::string GetSystemLanguageName() { return LanguageNameForLocale(SystemLocaleId()); }

std::vector<std::string> OfferedLanguages(const std::string& languageFolder)
{
    std::vector<std::string> items;
    // Trailing backslashes are trimmed first, so "C:\Pkg\Lang\" has the parent "C:\Pkg".
    std::string folder = languageFolder;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    size_t cut = folder.rfind('\\');
    std::string parent = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    // A folder name without a backslash has no parent, so nothing is read and only English is
    // offered.
    if (!parent.empty()) {
        TIniFile product = IniAt(parent + "\\product.ini");
        std::string package = product.ReadString("Product", "PackageName", "");
        // The SetupTitle key is read from the section named by PackageName, not from [Product].
        std::string title = product.ReadString(package, "SetupTitle", "");
        // The whole file name is checked, so a title holding separators cannot point outside the
        // parent folder.
        if (IsPlainName(title + "_Setup.ini")) {
            TIniFile setupIni = IniAt(parent + "\\" + title + "_Setup.ini");
            for (const auto& [key, value] : setupIni.ReadSectionValues("LanguageList")) {
                // Only a last field of exactly "1" offers the language. Duplicates are kept in
                // file order.
                Fields f = SplitFields(value, ';');
                // A name that could not be a file name of the language folder is not offered.
                if (f.Rest == "1" && IsPlainName(f.F1)) items.push_back(f.F1);
            }
        }
    }
    if (items.empty()) items.push_back("English");
    return items;
}

int PreselectLanguage(const std::vector<std::string>& items, const std::string& systemLanguage)
{
    // The system language wins by exact, case-sensitive match, then "English" wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == systemLanguage) return static_cast<int>(i);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == "English") return static_cast<int>(i);
    // -1 arises only for an empty list, which OfferedLanguages never returns.
    return items.empty() ? -1 : 0;
}

namespace {

// The index in one hive; why it could not be written, or empty.
std::string WriteLanguageIndex(RegRoot root, const std::string& key, int index)
{
    RegistryStore& store = *Services().Registry;
    TRegistry reg(store);
    reg.RootKey = root;
    // The key is opened with creation allowed. When opening fails, the value is not written.
    const bool written = reg.OpenKey(key, true) && reg.WriteInteger("MultiLanguage", index);
    reg.CloseKey();
    // A failure is reported only when the store recorded a write error. A false result with no
    // recorded error returns empty.
    if (written || store.LastWriteError().empty()) return std::string();
    return "The value MultiLanguage of " + std::string(RootName(root)) + key + " cannot be written to the registry" +
           RegistryWriteFailure() + ".";
}

} // namespace

std::string StoreLanguageChoice(const std::string& language, bool languageFolderExists)
{
    if (languageFolderExists) {
        // KVFile.ini is written first. If that fails, the function returns before any registry
        // write.
        TIniFile kv = KvFile();
        if (!kv.WriteString("General", "SetLanguage", language))
            return "The installer language cannot be recorded in " + WindowsFolder + "\\KVFile.ini: " +
                   WriteErrorOf(kv) + ".";
    }
    int index = LanguageIndex(language);
    // Without a registry service, the KVFile.ini write is the whole result.
    if (!Services().Registry) return std::string();
    // The current user's hive comes first. If it fails, the local machine's hive is not attempted.
    for (RegRoot root : {RegRoot::CurrentUser, RegRoot::LocalMachine})
        if (std::string error = WriteLanguageIndex(root, "\\SOFTWARE\\Glyphwork", index); !error.empty()) return error;
    return std::string();
}

std::string SaveLanguageIndex()
{
    if (!Services().Registry) return std::string();
    // An unknown SelectedLanguage, such as "0", stores index 0.
    return WriteLanguageIndex(RegRoot::CurrentUser, "\\Software\\Glyphwork", LanguageIndex(SelectedLanguage));
}

bool ConvertLanguageFile(const std::string& name, const std::string& folder, const std::string& target)
{
    // A name that is not a plain file name leaves source empty and gets the same box as a missing
    // file.
    std::string source = IsPlainName(name + ".dat") ? HostPathOf(folder + "\\" + name + ".dat") : std::string();
    std::ifstream in(source, std::ios::binary);
    if (source.empty() || !in) {
        ErrorBox("Create *.dat File fail !!");
        return false;
    }
    std::vector<unsigned char> bytes;
    char buf[65536];
    // The loop also keeps the last partial block. read fails on it, but gcount is still above
    // zero; the next pass reads 0 bytes and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buf, buf + in.gcount());
        // The limit is checked after each block, so at most one block past MaxLanguageFileBytes is
        // held before the refusal.
        if (bytes.size() > MaxLanguageFileBytes) {
            ErrorBox("The language file " + name + ".dat is too large.");
            return false;
        }
    }
    Utf16Conversion text = Utf16ToUtf8(bytes);
    if (!text.Ok) {
        ErrorBox("The language file " + name + ".dat cannot be read: " + text.Error + ".");
        return false;
    }
    std::string out = HostPathOf(target + "\\MultiLanguage.ini");
    // An empty host path means the target lies outside the sandbox, and that is reported as the
    // write error.
    FileWriteResult written = out.empty() ? FileWriteResult{false, "the file lies outside the sandbox"}
                                          : WriteFileAtomically(out, text.Text);
    if (!written.Written) {
        ErrorBox("Create *.ini File fail !!\n" + target + "\\MultiLanguage.ini: " + written.Error);
        // Only a failed write marks the run failed; a source that is missing, too large or
        // unreadable does not.
        MarkRunFailed();
        return false;
    }
    return true;
}

// Replaces any earlier LanguageFile, so later lookups read this file.
void OpenLanguageFile() { LanguageFile = std::make_unique<TIniFile>(HostPathOf(WindowsFolder + "\\MultiLanguage.ini")); }

std::string GetLanguageString(const std::string& key, const std::string& entry)
{
    // A missing section or entry also yields empty, through the "" default.
    if (entry.empty() || key.empty() || !LanguageFile) return std::string();
    return LanguageFile->ReadString(key, entry, "");
}
