/*
 * Writes the product's opening keys into the installed record, and removes the uninstaller's own
 * entry from an earlier record's [FileCopyList]. Both functions return an empty string on success,
 * or the INI file's write error.
 */
#include "setup/rules/InstalledRecord.h"

#include "setup/rules/SetupState.h"

std::string WriteRecordStart()
{
    TIniFile record = IniAt(RecordIniPath);
    if (record.WriteString("Software", "Product_Name", ProductKey) &&
        record.WriteString("ClientPath", "Path", InstallFolder) &&
        record.WriteString("CurrentVersion", "FolderName", ProductTitle))
        return std::string();
    return WriteErrorOf(record);
}

std::string TakeUninstallerOutOfRecord(const std::string& recordPath)
{
    TIniFile record = IniAt(recordPath);
    auto entries = record.ReadSectionValues("FileCopyList");
    for (size_t i = 0; i < entries.size(); ++i) {
        if ((entries[i].first + "=" + entries[i].second).find("UnInstall.exe") == std::string::npos) continue;
        // The key name comes from the entry's position, not from entries[i].first, so it hits the
        // right entry only when the list is numbered 1, 2, 3… in file order. For example, the
        // third entry (i = 2) is deleted as key "3".
        if (!record.DeleteKey("FileCopyList", std::to_string(i + 1))) return WriteErrorOf(record);
        if (i + 1 == entries.size()) return std::string();
        std::string next = entries[i + 1].first + "=" + entries[i + 1].second;
        // The following entry moves down one number, keeping the list free of gaps. rfind takes
        // the text after the last '=' of the joined "key=value".
        if (!record.DeleteKey("FileCopyList", std::to_string(i + 2)) ||
            !record.WriteString("FileCopyList", std::to_string(i + 1), next.substr(next.rfind('=') + 1)))
            return WriteErrorOf(record);
        return std::string();
    }
    return std::string();
}
