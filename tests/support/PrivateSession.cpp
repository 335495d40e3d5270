/*
 * Prepares a private session for each test, names the older shared lock path, and offers a socket
 * that only records who connects.
 */
#include "tests/support/PrivateSession.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <QCryptographicHash>

#include "harness/ChildProcess.h"

PrivateSessionTest::PrivateSessionTest(const char* folderPrefix, const char* display)
    : prefix_(folderPrefix), display_(display)
{
}

void PrivateSessionTest::SetUp()
{
    base_ = harness::MakeTempFolder(prefix_);
    runtime_ = base_ + "/runtime";
    temp_ = base_ + "/tmp";
    std::filesystem::create_directory(runtime_);
    std::filesystem::create_directory(temp_);
    ::chmod(runtime_.c_str(), 0700);
    env_.Set("XDG_RUNTIME_DIR", runtime_);
    env_.Set("TMPDIR", temp_);
    env_.Set("WAYLAND_DISPLAY", nullptr);
    env_.Set("DISPLAY", display_);
}

void PrivateSessionTest::TearDown() { std::filesystem::remove_all(base_); }

std::string PrivateSessionTest::OldSharedName(const char* title) const
{
    // The name ends with the first 16 hex characters of the title's SHA-1, after the user id.
    const auto hash = QCryptographicHash::hash(title, QCryptographicHash::Sha1).toHex().left(16).toStdString();
    return temp_ + "/calivo-instance-" + std::to_string(::getuid()) + "-" + hash;
}

SquatterSocket::SquatterSocket(const std::string& path)
{
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // The chain stops at the first failing step and leaves listening_ false; mode 0777 lets any
    // user connect.
    listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                 ::chmod(path.c_str(), 0777) == 0 && ::listen(fd_, 8) == 0;
}

SquatterSocket::~SquatterSocket()
{
    if (fd_ >= 0) ::close(fd_);
}

bool SquatterSocket::Contacted() const
{
    // The socket is non-blocking, so accept fails at once when nobody is waiting; each call takes
    // one pending connection.
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c >= 0) ::close(c);
    return c >= 0;
}
