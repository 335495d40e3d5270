// Windows stand-ins: the application folder, file URLs, the tick clock and the desktop's opener.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/win/WinApi.h"

namespace {

TEST(WinApiTest, ApplicationFilesAreFoundCaseInsensitivelyWhenPresent)
{
    auto dir = std::filesystem::temp_directory_path() / ("calivo-app-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "product.INI") << "x";
    SetApplicationFolder(dir.string());
    EXPECT_EQ(ApplicationFolder(), dir.string() + "/");
    EXPECT_EQ(ApplicationFile("Product.ini"), (dir / "product.INI").string());
    EXPECT_EQ(ApplicationFile("Title.ini"), dir.string() + "/Title.ini");
    SetApplicationFolder("");
    std::filesystem::remove_all(dir);
}

TEST(WinApiTest, FileUrlsEncodeCharactersThatWouldChangeTheirMeaning)
{
    EXPECT_EQ(FileUrlFromPath("/opt/calivo/readme.pdf"), "file:///opt/calivo/readme.pdf");
    EXPECT_EQ(FileUrlFromPath("/home/a b/#1/100%/readme.pdf"), "file:///home/a%20b/%231/100%25/readme.pdf");
}

TEST(WinApiTest, TickClockCanBeReplaced)
{
    DWORD t = 0xFFFFFFF0u;
    SetTickClock({[&] { return t; }, [&](DWORD ms) { t += ms; }});
    Sleep(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);   // wraps modulo 2^32
    ResetTickClock();
    EXPECT_TRUE(TickClockIsReal());
}

// A folder that stands in for PATH, holding the xdg-open a test gives it (or none); PATH comes
// back when the test ends.
class DesktopOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("calivo-path-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        if (const char* p = std::getenv("PATH")) path_ = p;
        ::setenv("PATH", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    void FakeXdgOpen(const std::string& body)
    {
        const auto script = dir_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(DesktopOpenerTest, FailsWhenXdgOpenIsMissingOrFindsNoApplication)
{
    struct Case {
        const char* script;   // nullptr: no xdg-open at all
        const char* reason;
    } cases[] = {
        {nullptr, "xdg-open was not found"},
        {"exit 3", "xdg-open ended with status 3 (no application to open it was found)"},
        {"exit 4", "xdg-open ended with status 4 (the application failed to open it)"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir_ / "xdg-open");
        if (c.script) FakeXdgOpen(c.script);
        std::string why;
        EXPECT_FALSE(OpenWithDesktop("file:///x.pdf", std::chrono::seconds(10), &why)) << c.reason;
        EXPECT_EQ(why, c.reason);
    }
}

TEST_F(DesktopOpenerTest, OpensWhenXdgOpenSucceedsOrStillRunsItsViewer)
{
    FakeXdgOpen("echo \"$1\" > \"" + (dir_ / "asked").string() + "\"");
    std::string why;
    EXPECT_TRUE(OpenWithDesktop("file:///a%20b/x.pdf", std::chrono::seconds(10), &why));
    std::ifstream asked(dir_ / "asked");
    std::string line;
    std::getline(asked, line);
    EXPECT_EQ(line, "file:///a%20b/x.pdf");

    // Without a desktop environment xdg-open runs the viewer until it is closed: no answer within
    // the settling time is no failure, and the call does not wait for the viewer. (The stand-in
    // closes its output, so that the test runner does not wait for it either.)
    FakeXdgOpen("exec /bin/sleep 5 </dev/null >/dev/null 2>&1");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(OpenWithDesktop("file:///x.pdf", std::chrono::milliseconds(200), &why));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
}

// The viewer outlives the program, and must not hold what the program was given: a descriptor
// inherited from whoever started the program (run.sh's lock on its build folder) would keep that
// lock held after the program ended. The stand-in viewer keeps whatever it was given.
TEST_F(DesktopOpenerTest, TheViewerGetsNoDescriptorOfTheProgram)
{
    const auto lockFile = dir_ / "lock";
    std::ofstream(lockFile) << "";
    const int held = ::open(lockFile.c_str(), O_RDONLY);   // no O_CLOEXEC: as inherited from a script
    ASSERT_GE(held, 3);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    FakeXdgOpen("exec /bin/sleep 5 </dev/null >/dev/null 2>&1");
    std::string why;
    EXPECT_TRUE(OpenWithDesktop("file:///x.pdf", std::chrono::milliseconds(300), &why)) << why;
    ::close(held);
    // The program is gone (its descriptor closed); the viewer still runs and holds nothing.
    const int again = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "the viewer holds the program's lock";
    ::close(again);
}

} // namespace
