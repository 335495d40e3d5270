// The record's first keys and the older uninstaller taken out of an earlier record.
#include <gtest/gtest.h>

#include "SetupSandbox.h"
#include "setup/rules/InstalledRecord.h"
#include "setup/rules/SetupState.h"

namespace {

TEST(InstalledRecordTest, FirstKeysKeepWhatAnEarlierRecordHeld)
{
    // The sandbox maps drive-letter paths onto host files, so box.Write and box.Read see the same
    // record that WriteRecordStart edits.
    SetupSandbox box;
    box.Write("C:\\Apps\\Tool\\Setup.ini", "[Software]\r\nProduct_Name=Old\r\nExtra=kept\r\n");
    ProductKey = "Tool";
    ProductTitle = "Tool Title";
    InstallFolder = "C:\\Apps\\Tool";
    RecordIniPath = "C:\\Apps\\Tool\\Setup.ini";
    // WriteRecordStart returns an empty string on success and the system's error text on failure,
    // as the second call shows with a folder that does not exist.
    ASSERT_EQ(WriteRecordStart(), "");
    // The existing Extra key stays, and only Product_Name is overwritten with ProductKey.
    // [ClientPath] gets InstallFolder and [CurrentVersion] gets ProductTitle, each section set off
    // by a blank CRLF line.
    EXPECT_EQ(box.Read(RecordIniPath), "[Software]\r\nProduct_Name=Tool\r\nExtra=kept\r\n\r\n[ClientPath]\r\n"
                                       "Path=C:\\Apps\\Tool\r\n\r\n[CurrentVersion]\r\nFolderName=Tool Title\r\n");
    RecordIniPath = "C:\\No Such Folder\\Setup.ini";
    EXPECT_EQ(WriteRecordStart(), "No such file or directory");
}

TEST(InstalledRecordTest, TheOlderUninstallerIsTakenOutOfItsRecord)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* list;
        Entries after;
    } cases[] = {
        {"1=Tool.exe;1;2\n2=UnInstall.exe;1;2\n3=Help.chm;1;3\n4=Last.txt;1;1\n",
         {{"1", "Tool.exe;1;2"}, {"4", "Last.txt;1;1"}, {"2", "Help.chm;1;3"}}},
        {"1=Tool.exe;1;2\n2=UnInstall.exe;1;2\n", {{"1", "Tool.exe;1;2"}}},   // the last entry: only its key goes
        {"1=Tool.exe;1;2\n", {{"1", "Tool.exe;1;2"}}},
        {"1=UnInstall.exe;1;2\n2=a=b;1;1\n", {{"1", "b;1;1"}}},   // the text after the last '=' moves up
    };
    // Each case builds a fresh sandbox, so no record carries over from one case to the next.
    for (const auto& c : cases) {
        SetupSandbox box;
        box.Write("D:\\Old\\Setup.ini", std::string("[FileCopyList]\n") + c.list + "[Other]\nX=1\n");
        TakeUninstallerOutOfRecord("D:\\Old\\Setup.ini");
        // ReadSectionValues returns the pairs in the file's order, so each expected list also
        // fixes where every rewritten key ends up.
        EXPECT_EQ(IniAt("D:\\Old\\Setup.ini").ReadSectionValues("FileCopyList"), c.after) << c.list;
        // The section after [FileCopyList] must come through unchanged.
        EXPECT_EQ(IniAt("D:\\Old\\Setup.ini").ReadString("Other", "X", ""), "1");
    }
}

} // namespace
