// INI file writes that replace the file: every occurrence of a deleted key goes, and a write the
// disk cannot hold leaves the old file. Lookup and plain writes: IniFileRulesTest.cpp.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "CoreTemp.h"
#include "platform/vcl/IniFiles.h"
#include "tests/support/FullDisk.h"

namespace {

TEST(IniFileTest, DeleteKeyRemovesEveryOccurrenceAndRewritesKeepTheFilesLineEnds)
{
    CoreTemp tmp;
    auto path = tmp.Write("delete.ini", "[A]\nKey=1\n key = 2\n;Key=comment\nOther=x\n[B]\nKey=b\n[a]\nKEY=3\n");
    TIniFile ini(path.string());
    ASSERT_TRUE(ini.DeleteKey("a", "key"));
    EXPECT_EQ(ini.ReadString("A", "Key", "gone"), "gone");
    EXPECT_EQ(CoreTemp::Read(path), "[A]\n;Key=comment\nOther=x\n[B]\nKey=b\n[a]\n");
    ASSERT_TRUE(ini.DeleteKey("A", "Missing"));
    ASSERT_TRUE(ini.WriteString("A", "New", "v"));
    EXPECT_EQ(CoreTemp::Read(path), "[A]\n;Key=comment\nOther=x\nNew=v\n[B]\nKey=b\n[a]\n");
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
    EXPECT_EQ(CoreTemp::Read(path), before) << disk.Kind();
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
