// The single-instance lock: where its socket lives, who can reach it, and what a squatter can do.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "harness/ChildProcess.h"
#include "platform/win/SingleInstance.h"
#include "tests/support/PrivateSession.h"

namespace {

constexpr const char* kTitle = "Calivo.";

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class SingleInstanceTest : public PrivateSessionTest {
protected:
    SingleInstanceTest() : PrivateSessionTest("calivo-instance-", ":5") {}
    std::string Fallback() const { return temp_ + "/calivo-runtime-" + std::to_string(::geteuid()); }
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
    SquatterSocket squatter(OldSharedName(kTitle));
    ASSERT_TRUE(squatter.Listening());
    std::ofstream(OldSharedName(kTitle) + "-file") << "x";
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
    EXPECT_TRUE(harness::WaitUntil([&] {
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

// The session is the display, however its name is spelt: the screen changes nothing about the
// server. A host, localhost too, names a display reached over TCP (an ssh-forwarded one, say),
// another one.
TEST_F(SingleInstanceTest, OneDisplayHoweverItIsSpeltIsOneSession)
{
    const std::string name = SingleInstance(kTitle).ServerName();   // DISPLAY=:5
    for (const char* same : {":5.0", "unix:5", "unix:5.0", ":5.1"}) {
        env_.Set("DISPLAY", same);
        EXPECT_EQ(SingleInstance(kTitle).ServerName(), name) << same;
    }
    for (const char* other : {":6", ":50", ":5x", "localhost:5", "remote:5.0"}) {
        env_.Set("DISPLAY", other);
        EXPECT_NE(SingleInstance(kTitle).ServerName(), name) << other;
    }
}

// A start that lost XDG_RUNTIME_DIR (su, a terminal started without it) and one with it find each
// other, whichever came first; every socket stays in a private folder of the user.
TEST_F(SingleInstanceTest, StartsWithAndWithoutTheRuntimeFolderFindEachOther)
{
    for (const bool firstHasIt : {true, false}) {
        SCOPED_TRACE(firstHasIt ? "the first with XDG_RUNTIME_DIR" : "the first without it");
        env_.Set("XDG_RUNTIME_DIR", firstHasIt ? runtime_.c_str() : nullptr);
        SingleInstance first(kTitle);
        int raised = 0;
        ASSERT_TRUE(first.Listen([&] { ++raised; })) << first.Problem();
        for (const std::string& name : first.ServerNames()) {
            const std::string folder = name.substr(0, name.rfind('/'));
            EXPECT_TRUE(folder == runtime_ || folder == Fallback()) << name;
            EXPECT_EQ(ModeOf(folder) & 077, 0u) << folder;
        }
        env_.Set("XDG_RUNTIME_DIR", firstHasIt ? nullptr : runtime_.c_str());
        SingleInstance second(kTitle);
        EXPECT_TRUE(second.RaiseRunningInstance());
        EXPECT_TRUE(harness::WaitUntil([&] {
            QCoreApplication::processEvents();
            return raised == 1;
        }, std::chrono::seconds(5)));
    }
}

} // namespace
