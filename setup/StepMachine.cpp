// The wizard's step machine behind Next and Back: steps 1 to 4 move between the pages, step 5
// records the installation and starts the copy page, step 7 ends the wizard.
#include "setup/CopyForm.h"
#include "setup/FinishForm.h"
#include "setup/LicenseForm.h"
#include "setup/SelectFolderForm.h"
#include "setup/ShortCutForm.h"
#include "setup/WelcomeForm.h"
#include "setup/frmSetupMainform.h"
#include "setup/rules/Languages.h"
#include "setup/rules/SetupState.h"

void TSetupMainForm::GoToStep(const std::string& direction)
{
    const bool next = direction == "Next";
    switch (Step) {
    case 1:
        BitBtn3->Visible = false;
        PlacePage(frmWelcomeForm);
        frmLicenseForm->Hide();
        frmWelcomeForm->Show();
        BitBtn1->Enabled = true;
        BitBtn1->SetFocus();
        break;
    case 2:
        BitBtn3->Visible = true;
        BitBtn3->SetFocus();
        PlacePage(frmLicenseForm);
        if (next) frmWelcomeForm->Hide();
        else frmSelectFolderForm->Hide();
        frmLicenseForm->Show();
        BitBtn1->Enabled = false;
        break;
    case 3:
        PlacePage(frmSelectFolderForm);
        if (next) frmLicenseForm->Hide();
        else frmShortCutForm->Hide();
        frmSelectFolderForm->Show();
        BitBtn1->SetFocus();
        break;
    case 4:
        PlacePage(frmShortCutForm);
        if (next) {
            InstallFolder = frmSelectFolderForm->Label3->Caption;
            if (InstallFolder.empty() || InstallFolder.back() != '\\') InstallFolder += '\\';
            frmSelectFolderForm->Hide();
        }
        frmShortCutForm->Show();
        BitBtn1->SetFocus();
        break;
    case 5: {
        // From this Next to the end of the install sequence the window takes no close and no
        // click (the copy page's sequence disables it only when its timer runs, a second
        // later): a close given meanwhile, or one still queued, goes nowhere, so no question
        // can stand over the running install. A failed try gives it back below; the
        // sequence enables it again at its end.
        Enabled = false;
        // The folders and records come first; the copy page shows only when they are in place.
        // A failure of an earlier try is behind the user, who went back and tries again: the
        // run counts as failed again only when this try fails too.
        const bool failedBefore = RunFailed();
        ClearRunFailure();
        std::string keepFolder = InstallFolder;
        if (!PrepareInstallation(*this, frmShortCutForm->Edit1->Text)) {
            Enabled = true;
            if (failedBefore) MarkRunFailed();
            if (!ParentPath.empty()) {
                // Unattended: the launcher has been told; the installer ends. Not through step 7:
                // the language index it leaves in the registry belongs to a finished
                // installation, and nothing was installed.
                Step = 7;
                AskOnClose = false;
                Close();
            } else {
                // Interactive: back on the program-folder page, where Back leads to another
                // destination and Next tries again.
                InstallFolder = keepFolder;
                Step = 4;
            }
            return;
        }
        PlacePage(frmCopyForm);
        WireCopyPage();
        if (next) frmShortCutForm->Hide();
        frmCopyForm->Show();
        for (TButton* b : {BitBtn1, BitBtn2, BitBtn3}) b->Visible = false;
        break;
    }
    case 7:
        AskOnClose = false;
        if (std::string error = SaveLanguageIndex(); !error.empty()) ReportWriteFailure(LauncherWindow, error);
        Close();
        break;
    default:
        break;
    }
}

void TSetupMainForm::WireCopyPage()
{
    frmCopyForm->MainTitle1 = Label1;
    frmCopyForm->MainTitle2 = Label2;
    frmCopyForm->Inputs = [this] {
        InstallInputs in;
        in.PackageName = PackageName;
        in.ShortCompany = ShortCompany;
        in.Version = Version;
        in.InstalledPath = InstalledPath;
        in.OldProgramFolder = OldProgramFolder;
        in.LauncherWindow = LauncherWindow;
        return in;
    };
    frmCopyForm->EnableMainWindow = [this](bool on) { Enabled = on; };
    frmCopyForm->SequenceEnded = [this](bool installed) { CopyPageEnded(installed); };
}

void TSetupMainForm::CopyPageEnded(bool installed)
{
    // A failed installation has been reported by the engine (the launcher told): the wizard ends
    // without the Finish page, which would call it complete, and without the language index
    // that a finished installation leaves in the registry.
    if (!installed || RunFailed()) {
        frmCopyForm->Hide();
        frmCopyForm->Close();
        Step = 7;
        AskOnClose = false;
        Close();
        return;
    }
    if (SkipFinish != 0) {
        frmCopyForm->Hide();
        frmCopyForm->Close();
        Step += 2;
        GoToStep("Next");
        return;
    }
    PlacePage(frmFinishForm);
    frmCopyForm->Hide();
    frmFinishForm->Show();
    BitBtn1->Visible = true;
    BitBtn1->SetFocus();
    BitBtn2->Visible = false;
    BitBtn3->Visible = false;
    Label1->Visible = false;
    Label2->Visible = false;
    Step += 1;
    FormStyle = TFormStyle::fsStayOnTop;
    frmCopyForm->Close();
}
