/*
 * Writes a whole file through a hidden temporary beside it: mkstemp creates it, a loop fills it,
 * and it is synced, closed and renamed over the target. Any failure removes the temporary and
 * reports errno's text.
 */
#include "platform/win/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Always returns false so callers can return it directly; errno must still hold the failing call's
// code, so the write, sync and rename failures save it across close and unlink.
bool Fail(std::string* error, const std::string& what)
{
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error)
{
    std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    // A bare name like app.conf has an empty parent, so the temporary becomes ./.app.conf.XXXXXX
    // in the current folder.
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return Fail(error, "cannot create a temporary file beside " + path);
    // Keep the permissions of the file being replaced; a new file gets the usual 0644.
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(pattern.c_str());
            errno = saved;
            return Fail(error, "cannot write " + path);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        errno = saved;
        return Fail(error, "cannot sync " + path);
    }
    if (::close(fd) != 0) {
        ::unlink(pattern.c_str());
        return Fail(error, "cannot close " + path);
    }
    if (::rename(pattern.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(pattern.c_str());
        errno = saved;
        return Fail(error, "cannot replace " + path);
    }
    return true;
}
