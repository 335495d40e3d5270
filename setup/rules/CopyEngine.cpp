#include "setup/rules/CopyEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file/AtomicFile.h"
#include "platform/file/Beneath.h"
#include "platform/file/HeldFile.h"
#include "platform/file/SyncFiles.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* CopyTemporaryMarker = ".~setup-";
// Copied files that wait to be made durable together: their write-back goes to the disk in one
// stream and their folders are synced once a batch, never more open files than the process may
// have beside its others, and never so many bytes that one batch keeps the copy page waiting long.
constexpr off_t MaxPendingBytes = off_t(256) << 20;
constexpr off_t EarlyWritebackBytes = 1 << 20;
constexpr off_t CopyStepBytes = off_t(32) << 20;
// A file at least this large has its bytes copied on a worker while the window is pumped: from
// another file system, or beside another program's writes, its copy can take seconds. A smaller
// one is copied in well under the half second even from a slow medium, without the cost of a
// thread for each of a package's many small files.
constexpr off_t WorkerCopyBytes = off_t(256) << 10;

// The copy page is painted (its progress, and input taken in): between entries, and while a
// file's bytes are copied, a sync waits or the record is rewritten, on workers.
void PumpWindow()
{
    if (Services().Ui) Services().Ui->ProcessMessages();
}

std::function<void()>& CopyStepHook()
{
    static std::function<void()> hook;
    return hook;
}

// Copies `size` bytes from `in` to `out` from their start, in steps; with copy_file_range where
// both file systems allow it, with reads and writes otherwise (from another file system). Its
// errno; 0 when the bytes are all there. Runs on whichever thread is given it: it touches no
// window and no state of the engine.
int CopyBytes(int in, int out, off_t size)
{
    bool readWrite = false;
    off_t left = size;
    while (left > 0) {
        if (CopyStepHook()) CopyStepHook()();
        if (!readWrite) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(std::min(left, CopyStepBytes)), 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                // Not between these two: plain reads and writes from here on.
                readWrite = true;
            } else if (n < 0) {
                if (errno != EINTR) return errno;
            } else if (n == 0) {
                return EIO;   // the file shrank while it was copied
            } else {
                left -= n;
            }
            continue;
        }
        char buf[1 << 16];
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return r == 0 ? EIO : errno;
        for (ssize_t done = 0; done < r;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(r - done));
            if (w < 0 && errno != EINTR) return errno;
            if (w > 0) done += w;
        }
        left -= r;
    }
    return 0;
}

// The soft limit of open files, raised towards the hard one while copies wait in batches, and
// put back as it was: the programs the installer starts later inherit it.
class RaisedFileLimit {
public:
    RaisedFileLimit()
    {
        constexpr rlim_t wanted = 4 * 4096;
        if (::getrlimit(RLIMIT_NOFILE, &before_) != 0) return;
        struct rlimit raised = before_;
        raised.rlim_cur = std::max(before_.rlim_cur, std::min(wanted, before_.rlim_max));
        if (raised.rlim_cur != before_.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0) raisedTo_ = raised.rlim_cur;
    }
    ~RaisedFileLimit()
    {
        if (raisedTo_) ::setrlimit(RLIMIT_NOFILE, &before_);
    }
    RaisedFileLimit(const RaisedFileLimit&) = delete;
    RaisedFileLimit& operator=(const RaisedFileLimit&) = delete;
    // How many more files the process may open now, less some room for what else it opens
    // meanwhile (a source file, the record, a folder, the window system), at most MaxBatch.
    size_t FilesToSpare() const
    {
        struct rlimit now {};
        if (::getrlimit(RLIMIT_NOFILE, &now) != 0) return 0;
        size_t open = 0;
        std::error_code ec;
        for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++open;
        const size_t room = 32;
        const size_t limit = now.rlim_cur == RLIM_INFINITY ? MaxBatch : static_cast<size_t>(now.rlim_cur);
        return limit > open + room ? std::min(limit - open - room, MaxBatch) : 0;
    }

private:
    static constexpr size_t MaxBatch = 2 * 4096;
    struct rlimit before_ {};
    rlim_t raisedTo_ = 0;
};

mode_t ProcessUmask()
{
    static const mode_t mask = CurrentUmask();
    return mask;
}

bool IsHelpFile(const std::string& name)
{
    return name == "Pastline.chm" || name == "REV Azazored Ever.ora" || name == "UMFSC.chm" ||
           name == "Lograin_help.chm";
}

// Installed files are readable and writable by their owner and never writable by everyone: a
// file the installer may run later must not be open to change by every user.
mode_t InstalledMode(mode_t sourceMode)
{
    return static_cast<mode_t>(((sourceMode & 07777) | S_IRUSR | S_IWUSR) & ~(S_IWGRP | S_IWOTH | S_ISUID | S_ISGID));
}

} // namespace

std::vector<fs::directory_entry> SortedEntries(const fs::path& folder, bool& listed)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    listed = !ec;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) listed = false;
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

bool EntryExistsAt(const std::string& windowsPath)
{
    std::string host = HostPathOf(windowsPath);
    std::error_code ec;
    return !host.empty() && fs::exists(fs::symlink_status(host, ec));
}

std::optional<int> ParseListNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoi(text);
}

CopyEngine::CopyEngine(InstallInputs inputs, InstallProgress* progress)
    : in_(std::move(inputs)), progress_(progress ? progress : &noProgress_), PackageIni(IniAt(PackageIniPath)),
      RecordIni(IniAt(RecordIniPath))
{
}

void CopyEngine::SetMax(int max)
{
    max_ = max;
    progress_->SetMax(max);
}

void CopyEngine::SetPosition(int position)
{
    position_ = position;
    progress_->SetPosition(position);
}

void CopyEngine::Step()
{
    SetPosition(position_ + 1);
    PumpWindow();
}

bool CopyEngine::WriteRecord(const std::function<bool()>& write)
{
    if (!failed_ && !RewriteWhileWindowPaints(write))
        WriteFailed("The installation cannot be recorded in " + RecordIniPath + ": " + WriteErrorOf(RecordIni) + ".");
    return !failed_;
}

void CopyEngine::WriteFailed(const std::string& text)
{
    if (failed_) return;
    failed_ = true;
    ReportWriteFailure(in_.LauncherWindow, text);
}

bool CopyEngine::NeedFolder(const std::string& folder, int attempts)
{
    if (CreateFolder(folder, attempts)) return true;
    failed_ = true;
    PostToLauncher(in_.LauncherWindow, LauncherFailed);
    return false;
}

std::string CopyEngine::WindowsName(const std::string& host) const
{
    // Named where it is, not where a link on the way leads: the copy never follows one, and the
    // box says which path met it.
    const fs::path path = fs::path(host).lexically_normal();
    if (SandboxRoot* sandbox = Services().Sandbox)
        for (const auto& [letter, folder] : sandbox->Drives()) {
            const fs::path relative = path.lexically_relative(folder);
            if (relative.empty() || *relative.begin() == "..") continue;
            std::string name = std::string(1, letter) + ":";
            for (const fs::path& part : relative)
                if (part != ".") name += "\\" + part.string();
            return name.size() == 2 ? name + "\\" : name;
        }
    return host;
}

bool CopyEngine::RecordListEntry(const std::string& section, int key, const std::string& entry)
{
    return WriteRecord([&] { return RecordIni.WriteString(section, std::to_string(key), entry); });
}

bool CopyEngine::RecordNext(const std::string& section, const std::string& entry)
{
    return RecordListEntry(section, ++recorded_[section], entry);
}

int CopyEngine::CountNumberedKeys(const std::string& section) const { return ::CountNumberedKeys(PackageIni, section); }

std::string BaseFolderOf(const std::string& keyword)
{
    if (keyword == "Dest_Path") return InstallFolder;
    if (keyword == "Win_Path") return WindowsFolder;
    if (keyword == "Sys_Path") return SystemFolder;
    if (keyword.empty()) return std::string();
    return "0";
}

std::array<std::string, PathTableSlots> SourcePathsOf(const TIniFile& packageIni)
{
    std::array<std::string, PathTableSlots> table;
    int n = std::min(CountNumberedKeys(packageIni, "SourcePath"), PathTableSlots - 1);
    for (int i = 1; i <= n; ++i) {
        Fields f = SplitFields(packageIni.ReadString("SourcePath", std::to_string(i), ""), ';');
        table[static_cast<size_t>(i)] = f.F1 + f.F2;
    }
    return table;
}

std::array<std::string, PathTableSlots> CopyPathsOf(const TIniFile& packageIni)
{
    std::array<std::string, PathTableSlots> table;
    int n = std::min(CountNumberedKeys(packageIni, "CopyPath"), PathTableSlots - 1);
    for (int i = 1; i <= n; ++i) {
        Fields f = SplitFields(packageIni.ReadString("CopyPath", std::to_string(i), ""), ';');
        std::string base = BaseFolderOf(f.F1);
        table[static_cast<size_t>(i)] = f.F2.empty() ? base + f.Rest : base + f.F2 + f.Rest;
    }
    return table;
}

void CopyEngine::LoadSourcePaths() { SourcePathTable = SourcePathsOf(PackageIni); }

void CopyEngine::LoadCopyPaths()
{
    CopyPathTable = CopyPathsOf(PackageIni);
    std::vector<std::pair<std::string, std::string>> entries;
    int n = std::min(CountNumberedKeys("CopyPath"), PathTableSlots - 1);
    for (int i = 1; i <= n; ++i)
        entries.emplace_back(std::to_string(i), PackageIni.ReadString("CopyPath", std::to_string(i), ""));
    if (!entries.empty()) WriteRecord([&] { return RecordIni.WriteStrings("CopyPath", entries); });
}

bool CopyEngine::Run()
{
    std::string refused = CheckPackage();
    if (!refused.empty()) {
        ReportRefused(refused);
        return false;
    }
    LoadSourcePaths();
    LoadCopyPaths();
    if (failed_) return false;
    RecordCounter = 1;
    SetPosition(0);
    SetMax(CountNumberedKeys("FileCopyList"));
    bool copied = false;
    {
        // Copies of a folder wait in batches, each an open file: the open-file limit is raised for
        // them and put back before any program is started.
        RaisedFileLimit limit;
        // A waiting copy holds its file and its folder, and one folder more where it is named.
        maxPending_ = limit.FilesToSpare() / 3;
        if (maxPending_ < 1) maxPending_ = 1;
        copied = CopyFileList();
        // Each file was on the disk before it got its name; the single files' folders are synced
        // once for all the names made in them, before the installation goes on.
        copied = copied && !failed_ && SyncNamedFolders();
    }
    // Not kept past the copy: a device may be mounted otherwise before the next one.
    commitOrder_ = CommitOrderCache();
    if (!copied || failed_) return false;

    progress_->SetStatus(SetupText("S_FormMessageRegisterendComponent"));
    SetMax(CountNumberedKeys("ProgramRegistryList") + CountNumberedKeys("DllRegistryList") +
           CountNumberedKeys("RegistryList") + CountNumberedKeys("AsmRegisterList"));
    SetPosition(0);
    RegisterComponents();
    if (!failed_) WriteRegistryList();
    if (!failed_) DeleteRegistryList();
    if (failed_) return false;
    if (Services().Ui) Services().Ui->Delay(10);

    progress_->SetStatus(SetupText("S_FormMessageCreate..."));
    CreateShortcuts("ProgramShortCut", "Program");
    if (!failed_) CreateShortcuts("DesktopShortCut", "Desktop");
    if (Services().Ui) Services().Ui->Delay(10);
    return !failed_;
}

CopySource SourceOf(const std::array<std::string, PathTableSlots>& sources, const std::string& installedPath,
                    const std::string& name, int sourceCode)
{
    CopySource src;
    const std::string& slot = sources[static_cast<size_t>(sourceCode)];
    if (slot == "Default" || slot.empty()) {
        src.Path = InstallerFolder + name;
    } else if (slot == "Historical" || slot == "RealTime") {
        if (installedPath.empty()) {
            src.Skip = true;
            return src;
        }
        Fields f = SplitFields(installedPath, ';');
        if (f.F1.empty() || f.F1.back() == '\\') src.Path = f.F1 + f.Rest + "\\" + name;
        else src.Path = f.F1 + "\\" + f.Rest + "\\" + name;
    } else if (IsHelpFile(name) || name == "RUDEZ.pdf") {
        std::string ext = name == "RUDEZ.pdf" ? ".pdf" : ".chm";
        std::string base = name.substr(0, name.find('.'));
        std::string folder = InstallerFolder + slot + "\\";
        std::string variant = folder + base + "_" + SelectedLanguage + ext;
        src.Path = IsPlainName(SelectedLanguage) && EntryExistsAt(variant) ? variant : folder + base + "_English" + ext;
    } else {
        src.Path = InstallerFolder + slot + "\\" + name;
    }
    return src;
}

std::string TargetOf(const std::array<std::string, PathTableSlots>& copies, const std::string& name, int destinationCode)
{
    if (destinationCode == 8) return copies[1] + "\\" + name;
    if (destinationCode == 9) return copies[1];
    return copies[static_cast<size_t>(destinationCode)] + "\\" + name;
}

bool CopyEngine::CopyFileList()
{
    int count = max_;
    for (int k = 1; k <= count; ++k) {
        Step();
        CurrentEntry = PackageIni.ReadString("FileCopyList", std::to_string(k), "");
        Fields f = SplitFields(CurrentEntry, ';');
        const std::string& name = f.F1;
        int d = *ParseListNumber(f.F2);
        int s = *ParseListNumber(f.Rest);
        CopySource src = SourceOf(SourcePathTable, in_.InstalledPath, name, s);
        if (src.Skip) continue;
        std::string target = TargetOf(CopyPathTable, name, d);
        progress_->SetStatus(target);
        if (d != 8 && d != 9) {
            if (!NeedFolder(CopyPathTable[static_cast<size_t>(d)], 3)) return false;
            if (!CopyOneFile(src.Path, target)) return false;
            if (Services().Ui) Services().Ui->Delay(1);
        } else if (!SameTextNoCase(src.Path, target)) {
            PumpWindow();
            SetPosition(0);
            int entries = CountFolderFiles(src.Path);
            SetMax(entries);
            if (entries == 0) continue;
            if (!NeedFolder(CopyPathTable[1], 3)) return false;
            if (!CopyFolderTree(src.Path, target)) return false;
        }
        if (s == 11 || s == 12 || SameTextNoCase(name, "UnInstall.exe")) continue;
        if (d == 9) {
            RecordFolderEntries(src.Path);
        } else {
            RecordListEntry("FileCopyList", RecordCounter, CurrentEntry);
            ++RecordCounter;
        }
        if (failed_) return false;
    }
    if (in_.PackageName == "Lograin" || in_.PackageName == "Pastline") {
        RecordListEntry("FileCopyList", RecordCounter, "OLEServer.cfg;3;1");
        ++RecordCounter;
    }
    return !failed_;
}

void CopyEngine::RecordFolderEntries(const std::string& folder)
{
    bool listed = false;
    std::string host = HostPathOf(folder);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const fs::directory_entry& e : SortedEntries(host, listed)) {
        std::error_code ec;
        bool isFolder = fs::is_directory(e.symlink_status(ec));
        entries.emplace_back(std::to_string(RecordCounter++), e.path().filename().string() + (isFolder ? ";8;6" : ";1;6"));
    }
    // One rewrite of the record for the whole folder.
    if (!entries.empty()) WriteRecord([&] { return RecordIni.WriteStrings("FileCopyList", entries); });
}

bool CopyEngine::FileExistsFind(const std::string& path) const { return EntryExistsAt(path); }

int CopyEngine::CountFolderFiles(const std::string& folder) const
{
    std::string host = HostPathOf(folder);
    if (host.empty()) return 0;
    bool listed = false;
    return static_cast<int>(SortedEntries(host, listed).size());
}

std::string CopyTemporaryTemplate(const std::string& targetHost)
{
    const fs::path target(targetHost);
    // The longest name a folder holds is 255 bytes: a long name is cut, at a character's start.
    return (target.parent_path() / HeldFileTemplate(target.filename().string(), CopyTemporaryMarker, 255)).string();
}

void SetCopyStepHookForTests(std::function<void()> hook) { CopyStepHook() = std::move(hook); }

bool IsCopyTemporaryName(const std::string& name) { return IsHeldFileName(name, CopyTemporaryMarker); }

CopyEngine::~CopyEngine()
{
    for (PendingCopy& copy : pending_) DiscardCopy(copy);
}

void CopyEngine::RemoveLeftTemporaries(const std::string& folderHost)
{
    // Those of a run that still copies into the folder stay: it holds them.
    if (swept_.insert(folderHost).second) RemoveAbandonedFiles(folderHost, IsCopyTemporaryName);
}

bool CopyEngine::CopyHostFile(const std::string& sourceHost, const std::string& targetHost, std::string* error, bool defer,
                              bool replace)
{
    auto fail = [&](const std::string& host, int why) {
        if (error) *error = WindowsName(host) + ": " + FileErrorText(why);
        return false;
    };
    int in = ::open(sourceHost.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return fail(sourceHost, errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        if (error) *error = WindowsName(sourceHost) + ": not a file";
        return false;
    }
    if (int fault = FileWriteFault()) {
        ::close(in);
        return fail(targetHost, fault);
    }
    // The bytes go to a new file in the target's folder, which is opened from the sandbox root
    // without passing a link and held from now on, so that the file is made, named and synced in
    // that folder whatever is swapped in on the way meanwhile. The file is created new (nothing
    // there is opened or followed) and gets the target's name only once it is whole and on the
    // disk: a copy cut short, by a failure or by a kill, never leaves part of a file under the
    // target's name, and an old file stays whole until then. A link in the target's place is
    // replaced, never followed. The file has no name at all until then where the file system
    // allows it (nothing of it outlasts a kill), else a hidden one that a later run removes.
    PendingCopy copy;
    copy.Place = WritePlace(targetHost);
    copy.Target = targetHost;
    copy.Source = sourceHost;
    copy.Replace = replace;
    if (!copy.Place.Ok()) {
        ::close(in);
        return fail(targetHost, copy.Place.Error());
    }
    const mode_t mode = InstalledMode(st.st_mode);
    copy.Fd = CreateUnnamedFileAt(copy.Place.Dir(), mode);
    if (copy.Fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        copy.Temp = fs::path(CopyTemporaryTemplate(targetHost)).filename().string();
        copy.Fd = CreateHeldFileAt(copy.Place.Dir(), copy.Temp);
    }
    if (copy.Fd < 0) {
        const int why = errno;
        ::close(in);
        return fail(targetHost, why);
    }
    const int out = copy.Fd;
    // Made with its mode where the umask took nothing from it; set afterwards otherwise (and for a
    // file made under a hidden name, which starts as 0600).
    const bool setMode = !copy.Temp.empty() || (mode & ProcessUmask()) != 0;
    // The bytes, the mode and the start of the way to the disk (so that the sync finds less to
    // wait for), which can each take seconds for a large file: on a worker for such a file, while
    // the window is pumped.
    int why = 0;
    auto copyAll = [&] {
        why = CopyBytes(in, out, st.st_size);
        if (!why && setMode && ::fchmod(out, mode) != 0) why = errno;
        if (!why && st.st_size >= EarlyWritebackBytes) ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    };
    if (st.st_size >= WorkerCopyBytes) RunWhileWaiting(copyAll, PumpWindow);
    else copyAll();
    ::close(in);
    if (why) {
        DiscardCopy(copy);
        return fail(targetHost, why);
    }
    if (!defer) return FinishCopy(copy, error);
    pending_.push_back(std::move(copy));
    pendingBytes_ += st.st_size;
    return true;
}

bool CopyEngine::FinishCopy(PendingCopy& copy, std::string* error, bool synced)
{
    int why = synced ? 0 : MakeDataDurable({copy.Fd}).front();
    const std::string name = copy.Place.Name();
    if (!why && !(copy.Temp.empty()
                      ? NameUnnamedFileAt(copy.Fd, copy.Place.Dir(),
                                          fs::path(CopyTemporaryTemplate(copy.Target)).filename().string(), name,
                                          copy.Replace)
                      : RenameHeldFileAt(copy.Place.Dir(), copy.Temp, name, copy.Replace)))
        why = errno;
    if (why == EEXIST && !copy.Replace) {
        // Something appeared at a single file's target while it was copied: it is kept, as one
        // there before would have been, and the copy goes.
        DiscardCopy(copy);
        return true;
    }
    if (why) {
        DiscardCopy(copy);
        if (error) *error = WindowsName(copy.Target) + ": " + FileErrorText(why);
        return false;
    }
    // The name reaches the disk with its folder, synced once for all the names made in it.
    struct stat folder {};
    if (::fstat(copy.Place.Dir(), &folder) == 0) {
        namedIn_.try_emplace({folder.st_dev, folder.st_ino}, std::move(copy.Place));
        lastNamedIn_[folder.st_dev] = folder.st_ino;
    }
    // Synced before it was named: closing it can lose nothing any more.
    ::close(copy.Fd);
    copy.Fd = -1;
    return true;
}

void CopyEngine::DiscardCopy(PendingCopy& copy)
{
    if (copy.Fd < 0) return;
    // Still held, so still this copy's own file; one without a name goes with its descriptor.
    if (!copy.Temp.empty() && copy.Place.Ok()) ::unlinkat(copy.Place.Dir(), copy.Temp.c_str(), 0);
    ::close(copy.Fd);
    copy.Fd = -1;
}

bool CopyEngine::SyncNamedFolders()
{
    // On a file system that commits in order, the sync of the folder named in last commits what was
    // done before it, the names made in the other folders too: one a device is enough.
    std::vector<WritePlace> folders;
    for (auto& [key, folder] : namedIn_)
        if (lastNamedIn_[key.first] == key.second || !commitOrder_.CommitsInOrder(folder.Dir())) folders.push_back(std::move(folder));
    namedIn_.clear();
    lastNamedIn_.clear();
    std::vector<int> fds;
    for (const WritePlace& folder : folders) fds.push_back(folder.Dir());
    const std::vector<int> errors = SyncFiles(fds, PumpWindow, false);
    for (size_t i = 0; i < folders.size(); ++i)
        if (errors[i] != 0) {
            ReportCopyFailure(true, WindowsName(folders[i].Folder()) + ": " + FileErrorText(errors[i]));
            return false;
        }
    return true;
}

std::vector<int> CopyEngine::MakeDataDurable(const std::vector<int>& fds)
{
    // Where the file system commits in order, writing the data out and waiting for it is enough
    // before a name is made: the sync of the folder after the names commits the files' metadata
    // with them (SyncNamedFolders). Elsewhere each file is synced whole before it is named.
    std::vector<bool> ordered;
    std::vector<int> inOrder, eachSynced;
    for (int fd : fds) {
        ordered.push_back(commitOrder_.CommitsInOrder(fd));
        (ordered.back() ? inOrder : eachSynced).push_back(fd);
    }
    const std::vector<int> written = WriteBackFiles(inOrder, PumpWindow);
    const std::vector<int> synced = SyncFiles(eachSynced, PumpWindow);
    // Back in the order given.
    std::vector<int> result;
    size_t a = 0, b = 0;
    for (bool inOrderHere : ordered) result.push_back(inOrderHere ? written[a++] : synced[b++]);
    return result;
}

bool CopyEngine::FinishPending()
{
    std::vector<PendingCopy> pending = std::move(pending_);
    pending_.clear();
    pendingBytes_ = 0;
    // All are synced first, each on its own (never waiting for other programs' writes to the same
    // disk), several at once so that the file system commits them together, while the window is
    // painted; then they are named in the order copied.
    std::vector<int> fds;
    for (const PendingCopy& copy : pending) fds.push_back(copy.Fd);
    const std::vector<int> syncError = MakeDataDurable(fds);
    for (size_t i = 0; i < pending.size(); ++i) {
        std::string error;
        bool ok = syncError[i] == 0 && FinishCopy(pending[i], &error, true);
        if (syncError[i] != 0) {
            DiscardCopy(pending[i]);
            error = WindowsName(pending[i].Target) + ": " + FileErrorText(syncError[i]);
        }
        for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
            PumpWindow();
            ok = CopyHostFile(pending[i].Source, pending[i].Target, &error);
        }
        if (!ok) {
            for (size_t j = i + 1; j < pending.size(); ++j) DiscardCopy(pending[j]);
            ReportCopyFailure(true, error);
            return false;
        }
    }
    return SyncNamedFolders();
}

void CopyEngine::ReportCopyFailure(bool withCaption, const std::string& error)
{
    // Files of a folder copy that were copied whole before the failure get their names first, as
    // earlier copies have theirs; one that fails there is the failure reported.
    if (!pending_.empty() && !FinishPending()) return;
    failed_ = true;
    MarkRunFailed();
    PostToLauncher(in_.LauncherWindow, LauncherFailed);
    SetupUi* ui = Services().Ui;
    if (!ui) return;
    ui->ProcessMessages();
    std::string text = InsertAtMark(SetupText("S_FormMessageCopyFile..."), in_.PackageName) + "\n" + error;
    if (withCaption && SelectedLanguage != "0")
        ui->MessageBox(text, SetupText("S_FormMessageInformation"), Box::Ok | Box::IconInformation, true);
    else
        ui->ShowMessage(text);
}

void CopyEngine::ReportRefused(const std::string& reason)
{
    PostToLauncher(in_.LauncherWindow, LauncherFailed);
    if (SetupUi* ui = Services().Ui) {
        ui->ProcessMessages();
        ui->MessageBox("The package cannot be installed: " + reason, "Error", Box::Ok | Box::IconStop, true);
    }
}

bool CopyEngine::CopyOneFile(const std::string& source, const std::string& target)
{
    std::string sourceHost = HostPathOf(source);
    if (sourceHost.empty() || !FileExistsFind(source)) {
        ReportCopyFailure(false, source + ": " + std::strerror(ENOENT));
        return false;
    }
    std::string targetHost = HostPathOf(target);
    if (!targetHost.empty()) RemoveLeftTemporaries(fs::path(targetHost).parent_path().string());
    // A target that is already there is kept, and is not counted as written by this run.
    if (FileExistsFind(target)) return true;
    std::string error = target + ": the file lies outside the sandbox";
    // Nor is one that appears while the file copies: single files never replace a target.
    bool ok = !targetHost.empty() && CopyHostFile(sourceHost, targetHost, &error, false, false);
    if (!ok && !targetHost.empty()) {
        PumpWindow();
        ok = CopyHostFile(sourceHost, targetHost, &error, false, false);
    }
    if (!ok) {
        ReportCopyFailure(false, error);
        return false;
    }
    PumpWindow();
    return true;
}

bool CopyEngine::CopyFolderTree(const std::string& source, const std::string& target)
{
    std::string sourceHost = HostPathOf(source), targetHost = HostPathOf(target);
    if (sourceHost.empty() || targetHost.empty()) {
        ReportCopyFailure(true, (sourceHost.empty() ? source : target) + ": the folder lies outside the sandbox");
        return false;
    }
    return CopyTree(sourceHost, targetHost, target) && FinishPending();
}

bool CopyEngine::MakeTargetFolder(const std::string& targetHost)
{
    // A file or a link where the folder goes is never written through (ENOTDIR, ELOOP).
    std::string error;
    if (!CreateFolderChecked(targetHost, &error)) {
        ReportCopyFailure(true, WindowsName(targetHost) + ": " + error);
        return false;
    }
    RemoveLeftTemporaries(targetHost);
    return true;
}

bool CopyEngine::CopyTree(const std::string& sourceHost, const std::string& targetHost, const std::string& targetWin)
{
    if (!MakeTargetFolder(targetHost)) return false;
    bool listed = false;
    std::vector<fs::directory_entry> entries = SortedEntries(sourceHost, listed);
    if (!listed) {
        ReportCopyFailure(true, WindowsName(sourceHost) + ": the folder cannot be read");
        return false;
    }
    return CopyEntries(entries, targetHost, targetWin);
}

bool CopyEngine::CopyEntries(const std::vector<fs::directory_entry>& entries, const std::string& targetHost,
                             const std::string& targetWin)
{
    std::error_code ec;
    for (const fs::directory_entry& e : entries) {
        std::string name = e.path().filename().string();
        std::string sourceItem = e.path().string();
        std::string targetItem = (fs::path(targetHost) / name).string();
        std::string targetItemWin = targetWin + "\\" + name;
        fs::file_status st = e.symlink_status(ec);
        if (fs::is_regular_file(st)) {
            progress_->SetStatus(targetItemWin);
            bool ok = false;
            std::string error;
            for (int attempt = 0; attempt < 4 && !ok; ++attempt) {
                if (attempt > 0) PumpWindow();
                // A link in the target's place is replaced, never followed.
                ok = CopyHostFile(sourceItem, targetItem, &error, true);
            }
            if (!ok) {
                ReportCopyFailure(true, error);
                return false;
            }
            if ((pending_.size() >= maxPending_ || pendingBytes_ >= MaxPendingBytes) && !FinishPending()) return false;
        } else if (fs::is_directory(st)) {
            SetPosition(0);
            bool subListed = false;
            std::vector<fs::directory_entry> sub = SortedEntries(sourceItem, subListed);
            SetMax(static_cast<int>(sub.size()));
            if (subListed && sub.empty()) continue;
            if (!subListed || !MakeTargetFolder(targetItem) || !CopyEntries(sub, targetItem, targetItemWin)) {
                if (!subListed) ReportCopyFailure(true, WindowsName(sourceItem) + ": the folder cannot be read");
                return false;
            }
        } else {
            // Links and special files of a package are not installed: a link could lead the
            // copy, or a later reader, out of the installation.
            ReportCopyFailure(true, WindowsName(sourceItem) + ": neither a file nor a folder");
            return false;
        }
        Step();
    }
    return true;
}
