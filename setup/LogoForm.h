#pragma once
// A splash window created at start and never shown.
#include "platform/vcl/ExtCtrls.h"

class TfrmLogoForm : public TForm {
public:
    explicit TfrmLogoForm(TComponent* owner);
    TImage* Image1;
    TTimer* Timer1;
    void FormShow(TObject* sender);
    void Timer1Timer(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
};
extern TfrmLogoForm* frmLogoForm;
