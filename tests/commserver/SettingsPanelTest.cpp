// The server's settings panel as the program uses it: created, docked into a window, edited,
// committed, queried and closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commserver/CommServerR.h"
#include "commserver/ServerSettings.h"
#include "commserver/SettingsPanel.h"
#include "harness/ChildProcess.h"
#include "harness/PtyLink.h"
#include "harness/SimProcess.h"
#include "platform/vcl/Vcl.h"
#include "platform/win/WinApi.h"

namespace {

std::vector<uint8_t> Bytes(const Variant& v) { return v.Bytes(); }

class SettingsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = harness::MakeTempFolder("calivo-panel-");
        SetApplicationFolder(folder_);
        // Two serial devices on this "machine": ttyS1 leads nowhere, ttyUSB0 is the link.
        dev_ = folder_ + "/dev";
        std::filesystem::create_directory(dev_);
        std::filesystem::create_symlink(folder_ + "/gone", dev_ + "/ttyS1");
        std::filesystem::create_symlink(link_.EndA(), dev_ + "/ttyUSB0");
        SetSerialDeviceFolder(dev_);

        ICommServerR* raw = nullptr;
        ASSERT_EQ(CoCreateCommServerR(CLSCTX_SERVER, &raw), S_OK);
        server_.Attach(raw);
    }
    void TearDown() override
    {
        server_.Reset();
        SetSerialDeviceFolder("");
        SetApplicationFolder("");
        std::filesystem::remove_all(folder_);
    }
    CommServerR* Real() const { return dynamic_cast<CommServerR*>(server_.get()); }
    Variant Config(std::vector<uint8_t> bytes)
    {
        bytes.resize(11, 0);
        return Variant::FromBytes(bytes);
    }

    std::string folder_;
    std::string dev_;
    PtyLink link_;
    TComInterface<ICommServerR> server_;
};

TEST_F(SettingsPanelTest, EditsAreCommittedQueriedAndApplied)
{
    SimProcess sim(link_.EndB(), {"--slave", "5=3705"});
    // Started on the first device found, which does not exist.
    EXPECT_EQ(server_->ConfigureLink(Config({0, 3, 0, 2, 3, 0, 0, 7, 8, 9}), "Modbus_RS232", 6), E_FAIL);

    ASSERT_EQ(server_->PrepareSettings(6, "SetModbus_RS232", "OtherConfigure"), S_OK);
    HWND handle = nullptr;
    ASSERT_EQ(server_->CreateSettingsWindow(&handle, "Modbus_RS232", "OtherConfigure", 0), S_OK);
    ASSERT_NE(handle, nullptr);
    SettingsPanel* panel = Real()->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Handle(), handle);
    EXPECT_FALSE(handle->Visible);

    // The devices found, in order, the current one shown.
    EXPECT_EQ(panel->DeviceBox->Items.Items(), (std::vector<std::string>{dev_ + "/ttyS1", dev_ + "/ttyUSB0"}));
    EXPECT_EQ(panel->DeviceBox->Text, dev_ + "/ttyS1");
    EXPECT_EQ(panel->BaudBox->Text, "9600");
    EXPECT_EQ(panel->ParityBox->Text, "None");

    // Docked as the program does it, then edited by the user.
    TPanel host(nullptr, nullptr);
    host.SetBounds(0, 0, 401, 353);
    SetParent(handle, &host);
    SetWindowPos(handle, 401 / 2 - 130, 5, 290, 320);
    ShowWindow(handle, true);
    EXPECT_TRUE(handle->Visible);
    EXPECT_EQ(handle->Parent(), &host);

    panel->DeviceBox->UserSelect(1);
    panel->BaudBox->UserSelect(4);      // 19200
    panel->ParityBox->UserSelect(2);    // even
    panel->StopBitsBox->UserSelect(1);  // 2 stop bits

    // Closing: hidden, taken out, committed, queried, applied, closed.
    ShowWindow(handle, false);
    SetParent(handle, nullptr);
    int out = 5;
    EXPECT_EQ(server_->CommitSettings(6, "Modbus_RS232", "OtherConfigure", &out), S_OK);
    EXPECT_EQ(ReadDeviceSetting(), dev_ + "/ttyUSB0");

    Variant config;
    ASSERT_EQ(server_->QueryLinkConfig(6, &config), S_OK);
    ASSERT_EQ(config.HighBound(), 10);
    // Port index 1, 19200, even, 8 data bits, standard gap, 2 stop bits; reserved bytes kept.
    EXPECT_EQ(Bytes(config), (std::vector<uint8_t>{1, 4, 2, 2, 3, 1, 0, 7, 8, 9, 0}));

    EXPECT_EQ(server_->ConfigureLink(config, "Modbus_RS232", 6), S_OK) << server_->LastErrorText();
    EXPECT_EQ(Real()->DevicePath(), dev_ + "/ttyUSB0");
    EXPECT_EQ(Real()->Settings().baud, 19200);
    EXPECT_EQ(server_->CloseSettingsWindow(), S_OK);
    EXPECT_EQ(Real()->Panel(), nullptr);

    Variant answer;
    server_->ReadRegisters("", 5, 6, 140, 1, 3, 1000, 3, &answer, 1);
    EXPECT_EQ(answer.HighBound(), 4);

    // After closing, the query gives what the link runs with.
    ASSERT_EQ(server_->QueryLinkConfig(6, &config), S_OK);
    EXPECT_EQ(Bytes(config), (std::vector<uint8_t>{1, 4, 2, 2, 3, 1, 0, 7, 8, 9, 0}));
}

TEST_F(SettingsPanelTest, TypedPathIsKeptAndAnEmptyOneFallsBackToThePortIndex)
{
    HWND handle = nullptr;
    ASSERT_EQ(server_->CreateSettingsWindow(&handle, "Modbus_RS232", "OtherConfigure", 0), S_OK);
    Real()->Panel()->DeviceBox->Text = "  " + link_.EndA() + " ";
    int out = 0;
    ASSERT_EQ(server_->CommitSettings(6, "Modbus_RS232", "OtherConfigure", &out), S_OK);
    EXPECT_EQ(ReadDeviceSetting(), link_.EndA());
    Variant config;
    server_->QueryLinkConfig(6, &config);
    EXPECT_EQ(config.Get(0), 0);   // a path of its own leaves the port index alone
    server_->CloseSettingsWindow();

    ASSERT_EQ(server_->CreateSettingsWindow(&handle, "Modbus_RS232", "OtherConfigure", 0), S_OK);
    EXPECT_EQ(Real()->Panel()->DeviceBox->Text, link_.EndA());
    Real()->Panel()->DeviceBox->Text = "";
    ASSERT_EQ(server_->CommitSettings(6, "Modbus_RS232", "OtherConfigure", &out), S_OK);
    EXPECT_EQ(ReadDeviceSetting(), "");
    server_->ConfigureLink(Config({1, 3, 0, 2, 3, 0}), "Modbus_RS232", 6);
    EXPECT_EQ(Real()->DevicePath(), dev_ + "/ttyUSB0");
}

TEST_F(SettingsPanelTest, EveryCreateMakesANewPanelFromTheLinkSettings)
{
    SimProcess sim(link_.EndB(), {"--slave", "5=3705"});
    ASSERT_TRUE(WriteDeviceSetting(link_.EndA()));
    ASSERT_EQ(server_->ConfigureLink(Config({0, 5, 1, 1, 3, 0}), "Modbus_RS232", 6), S_OK);

    HWND first = nullptr;
    ASSERT_EQ(server_->CreateSettingsWindow(&first, "Modbus_RS232", "OtherConfigure", 0), S_OK);
    EXPECT_EQ(Real()->Panel()->BaudBox->Text, "38400");
    EXPECT_EQ(Real()->Panel()->ParityBox->Text, "Odd");
    EXPECT_EQ(Real()->Panel()->DataBitsBox->Text, "7");
    EXPECT_EQ(Real()->Panel()->DeviceBox->Text, link_.EndA());
    Real()->Panel()->BaudBox->UserSelect(0);
    server_->CloseSettingsWindow();   // closed without a commit: the edit is dropped

    HWND second = nullptr;
    ASSERT_EQ(server_->CreateSettingsWindow(&second, "Modbus_RS232", "OtherConfigure", 0), S_OK);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Real()->Panel()->BaudBox->Text, "38400");

    // A device plugged in while the panel is open appears after Refresh.
    std::filesystem::create_symlink(link_.EndA(), dev_ + "/ttyACM0");
    Real()->Panel()->RefreshButton->Click();
    EXPECT_EQ(Real()->Panel()->DeviceBox->Items.Count(), 3);
    EXPECT_EQ(Real()->Panel()->DeviceBox->Text, link_.EndA());
}

} // namespace
