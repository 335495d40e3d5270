#pragma once
// The Finish page (step 6), with the release note of the installer's folder when there is one.
#include <optional>
#include <string>

#include "platform/vcl/ExtCtrls.h"

class TfrmFinishForm : public TForm {
public:
    explicit TfrmFinishForm(TComponent* owner);
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TMemo* Memo1;
    void FormShow(TObject* sender);
    // The first immediate subfolder of `folder` (a Windows path) that holds `fileName`.
    std::optional<std::string> FindReleaseNote(const std::string& folder, const std::string& fileName);
};
extern TfrmFinishForm* frmFinishForm;
