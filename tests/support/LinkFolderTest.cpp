/*
 * Gives each test a fresh temporary application folder whose device setting names end A, and
 * deletes the folder afterwards.
 */
#include "tests/support/LinkFolderTest.h"

#include <filesystem>

#include "commserver/ServerSettings.h"
#include "harness/ChildProcess.h"
#include "platform/win/WinApi.h"

void LinkFolderTest::SetUp()
{
    folder_ = harness::MakeTempFolder("calivo-app-");
    SetApplicationFolder(folder_);
    ASSERT_TRUE(WriteDeviceSetting(link_.EndA()));
}

void LinkFolderTest::TearDown()
{
    SetApplicationFolder("");
    std::filesystem::remove_all(folder_);
}
