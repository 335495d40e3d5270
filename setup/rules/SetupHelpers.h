#pragma once
// Small operations that every part of the installer uses: the system folders, the field splitter
// of the installer's INI values, the count of numbered list keys, folder creation and recursive
// folder removal, the "^" insertion mark, and the checks that keep paths from package and state
// files inside the sandbox.
#include <string>

#include "platform/vcl/IniFiles.h"

// Fills WindowsFolder and SystemFolder from the sandbox.
void GetSystemFolders();

// Splits `text` at `delimiter`: the first four pieces go to field1..field4, a fifth and later
// pieces but the last are dropped, and the text after the last delimiter is `rest`. A text
// without the delimiter gives an empty field1 and the whole text as rest.
void SplitFields(const std::string& text, char delimiter, std::string& field1, std::string& field2,
                 std::string& field3, std::string& field4, std::string& rest);
struct Fields {
    std::string F1, F2, F3, F4, Rest;
};
Fields SplitFields(const std::string& text, char delimiter);

// Number of keys "1", "2", ... present without a gap, at most 99.
int CountNumberedKeys(const TIniFile& ini, const std::string& section);
constexpr int MaxNumberedKeys = 99;

// Creates one folder level (its parent must exist), trying up to `attempts` times; reports the
// failure once after the last attempt, with the system's reason, and marks the run failed. True
// when the folder exists at the end; true without trying for 0 or fewer attempts.
bool CreateFolder(const std::string& folder, int attempts);

// Removes a folder with everything in it. Links inside are removed as links, never followed; a
// drive root, a folder of the sandbox's layout or one of their ancestors, an empty path and a
// path that cannot be mapped into the sandbox are left alone. Files that cannot be deleted stay,
// and so does their folder. Always true, as callers expect.
bool DeleteFolderTree(const std::string& folder);

// A text that carries a value marks its place with "^": the part before the first "^", the value
// and the part after the last "^". Without a mark: the value followed by the whole text.
std::string InsertAtMark(const std::string& text, const std::string& value);

// A relative path that stays where it is put: not empty, no drive, no leading separator, no "."
// or ".." component, no ':' and no control characters.
bool IsSafeRelativePath(const std::string& path);
// A single name (file, folder or language): IsSafeRelativePath without separators.
bool IsPlainName(const std::string& name);
// An absolute drive path ("C:\...") that maps into the sandbox.
bool IsSandboxPath(const std::string& windowsPath, std::string* error = nullptr);

// The longest name of one file or folder, on this machine as on Windows.
constexpr size_t LongestName = 255;

// Why the file at a Windows path (or a host path) is not one the installer may read and rewrite
// in place: empty when nothing is there or a regular file is; otherwise "it is a folder", "it is
// a link", "it leads out of the sandbox" and the like. A state file is rewritten by renaming a
// new file over it, which would replace a link instead of writing where it leads and fails on a
// folder, while reading follows the link: either way what is read is not what is written.
std::string NoPlainFile(const std::string& windowsPath);
std::string NoPlainHostFile(const std::string& hostPath);
// The same for the log of started programs (a host path beneath the root), which is appended to
// in place: also a regular file with another name (a hard link) is refused (UnusableLogText).
std::string UnusableLogFile(const std::string& hostPath);

// Where and why the registry's last change could not be saved, as the other write failures say
// it: " in /root/registry.reg: No space left on device". Empty when it was saved, or refused for
// its name (a package's matter, not a failed write).
std::string RegistryWriteFailure();

// True when the Windows path names an existing file (not a folder) / an existing folder.
bool WinFileExists(const std::string& windowsPath);
bool WinFolderExists(const std::string& windowsPath);
