#pragma once
// The destination page (step 3): the destination folder in Label3, Browse to change it.
#include "platform/vcl/ExtCtrls.h"

class TfrmSelectFolderForm : public TForm {
public:
    explicit TfrmSelectFolderForm(TComponent* owner);
    TLabel* Label1;
    TLabel* Label2;
    TGroupBox* GroupBox1;
    TLabel* Label3;
    TButton* BitBtn1;
    void FormShow(TObject* sender);
    void BitBtn1Click(TObject* sender);
};
extern TfrmSelectFolderForm* frmSelectFolderForm;
