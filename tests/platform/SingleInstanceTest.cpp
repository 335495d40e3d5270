// The single-instance lock: where its socket lives, who can reach it, and what a squatter can do.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "platform/win/SingleInstance.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentGuard.h"

namespace {

constexpr const char* kTitle = "Calivo.";

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A Unix socket listening at `path` that nobody serves: it only notes who connected.
class SquatterSocket {
public:
    explicit SquatterSocket(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::chmod(path.c_str(), 0777);
        ::listen(fd_, 8);
    }
    ~SquatterSocket() { ::close(fd_); }
    bool Contacted() const
    {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c >= 0) ::close(c);
        return c >= 0;
    }

private:
    int fd_ = -1;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_ = testsupport::MakeTempFolder("calivo-instance-");
        runtime_ = base_ + "/runtime";
        temp_ = base_ + "/tmp";
        std::filesystem::create_directory(runtime_);
        std::filesystem::create_directory(temp_);
        ::chmod(runtime_.c_str(), 0700);
        env_.Set("XDG_RUNTIME_DIR", runtime_);
        env_.Set("TMPDIR", temp_);
        env_.Set("WAYLAND_DISPLAY", nullptr);
        env_.Set("DISPLAY", ":5");
    }
    void TearDown() override { std::filesystem::remove_all(base_); }
    std::string Fallback() const { return temp_ + "/calivo-runtime-" + std::to_string(::geteuid()); }
    // Where earlier versions put the socket: a fixed name in the shared temporary folder.
    std::string OldName() const
    {
        const auto hash = QCryptographicHash::hash(kTitle, QCryptographicHash::Sha1).toHex().left(16).toStdString();
        return temp_ + "/calivo-instance-" + std::to_string(::getuid()) + "-" + hash;
    }

    EnvironmentGuard env_;
    std::string base_, runtime_, temp_;
};

TEST_F(SingleInstanceTest, TheRuntimeFolderIsTheUsersPrivateOneOrAPrivateFallback)
{
    std::string why;
    EXPECT_EQ(PrivateRuntimeFolder(&why), runtime_);

    const std::string open = base_ + "/open";
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0755);
    struct Case {
        const char* name;
        const char* runtime;   // XDG_RUNTIME_DIR; null: unset
    } cases[] = {{"unset", nullptr}, {"relative", "run/user"}, {"open to others", open.c_str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_.Set("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(PrivateRuntimeFolder(&why), Fallback());
        EXPECT_EQ(ModeOf(Fallback()) & 07777, 0700u);
        std::filesystem::remove(Fallback());
    }
    if (::geteuid() == 0) {   // a folder of another user: only a privileged test can make one
        const std::string other = base_ + "/other";
        std::filesystem::create_directory(other);
        ::chmod(other.c_str(), 0700);
        ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
        env_.Set("XDG_RUNTIME_DIR", other);
        EXPECT_EQ(PrivateRuntimeFolder(&why), Fallback());
        std::filesystem::remove(Fallback());
    }

    // A fallback that someone else prepared is not used: a file, a link, a folder open to all.
    env_.Set("XDG_RUNTIME_DIR", nullptr);
    const std::string elsewhere = base_ + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    struct Squat {
        const char* name;
        std::function<void()> make;
    } squats[] = {
        {"file", [&] { std::ofstream(Fallback()) << "x"; }},
        {"link", [&] { std::filesystem::create_directory_symlink(elsewhere, Fallback()); }},
        {"open folder", [&] { std::filesystem::create_directory(Fallback()); ::chmod(Fallback().c_str(), 0777); }},
    };
    for (const Squat& s : squats) {
        SCOPED_TRACE(s.name);
        s.make();
        why.clear();
        EXPECT_EQ(PrivateRuntimeFolder(&why), "");
        EXPECT_NE(why.find(Fallback()), std::string::npos) << why;
        SingleInstance instance(kTitle);
        EXPECT_EQ(instance.ServerName(), "");
        EXPECT_FALSE(instance.RaiseRunningInstance());
        EXPECT_FALSE(instance.Listen({}));
        EXPECT_FALSE(instance.Problem().empty());
        std::filesystem::remove(Fallback());
    }
}

TEST_F(SingleInstanceTest, ASecondStartInTheSessionRaisesTheFirstAndSquattersAreIgnored)
{
    // Someone else's socket and file under the old shared name, and a stray file under the new
    // one in the private folder (left by a crash): none of them stops or silences the start.
    SquatterSocket squatter(OldName());
    std::ofstream(OldName() + "-file") << "x";
    SingleInstance first(kTitle);
    ASSERT_EQ(first.ServerName().rfind(runtime_ + "/", 0), 0u) << first.ServerName();
    std::ofstream(first.ServerName()) << "stale";

    EXPECT_FALSE(first.RaiseRunningInstance());
    int raised = 0;
    ASSERT_TRUE(first.Listen([&] { ++raised; })) << first.Problem();
    EXPECT_TRUE(S_ISSOCK(ModeOf(first.ServerName())));
    EXPECT_EQ(ModeOf(first.ServerName()) & 077, 0u);

    SingleInstance second(kTitle);
    EXPECT_EQ(second.ServerName(), first.ServerName());
    EXPECT_TRUE(second.RaiseRunningInstance());
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        QCoreApplication::processEvents();
        return raised == 1;
    }, std::chrono::seconds(5)));
    EXPECT_FALSE(squatter.Contacted());

    // Another desktop session of the same user keeps its own instance.
    env_.Set("DISPLAY", ":6");
    SingleInstance otherSession(kTitle);
    EXPECT_NE(otherSession.ServerName(), first.ServerName());
    EXPECT_FALSE(otherSession.RaiseRunningInstance());
    EXPECT_TRUE(otherSession.Listen({}));
}

} // namespace
