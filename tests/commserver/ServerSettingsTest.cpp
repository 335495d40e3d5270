// The server's own settings file and the device list its panel offers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commserver/CommServerR.h"
#include "commserver/ServerSettings.h"
#include "commserver/SettingsPanel.h"
#include "harness/ChildProcess.h"
#include "platform/vcl/Vcl.h"
#include "platform/win/WinApi.h"
#include "tests/support/FullDisk.h"

namespace {

// Tests the server's settings file, CommServer.ini in the application folder, and the serial
// device list its panel offers. Each test gets its own temporary application folder, so it starts
// with no settings file, and the folder is removed afterwards. Reads go through ReadDeviceSetting
// and writes through WriteDeviceSetting, and each test checks the exact file text a write leaves.
// One test saves through the server's settings panel onto a full disk and expects the old file to
// stay as it was, with an error text.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next call reads it.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class ServerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = harness::MakeTempFolder("calivo-settings-");
        SetApplicationFolder(folder_);
    }
    // The application folder is reset before the folder is removed, so later code does not look in
    // a deleted path.
    void TearDown() override
    {
        SetApplicationFolder("");
        std::filesystem::remove_all(folder_);
    }
    std::string folder_;
};

TEST_F(ServerSettingsTest, MissingFileGivesNoDeviceAndWritingCreatesIt)
{
    EXPECT_EQ(ReadDeviceSetting(), "");
    ASSERT_TRUE(WriteDeviceSetting("/dev/ttyUSB1"));
    // A file that did not exist is created with CRLF line ends, holding only the section and the
    // key.
    EXPECT_EQ(ReadAll(folder_ + "/CommServer.ini"), "[Modbus_RS232]\r\nDevice=/dev/ttyUSB1\r\n");
    EXPECT_EQ(ReadDeviceSetting(), "/dev/ttyUSB1");
}

TEST_F(ServerSettingsTest, LookupFollowsProfileRulesAndWritesKeepOtherLines)
{
    // Another case of the file name, of the section and of the key; blanks and quotes; a
    // comment line; a second match that must not win.
    WriteAll(folder_ + "/commserver.INI",
             "; link settings\n[Other]\nDevice=/dev/wrong\n\n[modbus_rs232]\nSpeed=fast\n"
             "  DEVICE =  \"/tmp/my pty\"  \nDevice=/dev/second\n[Last]\nx=1\n");
    // The file name, section and key match in any case, and blanks and quotes around the value are
    // dropped. The first match in the matching section wins, and a key under [Other] is ignored.
    EXPECT_EQ(ReadDeviceSetting(), "/tmp/my pty");

    ASSERT_TRUE(WriteDeviceSetting("/dev/ttyACM0"));
    // The first matching line is rewritten in place without blanks, keeping its key's spelling.
    // Every other line and its LF ending is kept.
    EXPECT_EQ(ReadAll(folder_ + "/commserver.INI"),
              "; link settings\n[Other]\nDevice=/dev/wrong\n\n[modbus_rs232]\nSpeed=fast\n"
              "DEVICE=/dev/ttyACM0\nDevice=/dev/second\n[Last]\nx=1\n");

    // An empty path removes the key, so the configuration's port index applies again.
    ASSERT_TRUE(WriteDeviceSetting(""));
    EXPECT_EQ(ReadDeviceSetting(), "");
    // Removing the key also removes the later Device line, so no lookup can find the old device.
    EXPECT_EQ(ReadAll(folder_ + "/commserver.INI"),
              "; link settings\n[Other]\nDevice=/dev/wrong\n\n[modbus_rs232]\nSpeed=fast\n[Last]\nx=1\n");
}

TEST_F(ServerSettingsTest, RemovingTheDeviceRemovesEveryLineALookupCouldFind)
{
    // Two Device lines, and the section twice: once the key is removed no lookup may find a
    // device, or the device set would seem to stay after the user emptied it.
    WriteAll(folder_ + "/CommServer.ini",
             "[Modbus_RS232]\nDevice=/dev/ttyS0\ndevice = /dev/ttyS1\n[Other]\nDevice=/dev/keep\n"
             "[MODBUS_RS232]\nDevice=/dev/ttyS2\n");
    // A path of blanks counts as empty. It removes every Device line in every matching section and
    // keeps the section headers.
    ASSERT_TRUE(WriteDeviceSetting("  "));
    EXPECT_EQ(ReadDeviceSetting(), "");
    EXPECT_EQ(ReadAll(folder_ + "/CommServer.ini"), "[Modbus_RS232]\n[Other]\nDevice=/dev/keep\n[MODBUS_RS232]\n");
    // Nothing left to remove: the file is left alone.
    ASSERT_TRUE(WriteDeviceSetting(""));
}

TEST_F(ServerSettingsTest, AFailedSaveKeepsTheFileWholeAndTheServerSaysSo)
{
    FullDisk disk;
    SetApplicationFolder(disk.Folder());
    const std::string file = disk.Folder() + "/CommServer.ini";
    const std::string before = "[Modbus_RS232]\nDevice=/dev/ttyS0\n\n[Other]\nKeep=1\n";
    WriteAll(file, before);

    ICommServerR* raw = nullptr;
    ASSERT_EQ(CoCreateCommServerR(CLSCTX_SERVER, &raw), S_OK);
    TComInterface<ICommServerR> server;
    server.Attach(raw);
    HWND panel = nullptr;
    ASSERT_EQ(server->CreateSettingsWindow(&panel, "Modbus_RS232", "OtherConfigure", 0), S_OK);
    auto* real = dynamic_cast<CommServerR*>(server.get());
    int out = 0;
    disk.Fill();
    for (const char* device : {"/dev/ttyUSB7", ""}) {   // a new device, and removing it
        SCOPED_TRACE(disk.Kind() + std::string(" ") + device);
        real->Panel()->DeviceBox->Text = device;
        EXPECT_EQ(server->CommitSettings(6, "Modbus_RS232", "OtherConfigure", &out), E_FAIL);
        // rfind at position 0 checks that the error text starts with this prefix. The OS reason
        // after the parenthesis is not checked.
        EXPECT_EQ(server->LastErrorText().rfind("The serial device setting was not saved: cannot write " + file + " (", 0), 0u)
            << server->LastErrorText();
        EXPECT_EQ(ReadAll(file), before);
    }
    disk.Free();
    real->Panel()->DeviceBox->Text = "/dev/ttyUSB7";
    // Once the disk has room, the same commit replaces the line in place and keeps the blank line
    // and the other section.
    EXPECT_EQ(server->CommitSettings(6, "Modbus_RS232", "OtherConfigure", &out), S_OK);
    EXPECT_EQ(ReadAll(file), "[Modbus_RS232]\nDevice=/dev/ttyUSB7\n\n[Other]\nKeep=1\n");
    server->CloseSettingsWindow();
}

TEST_F(ServerSettingsTest, KeyIsAddedToAnExistingSectionBeforeItsBlankLines)
{
    WriteAll(folder_ + "/CommServer.ini", "[Modbus_RS232]\nSpeed=fast\n\n[Last]\nx=1\n");
    ASSERT_TRUE(WriteDeviceSetting("/dev/ttyS3"));
    // A new key goes after the section's last non-blank line, so the blank line still separates it
    // from [Last].
    EXPECT_EQ(ReadAll(folder_ + "/CommServer.ini"),
              "[Modbus_RS232]\nSpeed=fast\nDevice=/dev/ttyS3\n\n[Last]\nx=1\n");
}

TEST_F(ServerSettingsTest, SerialDevicesAreSortedByKindThenNumber)
{
    for (const char* name : {"ttyS10", "ttyS2", "ttyACM0", "ttyUSB1", "ttyUSB0", "tty0", "ttyS",
                             "ttySx", "null"})
        WriteAll(folder_ + "/" + name, "");
    const std::vector<std::string> expected = {folder_ + "/ttyS2", folder_ + "/ttyS10",
                                               folder_ + "/ttyUSB0", folder_ + "/ttyUSB1",
                                               folder_ + "/ttyACM0"};
    // Names with no number, with a non-numeric suffix, or of another kind are left out. S comes
    // before USB, then ACM, and numbers sort numerically, so S2 comes before S10. A missing folder
    // gives an empty list.
    EXPECT_EQ(FindSerialDevicesIn(folder_), expected);
    EXPECT_TRUE(FindSerialDevicesIn(folder_ + "/missing").empty());
}

} // namespace
