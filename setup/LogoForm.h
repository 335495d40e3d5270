#pragma once
// A splash window created at start and never shown by the installer: shown, it takes the size of
// its picture and fades the picture in from white, then closes after a second.
#include <memory>

#include "platform/vcl/ExtCtrls.h"

class TfrmLogoForm : public TForm {
public:
    explicit TfrmLogoForm(TComponent* owner);
    TImage* Image1;
    TTimer* Timer1;
    void FormShow(TObject* sender);
    void Timer1Timer(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    // Frame `level` of the fade (255 down to 1): every colour channel of the picture raised to at
    // least `level`, shown in the form.
    void DrawFadeFrame(int level);

private:
    // The two work bitmaps of the fade: the picture as it was, and the frame being shown.
    std::unique_ptr<TBitmap> picture_, frame_;
};
extern TfrmLogoForm* frmLogoForm;
