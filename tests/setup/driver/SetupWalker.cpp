// The installer's own entry, played by a scripted user: the test that starts this program reads
// what the user saw (one line per page and per message box on standard output) and what the
// installer left in the sandbox. It is Setup itself, with the modal seam answering from the
// environment and a timer pressing the buttons a user would press:
//   CALIVO_WALK_ANSWERS   answers to the message boxes in order: yes, no, ok, cancel (then the
//                         first button)
//   CALIVO_WALK_LANGUAGE  "cancel" cancels the language dialog (else OK)
//   CALIVO_WALK_BROWSE    host folder the destination page's Browse picks
//   CALIVO_WALK_CANCEL    page name on which the user presses Cancel instead of Next
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>

#include <QTimer>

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
        if (auto* language = dynamic_cast<TfrmSelectLanguage*>(form)) {
            if (Env("CALIVO_WALK_LANGUAGE") == "cancel") language->BitBtn2->Click();
            else language->BitBtn1->Click();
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

// One step of the user: report a new page, then accept, browse, cancel or press Next.
void Play()
{
    static std::string last;
    TSetupMainForm* main = SetupMainForm;
    if (!main || !main->Visible || !main->Enabled) return;
    std::string page = ShownPage();
    if (page.empty()) return;
    if (page != last) {
        Say("PAGE " + page);
        last = page;
        if (page == "frmSelectFolderForm" && !Env("CALIVO_WALK_BROWSE").empty()) frmSelectFolderForm->BitBtn1->Click();
        return;   // the user reads the page first
    }
    if (page == Env("CALIVO_WALK_CANCEL") && main->BitBtn2->Visible) {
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
