#include "ethlink/TCPMainForm.h"

#include <cstring>
#include <thread>
#include <vector>

#include "ethlink/Framing.h"
#include "platform/vcl/ApplicationTies.h"

namespace {

constexpr TColor kButtonFace = clBtnFace;

} // namespace

TfrmTCPShowForm::TfrmTCPShowForm(TComponent* Owner) : TForm(Owner)
{
    Name = "frmTCPShowForm";
    Caption = "frmTCPShowForm";
    BorderStyle = TFormBorderStyle::bsNone;
    // No menu and no border: the window is its client area.
    Width = 317;
    Height = 205;
    SetFont({"Tahoma", -11});
    SetColor(kButtonFace);

    GroupBox1 = new TGroupBox(this, this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Caption = "Ethernet";
    GroupBox1->SetBounds(8, 8, 297, 129);

    Label1 = new TLabel(this, GroupBox1);
    Label1->Name = "Label1";
    Label1->AutoSize = false;
    Label1->SetAlignment(TLabel::Alignment::Right);
    Label1->Caption = "Port :";
    Label1->SetBounds(3, 40, 72, 13);

    Edit1 = new TEdit(this, GroupBox1);
    Edit1->Name = "Edit1";
    Edit1->Hint = "Port";
    // The host keeps the port text, "_1" and a terminating zero in 1000 bytes.
    Edit1->MaxLength = static_cast<int>(ethlink::kMaxPortText);
    Edit1->SetBounds(81, 37, 184, 21);
    Edit1->Text = "502";

    Label2 = new TLabel(this, GroupBox1);
    Label2->Name = "Label2";
    Label2->AutoSize = false;
    Label2->SetAlignment(TLabel::Alignment::Right);
    Label2->Caption = "Format :";
    Label2->SetBounds(3, 80, 72, 13);

    ComboBox1 = new TComboBox(this, GroupBox1, TComboBox::Style::DropDownList);
    ComboBox1->Name = "ComboBox1";
    ComboBox1->Hint = "Format";
    ComboBox1->SetBounds(80, 77, 185, 21);
    ComboBox1->Items.Add("Standard");
    ComboBox1->Items.Add("Virtual gateway");
    ComboBox1->ItemIndex = 0;

    Button1 = new TButton(this, this);
    Button1->Name = "Button1";
    Button1->Caption = "Default";
    Button1->SetBounds(189, 154, 97, 30);

    Button1->OnClick = Bind(this, &TfrmTCPShowForm::Button1Click);
    OnShow = Bind(this, &TfrmTCPShowForm::FormShow);
    DoCreate();
}

std::string TfrmTCPShowForm::DefaultPort() const { return FVirtualGateway ? "26531" : "502"; }

void TfrmTCPShowForm::FormShow(TObject*)
{
    Edit1->Text = DefaultPort();
    Button1->SetFocus();
}

void TfrmTCPShowForm::Button1Click(TObject*)
{
    Edit1->Text = DefaultPort();
    ComboBox1->ItemIndex = 0;
}

namespace ethlink {

namespace {

TfrmTCPShowForm* FormSlots[kSlotCount] = {nullptr, nullptr};
bool PanelsCreated = false;
// The host's widget thread, where the panels were made: the unload hook compares it without
// asking Qt, which another thread may not do.
std::thread::id PanelsThread;
// Panels pushed out of their slot by a second creation: the host may still show them, so they
// live on until the panels are freed. A plain pointer, so that no static destructor can free the
// list before the unload hook has used it.
std::vector<TfrmTCPShowForm*>* Displaced = nullptr;

bool SlotValid(int slot) { return slot >= 0 && slot < kSlotCount; }

} // namespace

TfrmTCPShowForm* Panel(int slot) { return SlotValid(slot) ? FormSlots[slot] : nullptr; }

void* CreatePanel(int slot, bool virtualGateway)
{
    if (!SlotValid(slot) || !WidgetToolkitReady())
        return nullptr;
    auto* panel = new TfrmTCPShowForm(nullptr);
    if (FormSlots[slot]) {
        if (!Displaced)
            Displaced = new std::vector<TfrmTCPShowForm*>;
        Displaced->push_back(FormSlots[slot]);
    }
    FormSlots[slot] = panel;
    PanelsCreated = true;
    PanelsThread = std::this_thread::get_id();
    panel->SetVirtualGateway(virtualGateway);
    panel->Show();
    return panel->Widget();
}

void DeletePanels()
{
    if (!PanelsCreated || !WidgetToolkitReady())
        return;
    for (TfrmTCPShowForm*& panel : FormSlots) {
        delete panel;
        panel = nullptr;
    }
    if (Displaced) {
        for (TfrmTCPShowForm* panel : *Displaced)
            delete panel;
        delete Displaced;
        Displaced = nullptr;
    }
    PanelsCreated = false;
    // With the last panel goes every tie to the host's application (filters, the focus
    // connection, styles, faces): the host may unload the library from any thread from now on,
    // and the unload finds nothing of Qt's to give back. A new panel ties the layer anew.
    ReleaseApplicationTies();
}

void ApplyConfiguration(int slot, bool useDefault, const std::string& config)
{
    TfrmTCPShowForm* panel = Panel(slot);
    if (!panel || !WidgetToolkitReady())
        return;
    if (useDefault || config.empty()) {
        panel->Edit1->Text = panel->DefaultPort();
        return;
    }
    const Configuration parsed = ParseConfiguration(config);
    panel->Edit1->Text = parsed.port;
    // A format the box does not offer leaves its selection as it is.
    if (parsed.format >= 0)
        panel->ComboBox1->ItemIndex = parsed.format;
}

int UpdateConfiguration(int slot, char* config, short* length)
{
    TfrmTCPShowForm* panel = Panel(slot);
    if (!panel || !config || !length || !WidgetToolkitReady())
        return 0;
    const Configuration current =
        ParseConfiguration(std::string(config, ::strnlen(config, kConfigurationBufferSize)));
    const std::string port = panel->Edit1->Text;
    const int format = panel->ComboBox1->ItemIndex;
    if (port == current.port && format == current.format)
        return 0;
    const std::string text = FormatConfiguration(port.substr(0, kMaxPortText), format);
    std::memset(config, 0, kConfigurationBufferSize);
    std::memcpy(config, text.data(), text.size());
    // The length the host expects counts the port text and two more, whatever the format.
    *length = static_cast<short>(std::min(port.size(), kMaxPortText) + 2);
    return 1;
}

bool ReleasePanelsAtUnload()
{
    if (!PanelsCreated)
        return true;
    const bool widgetThread = std::this_thread::get_id() == PanelsThread;
    if (widgetThread && WidgetToolkitReady()) {
        DeletePanels();
        return true;
    }
    FormSlots[0] = FormSlots[1] = nullptr;
    delete Displaced;
    Displaced = nullptr;
    PanelsCreated = false;
    return widgetThread;
}

} // namespace ethlink
