// The wizard's simple pages: preparing, welcome, agreement, destination, program folder, the
// empty confirm page and the splash form. Each sets its texts (and the main window's two title
// labels) whenever it is shown.
#include <algorithm>

#include "setup/ConfirmForm.h"
#include "setup/LicenseForm.h"
#include "setup/LogoForm.h"
#include "setup/PageDesign.h"
#include "setup/PrepareForm.h"
#include "setup/SelectFolderForm.h"
#include "setup/ShortCutForm.h"
#include "setup/WelcomeForm.h"
#include "setup/frmSetupMainform.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/WizardState.h"

// Each page pointer starts null. GoToStep, PlacePage and the preparing page's timer use them
// without a check, so each page must be created before its step is reached.
TfrmPrepareForm* frmPrepareForm = nullptr;
TfrmWelcomeForm* frmWelcomeForm = nullptr;
TfrmLicenseForm* frmLicenseForm = nullptr;
TfrmSelectFolderForm* frmSelectFolderForm = nullptr;
TfrmShortCutForm* frmShortCutForm = nullptr;
TfrmConfirmForm* frmConfirmForm = nullptr;
TfrmLogoForm* frmLogoForm = nullptr;

// Gives every wizard page the same borderless frame, colours and Tahoma font. The 453-wide client
// size holds only until PlacePage refits the page to Panel3, which is 880 - 289 = 591 by 584 - 55
// - 65 = 464.
void DesignPage(TForm* page, const char* name, int height)
{
    page->Name = name;
    page->BorderStyle = TFormBorderStyle::bsNone;
    page->BorderIcons = 0;
    page->ClientWidth = 453;
    page->ClientHeight = height;
    page->SetColor(PageColour);
    page->SetFont({"Tahoma", -11, PageTextColour, false});
}

namespace {
// Any value other than "0" makes the pages below replace their built-in English captions with
// SetupText entries. With "0", the designed captions stay.
bool LanguageInUse() { return SelectedLanguage != "0"; }

// AutoSize is off, so the caption wraps or clips inside the given box instead of resizing the
// label. The page is both owner and parent.
TLabel* PageLabel(TForm* page, const char* name, int left, int top, int width, int height, const std::string& caption)
{
    auto* l = new TLabel(page, page);
    l->Name = name;
    l->AutoSize = false;
    l->SetBounds(left, top, width, height);
    l->Caption = caption;
    return l;
}

// Writes the main window's bold and plain title lines. It does nothing while SetupMainForm is
// unset, which holds until the end of the main window's constructor.
void SetTitles(const std::string& first, const std::string& second)
{
    if (!SetupMainForm) return;
    SetupMainForm->Label1->Caption = first;
    SetupMainForm->Label2->Caption = second;
}
} // namespace

// ---- Preparing page ----
TfrmPrepareForm::TfrmPrepareForm(TComponent* owner) : TForm(owner)
{
    // The preparing page shows a fake progress bar that fills before the welcome page takes over.
    DesignPage(this, "frmPrepareForm", 378);
    Label1 = PageLabel(this, "Label1", 24, 24, 400, 60,
                       "Setup is preparing the Installation Wizard which will guide you through the setup process !! "
                       "Simply be relax and follow the instructions. Please wait !!");
    SetLabelWordWrap(Label1, true);
    GroupBox1 = new TGroupBox(this, this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->SetBounds(24, 110, 400, 90);
    GroupBox1->Caption = "Preparing to install ...";
    // Parented to GroupBox1, so its bounds are relative to the group box.
    lbPercent = new TLabel(this, GroupBox1);
    lbPercent->Name = "lbPercent";
    lbPercent->AutoSize = false;
    lbPercent->SetBounds(16, 24, 368, 16);
    lbPercent->SetAlignment(TLabel::Alignment::Center);
    lbPercent->Caption = "0%";
    ProgressBar1 = new TProgressBar(this, GroupBox1);
    ProgressBar1->Name = "ProgressBar1";
    ProgressBar1->SetBounds(16, 48, 368, 20);
    ProgressBar1->Min = 0;
    ProgressBar1->Max = 100;
    ProgressBar1->Position = 0;
    // Off until FormShow. Each 200 ms tick adds 10 to a 0..100 bar, so ten ticks, about two
    // seconds, reach 100%.
    Timer1 = new TTimer(this);
    Timer1->Enabled = false;
    Timer1->Interval = 200;
    OnShow = Bind(this, &TfrmPrepareForm::FormShow);
    Timer1->OnTimer = Bind(this, &TfrmPrepareForm::Timer1Timer);
}

void TfrmPrepareForm::FormShow(TObject*)
{
    if (LanguageInUse()) {
        GroupBox1->Caption = SetupText("S_FormMessagePreparing...") + " ...";
        Label1->Caption = SetupText("S_FormMessageSetupIs...");
    }
    Timer1->Enabled = true;
}

// Each tick keeps the main window disabled, so Next and Cancel cannot act while the bar fills.
void TfrmPrepareForm::Timer1Timer(TObject*)
{
    if (SetupMainForm) SetupMainForm->Enabled = false;
    ProgressBar1->Position = ProgressBar1->Position + 10;
    // Position is taken relative to Max. For example, Position 30 with Max 100 gives "30%"; after
    // the tenth tick it gives exactly "100%".
    int percent = ProgressBar1->Position * 100 / ProgressBar1->Max;
    lbPercent->Caption = std::to_string(percent) + "%";
    // The finish test compares the label's text, so the run continues only on the tick that writes
    // "100%".
    if (lbPercent->Caption != std::string("100%")) return;
    Timer1->Enabled = false;
    if (!SetupMainForm) return;
    SetupMainForm->Enabled = true;
    // A false result means AbortSetup has already run. The buttons then stay hidden and the wizard
    // goes no further from this page.
    if (!SetupMainForm->CheckInstalledVersion()) return;
    // Lets waiting messages be handled before the welcome page replaces this one.
    if (Services().Ui) {
        Services().Ui->ProcessMessages();
        Services().Ui->Delay(50);
    }
    SetupMainForm->BitBtn1->Visible = true;
    SetupMainForm->BitBtn2->Visible = true;
    // Step is still 1 from the main window's FormShow, which matches the welcome page, so the next
    // Next leads to step 2.
    SetupMainForm->PlacePage(frmWelcomeForm);
    Hide();
    frmWelcomeForm->Show();
    SetupMainForm->BitBtn1->SetFocus();
    Close();
}

// ---- Welcome page ----
TfrmWelcomeForm::TfrmWelcomeForm(TComponent* owner) : TForm(owner)
{
    // Both labels start empty; FormShow supplies their texts.
    DesignPage(this, "frmWelcomeForm", 378);
    Label1 = PageLabel(this, "Label1", 24, 40, 400, 48, "");
    Label2 = PageLabel(this, "Label2", 24, 110, 400, 64, "");
    SetLabelWordWrap(Label1, true);
    SetLabelWordWrap(Label2, true);
    OnShow = Bind(this, &TfrmWelcomeForm::FormShow);
}

void TfrmWelcomeForm::FormShow(TObject*)
{
    // Unlike the other pages, this page takes its texts from SetupText whether or not a language
    // is in use.
    SetTitles(SetupText("S_FormMessageWelcome"), SetupText("S_FormMessageWelcoemTo..."));
    Label1->Caption = SetupText("S_FormMessageTheInstallation2...") + ".";
    Label2->Caption = SetupText("S_FormMessageLicense2");
}

// ---- Agreement page ----
TfrmLicenseForm::TfrmLicenseForm(TComponent* owner) : TForm(owner)
{
    DesignPage(this, "frmLicenseForm", 338);
    Memo1 = new TMemo(this, this);
    Memo1->Name = "Memo1";
    Memo1->SetBounds(16, 16, 420, 230);
    Memo1->ReadOnly = true;
    Memo1->SetColor(cl3DLight);
    RadioButton1 = new TRadioButton(this, this);
    RadioButton1->Name = "RadioButton1";
    RadioButton1->SetBounds(16, 262, 420, 20);
    RadioButton1->Caption = "I accept the terms in the license agreement.";
    RadioButton2 = new TRadioButton(this, this);
    RadioButton2->Name = "RadioButton2";
    RadioButton2->SetBounds(16, 290, 420, 20);
    RadioButton2->Caption = "I do not accept the terms in the license agreement.";
    // Declining is the starting choice. GoToStep's step 2 also disables Next, so only
    // RadioButton1Click can enable it.
    RadioButton2->Checked = true;
    OnShow = Bind(this, &TfrmLicenseForm::FormShow);
    RadioButton1->OnClick = Bind(this, &TfrmLicenseForm::RadioButton1Click);
    RadioButton2->OnClick = Bind(this, &TfrmLicenseForm::RadioButton2Click);
}

// The memo is rebuilt and the choice reset to decline on every show. A return to this page with
// Back therefore needs a new acceptance.
void TfrmLicenseForm::FormShow(TObject*)
{
    SetTitles(SetupText("S_FormMessageLicenseAgreement"), SetupText("S_FormMessagePleaseRead..."));
    Memo1->Lines.Clear();
    if (LanguageInUse()) {
        // The entries appear in this order with a single-space line between them, so five keys
        // give nine memo lines.
        const char* keys[] = {"S_FormMessageLicense4", "S_FormMessageLicense5", "S_FormMessageLicense1",
                              "S_FormMessageLicense3", "S_FormMessageLicense2"};
        for (size_t i = 0; i < std::size(keys); ++i) {
            if (i > 0) Memo1->Lines.Add(" ");
            Memo1->Lines.Add(SetupText(keys[i]));
        }
        RadioButton1->Caption = SetupText("S_FormMessageIAccept...");
        RadioButton2->Caption = SetupText("S_FormMessageIDoNotAccept...");
    } else {
        // Without a language file, fixed English paragraphs are shown first, then the English text
        // of the last license entry.
        for (const char* line : {"User License Agreement", "", "Important - Read carefully this Agreement", "",
                                 "It is strongly recommended that you exit all application programs to start the setup process.",
                                 "",
                                 "This program is protected by copyright law. Unauthorised reproduction or distribution of "
                                 "this program, or of any part of it, is prohibited and may result in civil and criminal "
                                 "penalties.",
                                 ""})
            Memo1->Lines.Add(line);
        Memo1->Lines.Add(EnglishText("S_FormMessageLicense2"));
    }
    RadioButton2->Checked = true;
    RadioButton1->Checked = false;
}

// Accepting enables the main window's Next button.
void TfrmLicenseForm::RadioButton1Click(TObject*)
{
    if (SetupMainForm) SetupMainForm->BitBtn1->Enabled = true;
}

// Declining disables Next again.
void TfrmLicenseForm::RadioButton2Click(TObject*)
{
    if (SetupMainForm) SetupMainForm->BitBtn1->Enabled = false;
}

// ---- Destination page ----
TfrmSelectFolderForm::TfrmSelectFolderForm(TComponent* owner) : TForm(owner)
{
    // The destination page shows and edits the install folder.
    DesignPage(this, "frmSelectFolderForm", 320);
    Label1 = PageLabel(this, "Label1", 24, 24, 400, 40, "");
    SetLabelWordWrap(Label1, true);
    Label2 = PageLabel(this, "Label2", 24, 70, 400, 40,
                       "To install to this folder, click ' Next '. To install to a different folder, click ' Browse ' "
                       "and select another folders. ");
    SetLabelWordWrap(Label2, true);
    Label2->Visible = false;
    GroupBox1 = new TGroupBox(this, this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->SetBounds(24, 200, 400, 64);
    GroupBox1->Caption = "Destination Folder";
    // Holds the destination path. GoToStep's step 4 reads it on Next as InstallFolder and adds a
    // trailing backslash when it is missing.
    Label3 = new TLabel(this, GroupBox1);
    Label3->Name = "Label3";
    Label3->AutoSize = false;
    Label3->SetBounds(12, 28, 270, 16);
    // This Browse button belongs to the page and is a different control from the main window's
    // BitBtn1, which is Next.
    BitBtn1 = new TButton(this, GroupBox1);
    BitBtn1->Name = "BitBtn1";
    BitBtn1->SetBounds(296, 22, 90, 28);
    BitBtn1->Caption = "Browse...";
    OnShow = Bind(this, &TfrmSelectFolderForm::FormShow);
    BitBtn1->OnClick = Bind(this, &TfrmSelectFolderForm::BitBtn1Click);
}

// The destination is recomputed from the installed path, the Windows folder and the language check
// on every show. A folder chosen with Browse is therefore replaced when the page is shown again.
void TfrmSelectFolderForm::FormShow(TObject*)
{
    std::string installed = SetupMainForm ? SetupMainForm->InstalledPath : std::string();
    Label3->Caption = DefaultDestination(installed, WindowsFolder, SystemLanguageListed());
    SetTitles(SetupText("S_FormMessageChoose..."), SetupText("S_FormMessageSelectFolder..."));
    // InsertAtMark places ProductTitle into the text at its mark.
    Label1->Caption = InsertAtMark(SetupText("S_FormMessageTheInstallation3..."), ProductTitle) +
                      SetupText("S_FormMessageToInstall...");
    if (LanguageInUse()) {
        GroupBox1->Caption = SetupText("S_FormMessageDestination...");
        BitBtn1->Caption = SetupText("S_FormMessageBrowse");
    }
}

// Uses the main window's FolderBrowser1. Without a main window the click does nothing, and a
// cancelled dialog keeps the shown path.
void TfrmSelectFolderForm::BitBtn1Click(TObject*)
{
    if (!SetupMainForm) return;
    TFolderBrowser* browser = SetupMainForm->FolderBrowser1;
    browser->Title = "SelectFolder";
    // The dialog opens at the destination the page shows (the last chosen one after a choice).
    browser->Folder = Label3->Caption;
    if (browser->Execute()) Label3->Caption = browser->Folder;
}

// ---- Program-folder page ----
TfrmShortCutForm::TfrmShortCutForm(TComponent* owner) : TForm(owner)
{
    // The program-folder page holds the Start-menu folder name that GoToStep's step 5 passes to
    // PrepareInstallation.
    DesignPage(this, "frmShortCutForm", 320);
    Label1 = PageLabel(this, "Label1", 24, 24, 400, 80,
                       "Setup will add program icons to the selected program folder listed below. You may select a new "
                       "folder by entering a  new folder name in the text box below.  ");
    SetLabelWordWrap(Label1, true);
    Label3 = PageLabel(this, "Label3", 24, 120, 400, 16, "Click ' Next '  to continue .");
    Label2 = PageLabel(this, "Label2", 24, 144, 400, 16, "Click  ' Cancel ' to exit the setup.");
    GroupBox1 = new TGroupBox(this, this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->SetBounds(24, 200, 400, 64);
    GroupBox1->Caption = "Program Folder";
    Edit1 = new TEdit(this, GroupBox1);
    Edit1->Name = "Edit1";
    Edit1->SetBounds(12, 26, 376, 22);
    // Limits the typed folder name to 32 characters.
    Edit1->MaxLength = 32;
    OnShow = Bind(this, &TfrmShortCutForm::FormShow);
}

void TfrmShortCutForm::FormShow(TObject*)
{
    // Every show resets the name to ProductTitle, so a name typed earlier is lost after Back and
    // Next.
    Edit1->Text = ProductTitle;
    SetTitles(SetupText("S_FormMessageSelectShortcutFolder"), SetupText("S_FormMessageSetFolder..."));
    if (LanguageInUse()) {
        GroupBox1->Caption = SetupText("S_FormMessageProgramFolder");
        // Three line breaks separate the two paragraphs in one label.
        Label1->Caption = SetupText("S_FormMessageSetupWill2...") + "\n\n\n" + SetupText("S_FormMessageAfterThat...");
        Label3->Caption = SetupText("S_FormMessageAfterThat1...");
        Label2->Caption = SetupText("S_FormMessageAfterThat2...");
    }
}

// ---- Confirm page and splash ----
TfrmConfirmForm::TfrmConfirmForm(TComponent* owner) : TForm(owner) { DesignPage(this, "frmConfirmForm", 408); }

// The splash starts white with its image hidden. Its one-shot timer starts the fade 100 ms after
// the form is shown.
TfrmLogoForm::TfrmLogoForm(TComponent* owner) : TForm(owner)
{
    Name = "frmLogoForm";
    BorderStyle = TFormBorderStyle::bsNone;
    Position = TPosition::poDesktopCenter;
    ClientWidth = 480;
    ClientHeight = 136;
    SetColor(clWhite);
    Image1 = new TImage(this, this);
    Image1->Name = "Image1";
    Image1->SetBounds(0, 0, 480, 136);
    Image1->Visible = false;
    Timer1 = new TTimer(this);
    Timer1->Enabled = false;
    Timer1->Interval = 100;
    OnShow = Bind(this, &TfrmLogoForm::FormShow);
    OnClose = Bind(this, &TfrmLogoForm::FormClose);
    Timer1->OnTimer = Bind(this, &TfrmLogoForm::Timer1Timer);
}

// The window takes the picture's size so the image fills it exactly.
void TfrmLogoForm::FormShow(TObject*)
{
    ClientWidth = Image1->Picture.Width();
    ClientHeight = Image1->Picture.Height();
    Image1->SetBounds(0, 0, ClientWidth, ClientHeight);
    Timer1->Enabled = true;
}

// The timer disables itself first, so the fade runs once. There are 255 frames with 10 ms between
// them, followed by a one-second hold before closing.
void TfrmLogoForm::Timer1Timer(TObject*)
{
    Timer1->Enabled = false;
    // picture_ keeps the original pixels and frame_ receives each faded frame, so every level is
    // computed from the unchanged picture.
    picture_ = std::make_unique<TBitmap>(Image1->Picture.Bitmap());
    frame_ = std::make_unique<TBitmap>(*picture_);
    Image1->Visible = true;
    // At level 255 every colour byte is raised to 255 and the picture is white like the form. As
    // the floor drops, darker bytes show through. For example, a byte of 80 shows as 200 at level
    // 200 and as 80 from level 80 down.
    for (int level = 255; level >= 1; --level) {
        DrawFadeFrame(level);
        if (Services().Ui) Services().Ui->Delay(10);
    }
    if (Services().Ui) Services().Ui->Delay(1000);
    Close();
}

// Creates the two bitmaps itself when called before the timer has made them. Each scan line is
// read as 4 bytes per pixel.
void TfrmLogoForm::DrawFadeFrame(int level)
{
    if (!picture_) picture_ = std::make_unique<TBitmap>(Image1->Picture.Bitmap());
    if (!frame_) frame_ = std::make_unique<TBitmap>(*picture_);
    const uint8_t floor = static_cast<uint8_t>(level);
    for (int y = 0; y < picture_->Height(); ++y) {
        const uint8_t* from = picture_->ScanLine(y);
        uint8_t* to = frame_->ScanLine(y);
        // Blue, green and red are raised; the fourth byte (alpha) is kept.
        for (int x = 0; x < picture_->Width() * 4; x += 4) {
            for (int c = 0; c < 3; ++c) to[x + c] = std::max(floor, from[x + c]);
            to[x + 3] = from[x + 3];
        }
    }
    Image1->Picture.Assign(*frame_);
}

// Frees both bitmaps. A later DrawFadeFrame would create them again from the image.
void TfrmLogoForm::FormClose(TObject*, TCloseAction&)
{
    picture_.reset();
    frame_.reset();
}
