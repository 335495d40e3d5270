#include "platform/file/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

namespace {

long long injectedLimit = -1;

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

FileWriteResult WriteFileAtomically(const std::string& path, const void* data, std::size_t size)
{
    FileWriteResult result;
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        result.Error = ErrnoText(errno);
        return result;
    }
    int error = 0;
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    // Keep the permissions an existing file had; a new file gets what open() would give it, 0666
    // less the umask (0644 under the usual 022).
    struct stat old{};
    if (ok && ::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    else if (ok) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(pattern.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(pattern.c_str());
        result.Error = ErrnoText(error);
        return result;
    }
    // The rename itself reaches the disk only with the folder's entry.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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
