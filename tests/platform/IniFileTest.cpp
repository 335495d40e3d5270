// INI files read and written with the Windows profile rules.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/vcl/IniFiles.h"

namespace {

std::filesystem::path Temp(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("calivo-ini-" + std::to_string(::getpid()) + "-" + name);
}

TEST(IniFileTest, LookupFollowsWindowsProfileRules)
{
    auto path = Temp("read.ini");
    std::ofstream(path) << "; comment\r\n"
                           "[Product]\r\n"
                           "Title =  \"Calivo Suite\"  \r\n"
                           "title=second\r\n"
                           "Version=1.2=beta\r\n"
                           ";Company=hidden\r\n"
                           "[product]\r\n"
                           "Company=late\r\n"
                           "[ModelNo]\r\n"
                           "Kilvar=K-100\r\n"
                           "Empty=\r\n";
    TIniFile ini(path.string());
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"PRODUCT", "TITLE", "Calivo Suite"},   // case-insensitive, trimmed, quotes removed, first wins
        {"Product", "Version", "1.2=beta"},     // value after the first '='
        {"Product", "Company", "dflt"},         // a later section of the same name is not searched
        {"modelno", "kilvar", "K-100"},
        {"ModelNo", "Empty", ""},
        {"ModelNo", "Missing", "dflt"},
        {"Nowhere", "Title", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(TIniFile(Temp("missing.ini").string()).ReadString("A", "B", "x"), "x");
    std::filesystem::remove(path);
}

TEST(IniFileTest, WritesGoStraightToTheFileAndKeepOtherEntries)
{
    auto path = Temp("write.ini");
    std::ofstream(path) << "[Modbus_RS232]\nDevice=/dev/ttyS0\n[Other]\nA=1\n";
    TIniFile ini(path.string());
    ASSERT_TRUE(ini.WriteString("modbus_rs232", "device", "/dev/pts/7"));
    ASSERT_TRUE(ini.WriteString("New", "Key", "v"));
    TIniFile again(path.string());
    EXPECT_EQ(again.ReadString("Modbus_RS232", "Device", ""), "/dev/pts/7");
    EXPECT_EQ(again.ReadString("Other", "A", ""), "1");
    EXPECT_EQ(again.ReadString("New", "Key", ""), "v");
    EXPECT_EQ(again.ReadInteger("Other", "A", 0), 1);
    std::filesystem::remove(path);
}

} // namespace
