#include "tests/support/LinkFolderTest.h"

#include <filesystem>

#include "commserver/ServerSettings.h"
#include "platform/win/WinApi.h"
#include "tests/support/ChildProcess.h"

void LinkFolderTest::SetUp()
{
    folder_ = testsupport::MakeTempFolder("calivo-app-");
    SetApplicationFolder(folder_);
    ASSERT_TRUE(WriteDeviceSetting(link_.EndA()));
}

void LinkFolderTest::TearDown()
{
    SetApplicationFolder("");
    std::filesystem::remove_all(folder_);
}
