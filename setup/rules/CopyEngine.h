#pragma once
// The install sequence that the copy page runs once: the package's folder tables, its copy list,
// component registration and registry lists, shortcuts, and the installed record "Setup.ini"
// that lists what was copied, registered and created for the uninstaller.
//
// Package lists are numbered sections of the package setup INI (keys "1" upward to the first gap,
// at most 99; fields cut at ";"). The whole package is checked (CheckPackage below) by the install
// step before it creates or records anything, and again here before anything is copied.
//
// Every list of the record is numbered "1", "2", ... without gaps (the uninstaller reads each list
// up to its first missing key); shortcut entries keep their package keys, which have no gaps.
#include <array>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/file/Beneath.h"
#include "platform/file/SyncFiles.h"
#include "platform/vcl/IniFiles.h"

// What the installer's main window knows that the engine needs.
struct InstallInputs {
    std::string PackageName;        // [Product] PackageName of the package
    std::string ShortCompany;       // [Product] ShortCompany
    std::string Version;            // [<PackageName>] Version
    std::string InstalledPath;      // "base;sub" of the installation being replaced; empty: none
    std::string OldProgramFolder;   // Start-menu folder of a removed earlier Calivo installation
    uint32_t LauncherWindow = 0;
};

// The copy page's progress bar and status line.
class InstallProgress {
public:
    virtual ~InstallProgress() = default;
    virtual void SetMax(int) {}
    virtual void SetPosition(int) {}
    virtual void SetStatus(const std::string&) {}
};

constexpr int PathTableSlots = 20;    // slot 0 stays empty: at most 19 entries
constexpr int PathSlotChars = 100;    // with the terminating NUL: at most 99 characters
constexpr int RegistryBufferBytes = 1024;

class CopyEngine {
public:
    explicit CopyEngine(InstallInputs inputs, InstallProgress* progress = nullptr);
    ~CopyEngine();
    CopyEngine(const CopyEngine&) = delete;
    CopyEngine& operator=(const CopyEngine&) = delete;

    // Steps 2 to 7 of the install sequence. False when the package was refused, a copy failed or
    // any write of the sequence (a folder, the record, the registry, a shortcut) failed: each is
    // reported with what failed and the system's reason, the launcher is told, and the sequence
    // stops there.
    bool Run();

    // Checks the whole package (see CheckPackage below).
    std::string CheckPackage();

    int CountNumberedKeys(const std::string& section) const;
    void LoadSourcePaths();
    void LoadCopyPaths();   // also records every [CopyPath] entry

    bool CopyFileList();
    void RecordFolderEntries(const std::string& folder);
    bool FileExistsFind(const std::string& path) const;
    bool CopyOneFile(const std::string& source, const std::string& target);
    bool CopyFolderTree(const std::string& source, const std::string& target);
    int CountFolderFiles(const std::string& folder) const;

    void RegisterComponents();
    void WriteRegistryList();
    void DeleteRegistryList();
    void CreateShortcuts(const std::string& section, const std::string& kind);

    std::array<std::string, PathTableSlots> CopyPathTable;
    std::array<std::string, PathTableSlots> SourcePathTable;
    int RecordCounter = 1;
    std::string CurrentEntry;

private:
    bool CopyTree(const std::string& sourceHost, const std::string& targetHost, const std::string& targetWin);
    bool CopyEntries(const std::vector<std::filesystem::directory_entry>& entries, const std::string& targetHost,
                     const std::string& targetWin);
    bool MakeTargetFolder(const std::string& targetHost);
    // A file copied whole beside its target, in the target's folder held open from the copy's
    // start (nothing swapped in on the way meanwhile can move it), without a name or under its
    // hidden temporary one (`Temp`, CopyTemporaryTemplate), which the copy holds until the file has
    // its own name.
    struct PendingCopy {
        WritePlace Place{std::string()};
        int Fd = -1;
        bool Replace = false;   // a folder copy's file replaces what is there; a single file never
        std::string Temp, Target, Source;
    };
    // Copies a file beside its target and, once it is whole and on the disk, gives it its
    // own name; with `defer`, the file waits among the pending copies for FinishPending instead,
    // which syncs many at once. `error`: the Windows path that failed and the system's reason
    // ("C:\Apps\Tool.exe: No space left on device"). A single file (not `replace`) whose target
    // appeared while it was copied leaves that target as it is, and the copy goes (true).
    bool CopyHostFile(const std::string& sourceHost, const std::string& targetHost, std::string* error,
                      bool defer = false, bool replace = true);
    // Syncs a copied file to the disk (unless `synced`) and gives it its own name; the temporary
    // file goes otherwise.
    bool FinishCopy(PendingCopy& copy, std::string* error, bool synced = false);
    void DiscardCopy(PendingCopy& copy);
    // Puts the data of copied files on the disk before they are named; each descriptor's errno.
    std::vector<int> MakeDataDurable(const std::vector<int>& fds);
    // Finishes the pending copies in the order copied; one that fails is copied again (three
    // more tries, as a folder copy's file) and then reported, and the rest are discarded.
    bool FinishPending();
    // Syncs the folders that copies were named in since the last time, so that the names are on
    // the disk too; a failure is reported as the copy's.
    bool SyncNamedFolders();
    // The temporary files that killed runs left in a folder the copy writes to go, once a run.
    void RemoveLeftTemporaries(const std::string& folderHost);
    // The designed sentence with, under it, the file and the reason.
    void ReportCopyFailure(bool withCaption, const std::string& error);
    // A write of the sequence that failed: the first is reported, and the sequence stops.
    void WriteFailed(const std::string& text);
    // A folder the sequence needs; CreateFolder reports its failure.
    bool NeedFolder(const std::string& folder, int attempts);
    // A rewrite of the installed record, made while the window is painted; a failure is reported
    // with the record's reason. False once the sequence has failed.
    bool WriteRecord(const std::function<bool()>& write);
    std::string WindowsName(const std::string& host) const;
    void ReportRefused(const std::string& reason);
    // A component to register: its path must stay in the sandbox without passing a link, and a
    // program to run must be safe to run. Empty when it may be used, else why not.
    std::string CheckComponent(const std::string& windowsPath, bool run) const;
    void Step();
    void SetMax(int max);
    void SetPosition(int position);
    bool RecordListEntry(const std::string& section, int key, const std::string& entry);
    // Records an entry under the section's next key ("1", "2", ...): the record's lists have no
    // gaps, since a reader counts keys up to the first missing one.
    bool RecordNext(const std::string& section, const std::string& entry);

    InstallInputs in_;
    InstallProgress* progress_;
    InstallProgress noProgress_;
    TIniFile PackageIni;
    TIniFile RecordIni;
    int position_ = 0;
    int max_ = 0;
    std::map<std::string, int> recorded_;   // entries recorded so far, by section
    bool failed_ = false;                   // a write failed and was reported
    std::vector<PendingCopy> pending_;      // copied whole, not yet synced and named
    // Folders with names not yet synced, one each (by device and inode).
    std::map<std::pair<dev_t, ino_t>, WritePlace> namedIn_;
    std::map<dev_t, ino_t> lastNamedIn_;    // of those, the one named in last on each device
    size_t maxPending_ = 1;                 // copies that may wait at once (open files allow it)
    long long pendingBytes_ = 0;
    std::set<std::string> swept_;           // host folders cleared of left temporaries
    CommitOrderCache commitOrder_;          // the journals of the copy's devices, for its span only
};

// The hidden name a copy has beside its target where it cannot be without one (a file system
// without unnamed files; the instant before it replaces an existing file):
// "." + the target's name (cut to fit the longest name) + ".~setup-" + six letters or digits
// (made unique when it is created), given as a template ending in "XXXXXX".
std::string CopyTemporaryTemplate(const std::string& targetHost);
// A name of that form: a copy's temporary file, or one that a killed run left.
bool IsCopyTemporaryName(const std::string& name);

// Tests run `hook` before each step of a file's byte copy (at most 32 MB through the kernel, 64 KB
// by reads and writes), on the thread that copies the bytes: a worker for a large file, while the
// window's thread pumps; an empty one turns it off.
void SetCopyStepHookForTests(std::function<void()> hook);

// A decimal code of a package list ("3"); nothing for any other text.
std::optional<int> ParseListNumber(const std::string& text);

// Where a [FileCopyList] entry is copied from, and to. `sourceCode` and `destinationCode` are slots
// of the folder tables; `installedPath` is the installation being replaced ("base;sub").
struct CopySource {
    bool Skip = false;   // nothing copied, nothing recorded
    std::string Path;
};
CopySource SourceOf(const std::array<std::string, PathTableSlots>& sources, const std::string& installedPath,
                    const std::string& name, int sourceCode);
std::string TargetOf(const std::array<std::string, PathTableSlots>& copies, const std::string& name, int destinationCode);

// Something (a file, a folder or a link, which is not followed) is at the Windows path.
bool EntryExistsAt(const std::string& windowsPath);
// The entries of a host folder in name order; `listed` is false when it cannot be read.
std::vector<std::filesystem::directory_entry> SortedEntries(const std::filesystem::path& folder, bool& listed);

// The folder tables of a package setup INI: [SourcePath] and [CopyPath] resolved slot by slot
// (slot 0 and slots past the list stay empty; Dest_Path is the current InstallFolder).
std::array<std::string, PathTableSlots> SourcePathsOf(const TIniFile& packageIni);
std::array<std::string, PathTableSlots> CopyPathsOf(const TIniFile& packageIni);
std::string BaseFolderOf(const std::string& keyword);

// The whole package, with InstallFolder and ProgramFolderName as the installation will use them:
// every name must be a relative path without "..", every code a slot of the folder tables, every
// folder in use an absolute path inside the sandbox, and the tables must hold at most 19 entries
// of at most 99 characters. The sources of the copy list are looked at on disk as the copy will
// find them: none may lead out of its drive through a link (out of the package, for the package's
// own files), and nothing the copy would stop at may be there: a link, a special file or a folder
// it cannot read anywhere in a folder it copies, or anything but a file in place of a single file
// whose target is neither there already nor written by an earlier entry (such a target is kept
// without the source being read).
// `installedPath` is the installation being replaced ("base;sub"), the source of "Historical" and
// "RealTime" entries. Empty when it may be installed, else the reason.
std::string CheckPackage(const TIniFile& packageIni, const std::string& installedPath);
