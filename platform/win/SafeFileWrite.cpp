#include "platform/win/SafeFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

FileWriteResult Failed(int err)
{
    FileWriteResult r;
    r.Error = std::strerror(err != 0 ? err : EIO);
    return r;
}

// The process's umask, read without changing it (umask() itself would race with other threads
// creating files).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    return 022;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The file a write to `path` is meant for: the target of a symbolic link, else the path itself.
std::string WriteTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved))
            return resolved;
    }
    return path;
}

} // namespace

FileWriteResult ReplaceFileContents(const std::string& path, const std::string& contents)
{
    const std::string target = WriteTarget(path);
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string pattern = folder + "/." + name + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Failed(errno);

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.data());
        return Failed(err);
    };

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode))
            return abandon(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only a privileged process may give a file away; the new file stays ours.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno);
    } else if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
        return abandon(errno);
    }

    if (!WriteAll(fd, contents.data(), contents.size()) || ::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.data());
        return Failed(err);
    }
    if (::rename(temp.data(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.data());
        return Failed(err);
    }
    // The rename itself reaches the disk with the folder; the new contents are already safe, so
    // a folder that cannot be synced does not make the write a failure.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    FileWriteResult ok;
    ok.Written = true;
    return ok;
}
