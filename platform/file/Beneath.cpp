/*
 * Opens folders for writing and, beneath a registered confinement root, never passes a symbolic
 * link or "..". WriteConfinement objects add a count to an entry in the shared list `roots`, which
 * rootsLock guards; an entry's folder is opened on its first lookup and closed when its last user
 * goes. OpenFolderForWrite finds the deepest root holding the folder and resolves the rest with
 * openat2, or part by part when openat2 is unavailable. WritePlace holds the folder found and the
 * final name, and outside confinement it follows links to the file they lead to. RemoveFileAt and
 * RemoveFolderTree act through a WritePlace.
 */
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

// A confinement root and its folder, held open from the first write beneath it: the root is the
// caller's to trust, what lies beneath it is not.
struct Root {
    // Lexically normal, with no trailing separator (RootPath removes it).
    fs::path Path;
    int Fd = -1;
    // The number of WriteConfinement objects naming this root; the entry is erased when this
    // reaches zero.
    int Users = 0;
};
std::mutex rootsLock;
std::vector<Root> roots;

// The deepest confinement root that holds `path` (both lexically normal), nullptr when none; the
// caller holds rootsLock.
Root* DeepestRoot(const fs::path& path)
{
    Root* best = nullptr;
    for (Root& root : roots) {
        auto p = path.begin();
        bool within = true;
        // Matching goes component by component, so root "/srv/data" holds "/srv/data/x" but not
        // "/srv/database".
        for (auto r = root.Path.begin(); r != root.Path.end() && within; ++r, ++p)
            if (!r->empty()) within = p != path.end() && *p == *r;
        // The root with more components wins: for "/srv/data/x", the root "/srv/data" beats
        // "/srv".
        if (within && (!best || std::distance(root.Path.begin(), root.Path.end()) > std::distance(best->Path.begin(), best->Path.end())))
            best = &root;
    }
    return best;
}

// The same root's path, with a descriptor of its folder, held for the process (-1 with errno when
// it cannot be opened); an empty path when none.
fs::path RootOf(const fs::path& path, int& fd)
{
    std::lock_guard<std::mutex> hold(rootsLock);
    Root* best = DeepestRoot(path);
    if (!best) return fs::path();
    // A failed open leaves Fd at -1, so the next lookup tries again; this caller gets -1 and
    // OpenBeneath refuses it.
    if (best->Fd < 0) best->Fd = ::open(best->Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fd = best->Fd;
    return best->Path;
}

// Whether a write into `folder` is confined beneath a root (only an absolute path can be).
bool Confined(const fs::path& folder)
{
    const fs::path path = folder.lexically_normal();
    // A relative path is never compared with the roots and is never confined.
    if (!path.is_absolute()) return false;
    std::lock_guard<std::mutex> hold(rootsLock);
    return DeepestRoot(path) != nullptr;
}

// The text of the link `name` in `dir`; false with errno.
bool ReadLinkAt(int dir, const std::string& name, std::string& text)
{
    // readlinkat does not report truncation, so a result that fills the buffer is retried with
    // double the size: a 300-byte target returns 256 first, then 300 with 512.
    for (std::size_t size = 256;; size *= 2) {
        text.resize(size);
        const ssize_t n = ::readlinkat(dir, name.c_str(), text.data(), size);
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < size) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
    }
}

int OpenBeneathStepByStep(int rootFd, const fs::path& relative)
{
    // A duplicate, so that closing each step's descriptor never closes the caller's root.
    int cur = ::dup(rootFd);
    if (cur < 0) return -1;
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        // ".." is refused with EXDEV, as openat2 with RESOLVE_BENEATH refuses it, and O_NOFOLLOW
        // refuses a link at each part.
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

// `rootFd` stays the caller's.
int OpenBeneath(int rootFd, const fs::path& relative)
{
    if (rootFd < 0) return -1;
    // The root itself, duplicated so that the caller may close the result.
    if (relative.empty() || relative == ".") return ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    // Once openat2 turns out to be missing or forbidden, it is not tried again for the rest of the
    // process.
    static bool noOpenat2 = false;
    int fd = -1;
    if (!noOpenat2) {
        open_how how {};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        // No link of any kind is crossed, and nothing may resolve outside rootFd.
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        fd = static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
        // A kernel without it (or a sandbox that forbids it): part by part, which refuses the same.
        if (fd < 0 && (errno == ENOSYS || errno == EPERM)) noOpenat2 = true;
        // RESOLVE_BENEATH refuses ".." above the root with EXDEV, as the walk does.
    }
    if (noOpenat2) fd = OpenBeneathStepByStep(rootFd, relative);
    return fd;
}

bool RemoveTreeAt(int parent, const std::string& name)
{
    // A link or non-folder at `name` is not entered; the call returns false and leaves it.
    const int dir = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    std::vector<std::string> names;
    // Separate descriptor because closedir closes the one fdopendir took, and `dir` is still
    // needed below.
    const int listing = ::dup(dir);
    if (DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        ::closedir(d);
    } else if (listing >= 0) {
        ::close(listing);
    }
    // Names are gathered first and removed afterwards, so the listing is not read while entries
    // vanish.
    for (const std::string& entry : names) {
        struct stat st {};
        // An entry that vanished in the meantime is skipped.
        if (::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // The result of the recursion is ignored: anything left inside makes the final folder
        // removal fail.
        if (S_ISDIR(st.st_mode)) RemoveTreeAt(dir, entry);
        else ::unlinkat(dir, entry.c_str(), 0);   // files and links (the link itself)
    }
    ::close(dir);
    // Fails, and is left, when something inside stayed.
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace

namespace {

fs::path RootPath(const std::string& root)
{
    fs::path normal = fs::path(root).lexically_normal();
    // "/srv/data/" normalises with an empty filename, so its parent "/srv/data" is taken, and both
    // spellings give one entry.
    return normal.has_filename() ? normal : normal.parent_path();
}

void AddUser(const std::string& root)
{
    if (root.empty()) return;
    const fs::path normal = RootPath(root);
    std::lock_guard<std::mutex> hold(rootsLock);
    for (Root& known : roots)
        if (known.Path == normal) {
            ++known.Users;
            return;
        }
    roots.push_back(Root{normal, -1, 1});
}

void RemoveUser(const std::string& root)
{
    if (root.empty()) return;
    const fs::path normal = RootPath(root);
    std::lock_guard<std::mutex> hold(rootsLock);
    for (auto it = roots.begin(); it != roots.end(); ++it)
        if (it->Path == normal && --it->Users == 0) {
            if (it->Fd >= 0) ::close(it->Fd);
            roots.erase(it);
            return;
        }
}

} // namespace

WriteConfinement::WriteConfinement(const std::string& root) : root_(root) { AddUser(root_); }
WriteConfinement::~WriteConfinement() { RemoveUser(root_); }
WriteConfinement::WriteConfinement(const WriteConfinement& other) : root_(other.root_) { AddUser(root_); }
WriteConfinement& WriteConfinement::operator=(const WriteConfinement& other)
{
    if (this != &other) {
        // Adding before removing means that assigning the same root never brings its count to
        // zero, which would close its folder only to reopen it.
        AddUser(other.root_);
        RemoveUser(root_);
        root_ = other.root_;
    }
    return *this;
}

int OpenFolderForWrite(const std::string& folder)
{
    // An empty folder means the current one.
    const fs::path path = fs::path(folder.empty() ? "." : folder).lexically_normal();
    int rootFd = -1;
    const fs::path root = path.is_absolute() ? RootOf(path, rootFd) : fs::path();
    // Outside any root, a plain open is used, and it follows links on the way.
    if (root.empty()) return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only the part below the root is resolved: with root "/srv/data", "/srv/data/a/b" opens "a/b"
    // beneath the root's descriptor.
    return OpenBeneath(rootFd, path.lexically_relative(root));
}

WritePlace::WritePlace(const std::string& path, bool followLink)
{
    const fs::path p(path);
    name_ = p.filename().string();
    // "dir/file" gives folder "dir" and name "file"; a bare "file" gives folder ".".
    folder_ = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    // A path ending in a folder ("dir/", "x/..") names no file and is refused with EINVAL.
    if (name_.empty() || name_ == "." || name_ == "..") {
        error_ = EINVAL;
        return;
    }
    dir_ = OpenFolderForWrite(folder_);
    if (dir_ < 0) error_ = errno;
    else if (followLink) FollowLinks();
}

void WritePlace::FollowLinks()
{
    // The system's own bound on a chain of links.
    constexpr int MaxLinks = 40;
    // Following stops as soon as the current folder lies beneath a root, so a link there is left
    // as the name itself.
    for (int links = 0; !Confined(folder_); ++links) {
        struct stat st {};
        // A name that is not a link, or cannot be examined, ends the loop; it is the one to write.
        if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return;
        int why = links == MaxLinks ? ELOOP : 0;
        std::string text;
        if (!why && !ReadLinkAt(dir_, name_, text)) why = errno;
        const fs::path to(text);
        const std::string leaf = to.filename().string();
        // Recorded for ErrorText even when a later step fails.
        if (!why) link_ = text;
        if (!why && (leaf.empty() || leaf == "." || leaf == "..")) why = EISDIR;   // it names a folder
        if (!why) {
            // A relative link is taken from its own folder, the one held open.
            const fs::path parent = to.parent_path();
            // An absolute parent is taken as it is; a relative one is joined to the held folder,
            // so "/etc/app" with link "conf/x.ini" gives folder "/etc/app/conf" and name "x.ini".
            const std::string folder = parent.empty() ? folder_ : to.is_absolute() ? parent.string() : (fs::path(folder_) / parent).string();
            // A confined target folder is opened through OpenFolderForWrite, so it stays beneath
            // its root; any other folder is opened from the held folder.
            const int next = parent.empty()      ? ::fcntl(dir_, F_DUPFD_CLOEXEC, 0)
                             : Confined(folder)  ? OpenFolderForWrite(folder)
                                                 : ::openat(dir_, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) {
                why = errno;
            } else {
                ::close(dir_);
                dir_ = next;
                name_ = leaf;
                folder_ = folder;
            }
        }
        // On failure, the folder is closed and dir_ is set to -1, and error_ holds the reason.
        if (why) {
            ::close(dir_);
            dir_ = -1;
            error_ = why;
            return;
        }
    }
}

std::string WritePlace::ErrorText() const
{
    // Once a link was read, the message names where it leads and gives the system's own text, even
    // for ELOOP.
    if (link_.empty()) return FileErrorText(error_);
    return std::string(std::strerror(error_)) + " (the link leads to " + link_ + ")";
}

WritePlace::~WritePlace()
{
    if (dir_ >= 0) ::close(dir_);
}

WritePlace::WritePlace(WritePlace&& other) noexcept
    : dir_(other.dir_), error_(other.error_), name_(std::move(other.name_)), folder_(std::move(other.folder_)),
      link_(std::move(other.link_))
{
    // The moved-from object gives up the descriptor, so that only one object closes it.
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
        link_ = std::move(other.link_);
        other.dir_ = -1;
    }
    return *this;
}

std::string FileErrorText(int error)
{
    // Links refused on the path come back as ELOOP, from openat2 or from the part-by-part walk.
    if (error == ELOOP) return "a symbolic link stands on the path";
    return std::strerror(error);
}

bool RemoveFileAt(const std::string& path, int* error)
{
    WritePlace place(path);
    int why = place.Ok() ? 0 : place.Error();
    // A file already gone counts as removed.
    if (!why && ::unlinkat(place.Dir(), place.Name().c_str(), 0) != 0 && errno != ENOENT) why = errno;
    if (error) *error = why;
    return why == 0;
}

bool RemoveFolderTree(const std::string& path)
{
    WritePlace place(path);
    // True only when the folder itself is removed, not merely its contents.
    return place.Ok() && RemoveTreeAt(place.Dir(), place.Name());
}
