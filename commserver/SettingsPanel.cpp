/*
 * Builds the register server's settings panel on a hidden TPanel. It holds an editable device box
 * with a Refresh button, then five drop-down rows for baud rate, parity, data bits, stop bits and
 * RS-485. The constructor scans for devices first, so that found_ can supply a device when none is
 * given. Edited starts from the settings passed in (base_) and overwrites only the fields whose
 * box has a selection, so an unselected box keeps the original value.
 */
#include "commserver/SettingsPanel.h"

#include "commserver/ServerSettings.h"
#include "platform/vcl/Vcl.h"

namespace {

constexpr int kPanelWidth = 290;
constexpr int kPanelHeight = 320;
constexpr int kLabelX = 12;
constexpr int kBoxX = 110;
constexpr int kBoxWidth = 168;

// Strips spaces and tabs only, and all-blank text gives an empty string; for example "
// /dev/ttyS0\t" gives "/dev/ttyS0".
std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Lays out one label and a fixed-choice combo at height y. The label sits 4 px lower, to line up
// with the box text, and ends 4 px before the box: 110 - 12 - 4 = 94 px wide.
TComboBox* ChoiceRow(TPanel* panel, int y, const std::string& caption, const std::vector<std::string>& items,
                     int index)
{
    auto* label = new TLabel(panel, panel);
    label->Caption = caption;
    label->SetBounds(kLabelX, y + 4, kBoxX - kLabelX - 4, 16);
    auto* box = new TComboBox(panel, panel, TComboBox::Style::DropDownList);
    box->Hint = caption;
    box->SetBounds(kBoxX, y, kBoxWidth, 24);
    for (const std::string& item : items)
        box->Items.Add(item);
    box->ItemIndex = index;
    return box;
}

} // namespace

SettingsPanel::SettingsPanel(const LinkSettings& settings, const std::string& device) : base_(settings)
{
    panel_ = new TPanel(nullptr, nullptr);
    panel_->Name = "CommServerSettings";
    panel_->SetBounds(0, 0, kPanelWidth, kPanelHeight);

    auto* deviceLabel = new TLabel(panel_, panel_);
    deviceLabel->Caption = "Serial device";
    deviceLabel->SetBounds(kLabelX, 12, 200, 16);
    DeviceBox = new TComboBox(panel_, panel_, TComboBox::Style::DropDown);
    DeviceBox->Hint = "Serial device";
    DeviceBox->SetBounds(kLabelX, 32, kPanelWidth - 2 * kLabelX, 24);
    RefreshButton = new TButton(panel_, panel_);
    RefreshButton->Caption = "Refresh";
    RefreshButton->SetBounds(kPanelWidth - kLabelX - 80, 62, 80, 25);
    RefreshButton->OnClick = [this](TObject*) { RefreshDevices(); };

    // This must run before `shown` is chosen, because the fallbacks below read found_.
    RefreshDevices();
    std::string shown = device;
    // With no device given, an in-range port index picks from found_. For example, portIndex 1
    // with found_ {ttyS0, ttyUSB0} shows ttyUSB0. An out-of-range index falls back to the first
    // device found, and with none found the box stays empty.
    if (shown.empty() && settings.portIndex >= 0 && static_cast<size_t>(settings.portIndex) < found_.size())
        shown = found_[static_cast<size_t>(settings.portIndex)];
    else if (shown.empty() && !found_.empty())
        shown = found_.front();
    DeviceBox->Text = shown;

    std::vector<std::string> bauds;
    for (int b : kLinkBaudRates)
        bauds.push_back(std::to_string(b));
    BaudBox = ChoiceRow(panel_, 100, "Baud rate", bauds, BaudIndex(settings.baud));
    ParityBox = ChoiceRow(panel_, 136, "Parity", {"None", "Odd", "Even"},
                          settings.parity == 'O' ? 1 : settings.parity == 'E' ? 2 : 0);
    DataBitsBox = ChoiceRow(panel_, 172, "Data bits", {"7", "8"}, settings.dataBits == 7 ? 0 : 1);
    StopBitsBox = ChoiceRow(panel_, 208, "Stop bits", {"1", "2"}, settings.stopBits == 2 ? 1 : 0);
    Rs485Box = ChoiceRow(panel_, 244, "RS-485", {"Off", "On"}, settings.rs485 ? 1 : 0);
    // Until the program docks it, the panel is a hidden window of its own.
    panel_->Visible = false;
}

SettingsPanel::~SettingsPanel() { delete panel_; }

HWND SettingsPanel::Handle() const { return panel_; }

void SettingsPanel::RefreshDevices()
{
    // The text is saved before the items are cleared and put back after, so a typed path survives
    // the rescan.
    const std::string text = DeviceBox->Text;
    found_ = FindSerialDevices();
    DeviceBox->Items.Clear();
    for (const std::string& path : found_)
        DeviceBox->Items.Add(path);
    DeviceBox->Text = text;
}

std::string SettingsPanel::Device() const { return Trim(DeviceBox->Text); }

LinkSettings SettingsPanel::Edited() const
{
    LinkSettings s = base_;
    const std::string device = Device();
    // The port index changes only when the trimmed device equals a found path exactly, so a typed
    // path keeps base_'s index. The loop does not stop, so a later equal entry would win.
    for (size_t i = 0; i < found_.size(); ++i)
        if (found_[i] == device)
            s.portIndex = static_cast<int>(i);
    const int baud = BaudBox->ItemIndex;
    // A selection of -1 (none) or beyond the rate table keeps base_'s baud.
    if (baud >= 0 && baud < static_cast<int>(kLinkBaudRates.size()))
        s.baud = kLinkBaudRates[static_cast<size_t>(baud)];
    const int parity = ParityBox->ItemIndex;
    if (parity >= 0)
        s.parity = parity == 1 ? 'O' : parity == 2 ? 'E' : 'N';
    if (DataBitsBox->ItemIndex >= 0)
        s.dataBits = DataBitsBox->ItemIndex == 0 ? 7 : 8;
    if (StopBitsBox->ItemIndex >= 0)
        s.stopBits = StopBitsBox->ItemIndex == 1 ? 2 : 1;
    if (Rs485Box->ItemIndex >= 0)
        s.rs485 = Rs485Box->ItemIndex == 1;
    return s;
}
