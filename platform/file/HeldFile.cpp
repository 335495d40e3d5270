#include "platform/file/HeldFile.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

#include "platform/file/Beneath.h"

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

// `nameTemplate` with its last six characters made random letters and digits.
bool FillTemplate(std::string& nameTemplate)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if (nameTemplate.size() < 6) {
        errno = EINVAL;
        return false;
    }
    unsigned char random[6];
    if (::getentropy(random, sizeof random) != 0) return false;
    const size_t suffix = nameTemplate.size() - 6;
    for (size_t i = 0; i < 6; ++i) nameTemplate[suffix + i] = letters[random[i] % 62];
    return true;
}

// Links the open file `fd` as `name` in `dir`; never follows or replaces what is there (EEXIST).
bool LinkOpenFile(int fd, int dir, const std::string& name)
{
    // Root may link a descriptor itself; /proc names it for everyone else.
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

int CreateHeldFileAt(int dir, std::string& nameTemplate)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = nameTemplate;
        if (!FillTemplate(name)) return -1;
        // O_CREAT | O_EXCL: a new file, never what is there, never through a link.
        const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // A file system without locks leaves the file unheld: a later run then never takes it
        // for a left-over either (it cannot lock it).
        Lock(fd, true);
        // A sweep that took the new file for a left-over between its creation and the lock has
        // removed it: make another.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named)) {
            nameTemplate = name;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int CreateHeldFile(std::string& pathTemplate)
{
    WritePlace place(pathTemplate);
    if (!place.Ok()) {
        errno = place.Error();
        return -1;
    }
    std::string name = place.Name();
    const int fd = CreateHeldFileAt(place.Dir(), name);
    if (fd >= 0) pathTemplate.replace(pathTemplate.size() - name.size(), name.size(), name);
    return fd;
}

int CreateUnnamedFileAt(int dir, mode_t mode)
{
    // Nothing can take a file without a name: it is held only once it has one (below).
    return ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

bool NameUnnamedFileAt(int fd, int dir, std::string nameTemplate, const std::string& target, bool replace)
{
    if (LinkOpenFile(fd, dir, target)) return true;
    if (errno != EEXIST || !replace) return false;
    // Held before it has a name that a sweep would take for a left-over.
    Lock(fd, true);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!FillTemplate(nameTemplate)) return false;
        if (!LinkOpenFile(fd, dir, nameTemplate)) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::renameat(dir, nameTemplate.c_str(), dir, target.c_str()) == 0) return true;
        const int why = errno;
        ::unlinkat(dir, nameTemplate.c_str(), 0);
        errno = why;
        return false;
    }
    errno = EEXIST;
    return false;
}

bool RenameHeldFileAt(int dir, const std::string& name, const std::string& target, bool replace)
{
    if (replace) return ::renameat(dir, name.c_str(), dir, target.c_str()) == 0;
    if (::renameat2(dir, name.c_str(), dir, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot rename without replacing: a second name fails where one is there,
    // and then the first goes.
    if (::linkat(dir, name.c_str(), dir, target.c_str(), 0) == 0) {
        ::unlinkat(dir, name.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    // Neither (a file system without hard links): look, then rename, the closest it allows.
    struct stat st {};
    if (::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(dir, name.c_str(), dir, target.c_str()) == 0;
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

std::string HeldFileTemplate(const std::string& name, const std::string& mark, std::size_t nameMax)
{
    const std::size_t fixed = 1 + mark.size() + 6;
    const std::size_t room = nameMax > fixed ? nameMax - fixed : 0;
    std::size_t keep = std::min(name.size(), room);
    // Back to a character's first byte (a UTF-8 character has at most three bytes after it).
    for (int back = 0; keep < name.size() && keep > 0 && back < 3 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80; ++back)
        --keep;
    std::string made(1, '.');
    made.append(name, 0, keep).append(mark).append("XXXXXX");
    return made;
}

bool IsHeldFileOf(const std::string& candidate, const std::string& name, const std::string& mark, std::size_t nameMax)
{
    const std::string shape = HeldFileTemplate(name, mark, nameMax);
    const std::size_t stem = shape.size() - 6;
    return candidate.size() == shape.size() && candidate.compare(0, stem, shape, 0, stem) == 0 && EndsAsHeldFileName(candidate);
}

bool IsHeldFileName(const std::string& candidate, const std::string& mark)
{
    return candidate.size() >= 1 + mark.size() + 6 && candidate[0] == '.' &&
           candidate.compare(candidate.size() - 6 - mark.size(), mark.size(), mark) == 0 && EndsAsHeldFileName(candidate);
}

std::size_t LongestNameAt(int dir)
{
    const long longest = ::fpathconf(dir, _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

int RemoveAbandonedFilesAt(int dir, const std::function<bool(const std::string&)>& isOurs)
{
    std::vector<std::string> names;
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    return removed;
}

int RemoveAbandonedFiles(const std::string& folder, const std::function<bool(const std::string&)>& isOurs)
{
    const int dir = OpenFolderForWrite(folder);
    if (dir < 0) return 0;
    const int removed = RemoveAbandonedFilesAt(dir, isOurs);
    ::close(dir);
    return removed;
}
