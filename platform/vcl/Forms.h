#pragma once
// Forms, the application object and the one seam through which every modal interaction passes
// (message boxes, file dialogs, modal forms, folder browsing). The program shows real Qt dialogs;
// tests install a seam that answers them and records what was shown.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

// Message box flags and results, with the values of the Windows API.
constexpr int MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
              MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
constexpr int MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
              MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
              MB_ICONINFORMATION = 0x40;
constexpr int MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_APPLMODAL = 0x0,
              MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                       mrIgnore = 5, mrYes = 6, mrNo = 7;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

class TForm;
class TMainMenu;

struct MessageBoxCall {
    std::string Text;
    std::string Caption;
    int Flags = 0;
    bool HasOwner = false;
    HWND Owner = nullptr;   // the owner window when the caller named one
};

struct FileDialogCall {
    bool Save = false;
    std::string Title;
    std::string Filter;       // class library form: "Description|*.ext|Description|*.ext"
    int FilterIndex = 1;
    std::string InitialDir;
    std::string FileName;     // proposed name
    std::string DefaultExt;
};

// The folder dialog: a tree of folders below the given roots, a title above it and, optionally, a
// status line. Paths are host paths.
struct FolderBrowseCall {
    std::string Title;
    // The top items of the tree as (name shown, host folder); the user moves only below them.
    // Without roots the dialog shows the whole file system.
    std::vector<std::pair<std::string, std::string>> Roots;
    std::string Start;         // the folder selected when the dialog opens; empty: none
    bool StatusLine = false;
    // Called whenever the selection moves to a folder: it may set enableOk to 0 or 1 (it arrives
    // as -1: leave OK as it is) and statusText (it arrives empty: leave the status line).
    std::function<void(const std::string& folder, int& enableOk, std::string& statusText)> OnSelectionChange;
};

class ModalSeam {
public:
    virtual ~ModalSeam() = default;
    virtual int MessageBox(const MessageBoxCall& call) = 0;
    // Returns true with the chosen path, false when the user cancelled.
    virtual bool FileDialog(const FileDialogCall& call, std::string& chosen) = 0;
    // Runs a form modally and returns its modal result.
    virtual TModalResult ShowModal(TForm* form) = 0;
    // Returns true with the chosen folder, false when the user cancelled.
    virtual bool BrowseFolder(const FolderBrowseCall& call, std::string& folder) = 0;
    // Called as a box, dialog or modal form is asked for, before the layer takes in what the user
    // did until then (see CurrentModalSeam). The real dialogs have nothing to do here; a test's
    // seam may deliver there what the window system would have delivered just before the box.
    virtual void Asked() {}
};

// The seam in force; SetModalSeam(nullptr) restores the real dialogs. Called as each modal
// interaction is asked for: what the user did before it is handled first, and while the program
// closes (or a modal form waits to close) a seam that answers as a user who cancels, showing nothing.
ModalSeam& CurrentModalSeam();
void SetModalSeam(ModalSeam* seam);

// Windows API message box: `owner` null means no owner window.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, int flags);

enum class TPosition { poDesigned, poScreenCenter, poDesktopCenter, poMainFormCenter };
enum class TFormStyle { fsNormal, fsStayOnTop };
// bsSingle and bsDialog keep the window's size; bsDialog offers no minimise or maximise box.
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
// The boxes of the title bar. Without biSystemMenu there are none, the close box included.
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    QWidget* ClientWidget() const override { return client_; }

    Property<std::string> Caption;
    Property<TModalResult> ModalResult;
    Property<int> ClientWidth, ClientHeight;
    // fsStayOnTop keeps the window above the other windows of the desktop.
    Property<TFormStyle> FormStyle;
    TPosition Position = TPosition::poDesigned;
    // Applied when the form is shown, as the class library creates its window then.
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;

    TNotifyEvent OnCreate, OnShow;
    TCloseEvent OnClose;

    // Attaches a main menu above the client area.
    void SetMenu(TMainMenu* menu);
    TMainMenu* Menu() const { return menu_; }

    void Show();
    void Close();
    TModalResult ShowModal();
    bool IsModal() const { return modal_; }
    // A modal form the user (or code) closed while it was busy: from the close until its modal
    // run ends. The command it runs stops at its next request, and what the command would still
    // show (boxes, dialogs) is answered as a user who cancels it would, as while the program closes.
    bool CloseRequested() const { return closeRequested_; }
    // While a form refuses the user's input, keys, clicks and the wheel in its window (and in the
    // drop-downs of its lists) go nowhere, the close by keyboard (Alt+F4) excepted: a window busy
    // with a command keeps its looks, its enabled state and the control that has its keyboard,
    // and can still be closed.
    void RefuseUserInput(bool refuse);
    // Draws the shown window now, as the class library's Update paints at once: the window system
    // is given the window (waiting, a second at most, until it shows it), the window gets the
    // keyboard unless a modal one is in front, and its face is painted and sent. A command that
    // blocks on a request next leaves the window drawn, not with what lay beneath it.
    void Update();
    // Runs OnCreate; forms call it at the end of their constructor, as the resource loader does.
    void DoCreate() { Fire(OnCreate, this); }

    // The steps of a modal run, for the seams: begin (shows the form), finished?, end (runs the
    // close handlers, hides the form and gives the result).
    void ModalBegin();
    bool ModalFinished() const { return modalResult_ != mrNone || !visible_; }
    TModalResult ModalEnd();

    // Called by the window's close box.
    void CloseBoxPressed();

protected:
    void VisibleChanged(bool visible) override;
    void ApplyBounds(int left, int top, int width, int height) override;
    // A disabled form refuses the user's input but paints as before, as in the class library;
    // its controls keep their own enabled state.
    void ApplyEnabled(bool enabled) override;
    bool EnabledState() const override { return enabled_; }

private:
    TCloseAction RunCloseHandlers();
    bool FixedSize() const;
    void ApplyWindowFlags();
    void Centre();
    void KeepOnScreen();
    void PlaceClientArea() const;
    void FocusFirstControl();
    QWidget* client_;
    TMainMenu* menu_ = nullptr;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TModalResult modalResult_ = mrNone;
    void SetCloseRequested(bool requested);
    bool modal_ = false;
    bool closeRequested_ = false;
    bool enabled_ = true;
};

class TApplication : public TObject {
public:
    TApplication();
    Property<std::string> Title;

    void Initialize() {}
    template <class F>
    void CreateForm(F*& ref)
    {
        ref = new F(nullptr);
        forms_.push_back(ref);
        if (!mainForm_) mainForm_ = ref;
    }
    TForm* MainForm() const { return mainForm_; }
    // Shows the main form and runs the message loop until it closes.
    void Run();
    // From here on no event loop runs: like BeginClosing, every modal interaction is answered at
    // once as a user who cancels it would, and nothing is shown.
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    // Brings the program's minimised windows back to their size and place, as the Windows
    // application's Restore does.
    void Restore();
    // Handles events as they arrive for at most `ms` milliseconds, sleeping while none come.
    void WaitForEvents(int ms);
    // The message box with the main window as owner.
    int MessageBox(const std::string& text, const std::string& caption, int flags);
    // Shows what a handler threw; an EAbort shows nothing.
    void ShowException(const std::exception& e);
    // The program is closing and only waits for the command in progress to unwind: from now on
    // every modal interaction (message box, file dialog, modal form, folder dialog) is answered
    // at once as a user who cancels it would, and nothing is shown.
    void BeginClosing() { closing_ = true; }
    bool Closing() const { return closing_; }
    // A modal form waits for its command to unwind before it closes (TForm::CloseRequested):
    // its modal interactions are answered as while the program closes.
    bool ModalFormClosing() const;
    // Deletes the forms in reverse order of creation (end of the run, and between tests).
    void DestroyForms();

private:
    std::string title_;
    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool closing_ = false;
};

extern TApplication* Application;
// Creates the Qt application object once (tests and the program both call it).
void InitWidgetToolkit(int& argc, char** argv);
// True when a widget application exists and the caller runs on its thread: the only state in
// which code loaded into someone else's process may create or free widgets.
bool WidgetToolkitReady();
