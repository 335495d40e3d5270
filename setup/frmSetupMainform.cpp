/*
 * Builds the wizard's main window: a gradient title strip, a side picture, the page area Panel3
 * into which PlacePage fits each page form, and a button strip. The constructor parses the command
 * line. An interactive run asks for a language, while a child run takes the launcher window and
 * SkipFinish, and both then read the package. FormShow starts either the preparing page or, when
 * ParentPath is set, Timer1, which jumps straight to step 5. Next and Back change Step before
 * calling GoToStep. Every close passes through OnCloseEvent, where FormCloseQuery may ask and
 * FormClose ends the run's entry.
 */
#include "setup/frmSetupMainform.h"

#include "setup/CopyForm.h"
#include "setup/FinishForm.h"
#include "setup/LicenseForm.h"
#include "setup/PageDesign.h"
#include "setup/PrepareForm.h"
#include "setup/SelectFolderForm.h"
#include "setup/SelectLanguage.h"
#include "setup/ShortCutForm.h"
#include "setup/WelcomeForm.h"
#include "setup/rules/Languages.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

// Must be filled before the main window is constructed, because the constructor parses it.
std::vector<std::string> SetupArguments;
// Assigned only at the end of a successful constructor and cleared by the destructor. The pages
// test it before touching the main window.
TSetupMainForm* SetupMainForm = nullptr;

namespace {
// With the 584-high client, these sizes leave 584 - 55 - 65 = 464 pixels of height for the side
// panel and the page area.
constexpr int TitleHeight = 55, ButtonPanelHeight = 65, SidePanelWidth = 289;

bool LanguageInUse() { return SelectedLanguage != "0"; }
} // namespace

// Blends linearly from start at x = 0 to end at x = w; w must not be zero. For example, start 118,
// end 20, w 100 and x 50 give (20*50 + 118*50)/100 = 69. Channel 0 goes to the low byte.
TColor GradientColour(int x, int w, const int start[3], const int end[3])
{
    int c[3];
    for (int i = 0; i < 3; ++i) c[i] = (end[i] * x + start[i] * (w - x)) / w;
    return static_cast<TColor>(c[0] | (c[1] << 8) | (c[2] << 16));
}

// Failures leave by exception: Exception for a bad command line, and SetupEnds when the run stops.
// In both cases SetupMainForm stays unset.
TSetupMainForm::TSetupMainForm(TComponent* owner) : TForm(owner)
{
    Name = "SetupMainForm";
    BorderStyle = TFormBorderStyle::bsSingle;
    BorderIcons = biSystemMenu;
    Position = TPosition::poScreenCenter;
    SetFont({"Tahoma", -11, clDefault, false});
    ClientWidth = 880;
    ClientHeight = 584;

    Panel1 = new TPanel(this, this);
    Panel1->Name = "Panel1";
    PaintBox1 = new TPaintBox(this, Panel1);
    PaintBox1->Name = "PaintBox1";
    Image1 = new TImage(this, Panel1);
    Image1->Name = "Image1";
    Image1->Stretch = true;
    Image1->Picture.LoadFromResourceName("SetupLogo");
    Label1 = new TLabel(this, Panel1);
    Label1->Name = "Label1";
    Label1->SetFont({"Tahoma", -11, PageTextColour, true});
    Label2 = new TLabel(this, Panel1);
    Label2->Name = "Label2";
    Label2->SetFont({"Tahoma", -11, PageTextColour, false});
    Panel2 = new TPanel(this, this);
    Panel2->Name = "Panel2";
    Panel2->SetColor(PageColour);
    Image2 = new TImage(this, Panel2);
    Image2->Name = "Image2";
    Image2->Picture.LoadFromResourceName("SetupSide");   // a package's Background.bmp replaces it
    Panel3 = new TPanel(this, this);
    Panel3->Name = "Panel3";
    Panel3->SetColor(PageColour);
    ListBox1 = new TListBox(this, this);
    ListBox1->Name = "ListBox1";
    ListBox1->Visible = false;
    Panel4 = new TPanel(this, this);
    Panel4->Name = "Panel4";
    Panel4->SetColor(5788754);
    PaintBox2 = new TPaintBox(this, Panel4);
    PaintBox2->Name = "PaintBox2";
    BitBtn3 = new TButton(this, Panel4);
    BitBtn3->Name = "BitBtn3";
    BitBtn3->Caption = "< Back";
    BitBtn1 = new TButton(this, Panel4);
    BitBtn1->Name = "BitBtn1";
    BitBtn1->Caption = "Next >";
    BitBtn2 = new TButton(this, Panel4);
    BitBtn2->Name = "BitBtn2";
    BitBtn2->Caption = "Cancel";
    // All three buttons stay hidden until the preparing page finishes or GoToStep shows them.
    for (TButton* b : {BitBtn1, BitBtn2, BitBtn3}) b->Visible = false;
    FolderBrowser1 = new TFolderBrowser(this);
    FolderBrowser1->Title = "Select folder";
    // Used only in an unattended run (ParentPath set), where FormShow starts it instead of the
    // preparing page.
    Timer1 = new TTimer(this);
    Timer1->Enabled = false;
    Timer1->Interval = 300;
    for (TPanel* p : {Panel1, Panel2, Panel3}) SetPanelFlat(p);
    LayOut();

    OnShow = Bind(this, &TSetupMainForm::FormShow);
    OnClose = Bind(this, &TSetupMainForm::OnCloseEvent);
    PaintBox1->OnPaint = Bind(this, &TSetupMainForm::PaintBox1Paint);
    PaintBox2->OnPaint = Bind(this, &TSetupMainForm::PaintBox2Paint);
    BitBtn1->OnClick = Bind(this, &TSetupMainForm::BitBtn1Click);
    BitBtn2->OnClick = Bind(this, &TSetupMainForm::BitBtn2Click);
    BitBtn3->OnClick = Bind(this, &TSetupMainForm::BitBtn3Click);
    Timer1->OnTimer = Bind(this, &TSetupMainForm::Timer1Timer);

    // Start-up: the folder of the installer, then the command line and the package.
    SetupInfoFolder = InstallerFolder + "SetupInfo\\";
    if (Services().Ui) Services().Ui->ProcessMessages();
    SetupCommandLine line = ParseSetupCommandLine(SetupArguments);
    if (!line.Error.empty()) throw Exception(line.Error);
    // Only a child run passes its launcher window; an interactive run passes 0.
    if (RefuseUnusableStateFiles(line.Child ? line.LauncherWindow : 0)) throw SetupEnds{};
    // An interactive run asks for the language; cancelling the dialog ends the installer before
    // its window appears.
    if (!line.Child) {
        TfrmSelectLanguage dialog(nullptr);
        dialog.UseInstallerFolder = true;
        if (dialog.ShowModal() != mrOk) throw SetupEnds{};
        // The choice could not be written (reported): the installer ends before its window.
        if (RunFailed()) throw SetupEnds{};
        SelectedLanguage = SharedState::SetLanguage();
        if (WinFolderExists(LanguageFolder)) ConvertLanguageFile(SelectedLanguage, LanguageFolder, WindowsFolder);
        if (RunFailed()) throw SetupEnds{};
    } else {
        // A child run takes no language dialog; the launcher's window and SkipFinish come from its
        // command line.
        LauncherWindow = line.LauncherWindow;
        SkipFinish = line.SkipFinish;
    }
    ReadPackageDescription(*this, line.ParentIndex);
    if (LanguageInUse()) {
        OpenLanguageFile();
        Caption = ProductTitle + " " + SetupText("S_FormMessageSetup");
        BitBtn1->Caption = SetupText("S_FormMessageNext") + " >";
        BitBtn2->Caption = SetupText("S_FormMessageCancel");
        BitBtn3->Caption = "< " + SetupText("S_FormMessageBack");
    } else {
        Caption = ProductTitle + " Setup";
    }
    // Set last, so no page handler or SetTitles reaches a window whose construction could still
    // throw.
    SetupMainForm = this;
}

TSetupMainForm::~TSetupMainForm()
{
    if (SetupMainForm == this) SetupMainForm = nullptr;
}

// With 880 by 584, Panel4 starts at y 519. PaintBox2 is 880/3*2 = 586 wide at x 294, which puts
// Back at 374, Next at 514 and Cancel at 664. Panel3 is 591 by 464.
void TSetupMainForm::LayOut()
{
    int w = ClientWidth, h = ClientHeight;
    Panel1->SetBounds(0, 0, w, TitleHeight);
    PaintBox1->SetBounds(0, 0, w, TitleHeight);
    Image1->SetBounds(w - 140, 0, 73, 58);
    Label1->SetBounds(32, 10, w - 200, 16);
    Label2->SetBounds(46, 30, w - 200, 16);
    Panel4->SetBounds(0, h - ButtonPanelHeight, w, ButtonPanelHeight);
    int paintWidth = w / 3 * 2;
    PaintBox2->SetBounds(w - paintWidth, 0, paintWidth, ButtonPanelHeight);
    BitBtn3->SetBounds(PaintBox2->Left + 80, 20, 100, 30);
    BitBtn1->SetBounds(PaintBox2->Left + 220, 20, 100, 30);
    BitBtn2->SetBounds(PaintBox2->Left + 370, 20, 100, 30);
    Panel2->SetBounds(0, TitleHeight, SidePanelWidth, h - TitleHeight - ButtonPanelHeight);
    Image2->SetBounds(64, 14, 148, 396);
    Panel3->SetBounds(SidePanelWidth, TitleHeight, w - SidePanelWidth, h - TitleHeight - ButtonPanelHeight);
}

// The page becomes a child of Panel3 and fills it, overriding the client size that DesignPage gave
// it.
void TSetupMainForm::PlacePage(TForm* page)
{
    page->SetParentWindow(Panel3);
    page->SetBounds(0, 0, Panel3->Width, Panel3->Height);
}

void TSetupMainForm::BringToForeground() { BringToFront(); }

// The size is reset and the layout redone on every show. Step restarts at 1, matching the
// preparing and welcome pages.
void TSetupMainForm::FormShow(TObject*)
{
    ClientWidth = 880;
    ClientHeight = 584;
    LayOut();
    std::string background = SetupInfoFolder + "Background.bmp";
    // A package's Background.bmp, if present and readable, replaces the side picture.
    if (WinFileExists(background)) {
        try {
            Image2->Picture.LoadFromFile(HostPathOf(background));
        } catch (const Exception&) {
            // A picture that cannot be read keeps the designed side picture.
        }
    }
    Step = 1;
    Label1->Caption = SetupText("S_FormMessagePreparing...");
    Label2->Caption = SetupText("S_FormMessageTheInstallation...");
    BringToForeground();
    if (Services().Ui) Services().Ui->ProcessMessages();
    if (!ParentPath.empty()) {
        Timer1->Enabled = true;
    } else {
        PlacePage(frmPrepareForm);
        frmPrepareForm->Show();
    }
}

// Paints one-pixel columns from the start colour at the left edge to the end colour at the right.
void TSetupMainForm::PaintBox1Paint(TObject*, TCanvas& canvas)
{
    static const int start[3] = {118, 166, 254}, end[3] = {20, 70, 201};
    int w = PaintBox1->Width;
    for (int x = 0; x < w; ++x) canvas.FillRect(x, 0, x + 1, PaintBox1->Height, GradientColour(x, w, start, end));
}

// Row h-i-1 is filled from x = i to the right edge. The bottom row starts at 0 and the top row at
// h-1, giving a slanted left edge, and the colour runs from start at the bottom to end at the top.
void TSetupMainForm::PaintBox2Paint(TObject*, TCanvas& canvas)
{
    static const int start[3] = {107, 109, 112}, end[3] = {166, 169, 170};
    int h = PaintBox2->Height, w = PaintBox2->Width;
    for (int i = 0; i < h; ++i) canvas.FillRect(i, h - i - 1, w, h - i, GradientColour(i, h, start, end));
}

// Step moves first, so GoToStep acts on the step being entered.
void TSetupMainForm::BitBtn1Click(TObject*)
{
    ++Step;
    GoToStep("Next");
}

void TSetupMainForm::BitBtn3Click(TObject*)
{
    --Step;
    GoToStep("Back");
}

// Cancel closes through OnCloseEvent, so the question in FormCloseQuery still applies.
void TSetupMainForm::BitBtn2Click(TObject*) { Close(); }

// Unattended path: a one-shot timer that checks the installed version and then enters step 5
// directly, skipping pages 1 to 4. When the check fails, AbortSetup has run and nothing further
// happens here.
void TSetupMainForm::Timer1Timer(TObject*)
{
    Timer1->Enabled = false;
    BringToForeground();
    if (Services().Ui) Services().Ui->ProcessMessages();
    if (!CheckInstalledVersion()) return;
    if (Services().Ui) {
        Services().Ui->ProcessMessages();
        Services().Ui->Delay(10);
    }
    BringToForeground();
    Step = 5;
    GoToStep("Next");
}

// GoToStep and CopyPageEnded clear AskOnClose before their own closes, so only a user's close asks
// the question.
void TSetupMainForm::FormCloseQuery(TObject*, bool& canClose)
{
    canClose = true;
    if (!AskOnClose) return;
    std::string text = InsertAtMark(SetupText("S_FormMessageAreYou..."), ProductTitle);
    int answer = Application->MessageBox(text, SetupText("S_FormMessageInformation"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        canClose = false;
        return;
    }
    // For a child run, a confirmed close tells the launcher it was cancelled, then pumps messages
    // and waits 100 ms.
    if (LauncherWindow != 0) {
        PostToLauncher(LauncherWindow, LauncherCancelled);
        if (Services().Ui) {
            Services().Ui->ProcessMessages();
            Services().Ui->Delay(100);
        }
    }
}

// Joins the question and the closing work in one close handler. caNone keeps the window open when
// the answer is No.
void TSetupMainForm::OnCloseEvent(TObject* sender, TCloseAction& action)
{
    bool canClose = true;
    FormCloseQuery(sender, canClose);
    if (!canClose) {
        action = TCloseAction::caNone;
        return;
    }
    FormClose(sender, action);
}

void TSetupMainForm::FormClose(TObject*, TCloseAction&)
{
    // The window goes: from here it takes no input, so the pumping while KVFile.ini is rewritten
    // paints it and lets nothing in (a second close would take the entry out a second time).
    Enabled = false;
    EndSetupProcessId(LauncherWindow, true);
    SetACLs();
    // Drops the language file opened in the constructor.
    LanguageFile.reset();
}

void TSetupMainForm::SetACLs()
{
    // KVFile.ini keeps the rights it has: the file names the programs that the next installer
    // runs with administrator rights, so it is not opened to every user.
}

// A nonzero code from the check is passed to AbortSetup, and the false result stops the caller
// from advancing.
bool TSetupMainForm::CheckInstalledVersion()
{
    int code = ::CheckInstalledVersion(*this);
    if (code != 0) {
        AbortSetup(*this, code);
        return false;
    }
    BringToForeground();
    return true;
}

// The members forward to the free functions of the same names; the :: prefix keeps the member
// names from hiding them.
bool TSetupMainForm::CreateFolder(const std::string& folder, int attempts) { return ::CreateFolder(folder, attempts); }
bool TSetupMainForm::DeleteFolderTree(const std::string& folder) { return ::DeleteFolderTree(folder); }
std::string TSetupMainForm::GetLanguageString(const std::string& key, const std::string& entry)
{
    return ::GetLanguageString(key, entry);
}
