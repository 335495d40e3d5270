#pragma once
// The installer's main window: a title panel, a side picture, the panel that hosts the wizard
// pages and the Next, Cancel and Back buttons, with the step machine behind them.
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "setup/FolderBrowser.h"
#include "setup/rules/WizardState.h"

// The installer's positional command-line arguments (launcher window, parent-path index or
// "Pass", skip-finish flag), without the program name; set by the entry before the window.
extern std::vector<std::string> SetupArguments;

// Thrown by the constructor when the installer ends before its window (language dialog
// cancelled): the entry then ends with exit code 0.
struct SetupEnds {};

class TSetupMainForm : public TForm, public SetupWizardState {
public:
    explicit TSetupMainForm(TComponent* owner);
    ~TSetupMainForm() override;

    TPanel* Panel1;
    TPaintBox* PaintBox1;
    TImage* Image1;
    TLabel* Label1;
    TLabel* Label2;
    TPanel* Panel2;
    TImage* Image2;
    TPanel* Panel3;
    TListBox* ListBox1;
    TPanel* Panel4;
    TPaintBox* PaintBox2;
    TButton* BitBtn1;   // Next
    TButton* BitBtn2;   // Cancel
    TButton* BitBtn3;   // Back
    TFolderBrowser* FolderBrowser1;
    TTimer* Timer1;

    void FormShow(TObject* sender);
    void PaintBox1Paint(TObject* sender, TCanvas& canvas);
    void PaintBox2Paint(TObject* sender, TCanvas& canvas);
    void BitBtn1Click(TObject* sender);
    void BitBtn2Click(TObject* sender);
    void BitBtn3Click(TObject* sender);
    void Timer1Timer(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormClose(TObject* sender, TCloseAction& action);
    void SetACLs();

    void GoToStep(const std::string& direction);
    // The pre-install check; false when it ended the installer (only tests see the return).
    bool CheckInstalledVersion();
    bool RemoveOldVersion() { return ::RemoveOldVersion(*this); }
    bool CreateFolder(const std::string& folder, int attempts);
    bool DeleteFolderTree(const std::string& folder);
    std::string GetLanguageString(const std::string& key, const std::string& entry);

    // Places a wizard page into the page panel, filling it.
    void PlacePage(TForm* page);
    void BringToForeground();

    // The copy page's hand-over: the Finish page, or the end of the wizard with SkipFinish or
    // after a failure.
    void CopyPageEnded(bool installed);

private:
    void LayOut();
    void WireCopyPage();
    void OnCloseEvent(TObject* sender, TCloseAction& action);
};

extern TSetupMainForm* SetupMainForm;

// Gradient colour of column (or row) x of w: (end * x + start * (w - x)) / w per channel.
TColor GradientColour(int x, int w, const int start[3], const int end[3]);
