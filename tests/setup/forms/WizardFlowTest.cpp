// The wizard as real widgets under the offscreen platform: the pages walked by scripted answers,
// Back and Cancel, a folder that cannot be created, the texts of a language file, and the
// unattended install of a launcher, with the real installation engine on a one-file package.
#include <cstdlib>
#include <filesystem>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "../SetupSandbox.h"
#include "harness/ScriptedDialogs.h"
#include "setup/ConfirmForm.h"
#include "setup/CopyForm.h"
#include "setup/FinishForm.h"
#include "setup/LicenseForm.h"
#include "setup/LogoForm.h"
#include "setup/PrepareForm.h"
#include "setup/QtSetupUi.h"
#include "setup/SelectFolderForm.h"
#include "setup/SelectLanguage.h"
#include "setup/ShortCutForm.h"
#include "setup/WelcomeForm.h"
#include "setup/frmSetupMainform.h"
#include "setup/rules/SetupState.h"
#include "platform/file/AtomicFile.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SharedState.h"
#include "platform/vcl/IniFiles.h"

namespace fs = std::filesystem;

namespace {

class WizardSeam : public ScriptedDialogs {
public:
    std::string BrowseTo;   // host folder the user picks; empty cancels
    std::vector<FolderBrowseCall> Browsed;
    bool BrowseFolder(const FolderBrowseCall& call, std::string& folder) override
    {
        Browsed.push_back(call);
        if (BrowseTo.empty()) return false;
        folder = BrowseTo;
        return true;
    }
};

// A package "Tool" in the sandbox's drive D:, all forms created as the entry creates them.
class Wizard {
public:
    explicit Wizard(std::vector<std::string> args, const std::string& kvFile = "")
    {
        Services().Ui = &ui;
        Application->Title = "Setup";
        box.Write("D:\\SetupInfo\\Product.ini",
                  "[Product]\nCompany=Calivo Ltd\nPackageName=ToolPack\n[ToolPack]\nSetupTitle=Tool\nVersion=2.0\n"
                  "[Version]\nCheckVersion=20\n");
        box.Write("D:\\SetupInfo\\Tool_Setup.ini", "[Software]\nCategory=Tool\n[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\n"
                                                "[FileCopyList]\n1=Tool.exe;1;1\n");
        box.Write("D:\\Tool.exe", "program");
        if (!kvFile.empty()) box.Write("C:\\Windows\\KVFile.ini", kvFile);
        fs::create_directories(box.Host("C:\\Apps"));
        SetupArguments = std::move(args);
        SetSetupExitHandler([this](int code) { Exits.push_back(code); });
        seam.OnModal("frmSelectLanguage", [](TForm& f) { static_cast<TfrmSelectLanguage&>(f).BitBtn1->Click(); });
    }
    void Create()
    {
        new TSetupMainForm(nullptr);
        frmPrepareForm = new TfrmPrepareForm(nullptr);
        frmWelcomeForm = new TfrmWelcomeForm(nullptr);
        frmLicenseForm = new TfrmLicenseForm(nullptr);
        frmSelectFolderForm = new TfrmSelectFolderForm(nullptr);
        frmShortCutForm = new TfrmShortCutForm(nullptr);
        frmConfirmForm = new TfrmConfirmForm(nullptr);
        frmCopyForm = new TfrmCopyForm(nullptr);
        frmFinishForm = new TfrmFinishForm(nullptr);
        frmLogoForm = new TfrmLogoForm(nullptr);
    }
    ~Wizard()
    {
        DestroyForms();
        SetSetupExitHandler({});
        SetupArguments.clear();
    }
    // What a new start of the installer on the same computer finds: no forms, no state of this
    // run, the registry read again from its file.
    void StartAgain()
    {
        DestroyForms();
        ResetSetupState();
        GetSystemFolders();
        InstallerFolder = "D:\\";
        SetupInfoFolder = "D:\\SetupInfo\\";
        seam.Boxes.clear();
        box.Launcher.Posted.clear();
        Exits.clear();
    }
    void DestroyForms()
    {
        if (!SetupMainForm) return;
        // Pages first: they live in the main window's page panel.
        Free(frmLogoForm);
        Free(frmFinishForm);
        Free(frmCopyForm);
        Free(frmConfirmForm);
        Free(frmShortCutForm);
        Free(frmSelectFolderForm);
        Free(frmLicenseForm);
        Free(frmWelcomeForm);
        Free(frmPrepareForm);
        delete SetupMainForm;
    }
    template <class F>
    static void Free(F*& form)
    {
        delete form;
        form = nullptr;
    }
    TSetupMainForm& Main() { return *SetupMainForm; }
    // Shows the window and runs the preparing page's ten ticks.
    void Prepare()
    {
        Main().Show();
        for (int i = 0; i < 10 && frmPrepareForm->Timer1->Enabled; ++i) frmPrepareForm->Timer1Timer(frmPrepareForm);
    }
    void Next() { Main().BitBtn1->Click(); }
    // Accepts the agreement, takes `destination` and goes on from the program-folder page.
    void InstallInto(const std::string& destination)
    {
        Prepare();
        Next();
        frmLicenseForm->RadioButton1->Click();
        Next();
        frmSelectFolderForm->Label3->Caption = destination;
        Next();
        Next();
    }
    void Back() { Main().BitBtn3->Click(); }
    // Which page is shown in the page panel.
    std::string ShownPage()
    {
        std::string shown;
        for (TForm* f : std::initializer_list<TForm*>{frmPrepareForm, frmWelcomeForm, frmLicenseForm, frmSelectFolderForm,
                                                     frmShortCutForm, frmCopyForm, frmFinishForm})
            if (f->Visible && f->Parent() == Main().Panel3) shown += (shown.empty() ? "" : "+") + std::string(f->Name);
        return shown;
    }
    std::string Buttons()
    {
        std::string b;
        for (TButton* x : {Main().BitBtn3, Main().BitBtn1, Main().BitBtn2})
            if (x->Visible) b += "[" + std::string(x->Caption) + (x->Enabled ? "" : " (off)") + "]";
        return b;
    }
    void Screenshot(const std::string& name)
    {
        const char* folder = std::getenv("CALIVO_SCREENSHOTS");
        if (folder && *folder) Main().Widget()->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }

    SetupSandbox box;
    QtSetupUi ui;
    WizardSeam seam;
    std::vector<int> Exits;
};

TEST(WizardFlowTest, InteractiveInstallWalkedPageByPage)
{
    Wizard w({});
    w.Create();
    EXPECT_EQ(w.seam.Modals.size(), 1u);   // the language dialog, answered OK
    EXPECT_EQ(w.Main().Caption, "Tool Setup");
    w.Main().Show();
    EXPECT_EQ(w.ShownPage(), "frmPrepareForm");
    EXPECT_EQ(w.Main().Label1->Caption, "Preparing to install");
    // The pictures compiled into Setup: the package brings no Background.bmp.
    EXPECT_EQ(w.Main().Image2->Picture.Width(), 148);
    EXPECT_EQ(w.Main().Image2->Picture.Height(), 396);
    EXPECT_EQ(w.Main().Image1->Picture.Width(), 73);
    EXPECT_EQ(w.Main().Image1->Picture.Height(), 58);
    EXPECT_FALSE(w.Main().Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.Buttons(), "");
    w.Screenshot("preparing");
    for (int i = 0; i < 10; ++i) frmPrepareForm->Timer1Timer(frmPrepareForm);
    EXPECT_EQ(frmPrepareForm->lbPercent->Caption, "100%");
    EXPECT_FALSE(frmPrepareForm->Timer1->Enabled);
    EXPECT_EQ(SharedState::ClientPath("Tool"), "");
    EXPECT_EQ(KvFile().ReadInteger("SetupInfo", "SetupProcessID", 0), CurrentProcessId());

    // Welcome.
    EXPECT_EQ(w.ShownPage(), "frmWelcomeForm");
    EXPECT_EQ(w.Buttons(), "[Next >][Cancel]");
    EXPECT_EQ(w.Main().Label1->Caption, "Welcome");
    EXPECT_EQ(w.Main().Label2->Caption, "Welcome to the Installation Wizard .");
    EXPECT_EQ(frmWelcomeForm->Label1->Caption, "The Installation Wizard will allow you to modify, repair, or remove.");
    w.Screenshot("welcome");

    // Agreement: Next only while accepted; Back from the destination declines again.
    w.Next();
    EXPECT_EQ(w.ShownPage(), "frmLicenseForm");
    EXPECT_EQ(w.Buttons(), "[< Back][Next > (off)][Cancel]");
    EXPECT_EQ(frmLicenseForm->Memo1->Lines[0], "User License Agreement");
    frmLicenseForm->RadioButton1->Click();
    EXPECT_TRUE(w.Main().BitBtn1->Enabled);
    EXPECT_FALSE(frmLicenseForm->RadioButton2->Checked);
    w.Screenshot("agreement");
    w.Next();
    EXPECT_EQ(w.ShownPage(), "frmSelectFolderForm");
    EXPECT_EQ(frmSelectFolderForm->Label3->Caption, "C:\\Program Files");
    EXPECT_EQ(frmSelectFolderForm->Label1->Caption, "The Installation Wizard will install Tool in the following folder.");
    w.Back();
    EXPECT_EQ(w.ShownPage(), "frmLicenseForm");
    EXPECT_EQ(w.Buttons(), "[< Back][Next > (off)][Cancel]");
    EXPECT_TRUE(frmLicenseForm->RadioButton2->Checked);
    frmLicenseForm->RadioButton1->Click();
    w.Next();

    // Destination: Browse opens at the destination shown and picks C:\My Apps (a blank in the path).
    fs::create_directories(w.box.Host("C:\\My Apps"));
    w.seam.BrowseTo = w.box.Host("C:\\My Apps").string();
    frmSelectFolderForm->BitBtn1->Click();
    EXPECT_EQ(frmSelectFolderForm->Label3->Caption, "C:\\My Apps");
    EXPECT_EQ(w.Main().FolderBrowser1->Title, "SelectFolder");
    ASSERT_EQ(w.seam.Browsed.size(), 1u);
    EXPECT_EQ(w.seam.Browsed[0].Start, w.box.Host("C:\\Program Files").string());
    w.Screenshot("destination");

    // Program folder.
    w.Next();
    EXPECT_EQ(w.ShownPage(), "frmShortCutForm");
    EXPECT_EQ(InstallFolder, "C:\\My Apps\\");
    EXPECT_EQ(frmShortCutForm->Edit1->Text, "Tool");
    EXPECT_EQ(w.Main().Label1->Caption, "Select Shortcut Folder");
    frmShortCutForm->Edit1->Text = "Tool Icons";

    // Install: folders and records first, then the copy page runs the engine once.
    w.Next();
    EXPECT_EQ(w.ShownPage(), "frmCopyForm");
    EXPECT_EQ(w.Buttons(), "");
    EXPECT_EQ(w.Main().Label1->Caption, "Setup Status");
    EXPECT_EQ(frmCopyForm->Label2->Caption, "Tool is configuring your new software installation.");
    EXPECT_EQ(SharedState::ClientPath("Tool"), "C:\\My Apps;Tool");
    EXPECT_EQ(KvFile().ReadInteger("Tool", "CheckVersion", 0), 20);
    EXPECT_EQ(IniAt("C:\\My Apps\\Tool\\Setup.ini").ReadString("ClientPath", "Path", ""), "C:\\My Apps\\Tool");
    EXPECT_EQ(ProgramFolderName, "Tool Icons");
    EXPECT_FALSE(w.box.Exists("C:\\My Apps\\Tool\\Tool.exe"));
    frmCopyForm->Timer1Timer(frmCopyForm);
    EXPECT_TRUE(frmCopyForm->Installed());
    EXPECT_EQ(w.box.Read("C:\\My Apps\\Tool\\Tool.exe"), "program");
    EXPECT_EQ(IniAt("C:\\My Apps\\Tool\\Setup.ini").ReadString("FileCopyList", "1", ""), "Tool.exe;1;1");
    EXPECT_EQ(frmCopyForm->Label3->Caption, "Create Shortcut Entries");
    EXPECT_TRUE(w.Main().Enabled);

    // Finish.
    EXPECT_EQ(w.ShownPage(), "frmFinishForm");
    EXPECT_EQ(w.Buttons(), "[Finish]");
    EXPECT_EQ(w.Main().Step, 6);
    EXPECT_FALSE(frmFinishForm->Memo1->Visible);
    EXPECT_TRUE(w.Main().Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.Main().Widget()->isVisible());
    w.Screenshot("finish");
    w.Next();
    EXPECT_FALSE(w.Main().Visible);
    EXPECT_TRUE(w.seam.Boxes.empty()) << w.seam.BoxSummaries()[0];
    EXPECT_FALSE(KvFile().ValueExists("SetupInfo", "SetupProcessID"));
    EXPECT_TRUE(w.Exits.empty());
}

// From the Next that starts the install to the end of its sequence a close goes nowhere: the
// window manager's (a close event) and Alt+F4 that the window answers itself without one, queued
// as Next starts the install and given during the copy. No question stands over the running
// install, and the Finish page follows. Before it and on the Finish page a close asks as ever.
TEST(WizardFlowTest, ClosesDuringTheInstallGoNowhere)
{
    Wizard w({"1234", "Pass"});
    w.Create();
    QWidget* window = w.Main().Widget();
    auto queueCloses = [window] {
        QCoreApplication::postEvent(window, new QCloseEvent);
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier));
    };
    const std::string question = "Information: Are you sure you want to exit Installation Wizard for Tool ?(Y/N)";
    w.Prepare();
    w.Next();
    frmLicenseForm->RadioButton1->Click();
    w.Next();
    frmSelectFolderForm->Label3->Caption = "C:\\Apps";
    w.Next();
    ASSERT_EQ(w.ShownPage(), "frmShortCutForm");
    // On the page before: each close asks; No keeps the wizard.
    w.seam.QueueAnswer(IDNO);
    w.seam.QueueAnswer(IDNO);
    queueCloses();
    Application->ProcessMessages();
    EXPECT_EQ(w.seam.BoxSummaries(), (std::vector<std::string>{question, question}));

    // Closes queued as Next starts the install, and given while the copy pumps its messages.
    queueCloses();
    w.Next();
    Application->ProcessMessages();
    EXPECT_EQ(w.ShownPage(), "frmCopyForm");
    bool givenDuringCopy = false;
    QTimer duringCopy;
    QObject::connect(&duringCopy, &QTimer::timeout, [&] {
        if (givenDuringCopy || frmCopyForm->Timer1->Enabled) return;
        givenDuringCopy = true;
        QCloseEvent close;
        QCoreApplication::sendEvent(window, &close);
        QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
        QCoreApplication::sendEvent(window, &altF4);
    });
    duringCopy.start(0);
    frmCopyForm->Timer1Timer(frmCopyForm);
    duringCopy.stop();
    Application->ProcessMessages();
    EXPECT_TRUE(givenDuringCopy);
    EXPECT_EQ(w.seam.BoxSummaries().size(), 2u);
    EXPECT_TRUE(w.Main().Visible);
    EXPECT_EQ(w.ShownPage(), "frmFinishForm");
    EXPECT_EQ(w.Main().Step, 6);
    EXPECT_EQ(w.box.Read("C:\\Apps\\Tool\\Tool.exe"), "program");
    EXPECT_TRUE(w.box.Launcher.Posted.empty());

    // On the Finish page a close asks again.
    w.seam.QueueAnswer(IDNO);
    QCoreApplication::postEvent(window, new QCloseEvent);
    Application->ProcessMessages();
    EXPECT_EQ(w.seam.BoxSummaries().size(), 3u);
    EXPECT_TRUE(w.Main().Visible);
    w.Next();
    EXPECT_FALSE(w.Main().Visible);
    EXPECT_TRUE(w.Exits.empty());
}

TEST(WizardFlowTest, LanguageDialogCancelledEndsBeforeTheWindow)
{
    Wizard w({});
    w.seam.OnModal("frmSelectLanguage", [](TForm& f) { static_cast<TfrmSelectLanguage&>(f).BitBtn2->Click(); });
    EXPECT_THROW(w.Create(), SetupEnds);
    EXPECT_EQ(SetupMainForm, nullptr);
}

TEST(WizardFlowTest, CancelAsksAndTellsTheLauncher)
{
    Wizard w({"1234", "Pass"});
    w.Create();
    EXPECT_TRUE(w.seam.Modals.empty());   // child mode: no language dialog
    w.Prepare();
    w.seam.QueueAnswer(IDNO);
    w.Main().BitBtn2->Click();
    EXPECT_TRUE(w.Main().Visible);
    EXPECT_TRUE(w.box.Launcher.Posted.empty());
    w.seam.QueueAnswer(IDYES);
    w.Main().BitBtn2->Click();
    EXPECT_FALSE(w.Main().Visible);
    ASSERT_EQ(w.seam.Boxes.size(), 2u);
    EXPECT_EQ(w.seam.Boxes[1].Caption, "Information");
    EXPECT_EQ(w.seam.Boxes[1].Text, "Are you sure you want to exit Installation Wizard for Tool ?(Y/N)");
    EXPECT_EQ(w.seam.Boxes[1].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(w.box.Launcher.Posted, (std::vector<PostedMessage>{{1234, LauncherMessage, LauncherCancelled, 0}}));
    EXPECT_FALSE(KvFile().ValueExists("SetupInfo", "SetupProcessID"));
}

TEST(WizardFlowTest, AFolderThatCannotBeCreatedLetsTheUserGoBack)
{
    Wizard w({"1234", "Pass"});
    w.Create();
    w.InstallInto("C:\\Missing\\Deeper");
    ASSERT_EQ(w.seam.Boxes.size(), 1u);
    EXPECT_EQ(w.seam.Boxes[0].Text, "Can not create C:\\Missing\\Deeper\\Tool directory.\nNo such file or directory");
    EXPECT_EQ(w.box.Launcher.Posted, (std::vector<PostedMessage>{{1234, LauncherMessage, LauncherFailed, 0}}));
    EXPECT_EQ(w.Main().Step, 4);
    EXPECT_EQ(w.ShownPage(), "frmShortCutForm");
    EXPECT_EQ(w.Buttons(), "[< Back][Next >][Cancel]");
    EXPECT_TRUE(w.Main().Enabled);
    EXPECT_FALSE(KvFile().ValueExists("ClientPath", "Tool"));
    EXPECT_TRUE(RunFailed());
    // Back to the destination, a folder that is refused: the run still counts as failed.
    w.Back();
    frmSelectFolderForm->Label3->Caption = "C:\\A;B";
    w.Next();
    w.Next();
    EXPECT_EQ(w.seam.Boxes.size(), 2u);
    EXPECT_EQ(w.Main().Step, 4);
    EXPECT_TRUE(RunFailed());
    // Another folder, and on: the run that ends whole is no failed one (exit status 0).
    w.Back();
    EXPECT_EQ(w.ShownPage(), "frmSelectFolderForm");
    frmSelectFolderForm->Label3->Caption = "C:\\Apps";
    w.Next();
    w.Next();
    EXPECT_EQ(w.ShownPage(), "frmCopyForm");
    EXPECT_EQ(SharedState::ClientPath("Tool"), "C:\\Apps;Tool");
    frmCopyForm->Timer1Timer(frmCopyForm);
    EXPECT_EQ(w.ShownPage(), "frmFinishForm");
    EXPECT_FALSE(RunFailed());
}

// Every text of the pages from a language file; a key the file lacks gives an empty text.
TEST(WizardFlowTest, PagesInTheLanguageOfTheLanguageFile)
{
    const char* keys[] = {"S_FormMessageNext", "S_FormMessageCancel", "S_FormMessageBack", "S_FormMessagePreparing...",
                          "S_FormMessageTheInstallation...", "S_FormMessageSetupIs...", "S_FormMessageWelcome",
                          "S_FormMessageWelcoemTo...", "S_FormMessageTheInstallation2...", "S_FormMessageLicense2",
                          "S_FormMessageLicenseAgreement", "S_FormMessagePleaseRead...", "S_FormMessageLicense1",
                          "S_FormMessageLicense3", "S_FormMessageLicense4", "S_FormMessageLicense5", "S_FormMessageIAccept...",
                          "S_FormMessageIDoNotAccept...", "S_FormMessageChoose...", "S_FormMessageSelectFolder...",
                          "S_FormMessageToInstall...", "S_FormMessageDestination...", "S_FormMessageBrowse",
                          "S_FormMessageSelectShortcutFolder", "S_FormMessageSetFolder...", "S_FormMessageProgramFolder",
                          "S_FormMessageSetupWill2...", "S_FormMessageAfterThat...", "S_FormMessageAfterThat1...",
                          "S_FormMessageAfterThat2...", "S_FormMessageInstalling", "S_FormMessageIsConfigure...",
                          "S_FormMessageSetupStatus", "S_FormMessageInstallation2...", "S_FormMessageTheSetup...",
                          "S_FormMessageNowYou...", "S_FormMessageFinish"};
    std::string ini;
    for (const char* k : keys) ini += std::string("[") + k + "]\nString=<" + k + ">\n";
    // No "^" in the destination text: the title comes first.
    ini += "[S_FormMessageTheInstallation3...]\nString=<install>\n";
    Wizard w({"1234", "Pass"}, "[General]\nSetLanguage=German\n");
    w.box.Write("C:\\Windows\\MultiLanguage.ini", ini);
    w.Create();
    auto t = [](const char* key) { return "<" + std::string(key) + ">"; };
    EXPECT_EQ(w.Main().Caption, "Tool ");   // "S_FormMessageSetup" is missing
    EXPECT_EQ(w.Main().BitBtn1->Caption, t("S_FormMessageNext") + " >");
    EXPECT_EQ(w.Main().BitBtn3->Caption, "< " + t("S_FormMessageBack"));
    w.Main().Show();
    EXPECT_EQ(frmPrepareForm->GroupBox1->Caption, t("S_FormMessagePreparing...") + " ...");
    EXPECT_EQ(frmPrepareForm->Label1->Caption, t("S_FormMessageSetupIs..."));
    for (int i = 0; i < 10; ++i) frmPrepareForm->Timer1Timer(frmPrepareForm);
    EXPECT_EQ(frmWelcomeForm->Label1->Caption, t("S_FormMessageTheInstallation2...") + ".");
    EXPECT_EQ(frmWelcomeForm->Label2->Caption, t("S_FormMessageLicense2"));
    w.Next();
    EXPECT_EQ(frmLicenseForm->Memo1->Lines.Items(),
              (std::vector<std::string>{t("S_FormMessageLicense4"), " ", t("S_FormMessageLicense5"), " ", t("S_FormMessageLicense1"),
                                        " ", t("S_FormMessageLicense3"), " ", t("S_FormMessageLicense2")}));
    EXPECT_EQ(frmLicenseForm->RadioButton1->Caption, t("S_FormMessageIAccept..."));
    frmLicenseForm->RadioButton1->Click();
    w.Next();
    EXPECT_EQ(frmSelectFolderForm->Label1->Caption, "Tool<install>" + t("S_FormMessageToInstall..."));
    EXPECT_EQ(frmSelectFolderForm->BitBtn1->Caption, t("S_FormMessageBrowse"));
    EXPECT_EQ(w.Main().Label1->Caption, t("S_FormMessageChoose..."));
    w.Next();
    EXPECT_EQ(frmShortCutForm->Label1->Caption,
              t("S_FormMessageSetupWill2...") + "\n\n\n" + t("S_FormMessageAfterThat..."));
    EXPECT_EQ(frmShortCutForm->GroupBox1->Caption, t("S_FormMessageProgramFolder"));
    w.Screenshot("program-folder-language");
    frmSelectFolderForm->Label3->Caption = "C:\\Apps";
    w.Next();
    EXPECT_EQ(frmCopyForm->Label1->Caption, t("S_FormMessageInstalling"));
    EXPECT_EQ(frmCopyForm->Label2->Caption, "Tool " + t("S_FormMessageIsConfigure..."));
    frmCopyForm->Timer1Timer(frmCopyForm);
    EXPECT_EQ(frmFinishForm->Label1->Caption, t("S_FormMessageInstallation2..."));
    EXPECT_EQ(frmFinishForm->Label3->Caption, t("S_FormMessageNowYou..."));
    EXPECT_EQ(w.Main().BitBtn1->Caption, t("S_FormMessageFinish"));
}

TEST(WizardFlowTest, UnattendedInstallUnderALauncher)
{
    Wizard w({"1234", "3", "1"}, "[ClientPath]\nHost=C:\\Apps;Host\n");
    w.box.Write("D:\\SetupWizard.ini", "[Parent Path]\n3=Host\n");
    w.Create();
    EXPECT_EQ(w.Main().ParentPath, "C:\\Apps\\");
    EXPECT_EQ(w.Main().SkipFinish, 1);
    w.Main().Show();
    EXPECT_TRUE(w.Main().Timer1->Enabled);
    EXPECT_EQ(w.ShownPage(), "");
    w.Main().Timer1Timer(&w.Main());
    EXPECT_EQ(w.ShownPage(), "frmCopyForm");
    EXPECT_EQ(ProgramFolderName, "Tool");
    frmCopyForm->Timer1Timer(frmCopyForm);
    EXPECT_EQ(w.box.Read("C:\\Apps\\Tool\\Tool.exe"), "program");
    EXPECT_FALSE(w.Main().Visible);   // no Finish page: the wizard ended
    EXPECT_TRUE(w.seam.Boxes.empty());
    EXPECT_TRUE(w.box.Launcher.Posted.empty());
    EXPECT_EQ(SharedState::ClientPath("Tool"), "C:\\Apps;Tool");
}

TEST(WizardFlowTest, UnattendedInstallEndsWhenTheProductFolderCannotBeCreated)
{
    Wizard w({"1234", "3", "1"}, "[ClientPath]\nHost=C:\\Apps;Host\n");
    w.box.Write("D:\\SetupWizard.ini", "[Parent Path]\n3=Host\n");
    w.box.Write("C:\\Apps\\Tool", "a file where the product folder would go");
    w.Create();
    w.Main().Show();
    w.Main().Timer1Timer(&w.Main());
    EXPECT_FALSE(w.Main().Visible);
    EXPECT_EQ(w.seam.BoxSummaries(), std::vector<std::string>{"Setup: Can not create C:\\Apps\\Tool directory.\nFile exists"});
    EXPECT_EQ(w.box.Launcher.Posted, (std::vector<PostedMessage>{{1234, LauncherMessage, LauncherFailed, 0}}));
    EXPECT_FALSE(KvFile().ValueExists("ClientPath", "Tool"));
    EXPECT_FALSE(KvFile().ValueExists("SetupInfo", "SetupProcessID"));
}

// A package whose install makes every kind of write: folders, copies, KVFile.ini, Setup.ini, the
// registry's keys and values, shortcuts and the language value.
const std::string kEveryKindOfWrite =
    "[Software]\nCategory=Tool\n[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\n"
    "[FileCopyList]\n1=Tool.exe;1;1\n2=Readme.txt;1;1\n"
    "[RegistryList]\n1=2;Software\\Vendor\\Tool;Name;3;Hello\n[UnRegistryList]\n1=2;Software\\Vendor\\Tool;Stale;\n"
    "[ProgramShortCut]\n1=Tool.exe;Tool;Docs;;1\n[DesktopShortCut]\n1=Tool.exe;Tool Desk;;;1\n";

// A disk that fills up at any one write of an unattended install, each write in turn (and every
// write after it fails too, as on a full disk): the folders, the copies, KVFile.ini, Setup.ini,
// the registry's keys and values, the shortcuts and the language value. Whichever it is, a box
// names what failed and says why, the launcher is told 10 once, the run ends failed, and the
// running installer's entry is gone. Started again on the freed disk, the same package installs
// whole without a word.
TEST(WizardFlowTest, ADiskThatFillsUpAtAnyWriteIsReportedAndTheRerunInstallsWhole)
{
    struct NoFaultAfter {
        ~NoFaultAfter() { SetNthFileWriteFailureForTests(0); }
    } noFaultAfter;
    const std::string lists = kEveryKindOfWrite;
    auto install = [](Wizard& w) {
        w.Create();
        w.Main().Show();
        w.Main().Timer1Timer(&w.Main());
        if (w.ShownPage() == "frmCopyForm") frmCopyForm->Timer1Timer(frmCopyForm);
    };
    auto boxes = [](Wizard& w) {
        std::string all;
        for (const std::string& b : w.seam.BoxSummaries()) all += b + "\n";
        return all;
    };
    auto installedWhole = [](Wizard& w) {
        EXPECT_EQ(w.box.Read("C:\\Apps\\Tool\\Tool.exe"), std::string(1024, 'T'));
        EXPECT_EQ(w.box.Read("C:\\Apps\\Tool\\Readme.txt"), "read me");
        EXPECT_EQ(SharedState::ClientPath("Tool"), "C:\\Apps;Tool");
        EXPECT_EQ(SharedState::CheckVersion("Tool"), 20);
        EXPECT_FALSE(KvFile().ValueExists("SetupInfo", "SetupProcessID"));
        TIniFile record = IniAt("C:\\Apps\\Tool\\Setup.ini");
        EXPECT_EQ(record.ReadSectionValues("FileCopyList"),
                  (std::vector<std::pair<std::string, std::string>>{{"1", "Tool.exe;1;1"}, {"2", "Readme.txt;1;1"}}));
        EXPECT_EQ(record.ReadString("RegistryList", "1", ""), "2;Software\\Vendor\\Tool;Name;3;Hello");
        EXPECT_EQ(record.ReadString("DesktopShortCut", "1", ""), "Tool.exe;Tool Desk;;;1");
        EXPECT_TRUE(w.box.Exists("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tool\\Docs\\Tool.lnk"));
        EXPECT_TRUE(w.box.Exists("C:\\Users\\Public\\Desktop\\Tool Desk.lnk"));
        RegistryStore saved(w.box.Root() / "registry.reg");
        const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool";
        auto value = [&](RegRoot root, const std::string& key, const std::string& name) {
            auto v = saved.QueryValue(root, key, name);
            return v ? v->Text() : std::string("(none)");
        };
        EXPECT_EQ(value(RegRoot::LocalMachine, uninstall, "UninstallString"), "C:\\Apps\\Tool\\UnInstall.exe");
        EXPECT_EQ(value(RegRoot::CurrentUser, "Software\\Vendor\\Tool", "Name"), "Hello");
        EXPECT_TRUE(saved.QueryValue(RegRoot::CurrentUser, "Software\\Glyphwork", "MultiLanguage"));
    };
    long long n = 1;
    for (;; ++n) {
        SCOPED_TRACE("the disk fills up at write " + std::to_string(n));
        Wizard w({"1234", "3", "1"}, "[ClientPath]\nHost=C:\\Apps;Host\n");
        w.box.Write("D:\\SetupWizard.ini", "[Parent Path]\n3=Host\n");
        w.box.Write("D:\\SetupInfo\\Tool_Setup.ini", lists);
        w.box.Write("D:\\Tool.exe", std::string(1024, 'T'));
        w.box.Write("D:\\Readme.txt", "read me");
        auto registry = std::make_unique<RegistryStore>(w.box.Root() / "registry.reg");
        Services().Registry = registry.get();

        SetNthFileWriteFailureForTests(n);
        install(w);
        const long long writes = FileWritesForTests();
        SetNthFileWriteFailureForTests(0);
        if (!RunFailed()) {
            // Past the last write, or at the last one: taking the running installer's entry out
            // again, which the space kept aside for it carries.
            EXPECT_LE(writes, n);
            EXPECT_EQ(boxes(w), "");
            EXPECT_TRUE(w.box.Launcher.Posted.empty());
            installedWhole(w);
            Services().Registry = &w.box.Registry;
            break;
        }
        EXPECT_NE(boxes(w).find("No space left on device"), std::string::npos) << boxes(w);
        EXPECT_EQ(w.box.Launcher.Posted, (std::vector<PostedMessage>{{1234, LauncherMessage, LauncherFailed, 0}}));
        EXPECT_FALSE(w.ShownPage() == "frmFinishForm");
        EXPECT_FALSE(KvFile().ValueExists("SetupInfo", "SetupProcessID")) << w.box.Read("C:\\Windows\\KVFile.ini");
        for (const auto& e : fs::directory_iterator(w.box.Host("C:\\Windows")))
            EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();

        // The disk freed, the installer started again.
        w.StartAgain();
        registry = std::make_unique<RegistryStore>(w.box.Root() / "registry.reg");
        Services().Registry = registry.get();
        install(w);
        EXPECT_EQ(boxes(w), "");
        EXPECT_TRUE(w.box.Launcher.Posted.empty());
        EXPECT_FALSE(RunFailed());
        installedWhole(w);
        Services().Registry = &w.box.Registry;
    }
    // Every kind of write was among them.
    EXPECT_GT(n, 25);
}

// A folder that cannot be synced after any one whole-file rewrite of an unattended install
// (KVFile.ini, Setup.ini, the registry, a shortcut, the language value), each in turn: that file
// is not known to be on the disk, so the write failed: a box says why, the launcher is told 10
// once and the run ends failed (exit status 1).
TEST(WizardFlowTest, AFolderSyncThatFailsAfterAnyRewriteEndsTheInstallFailed)
{
    struct NoFaultAfter {
        ~NoFaultAfter() { SetNthFolderSyncFailureForTests(0); }
    } noFaultAfter;
    std::string allBoxes;
    for (long long n = 1;; ++n) {
        SCOPED_TRACE("the folder sync after rewrite " + std::to_string(n) + " fails");
        Wizard w({"1234", "3", "1"}, "[ClientPath]\nHost=C:\\Apps;Host\n");
        w.box.Write("D:\\SetupWizard.ini", "[Parent Path]\n3=Host\n");
        w.box.Write("D:\\SetupInfo\\Tool_Setup.ini", kEveryKindOfWrite);
        w.box.Write("D:\\Readme.txt", "read me");
        auto registry = std::make_unique<RegistryStore>(w.box.Root() / "registry.reg");
        Services().Registry = registry.get();
        w.Create();
        SetNthFolderSyncFailureForTests(n);
        w.Main().Show();
        w.Main().Timer1Timer(&w.Main());
        if (w.ShownPage() == "frmCopyForm") frmCopyForm->Timer1Timer(frmCopyForm);
        const long long syncs = FolderSyncsForTests();
        SetNthFolderSyncFailureForTests(0);
        Services().Registry = &w.box.Registry;
        std::string boxes;
        for (const std::string& b : w.seam.BoxSummaries()) boxes += b + "\n";
        if (syncs < n) {
            EXPECT_FALSE(RunFailed());
            EXPECT_EQ(boxes, "");
            break;
        }
        EXPECT_TRUE(RunFailed());
        EXPECT_NE(boxes.find("Input/output error"), std::string::npos) << boxes;
        EXPECT_EQ(w.box.Launcher.Posted, (std::vector<PostedMessage>{{1234, LauncherMessage, LauncherFailed, 0}}));
        EXPECT_FALSE(w.ShownPage() == "frmFinishForm");
        // The entry goes with the section it made, also when its own write failed only after the
        // file was replaced.
        EXPECT_FALSE(KvFile().SectionExists("SetupInfo")) << w.box.Read("C:\\Windows\\KVFile.ini");
        allBoxes += boxes;
    }
    // Every kind of rewrite was among them.
    for (const char* file : {"KVFile.ini", "Setup.ini", "registry.reg", ".lnk"})
        EXPECT_NE(allBoxes.find(file), std::string::npos) << file;
}

// The wizard whose copy page meets a full disk: the box says what and why, and the wizard ends
// without the Finish page (which would call the installation complete) and without the language
// index of a finished installation.
TEST(WizardFlowTest, AFailedWriteOnTheCopyPageEndsTheWizardWithoutTheFinishPage)
{
    struct NoFaultAfter {
        ~NoFaultAfter() { SetNthFileWriteFailureForTests(0); }
    } noFaultAfter;
    Wizard w({"1234", "Pass"});
    w.Create();
    w.InstallInto("C:\\Apps");
    ASSERT_EQ(w.ShownPage(), "frmCopyForm");
    SetNthFileWriteFailureForTests(2);   // the record's folder table is written, then the disk is full
    frmCopyForm->Timer1Timer(frmCopyForm);
    SetNthFileWriteFailureForTests(0);
    EXPECT_FALSE(frmCopyForm->Installed());
    EXPECT_EQ(w.seam.BoxSummaries(), (std::vector<std::string>{
                                         "Setup: Copy file ToolPack fail, please reinstall after restart the computer !!\n"
                                         "C:\\Apps\\Tool\\Tool.exe: No space left on device"}));
    EXPECT_EQ(w.box.Launcher.Posted, (std::vector<PostedMessage>{{1234, LauncherMessage, LauncherFailed, 0}}));
    EXPECT_FALSE(frmFinishForm->Visible);
    EXPECT_FALSE(w.Main().Visible);
    EXPECT_TRUE(RunFailed());
    EXPECT_FALSE(w.box.Registry.KeyExists(RegRoot::CurrentUser, "Software\\Glyphwork"));
    EXPECT_FALSE(KvFile().ValueExists("SetupInfo", "SetupProcessID"));
}

TEST(WizardFlowTest, ReleaseNoteInAnImmediateSubfolder)
{
    Wizard w({"1234", "Pass"});
    w.Create();
    w.box.Write("D:\\ReleaseNote.txt", "top level");
    EXPECT_FALSE(frmFinishForm->FindReleaseNote("D:", "ReleaseNote.txt"));
    w.box.Write("D:\\Notes\\ReleaseNote.txt", "Version 2.0\nFixed things");
    EXPECT_EQ(frmFinishForm->FindReleaseNote("D:", "ReleaseNote.txt"), std::optional<std::string>("D:\\Notes\\ReleaseNote.txt"));
    frmFinishForm->FormShow(frmFinishForm);
    EXPECT_TRUE(frmFinishForm->Memo1->Visible);
    EXPECT_TRUE(frmFinishForm->Label4->Visible);
    EXPECT_EQ(frmFinishForm->Memo1->Lines.Items(), (std::vector<std::string>{"Version 2.0", "Fixed things"}));
}

TEST(WizardFlowTest, APackagesBackgroundReplacesTheSidePicture)
{
    Wizard w({"1234", "Pass"});
    QImage background(148, 396, QImage::Format_RGB32);
    background.fill(QColor(10, 200, 30));
    ASSERT_TRUE(background.save(QString::fromStdString(w.box.Host("D:\\SetupInfo").string() + "/Background.bmp"), "BMP"));
    w.Create();
    w.Main().Show();
    const TBitmap& side = w.Main().Image2->Picture.Bitmap();
    ASSERT_EQ(side.Width(), 148);
    const uint8_t* pixel = side.ScanLine(200) + 4 * 70;
    EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}), (std::vector<int>{30, 200, 10}));   // blue, green, red
}

TEST(WizardFlowTest, GradientsFromStartToEnd)
{
    const int start[3] = {118, 166, 254}, end[3] = {20, 70, 201};
    EXPECT_EQ(GradientColour(0, 100, start, end), TColor(118 | 166 << 8 | 254 << 16));
    EXPECT_EQ(GradientColour(50, 100, start, end), TColor(69 | 118 << 8 | 227 << 16));
}

} // namespace
