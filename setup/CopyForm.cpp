/*
 * Builds the copy page in code; each show re-enables a one-second timer whose tick runs CopyEngine
 * with this page as its progress sink. The main window's wiring (title labels, enabling, inputs
 * and the end callback) is read at show and tick time. Any link may be unset: that step is then
 * skipped, or default inputs are used.
 */
#include "setup/CopyForm.h"

#include "setup/PageDesign.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupState.h"

TfrmCopyForm* frmCopyForm = nullptr;

TfrmCopyForm::TfrmCopyForm(TComponent* owner) : TForm(owner)
{
    DesignPage(this, "frmCopyForm", 408);
    Label1 = new TLabel(this, this);
    Label1->Name = "Label1";
    Label1->SetBounds(24, 24, 400, 16);
    Label1->Caption = "Installing";
    Label2 = new TLabel(this, this);
    Label2->Name = "Label2";
    Label2->SetBounds(24, 56, 400, 32);
    Label3 = new TLabel(this, this);
    Label3->Name = "Label3";
    Label3->SetBounds(24, 120, 400, 16);
    ProgressBar1 = new TProgressBar(this, this);
    ProgressBar1->Name = "ProgressBar1";
    ProgressBar1->SetBounds(24, 144, 400, 17);
    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->Enabled = false;
    Timer1->Interval = 1000;
    OnShow = Bind(this, &TfrmCopyForm::FormShow);
    Timer1->OnTimer = Bind(this, &TfrmCopyForm::Timer1Timer);
}

void TfrmCopyForm::FormShow(TObject*)
{
    // Any language other than "0" reads the captions through SetupText; "0" keeps the built-in
    // English texts.
    if (SelectedLanguage != "0") {
        Label1->Caption = SetupText("S_FormMessageInstalling");
        Label2->Caption = ProductTitle + " " + SetupText("S_FormMessageIsConfigure...");
        if (MainTitle1) MainTitle1->Caption = SetupText("S_FormMessageSetupStatus");
    } else {
        Label2->Caption = ProductTitle + " is configuring your new software installation.";
        if (MainTitle1) MainTitle1->Caption = "Setup Status";
    }
    if (MainTitle2) MainTitle2->Visible = false;
    // Every show re-enables the timer, so each show leads to one run about a second later.
    Timer1->Enabled = true;
}

void TfrmCopyForm::Timer1Timer(TObject*)
{
    // The sequence runs exactly once.
    Timer1->Enabled = false;
    // The main window stays disabled for the whole blocking run and is enabled again before
    // SequenceEnded, so the callback finds it usable.
    if (EnableMainWindow) EnableMainWindow(false);
    // Inputs are fetched at tick time, so changes the main window made after the show are seen;
    // with no Inputs link the engine gets default-constructed InstallInputs.
    CopyEngine engine(Inputs ? Inputs() : InstallInputs{}, this);
    // Kept for Installed() after the run has ended.
    installed_ = engine.Run();
    if (EnableMainWindow) EnableMainWindow(true);
    if (SequenceEnded) SequenceEnded(installed_);
}

void TfrmCopyForm::SetMax(int max)
{
    // Min is reset so that Position counts from 0 up to the engine's max.
    ProgressBar1->Min = 0;
    ProgressBar1->Max = max;
}

void TfrmCopyForm::SetPosition(int position) { ProgressBar1->Position = position; }

void TfrmCopyForm::SetStatus(const std::string& text)
{
    // Shown at the next pumping of window messages, which the engine does after every step.
    Label3->Caption = text;
}
