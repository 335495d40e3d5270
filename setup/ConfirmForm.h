#pragma once
// An empty page, created at start and never shown.
#include "platform/vcl/ExtCtrls.h"

class TfrmConfirmForm : public TForm {
public:
    explicit TfrmConfirmForm(TComponent* owner);
};
extern TfrmConfirmForm* frmConfirmForm;
