/*
 * Declares the welcome page form; its FormShow fills both labels and the main window's titles each
 * time the page is shown.
 */
#pragma once
// The welcome page (step 1).
#include "platform/vcl/ExtCtrls.h"

class TfrmWelcomeForm : public TForm {
public:
    explicit TfrmWelcomeForm(TComponent* owner);
    TLabel* Label1;
    TLabel* Label2;
    void FormShow(TObject* sender);
};
extern TfrmWelcomeForm* frmWelcomeForm;
