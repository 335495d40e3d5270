#pragma once
// The language dialog shown at an interactive start: the languages the package offers, the
// user's language preselected; OK stores the choice. It stays above other windows.
#include "platform/vcl/StdCtrls.h"

class TfrmSelectLanguage : public TForm {
public:
    explicit TfrmSelectLanguage(TComponent* owner);

    TImage* Image1;   // the dialog's picture
    TLabel* Label1;
    TComboBox* ComboBox1;
    TButton* BitBtn1;   // OK
    TButton* BitBtn2;   // Cancel
    TStrings LanguageList;
    bool UseInstallerFolder = false;

    void FormShow(TObject* sender);
    void FillLanguageList();
    void BitBtn1Click(TObject* sender);
};

extern TfrmSelectLanguage* frmSelectLanguage;
