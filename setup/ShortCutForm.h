#pragma once
// The program-folder page (step 4): the Start-menu folder name in Edit1.
#include "platform/vcl/ExtCtrls.h"

class TfrmShortCutForm : public TForm {
public:
    explicit TfrmShortCutForm(TComponent* owner);
    TLabel* Label1;
    TLabel* Label3;
    TLabel* Label2;
    TGroupBox* GroupBox1;
    TEdit* Edit1;
    void FormShow(TObject* sender);
};
extern TfrmShortCutForm* frmShortCutForm;
