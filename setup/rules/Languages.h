#pragma once
// Installer languages: the 20 language names and their registry index, the guess of the user's
// language from the system locale, the offered languages of a package, the conversion of a
// UTF-16 language file into "MultiLanguage.ini", and the lookup of a message text in it.
#include <optional>
#include <string>
#include <vector>

constexpr int InstallerLanguageCount = 20;
extern const char* const InstallerLanguageNames[InstallerLanguageCount];
// Position of a name in InstallerLanguageNames; 0 when it is not there ("0" included).
int LanguageIndex(const std::string& name);

// Windows locale identifier of the system default locale. Here it comes from the POSIX locale
// (LC_ALL, LC_MESSAGES, LANG); tests set it.
unsigned SystemLocaleId();
void SetSystemLocaleId(std::optional<unsigned> lcid);
unsigned LocaleIdFromPosixName(const std::string& posixName);   // "de_CH.UTF-8" → 0x0807
std::string LanguageNameForLocale(unsigned lcid);
std::string GetSystemLanguageName();

// The languages a package offers: [LanguageList] of the package setup INI beside the language
// folder, each value "<name>;...;1" offering <name>; "English" alone when none is offered.
std::vector<std::string> OfferedLanguages(const std::string& languageFolder);
// Index of the item to preselect: the system language, else "English", else the first.
int PreselectLanguage(const std::vector<std::string>& items, const std::string& systemLanguage);
// The language dialog's OK: stores the choice in KVFile.ini (only when the language folder
// exists) and its index in the registry of both hives. Empty when stored, else the text of the
// box that says which write failed and why (the writes stop there).
std::string StoreLanguageChoice(const std::string& language, bool languageFolderExists);
// Writes the index of SelectedLanguage to the current user's registry; as above.
std::string SaveLanguageIndex();

// Converts folder\<name>.dat (UTF-16) into target\MultiLanguage.ini. Failures are shown in an
// error box (a failed write with the file and the system's reason, and the run marked failed);
// a name that is not a plain file name is refused like a missing file.
bool ConvertLanguageFile(const std::string& name, const std::string& folder, const std::string& target);
// Opens "MultiLanguage.ini" in the Windows folder as LanguageFile.
void OpenLanguageFile();

// The entry of section `key` of LanguageFile; empty when either name is empty or no language
// file is open.
std::string GetLanguageString(const std::string& key, const std::string& entry);
