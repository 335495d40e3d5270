#include "platform/file/HeldFile.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A lock of the whole open file (flock): held by this open description, so another process, or
// another open of the same file in this process, cannot take it while the holder lives.
bool Lock(int fd, bool wait)
{
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0)
        if (errno != EINTR) return false;
    return true;
}

} // namespace

int CreateHeldFile(std::string& pathTemplate)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = pathTemplate;
        // O_CREAT | O_EXCL: a new file, never what is there, never through a link.
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // A file system without locks leaves the file unheld: a later run then never takes it
        // for a left-over either (it cannot lock it).
        Lock(fd, true);
        // A sweep that took the new file for a left-over between its creation and the lock has
        // removed it: make another.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(held, named)) {
            pathTemplate = path;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int CreateUnnamedFile(const std::string& folder)
{
    // Nothing can take a file without a name: it is held only once it has one (below).
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

namespace {

// Links the open file `fd` at `path`; never follows or replaces what is there (EEXIST).
bool LinkOpenFile(int fd, const std::string& path)
{
    // Root may link a descriptor itself; /proc names it for everyone else.
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

bool NameUnnamedFile(int fd, std::string pathTemplate, const std::string& target)
{
    if (LinkOpenFile(fd, target)) return true;
    if (errno != EEXIST) return false;
    // Held before it has a name that a sweep would take for a left-over.
    Lock(fd, true);
    const size_t suffix = pathTemplate.size() - 6;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getentropy(random, sizeof random) != 0) return false;
        for (size_t i = 0; i < 6; ++i) pathTemplate[suffix + i] = letters[random[i] % 62];
        if (!LinkOpenFile(fd, pathTemplate)) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::rename(pathTemplate.c_str(), target.c_str()) == 0) return true;
        const int why = errno;
        ::unlink(pathTemplate.c_str());
        errno = why;
        return false;
    }
    errno = EEXIST;
    return false;
}

bool EndsAsHeldFileName(const std::string& name)
{
    if (name.size() < 6) return false;
    for (size_t i = name.size() - 6; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

int RemoveAbandonedFiles(const std::string& folder, const std::function<bool(const std::string&)>& isOurs)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return 0;
    std::vector<std::string> names;
    const int listing = ::dup(dir);
    if (DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (const dirent* e = ::readdir(d))
            if (isOurs(e->d_name)) names.push_back(e->d_name);
        ::closedir(d);
    } else if (listing >= 0) {
        ::close(listing);
    }
    int removed = 0;
    for (const std::string& name : names) {
        struct stat named {};
        if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        // Held by a running process: its lock cannot be taken. Once this lock is taken, the name
        // is checked to be still this file, so that nothing else of that name is removed.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && Lock(fd, false) &&
            ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named) &&
            ::unlinkat(dir, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::close(dir);
    return removed;
}
