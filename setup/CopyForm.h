#pragma once
// The copy page (step 5): runs the whole installation in one timer event, then hands over to the
// Finish page or, with the skip-finish flag, ends the wizard.
#include "platform/vcl/ExtCtrls.h"

class TfrmCopyForm : public TForm {
public:
    explicit TfrmCopyForm(TComponent* owner);
    TTimer* Timer1;
    TProgressBar* ProgressBar1;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    void FormShow(TObject* sender);
    void Timer1Timer(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    // The result of the installation run by the last timer event.
    bool Installed = false;
};
extern TfrmCopyForm* frmCopyForm;
