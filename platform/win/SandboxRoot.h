#pragma once
// The installer works with Windows paths ("C:\Windows\KVFile.ini"); a sandbox root maps them to
// directories on this machine. Each drive letter is a folder: "C:" is <root>/C unless mapped
// elsewhere (the installation medium, for instance, can be mapped as another drive). Components
// are looked up case-insensitively, as Windows does, and no path can leave its drive's folder:
// ".." above the drive, relative, UNC and device paths are refused, and so are links that lead
// out of the drive's folder.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/file/Beneath.h"

// Shell folder identifiers the installer asks for.
constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;
constexpr int CSIDL_COMMON_PROGRAMS = 0x17;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x19;
constexpr int CSIDL_PROGRAM_FILES = 0x26;
constexpr int CSIDL_SYSTEMX86 = 0x29;
constexpr int CSIDL_WINDOWS = 0x24;

struct HostPath {
    bool Ok = false;
    std::filesystem::path Path;   // valid when Ok
    std::string Error;            // why the path was refused
};

class SandboxRoot {
public:
    // `root` must be an existing folder; the user name names the user's own shell folders.
    explicit SandboxRoot(const std::filesystem::path& root, std::string userName = "User");

    const std::filesystem::path& Root() const { return root_; }
    // Maps a drive letter ('D') to a host folder, which must exist.
    void MapDrive(char letter, const std::filesystem::path& hostFolder);
    // The drives of this computer in letter order: every mapped drive and every drive whose folder
    // (<root>/C, <root>/E, ...) exists, with its host folder.
    std::vector<std::pair<char, std::filesystem::path>> Drives() const;

    // The Windows folders of the sandbox, without a trailing backslash.
    std::string WindowsFolder() const { return "C:\\Windows"; }
    std::string SystemFolder() const { return "C:\\Windows\\System32"; }
    std::string ProgramFilesFolder() const { return "C:\\Program Files"; }
    // A shell folder by its identifier; empty for one the sandbox does not have.
    std::string ShellFolder(int csidl) const;
    // Creates the folders above (and the drive's own folder) when missing.
    bool CreateLayout(std::string* error = nullptr) const;

    // Windows path → host path (see the rules at the top).
    HostPath ToHost(const std::string& windowsPath) const;
    // Host path → Windows path; empty when it lies outside every drive's folder.
    std::string ToWindows(const std::filesystem::path& hostPath) const;
    // True for a drive root, a folder of the layout or an ancestor of one: folders that no
    // recursive removal may take away.
    bool IsProtectedFolder(const std::string& windowsPath) const;

    // "C:\a\.\b\..\c" → "C:\a\c" with backslashes; empty when the path is not an absolute
    // drive path or rises above the drive.
    static std::string Normalize(const std::string& windowsPath);

private:
    std::filesystem::path DriveFolder(char upperLetter) const;
    std::filesystem::path root_;
    std::string user_;
    std::map<char, std::filesystem::path> drives_;
    // Writes beneath the root and the mapped drives never pass a link while the sandbox lives.
    std::vector<WriteConfinement> confined_;
};

// Case-insensitive comparison of ASCII texts, as the installer's file and key lookups need.
bool SameTextNoCase(const std::string& a, const std::string& b);
