#pragma once
// The agreement page (step 2): Next is enabled only while the user accepts.
#include "platform/vcl/ExtCtrls.h"

class TfrmLicenseForm : public TForm {
public:
    explicit TfrmLicenseForm(TComponent* owner);
    TMemo* Memo1;
    TRadioButton* RadioButton1;   // accept
    TRadioButton* RadioButton2;   // decline
    void FormShow(TObject* sender);
    void RadioButton1Click(TObject* sender);
    void RadioButton2Click(TObject* sender);
};
extern TfrmLicenseForm* frmLicenseForm;
