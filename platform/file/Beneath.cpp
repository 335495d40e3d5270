#include "platform/file/Beneath.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/openat2.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex rootsLock;
std::vector<fs::path> roots;

// The deepest confinement root that holds `path` (both lexically normal), or an empty path.
fs::path RootOf(const fs::path& path)
{
    std::lock_guard<std::mutex> hold(rootsLock);
    fs::path best;
    for (const fs::path& root : roots) {
        auto p = path.begin();
        bool within = true;
        for (auto r = root.begin(); r != root.end() && within; ++r, ++p)
            if (!r->empty()) within = p != path.end() && *p == *r;
        if (within && std::distance(root.begin(), root.end()) > std::distance(best.begin(), best.end())) best = root;
    }
    return best;
}

int OpenBeneathStepByStep(int rootFd, const fs::path& relative)
{
    int cur = ::dup(rootFd);
    if (cur < 0) return -1;
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        int next = name == ".." ? (errno = EXDEV, -1) : ::openat(cur, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int why = errno;
            struct stat st {};
            // O_NOFOLLOW with O_DIRECTORY says ENOTDIR for a link: say what it is.
            if (why == ENOTDIR && ::fstatat(cur, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) why = ELOOP;
            ::close(cur);
            errno = why;
            return -1;
        }
        ::close(cur);
        cur = next;
    }
    return cur;
}

int OpenBeneath(const fs::path& root, const fs::path& relative)
{
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return -1;
    if (relative.empty() || relative == ".") return rootFd;
    static bool noOpenat2 = false;
    int fd = -1;
    if (!noOpenat2) {
        open_how how {};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        fd = static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
        // A kernel without it (or a sandbox that forbids it): part by part, which refuses the same.
        if (fd < 0 && (errno == ENOSYS || errno == EPERM)) noOpenat2 = true;
        // RESOLVE_BENEATH refuses ".." above the root with EXDEV, as the walk does.
    }
    if (noOpenat2) fd = OpenBeneathStepByStep(rootFd, relative);
    const int why = errno;
    ::close(rootFd);
    errno = why;
    return fd;
}

bool RemoveTreeAt(int parent, const std::string& name)
{
    const int dir = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    std::vector<std::string> names;
    const int listing = ::dup(dir);
    if (DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        ::closedir(d);
    } else if (listing >= 0) {
        ::close(listing);
    }
    for (const std::string& entry : names) {
        struct stat st {};
        if (::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) RemoveTreeAt(dir, entry);
        else ::unlinkat(dir, entry.c_str(), 0);   // files and links (the link itself)
    }
    ::close(dir);
    // Fails, and is left, when something inside stayed.
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace

void ConfineWritesBeneath(const std::string& root)
{
    fs::path normal = fs::path(root).lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    std::lock_guard<std::mutex> hold(rootsLock);
    for (const fs::path& known : roots)
        if (known == normal) return;
    roots.push_back(normal);
}

int OpenFolderForWrite(const std::string& folder)
{
    const fs::path path = fs::path(folder.empty() ? "." : folder).lexically_normal();
    const fs::path root = path.is_absolute() ? RootOf(path) : fs::path();
    if (root.empty()) return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return OpenBeneath(root, path.lexically_relative(root));
}

WritePlace::WritePlace(const std::string& path)
{
    const fs::path p(path);
    name_ = p.filename().string();
    folder_ = p.parent_path().string();
    if (folder_.empty()) folder_ = ".";
    if (name_.empty() || name_ == "." || name_ == "..") {
        error_ = EINVAL;
        return;
    }
    dir_ = OpenFolderForWrite(folder_);
    if (dir_ < 0) error_ = errno;
}

WritePlace::~WritePlace()
{
    if (dir_ >= 0) ::close(dir_);
}

WritePlace::WritePlace(WritePlace&& other) noexcept
    : dir_(other.dir_), error_(other.error_), name_(std::move(other.name_)), folder_(std::move(other.folder_))
{
    other.dir_ = -1;
}

WritePlace& WritePlace::operator=(WritePlace&& other) noexcept
{
    if (this != &other) {
        if (dir_ >= 0) ::close(dir_);
        dir_ = other.dir_;
        error_ = other.error_;
        name_ = std::move(other.name_);
        folder_ = std::move(other.folder_);
        other.dir_ = -1;
    }
    return *this;
}

std::string FileErrorText(int error)
{
    if (error == ELOOP) return "a symbolic link stands on the path";
    return std::strerror(error);
}

bool RemoveFileAt(const std::string& path, int* error)
{
    WritePlace place(path);
    int why = place.Ok() ? 0 : place.Error();
    if (!why && ::unlinkat(place.Dir(), place.Name().c_str(), 0) != 0 && errno != ENOENT) why = errno;
    if (error) *error = why;
    return why == 0;
}

bool RemoveFolderTree(const std::string& path)
{
    WritePlace place(path);
    return place.Ok() && RemoveTreeAt(place.Dir(), place.Name());
}
