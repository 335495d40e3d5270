#include "platform/file/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

#include "platform/file/Beneath.h"
#include "platform/file/HeldFile.h"

namespace {

// The program's mark in the names of its temporaries (shared with scripts/run.sh, which writes
// CommServer.ini the same way): no user's file is taken for one of them.
const std::string TemporaryMark = ".~calivo-";
// The space reserve's file is named as a temporary of a file "reserve" would be.
const std::string ReserveName = "reserve";
long long injectedLimit = -1;
std::atomic<long long> failingWrite{0};
std::atomic<long long> writesSeen{0};
std::atomic<long long> failingFolderSync{0};
std::atomic<long long> folderSyncsSeen{0};
SpaceReserve* armedReserve = nullptr;
std::function<void()> writeHook;

bool IsFullDisk(int error) { return error == ENOSPC || error == EDQUOT; }

// The owner, group and permissions a rewritten file gets: an existing file's own, else what
// open() would give a new one, 0666 less the umask. A link in the file's place lends it nothing:
// it is replaced. The owner goes first, since a change of owner clears the set-id bits.
void TakeTargetOwnership(int fd, int dir, const std::string& name)
{
    struct stat old{}, made{};
    if (::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM &&
            ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // A process that may not give the file its owner (anyone but root) gave it the group
            // alone where it could (one it is in); else the file is the writer's, and keeps the
            // permissions all the same.
        }
        ::fchmod(fd, old.st_mode & 07777);
        return;
    }
    ::fchmod(fd, 0666 & ~CurrentUmask());
}

// Syncs the folder `dir` once a name in it has changed (the rename reaches the disk only with the
// folder's entry); the errno of a failure, 0 otherwise. A file system that cannot sync a folder
// (EINVAL and the like) has nothing more to offer, and is taken as it is.
int SyncFolder(int dir)
{
    const long long seen = ++folderSyncsSeen;
    if (failingFolderSync > 0 && seen == failingFolderSync) return EIO;
    if (::fsync(dir) == 0) return 0;
    const int error = errno;
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS ? 0 : error;
}

// Removes from the folder `dir` the temporaries of rewrites of its file `target` that no running
// writer holds: names of exactly the shape WriteFileAtomically gives them there, nothing else.
int RemoveAbandonedTemporariesAt(int dir, const std::string& target)
{
    const std::size_t longest = LongestNameAt(dir);
    return RemoveAbandonedFilesAt(dir, [&](const std::string& name) { return IsHeldFileOf(name, target, TemporaryMark, longest); });
}

std::string ErrnoText(int error) { return FileErrorText(error); }

// Writes all bytes, retrying short writes and interruptions.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size, int& error)
{
    std::size_t done = 0;
    while (done < size) {
        std::size_t chunk = size - done;
        if (injectedLimit >= 0) {
            if (done >= static_cast<std::size_t>(injectedLimit)) {
                error = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, static_cast<std::size_t>(injectedLimit) - done);
        }
        const ssize_t n = ::write(fd, bytes + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void SetFileWriteFailureForTests(long long bytesAccepted) { injectedLimit = bytesAccepted; }

void SetNthFileWriteFailureForTests(long long nth)
{
    failingWrite = nth;
    writesSeen = 0;
}

long long FileWritesForTests() { return writesSeen; }

void SetNthFolderSyncFailureForTests(long long nth)
{
    failingFolderSync = nth;
    folderSyncsSeen = 0;
}

long long FolderSyncsForTests() { return folderSyncsSeen; }

void SetFileWriteHookForTests(std::function<void()> hook) { writeHook = std::move(hook); }

int FileWriteFault()
{
    if (writeHook) writeHook();
    const long long seen = ++writesSeen;
    return failingWrite > 0 && seen >= failingWrite ? ENOSPC : 0;
}

bool CreateFolderChecked(const std::string& path, std::string* error)
{
    WritePlace place(path);
    auto isFolder = [&](int& why) {
        struct stat st {};
        if (::fstatat(place.Dir(), place.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        // A link in the folder's place is never taken for it, wherever it leads; anything else
        // there is what mkdir would find.
        why = S_ISDIR(st.st_mode) ? 0 : S_ISLNK(st.st_mode) ? ELOOP : EEXIST;
        return S_ISDIR(st.st_mode);
    };
    int fault = place.Ok() ? 0 : place.Error();
    if (!fault && isFolder(fault)) return true;
    if (!fault) fault = FileWriteFault();
    if (fault == 0 && ::mkdirat(place.Dir(), place.Name().c_str(), 0777) == 0) return true;
    if (fault == 0) fault = errno;
    // Made meanwhile by someone else: it is there, which is all that was asked.
    if (fault == EEXIST && isFolder(fault)) return true;
    if (error) *error = ErrnoText(fault);
    return false;
}

SpaceReserve::~SpaceReserve() { Release(); }

void SpaceReserve::Release()
{
    if (armedReserve == this) armedReserve = nullptr;
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlinkat(dir_, file_.c_str(), 0);
    ::close(dir_);
    fd_ = dir_ = -1;
    file_.clear();
}

bool SpaceReserve::Make(const std::string& folder, std::size_t bytes, std::string* error)
{
    Release();
    std::string name;
    int fault = FileWriteFault();
    const int dir = fault ? -1 : OpenFolderForWrite(folder);
    if (dir < 0 && !fault) fault = errno;
    if (dir >= 0) name = HeldFileTemplate(ReserveName, TemporaryMark, LongestNameAt(dir));
    const int fd = dir < 0 ? -1 : CreateHeldFileAt(dir, name);
    if (fd < 0 && !fault) fault = errno;
    // Allocated, not just sized: the blocks are the disk's promise that the later write fits.
    if (fd >= 0) fault = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    if (fault) {
        if (fd >= 0) {
            ::close(fd);
            ::unlinkat(dir, name.c_str(), 0);
        }
        if (dir >= 0) ::close(dir);
        if (error) *error = ErrnoText(fault);
        return false;
    }
    fd_ = fd;
    dir_ = dir;
    file_ = name;
    bytes_ = bytes;
    return true;
}

bool SpaceReserve::IsReserveName(const std::string& name)
{
    // The name is far from any folder's limit, so it is never cut.
    return IsHeldFileOf(name, ReserveName, TemporaryMark, 255);
}

bool SpaceReserve::IsIn(int dir) const
{
    struct stat mine {}, other {};
    return dir_ >= 0 && ::fstat(dir_, &mine) == 0 && ::fstat(dir, &other) == 0 && mine.st_dev == other.st_dev &&
           mine.st_ino == other.st_ino;
}

int SpaceReserve::RemoveAbandoned(const std::string& folder) { return RemoveAbandonedFiles(folder, IsReserveName); }

bool SpaceReserve::WriteInto(const std::string& target, const void* data, std::size_t size, std::string& error)
{
    if (fd_ < 0 || size > bytes_) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = ErrnoText(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    TakeTargetOwnership(fd_, dir_, target);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::fsync(fd_) != 0 ||
        ::renameat(dir_, file_.c_str(), dir_, target.c_str()) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    file_.clear();
    const int synced = SyncFolder(dir_);
    ::close(dir_);
    dir_ = -1;
    if (synced != 0) error = ErrnoText(synced);
    return synced == 0;
}

ArmedSpaceReserve::ArmedSpaceReserve(SpaceReserve& reserve) : previous_(armedReserve) { armedReserve = &reserve; }
ArmedSpaceReserve::~ArmedSpaceReserve() { armedReserve = previous_; }

int RemoveAbandonedTemporaries(const std::string& path)
{
    const WritePlace place(path, true);
    return place.Ok() ? RemoveAbandonedTemporariesAt(place.Dir(), place.Name()) : 0;
}

bool IsRewriteTemporaryName(const std::string& name) { return IsHeldFileName(name, TemporaryMark); }

FileWriteResult WriteFileAtomically(const std::string& path, const void* data, std::size_t size)
{
    FileWriteResult result;
    // The folder is held open from here on: the temporary, its rename and the folder's sync all
    // happen in the folder found now, whatever is renamed or swapped meanwhile. A link at the
    // path (under no confinement root) is kept: the file it leads to is replaced, in its folder.
    const WritePlace place(path, true);
    if (!place.Ok()) {
        result.Error = place.ErrorText();
        return result;
    }
    const std::string& target = place.Name();
    // Temporaries that killed writers of this file left; a running writer's stays (it holds it).
    RemoveAbandonedTemporariesAt(place.Dir(), target);
    std::string temporary = HeldFileTemplate(target, TemporaryMark, LongestNameAt(place.Dir()));
    int error = FileWriteFault();
    const int fd = error ? -1 : CreateHeldFileAt(place.Dir(), temporary);
    if (fd < 0 && !error) error = errno;
    bool ok = fd >= 0 && WriteAll(fd, static_cast<const unsigned char*>(data), size, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    // Keep the owner, group and permissions an existing file had; a new file gets what open()
    // would give it, 0666 less the umask (0644 under the usual 022).
    if (ok) TakeTargetOwnership(fd, place.Dir(), target);
    // Renamed while still held, so that no sweep takes it for a left-over before it has its name.
    if (ok && ::renameat(place.Dir(), temporary.c_str(), place.Dir(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok && fd >= 0) ::unlinkat(place.Dir(), temporary.c_str(), 0);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        result.Error = ErrnoText(error);
        // A full disk, and space was kept aside in this folder for this write.
        std::string reserveError;
        if (IsFullDisk(error) && armedReserve && armedReserve->IsIn(place.Dir()) &&
            armedReserve->WriteInto(target, data, size, reserveError)) {
            result.Error.clear();
            result.Written = true;
        } else if (!reserveError.empty()) {
            result.Error = reserveError;
            // Used up: it failed only after its rename.
            result.Replaced = !armedReserve->Ready();
        }
        return result;
    }
    // The rename itself reaches the disk only with the folder's entry: until then the write is
    // not done, whatever the file's own sync said.
    if (const int synced = SyncFolder(place.Dir())) {
        result.Error = ErrnoText(synced);
        result.Replaced = true;
        return result;
    }
    result.Written = true;
    return result;
}

mode_t CurrentUmask()
{
    // The kernel tells it without changing it (since Linux 4.7): rewrites run on worker threads
    // while the window's thread may create files, and a moment's umask of 0 would reach those.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

FileHead ReadFileHead(const std::string& path, std::size_t maxBytes)
{
    FileHead head;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        head.Error = ec ? ec.message() : "not a file";
        return head;
    }
    head.Size = std::filesystem::file_size(path, ec);
    const int fd = ec ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        head.Error = ec ? ec.message() : ErrnoText(errno);
        return head;
    }
    head.Bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(head.Size, maxBytes)));
    std::size_t done = 0;
    int error = 0;
    while (done < head.Bytes.size()) {
        const ssize_t n = ::read(fd, head.Bytes.data() + done, head.Bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != head.Bytes.size()) {
        head.Error = error ? ErrnoText(error) : "the file became shorter while it was read";
        return head;
    }
    head.Read = true;
    return head;
}
