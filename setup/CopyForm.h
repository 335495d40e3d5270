#pragma once
// The copy page of wizard step 5: it shows the installation's progress and runs the whole
// install sequence once, about a second after it is shown. What it needs of the main window
// (its title labels, its enabling, the inputs and what comes after the sequence) is wired by
// the main window through the members below.
#include <functional>

#include "platform/vcl/StdCtrls.h"
#include "setup/rules/CopyEngine.h"

class TfrmCopyForm : public TForm, public InstallProgress {
public:
    explicit TfrmCopyForm(TComponent* owner);

    TTimer* Timer1;
    TProgressBar* ProgressBar1;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;

    // Wiring to the main window.
    TLabel* MainTitle1 = nullptr;                     // set to "Setup Status"
    TLabel* MainTitle2 = nullptr;                     // hidden while the page shows
    std::function<InstallInputs()> Inputs;            // the main window's members
    std::function<void(bool)> EnableMainWindow;       // sequence steps 1 and 8
    std::function<void(bool installed)> SequenceEnded;   // steps 9 and 10 (Finish page or end)

    void FormShow(TObject* sender);
    void Timer1Timer(TObject* sender);
    // The outcome of the last run: false when the package was refused or a copy failed.
    bool Installed() const { return installed_; }

    // InstallProgress
    void SetMax(int max) override;
    void SetPosition(int position) override;
    void SetStatus(const std::string& text) override;

private:
    bool installed_ = false;
};

extern TfrmCopyForm* frmCopyForm;
