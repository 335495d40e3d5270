#include "setup/CopyForm.h"

#include "setup/FinishForm.h"
#include "setup/InstallSeam.h"
#include "setup/frmSetupMainform.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupState.h"

TfrmCopyForm* frmCopyForm = nullptr;

namespace {
// The engine's progress on the page's bar and status line.
class PageProgress : public CopyPageProgress {
public:
    explicit PageProgress(TfrmCopyForm* page) : page_(page) {}
    void SetMax(int max) override { page_->ProgressBar1->Max = max; }
    void SetPosition(int position) override { page_->ProgressBar1->Position = position; }
    void SetStatus(const std::string& text) override
    {
        page_->Label3->Caption = text;
        if (Services().Ui) Services().Ui->ProcessMessages();
    }

private:
    TfrmCopyForm* page_;
};
} // namespace

TfrmCopyForm::TfrmCopyForm(TComponent* owner) : TForm(owner)
{
    Name = "frmCopyForm";
    Borderless = true;
    BorderIconsVisible = false;
    ClientWidth = 453;
    ClientHeight = 408;
    SetColor(15782043);
    SetFont({"Tahoma", -11, 8656149, false});
    Label1 = new TLabel(this, this);
    Label1->Name = "Label1";
    Label1->SetBounds(24, 40, 400, 16);
    Label1->SetFont({"Tahoma", -11, 8656149, true});
    Label1->Caption = "Installing";
    Label2 = new TLabel(this, this);
    Label2->Name = "Label2";
    Label2->SetBounds(24, 70, 400, 16);
    Label3 = new TLabel(this, this);
    Label3->Name = "Label3";
    Label3->AutoSize = false;
    Label3->SetBounds(24, 110, 400, 16);
    ProgressBar1 = new TProgressBar(this, this);
    ProgressBar1->Name = "ProgressBar1";
    ProgressBar1->SetBounds(24, 136, 400, 20);
    Timer1 = new TTimer(this);
    Timer1->Enabled = false;
    Timer1->Interval = 1000;
    OnShow = Bind(this, &TfrmCopyForm::FormShow);
    OnClose = Bind(this, &TfrmCopyForm::FormClose);
    Timer1->OnTimer = Bind(this, &TfrmCopyForm::Timer1Timer);
}

void TfrmCopyForm::FormShow(TObject*)
{
    if (SelectedLanguage != "0") Label1->Caption = SetupText("S_FormMessageInstalling");
    Label2->Caption = ProductTitle + " " + SetupText("S_FormMessageIsConfigure...");
    if (SetupMainForm) {
        SetupMainForm->Label1->Caption = SetupText("S_FormMessageSetupStatus");
        SetupMainForm->Label2->Visible = false;
    }
    Timer1->Enabled = true;
}

void TfrmCopyForm::Timer1Timer(TObject*)
{
    Timer1->Enabled = false;
    TSetupMainForm* main = SetupMainForm;
    if (!main) return;
    main->Enabled = false;
    CopyPageRequest request;
    request.PackageName = main->PackageName;
    request.ShortCompany = main->ShortCompany;
    request.Version = main->Version;
    request.InstalledPath = main->InstalledPath;
    request.OldProgramFolder = main->OldProgramFolder;
    request.LauncherWindow = main->LauncherWindow;
    PageProgress progress(this);
    Installed = RunInstallation(request, progress);
    main->Enabled = true;

    if (main->SkipFinish != 0) {
        Hide();
        Close();
        main->Step += 2;
        main->GoToStep("Next");
        return;
    }
    main->PlacePage(frmFinishForm);
    Hide();
    frmFinishForm->Show();
    main->BitBtn1->Visible = true;
    main->BitBtn1->SetFocus();
    main->BitBtn2->Visible = false;
    main->BitBtn3->Visible = false;
    main->Label1->Visible = false;
    main->Label2->Visible = false;
    main->Step += 1;
    Close();
}

void TfrmCopyForm::FormClose(TObject*, TCloseAction&) {}
