#pragma once
// The link settings window: docks the register server's own settings panel, and applies and
// saves the link configuration whenever it closes.
#include "platform/vcl/Vcl.h"

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* owner);
    TButton* Button1;
    TPanel* Panel1;

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Button1Click(TObject* Sender);
    void PrepareLinkSettingsWindow();
    void DockLinkSettingsWindow();
    void ApplyLinkSettings();
    void SaveLinkConfigFile();
};

extern TForm4* Form4;
