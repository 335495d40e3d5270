// The installer's own entry, played by a scripted user: the test that starts this program reads
// what the user saw (one line per page and per message box on standard output) and what the
// installer left in the sandbox. It is Setup itself, with the modal seam answering from the
// environment and a timer pressing the buttons a user would press:
//   CALIVO_WALK_ANSWERS   answers to the message boxes in order: yes, no, ok, cancel (then the
//                         first button)
//   CALIVO_WALK_LANGUAGE  "cancel" cancels the language dialog (else OK)
//   CALIVO_WALK_BROWSE    host folder the destination page's Browse picks
//   CALIVO_WALK_CANCEL    page name on which the user presses Cancel instead of Next; after an
//                         "Error" box (a refused package) the user cancels on whatever page shows
//   CALIVO_WALK_KEYS      "1": the user works by keyboard alone (Enter and Escape in the language
//                         dialog, Tab, the arrow keys and Enter on the pages), each key sent to
//                         the widget that has the keyboard
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "platform/vcl/Forms.h"
#include "setup/CopyForm.h"
#include "setup/FinishForm.h"
#include "setup/LicenseForm.h"
#include "setup/PrepareForm.h"
#include "setup/SelectFolderForm.h"
#include "setup/SelectLanguage.h"
#include "setup/SetupMain.h"
#include "setup/ShortCutForm.h"
#include "setup/WelcomeForm.h"
#include "setup/frmSetupMainform.h"

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool ByKeyboard() { return Env("CALIVO_WALK_KEYS") == "1"; }

// Set by an "Error" box: the user who was told the package cannot be installed gives up rather
// than pressing Next on the same page for ever.
bool toldOfAnError = false;

bool CancelsOn(const std::string& page) { return toldOfAnError || page == Env("CALIVO_WALK_CANCEL"); }

// A key pressed and released at the widget that has the keyboard, as the window system delivers it.
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int i = 0; i < 200 && !QApplication::focusWidget(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        QWidget* active = QApplication::activeWindow();
        Say("NO KEYBOARD " + (active ? active->objectName().toStdString() + "/" + active->windowTitle().toStdString() : std::string("(no active window)")));
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    if (QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

// Presses Tab until the control has the keyboard; false when it never gets it.
bool TabTo(TWinControl* control)
{
    for (int i = 0; i < 12 && !control->Focused(); ++i) Key(Qt::Key_Tab);
    return control->Focused();
}

class WalkSeam : public ModalSeam {
public:
    WalkSeam()
    {
        std::stringstream in(Env("CALIVO_WALK_ANSWERS"));
        for (std::string a; std::getline(in, a, ',');)
            answers_.push_back(a == "yes" ? IDYES : a == "no" ? IDNO : a == "cancel" ? IDCANCEL : IDOK);
    }
    int MessageBox(const MessageBoxCall& call) override
    {
        std::string text = call.Text;
        for (char& c : text)
            if (c == '\n') c = ' ';
        Say("BOX " + call.Caption + "|" + text);
        if (call.Caption == "Error") toldOfAnError = true;
        if (!answers_.empty()) {
            int a = answers_.front();
            answers_.pop_front();
            return a;
        }
        return (call.Flags & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
    bool FileDialog(const FileDialogCall&, std::string&) override { return false; }
    TModalResult ShowModal(TForm* form) override
    {
        Say("MODAL " + std::string(form->Name));
        form->ModalBegin();
        const bool cancel = Env("CALIVO_WALK_LANGUAGE") == "cancel";
        if (auto* language = dynamic_cast<TfrmSelectLanguage*>(form)) {
            if (ByKeyboard()) Key(cancel ? Qt::Key_Escape : Qt::Key_Return);   // the keyboard is on the list
            else if (cancel) language->BitBtn2->Click();
            else language->BitBtn1->Click();
            if (!form->ModalFinished()) {
                Say("LANGUAGE DIALOG STAYS");
                form->ModalResult = mrCancel;
            }
        } else {
            form->ModalResult = mrCancel;
        }
        return form->ModalEnd();
    }
    bool BrowseFolder(const FolderBrowseCall&, std::string& folder) override
    {
        folder = Env("CALIVO_WALK_BROWSE");
        return !folder.empty();
    }

private:
    std::deque<int> answers_;
};

std::string ShownPage()
{
    if (!SetupMainForm) return "";
    for (TForm* f : std::initializer_list<TForm*>{frmPrepareForm, frmWelcomeForm, frmLicenseForm, frmSelectFolderForm,
                                                 frmShortCutForm, frmCopyForm, frmFinishForm})
        if (f && f->Visible && f->Parent() == SetupMainForm->Panel3) return f->Name;
    return "";
}

// The same step by keyboard: on the licence page Shift+Tab from the buttons reaches the checked
// "do not accept" and Up moves the check to "accept"; then Tab to the button and Enter.
void PlayByKeyboard(TSetupMainForm* main, const std::string& page)
{
    TButton* button = main->BitBtn1;
    if (CancelsOn(page) && main->BitBtn2->Visible) {
        button = main->BitBtn2;
    } else if (page == "frmLicenseForm" && !frmLicenseForm->RadioButton1->Checked) {
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        if (!frmLicenseForm->RadioButton2->Focused()) Say("KEYBOARD NOT ON THE CHECKED BUTTON");
        Key(Qt::Key_Up);
        if (!frmLicenseForm->RadioButton1->Checked || !frmLicenseForm->RadioButton1->Focused()) Say("UP DID NOT ACCEPT");
    }
    if (!button->Visible || !button->Enabled) return;
    if (!TabTo(button)) {
        Say("TAB NEVER REACHES " + std::string(button->Name));
        return;
    }
    Key(Qt::Key_Return);
}

// One step of the user: report a new page, then accept, browse, cancel or press Next.
void Play()
{
    static std::string last;
    TSetupMainForm* main = SetupMainForm;
    if (!main || !main->Visible) return;
    std::string page = ShownPage();
    if (page.empty()) return;
    // A page is seen also while the window takes no input (the install's copy page); the user
    // acts only in a window that takes it.
    if (page != last) {
        Say("PAGE " + page);
        last = page;
        if (page == "frmSelectFolderForm" && !Env("CALIVO_WALK_BROWSE").empty() && main->Enabled)
            frmSelectFolderForm->BitBtn1->Click();
        return;   // the user reads the page first
    }
    if (!main->Enabled) return;
    if (ByKeyboard()) {
        PlayByKeyboard(main, page);
        return;
    }
    if (CancelsOn(page) && main->BitBtn2->Visible) {
        main->BitBtn2->Click();
        return;
    }
    if (page == "frmLicenseForm" && !frmLicenseForm->RadioButton1->Checked) frmLicenseForm->RadioButton1->Click();
    if (main->BitBtn1->Visible && main->BitBtn1->Enabled) main->BitBtn1->Click();
}

} // namespace

int main(int argc, char** argv)
{
    InitWidgetToolkit(argc, argv);
    WalkSeam seam;
    SetModalSeam(&seam);
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [] { DispatchEvent(Play); });
    user.start();
    int code = SetupMain(argc, argv);
    Say("EXIT " + std::to_string(code));
    SetModalSeam(nullptr);
    return code;
}
