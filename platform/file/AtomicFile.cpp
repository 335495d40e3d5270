#include "platform/file/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

#include "platform/file/HeldFile.h"

namespace {

constexpr const char* ReservePrefix = ".reserve.";
long long injectedLimit = -1;
std::atomic<long long> failingWrite{0};
std::atomic<long long> writesSeen{0};
SpaceReserve* armedReserve = nullptr;

bool IsFullDisk(int error) { return error == ENOSPC || error == EDQUOT; }

// The permissions a rewritten file gets: an existing file's own, else what open() would give a
// new one, 0666 less the umask.
void TakeTargetMode(int fd, const std::string& path)
{
    struct stat old{};
    if (::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

void SyncFolder(const std::filesystem::path& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::string ErrnoText(int error) { return std::strerror(error); }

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

int FileWriteFault()
{
    const long long seen = ++writesSeen;
    return failingWrite > 0 && seen >= failingWrite ? ENOSPC : 0;
}

bool CreateFolderChecked(const std::string& path, std::string* error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    int fault = FileWriteFault();
    if (fault == 0 && ::mkdir(path.c_str(), 0777) == 0) return true;
    if (fault == 0) fault = errno;
    // Made meanwhile by someone else: it is there, which is all that was asked.
    if (fault == EEXIST && std::filesystem::is_directory(path, ec)) return true;
    if (error) *error = ErrnoText(fault);
    return false;
}

SpaceReserve::~SpaceReserve() { Release(); }

void SpaceReserve::Release()
{
    if (armedReserve == this) armedReserve = nullptr;
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(file_.c_str());
    fd_ = -1;
    file_.clear();
}

bool SpaceReserve::Make(const std::string& folder, std::size_t bytes, std::string* error)
{
    Release();
    std::string pattern = (std::filesystem::path(folder) / (std::string(ReservePrefix) + "XXXXXX")).string();
    int fault = FileWriteFault();
    const int fd = fault ? -1 : CreateHeldFile(pattern);
    if (fd < 0 && !fault) fault = errno;
    // Allocated, not just sized: the blocks are the disk's promise that the later write fits.
    if (fd >= 0) fault = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    if (fault) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(pattern.c_str());
        }
        if (error) *error = ErrnoText(fault);
        return false;
    }
    fd_ = fd;
    file_ = pattern;
    folder_ = std::filesystem::path(folder).lexically_normal().string();
    bytes_ = bytes;
    return true;
}

bool SpaceReserve::IsReserveName(const std::string& name)
{
    const std::size_t prefix = std::strlen(ReservePrefix);
    return name.size() == prefix + 6 && name.compare(0, prefix, ReservePrefix) == 0 && EndsAsHeldFileName(name);
}

int SpaceReserve::RemoveAbandoned(const std::string& folder) { return RemoveAbandonedFiles(folder, IsReserveName); }

bool SpaceReserve::WriteInto(const std::string& path, const void* data, std::size_t size, std::string& error)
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
    TakeTargetMode(fd_, path);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::fsync(fd_) != 0 || ::rename(file_.c_str(), path.c_str()) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    file_.clear();
    SyncFolder(folder_);
    return true;
}

ArmedSpaceReserve::ArmedSpaceReserve(SpaceReserve& reserve) : previous_(armedReserve) { armedReserve = &reserve; }
ArmedSpaceReserve::~ArmedSpaceReserve() { armedReserve = previous_; }

FileWriteResult WriteFileAtomically(const std::string& path, const void* data, std::size_t size)
{
    FileWriteResult result;
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int error = FileWriteFault();
    const int fd = error ? -1 : ::mkstemp(pattern.data());
    if (fd < 0 && !error) error = errno;
    bool ok = fd >= 0 && WriteAll(fd, static_cast<const unsigned char*>(data), size, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    // Keep the permissions an existing file had; a new file gets what open() would give it, 0666
    // less the umask (0644 under the usual 022).
    if (ok) TakeTargetMode(fd, path);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(pattern.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        if (fd >= 0) ::unlink(pattern.c_str());
        result.Error = ErrnoText(error);
        // A full disk, and space was kept aside in this folder for this write.
        std::string reserveError;
        if (IsFullDisk(error) && armedReserve && armedReserve->folder_ == folder.lexically_normal().string() &&
            armedReserve->WriteInto(path, data, size, reserveError)) {
            result.Error.clear();
            result.Written = true;
        } else if (!reserveError.empty()) {
            result.Error = reserveError;
        }
        return result;
    }
    // The rename itself reaches the disk only with the folder's entry.
    SyncFolder(folder);
    result.Written = true;
    return result;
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
