#pragma once
// The register server's settings panel: the serial device (one found on the machine or a typed
// path, a pseudo-terminal too) and the character format. The program docks it into its own
// settings window by its handle and hands it back when that window closes.
#include <string>
#include <vector>

#include "commserver/LinkConfig.h"
#include "platform/win/Handles.h"

class TPanel;
class TLabel;
class TComboBox;
class TButton;

class SettingsPanel {
public:
    // Shows `settings` and the device `device` (empty: the port index's device, if any).
    SettingsPanel(const LinkSettings& settings, const std::string& device);
    ~SettingsPanel();
    SettingsPanel(const SettingsPanel&) = delete;
    SettingsPanel& operator=(const SettingsPanel&) = delete;

    HWND Handle() const;
    // The settings as edited. The port index follows the device when it is one of those found.
    LinkSettings Edited() const;
    // The device path as typed or chosen, blanks trimmed.
    std::string Device() const;
    // Looks for serial devices again, keeping the text in the device box.
    void RefreshDevices();

    TComboBox* DeviceBox = nullptr;
    TComboBox* BaudBox = nullptr;
    TComboBox* ParityBox = nullptr;
    TComboBox* DataBitsBox = nullptr;
    TComboBox* StopBitsBox = nullptr;
    TComboBox* Rs485Box = nullptr;
    TButton* RefreshButton = nullptr;

private:
    TPanel* panel_ = nullptr;
    LinkSettings base_;
    std::vector<std::string> found_;
};
