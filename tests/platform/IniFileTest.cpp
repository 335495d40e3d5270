// INI files read and written with the Windows profile rules.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/vcl/IniFiles.h"
#include "tests/support/FullDisk.h"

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

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(IniFileTest, DeleteKeyRemovesEveryOccurrenceAndRewritesKeepTheFilesLineEnds)
{
    auto path = Temp("delete.ini");
    std::ofstream(path) << "[A]\nKey=1\n key = 2\n;Key=comment\nOther=x\n[B]\nKey=b\n[a]\nKEY=3\n";
    TIniFile ini(path.string());
    ASSERT_TRUE(ini.DeleteKey("a", "key"));
    EXPECT_EQ(ini.ReadString("A", "Key", "gone"), "gone");
    EXPECT_EQ(Contents(path.string()), "[A]\n;Key=comment\nOther=x\n[B]\nKey=b\n[a]\n");
    ASSERT_TRUE(ini.DeleteKey("A", "Missing"));
    ASSERT_TRUE(ini.WriteString("A", "New", "v"));
    EXPECT_EQ(Contents(path.string()), "[A]\n;Key=comment\nOther=x\nNew=v\n[B]\nKey=b\n[a]\n");
    std::filesystem::remove(path);
}

TEST(IniFileTest, AWriteThatCannotCompleteLeavesTheOldFileAsItWas)
{
    FullDisk disk;
    const std::string path = disk.Folder() + "/Settings.ini";
    const std::string before = "[Modbus_RS232]\r\nDevice=/dev/ttyS0\r\n\r\n[After]\r\nKeep=1\r\n";
    std::ofstream(path, std::ios::binary) << before;
    TIniFile ini(path);
    disk.Fill();
    EXPECT_FALSE(ini.WriteString("Modbus_RS232", "Device", "/dev/a-much-longer-device-name-than-before"));
    EXPECT_FALSE(ini.LastError().empty());
    EXPECT_FALSE(ini.DeleteKey("Modbus_RS232", "Device"));
    EXPECT_EQ(Contents(path), before) << disk.Kind();
    // No temporary file is left behind.
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(disk.Folder()))
        entries += e.path().filename() != ".filler";
    EXPECT_EQ(entries, 1u);
    disk.Free();
    EXPECT_TRUE(ini.WriteString("After", "Keep", "2"));
    EXPECT_EQ(ini.LastError(), "");
    EXPECT_EQ(ini.ReadString("Modbus_RS232", "Device", ""), "/dev/ttyS0");
    EXPECT_EQ(ini.ReadString("After", "Keep", ""), "2");
}

} // namespace
