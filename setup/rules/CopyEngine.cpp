#include "setup/rules/CopyEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file/AtomicFile.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

namespace fs = std::filesystem;

namespace {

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
    if (Services().Ui) Services().Ui->ProcessMessages();
}

std::string CopyEngine::RecordFailure() const
{
    return "The installation cannot be recorded in " + RecordIniPath + ": " +
           WriteErrorOf(RecordIni) + ".";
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
    // The folder is mapped, not the name itself: a link is named where it is, not where it leads.
    const fs::path path(host);
    std::string folder = Services().Sandbox ? Services().Sandbox->ToWindows(path.parent_path()) : std::string();
    if (folder.empty()) return host;
    return folder + (folder.back() == '\\' ? "" : "\\") + path.filename().string();
}

bool CopyEngine::RecordListEntry(const std::string& section, int key, const std::string& entry)
{
    if (failed_) return false;
    if (!RecordIni.WriteString(section, std::to_string(key), entry)) WriteFailed(RecordFailure());
    return !failed_;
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
    if (!entries.empty() && !RecordIni.WriteStrings("CopyPath", entries)) WriteFailed(RecordFailure());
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
    bool copied = CopyFileList();
    // One sync for the whole list: the files are on disk before the installation goes on.
    if (std::string host = HostPathOf(InstallFolder); !host.empty()) {
        int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }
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
            if (Services().Ui) Services().Ui->ProcessMessages();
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
    if (!failed_ && !entries.empty() && !RecordIni.WriteStrings("FileCopyList", entries)) WriteFailed(RecordFailure());
}

bool CopyEngine::FileExistsFind(const std::string& path) const { return EntryExistsAt(path); }

int CopyEngine::CountFolderFiles(const std::string& folder) const
{
    std::string host = HostPathOf(folder);
    if (host.empty()) return 0;
    bool listed = false;
    return static_cast<int>(SortedEntries(host, listed).size());
}

bool CopyEngine::CopyHostFile(const std::string& sourceHost, const std::string& targetHost, std::string* error)
{
    auto fail = [&](const std::string& host, const std::string& reason) {
        if (error) *error = WindowsName(host) + ": " + reason;
        return false;
    };
    int in = ::open(sourceHost.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return fail(sourceHost, std::strerror(errno));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return fail(sourceHost, "not a file");
    }
    if (int fault = FileWriteFault()) {
        ::close(in);
        return fail(targetHost, std::strerror(fault));
    }
    // A new file is created under its own name (O_EXCL never follows a link and never opens what
    // is there); an existing one is replaced by a renamed temporary file, so the old file stays
    // whole until the new one is complete and a link in its place is replaced, not followed.
    // Either way a failure leaves no partial file behind.
    fs::path target(targetHost);
    std::string temp;
    int out = ::open(targetHost.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno == EEXIST) {
        temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        out = ::mkstemp(temp.data());
    }
    if (out < 0) {
        const int why = errno;
        ::close(in);
        return fail(targetHost, std::strerror(why));
    }
    bool ok = true;
    int why = 0;
    off_t left = st.st_size;
    while (ok && left > 0) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            // Fall back to plain reads and writes.
            char buf[1 << 16];
            ssize_t r = ::read(in, buf, sizeof buf);
            if (r <= 0) {
                if (r < 0 && errno == EINTR) continue;
                why = r == 0 ? EIO : errno;
                ok = false;
                continue;
            }
            for (ssize_t done = 0; done < r && ok;) {
                ssize_t w = ::write(out, buf + done, static_cast<size_t>(r - done));
                if (w < 0 && errno != EINTR) why = errno, ok = false;
                if (w > 0) done += w;
            }
            left -= r;
        } else if (n < 0) {
            if (errno != EINTR) why = errno, ok = false;
        } else if (n == 0) {
            why = EIO;   // the file shrank while it was copied
            ok = false;
        } else {
            left -= n;
        }
    }
    if (ok && ::fchmod(out, InstalledMode(st.st_mode)) != 0) why = errno, ok = false;
    ::close(in);
    if (::close(out) != 0 && ok) why = errno, ok = false;
    if (ok && !temp.empty() && ::rename(temp.c_str(), targetHost.c_str()) != 0) why = errno, ok = false;
    if (!ok) {
        ::unlink(temp.empty() ? targetHost.c_str() : temp.c_str());
        return fail(targetHost, std::strerror(why ? why : EIO));
    }
    return true;
}

void CopyEngine::ReportCopyFailure(bool withCaption, const std::string& error)
{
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
    // A target that is already there is kept, and is not counted as written by this run.
    if (FileExistsFind(target)) return true;
    std::string targetHost = HostPathOf(target);
    std::string error = target + ": the file lies outside the sandbox";
    bool ok = !targetHost.empty() && CopyHostFile(sourceHost, targetHost, &error);
    if (!ok && !targetHost.empty()) {
        if (Services().Ui) Services().Ui->ProcessMessages();
        ok = CopyHostFile(sourceHost, targetHost, &error);
    }
    if (!ok) {
        ReportCopyFailure(false, error);
        return false;
    }
    if (Services().Ui) Services().Ui->ProcessMessages();
    return true;
}

bool CopyEngine::CopyFolderTree(const std::string& source, const std::string& target)
{
    std::string sourceHost = HostPathOf(source), targetHost = HostPathOf(target);
    if (sourceHost.empty() || targetHost.empty()) {
        ReportCopyFailure(true, (sourceHost.empty() ? source : target) + ": the folder lies outside the sandbox");
        return false;
    }
    return CopyTree(sourceHost, targetHost, target);
}

bool CopyEngine::MakeTargetFolder(const std::string& targetHost)
{
    std::error_code ec;
    fs::file_status targetStatus = fs::symlink_status(targetHost, ec);
    std::string error;
    if (!fs::exists(targetStatus)) {
        if (!CreateFolderChecked(targetHost, &error)) {
            ReportCopyFailure(true, WindowsName(targetHost) + ": " + error);
            return false;
        }
    } else if (!fs::is_directory(targetStatus)) {
        // A file or a link where the folder goes: never written through.
        ReportCopyFailure(true, WindowsName(targetHost) + ": " + std::strerror(ENOTDIR));
        return false;
    }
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
                if (attempt > 0 && Services().Ui) Services().Ui->ProcessMessages();
                // A link in the target's place is replaced, never followed.
                ok = CopyHostFile(sourceItem, targetItem, &error);
            }
            if (!ok) {
                ReportCopyFailure(true, error);
                return false;
            }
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
