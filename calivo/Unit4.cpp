/*
 * Builds the link settings window in code. Showing it prepares and docks the server's settings
 * window, and every close, by the button or otherwise, applies the link settings.
 */
#include "calivo/Unit4.h"

#include "calivo/Unit1.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(TComponent* owner) : TForm(owner)
{
    Name = "Form4";
    Caption = "Setup Window";
    SetBounds(0, 0, 746, 595);
    SetColor(clBackground);
    Position = TPosition::poScreenCenter;

    Button1 = new TButton(this, this);
    Button1->Name = "Button1";
    Button1->Caption = "Save and Exit";
    Button1->SetBounds(256, 456, 89, 25);

    Panel1 = new TPanel(this, this);
    Panel1->Name = "Panel1";
    Panel1->SetBounds(176, 72, 401, 353);
    Panel1->SetColor(clYellow);

    OnShow = Bind(this, &TForm4::FormShow);
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    Button1->OnClick = Bind(this, &TForm4::Button1Click);
}

void TForm4::FormShow(TObject*)
{
    // Preparing comes before docking, and the keyboard is put back only after both.
    PrepareLinkSettingsWindow();
    DockLinkSettingsWindow();
    // A window opened again has the keyboard where it was, in the new panel too.
    if (Form1->SettingsWindowHandle) PutKeyboardAt(Form1->SettingsWindowHandle, panelKeyboard_);
}

// Closes through Close, so the settings are applied by FormClose, the same path as any other
// close.
void TForm4::Button1Click(TObject*) { Close(); }

void TForm4::FormClose(TObject*, TCloseAction&) { ApplyLinkSettings(); }
