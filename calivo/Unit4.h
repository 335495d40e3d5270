#pragma once
// The link settings window: docks the register server's own settings panel, and applies and
// saves the link configuration whenever it closes.
#include <vector>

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

private:
    // Where the keyboard was in the server's panel when the window closed (empty: elsewhere).
    // Every showing docks a new panel, built as the last one was; the keyboard goes back there.
    std::vector<int> panelKeyboard_;
};

extern TForm4* Form4;
