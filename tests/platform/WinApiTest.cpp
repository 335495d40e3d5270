// Windows stand-ins: the application folder, file URLs and the single-instance rule.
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

} // namespace
