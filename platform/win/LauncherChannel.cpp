#include "platform/win/LauncherChannel.h"

#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>

#include "platform/file/Beneath.h"
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string p = path.string();
    if (p.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return true;
}

} // namespace

std::filesystem::path SocketLauncherChannel::SocketPath(const std::filesystem::path& folder, uint32_t window)
{
    return folder / ("launcher-" + std::to_string(window));
}

namespace {

bool procUnusableForTests = false;

bool SameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// To the socket held by `node` (of status `st`) through its descriptor's name in /proc, which
// names that very socket whatever the folders hold meanwhile. False when /proc cannot give it.
bool SendThroughProc(int node, const struct stat& st, const std::string& text)
{
    if (procUnusableForTests) return false;
    const std::string name = "/proc/self/fd/" + std::to_string(node);
    struct stat named {};
    sockaddr_un addr;
    if (::stat(name.c_str(), &named) != 0 || !SameNode(named, st) || !FillAddress(name, addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;   // nothing else would fare better
    ssize_t n = ::sendto(fd, text.data(), text.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    (void)n;
    ::close(fd);
    return true;
}

// Without /proc: to the socket's name relative to the folder held open, from a thread whose
// working folder is its own (unshare CLONE_FS), so that no other thread's relative paths move.
// The name is checked to be the socket held, without following a link, just before the send.
void SendFromFolder(int folder, const std::string& name, const struct stat& st, const std::string& text)
{
    sockaddr_un addr;
    if (!FillAddress(name, addr)) return;
    std::thread sender([&] {
        struct stat there {};
        if (::unshare(CLONE_FS) != 0 || ::fchdir(folder) != 0) return;
        if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(there.st_mode) || !SameNode(there, st))
            return;
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        ssize_t n = ::sendto(fd, text.data(), text.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        (void)n;
        ::close(fd);
    });
    sender.join();
}

} // namespace

void SetLauncherProcUnusableForTests(bool unusable) { procUnusableForTests = unusable; }

void SocketLauncherChannel::PostMessage(uint32_t window, unsigned message, uint32_t wParam, int32_t lParam)
{
    // The launcher's socket is reached from the sandbox root without passing a link (a folder on
    // the way swapped for one would send the message elsewhere): its folder is opened beneath the
    // root, and the socket in it is held by a descriptor, never followed when it is a link.
    const WritePlace place(SocketPath(folder_, window).string());
    const int node = place.Ok() ? ::openat(place.Dir(), place.Name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (node < 0) return;
    struct stat st {};
    if (::fstat(node, &st) == 0 && S_ISSOCK(st.st_mode)) {
        const std::string text = std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam);
        if (!SendThroughProc(node, st, text)) SendFromFolder(place.Dir(), place.Name(), st, text);
    }
    ::close(node);
}

LauncherListener::LauncherListener(const std::filesystem::path& folder, uint32_t window)
    : window_(window), path_(SocketLauncherChannel::SocketPath(folder, window))
{
    sockaddr_un addr;
    if (!FillAddress(path_, addr)) return;
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

LauncherListener::~LauncherListener()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

std::optional<PostedMessage> LauncherListener::Receive(int timeoutMs)
{
    if (fd_ < 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    char buf[128];
    ssize_t n = ::recv(fd_, buf, sizeof buf - 1, 0);
    if (n <= 0) return std::nullopt;
    buf[n] = 0;
    std::istringstream in(buf);
    PostedMessage m;
    m.Window = window_;
    if (!(in >> m.Message >> m.WParam >> m.LParam)) return std::nullopt;
    return m;
}
