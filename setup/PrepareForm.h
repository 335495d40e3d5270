#pragma once
// The preparing page: a two-second progress run, then the pre-install check and the welcome page.
#include "platform/vcl/ExtCtrls.h"

class TfrmPrepareForm : public TForm {
public:
    explicit TfrmPrepareForm(TComponent* owner);
    TLabel* Label1;
    TGroupBox* GroupBox1;
    TLabel* lbPercent;
    TProgressBar* ProgressBar1;
    TTimer* Timer1;
    void FormShow(TObject* sender);
    void Timer1Timer(TObject* sender);
};
extern TfrmPrepareForm* frmPrepareForm;
