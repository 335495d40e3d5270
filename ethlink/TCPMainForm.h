#pragma once
// The Ethernet settings panel a host embeds in its own window: the port and the framing format
// ("Standard" or "Virtual gateway"), and "Default" to go back to the link's usual port. The
// panels of the host's two slots live in this unit, with the operations of the plug-in's
// panel exports.
#include <string>

#include "platform/vcl/Vcl.h"

class TfrmTCPShowForm : public TForm {
public:
    explicit TfrmTCPShowForm(TComponent* Owner);

    TGroupBox* GroupBox1;
    TLabel* Label1;
    TEdit* Edit1;
    TButton* Button1;
    TLabel* Label2;
    TComboBox* ComboBox1;

    void Button1Click(TObject* Sender);
    void FormShow(TObject* Sender);

    void SetVirtualGateway(bool virtualGateway) { FVirtualGateway = virtualGateway; }
    bool VirtualGateway() const { return FVirtualGateway; }
    // "26531" on a virtual gateway link, else "502".
    std::string DefaultPort() const;

private:
    bool FVirtualGateway = false;
};

namespace ethlink {

constexpr int kSlotCount = 2;

// Creates the slot's panel, shows it and returns its top-level widget (a QWidget*); null when
// the slot is not 0 or 1, or when no widget application runs on the calling thread.
void* CreatePanel(int slot, bool virtualGateway);
// Frees every panel made since the last call (none: nothing happens), and with them every tie
// of the widget layer to the host's application.
void DeletePanels();
// The host's configuration string into the slot's panel (useDefault: the default port).
void ApplyConfiguration(int slot, bool useDefault, const std::string& config);
// Rewrites the host's configuration buffer (kConfigurationBufferSize bytes) when the slot's
// panel shows another setting; returns 1 then, else 0.
int UpdateConfiguration(int slot, char* config, short* length);
// The slot's panel, or null.
TfrmTCPShowForm* Panel(int slot);
// The library is going away: the panels are freed on the thread that made them while its widget
// application still runs, and otherwise only forgotten. False when they were left in a running
// application because the unload came on another thread.
bool ReleasePanelsAtUnload();

} // namespace ethlink
