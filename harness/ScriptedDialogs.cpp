/*
 * Answers the modal seam from scripts and records each request in the public lists before it is
 * answered. Message boxes and file dialogs take their answers from the queues, with fixed defaults
 * once these are empty; modal forms are played by the standing script for their name. The object
 * installs itself as the seam when constructed and clears the seam when destroyed.
 */
#include "harness/ScriptedDialogs.h"

#include <cstdio>

namespace {

// A function-local static, so that the report can be set before any ScriptedDialogs exists.
std::function<void(const std::string&)>& FaultReport()
{
    static std::function<void(const std::string&)> report;
    return report;
}

void ReportFault(const std::string& what)
{
    if (FaultReport())
        FaultReport()(what);
    else
        std::fprintf(stderr, "ScriptedDialogs: %s\n", what.c_str());
}

} // namespace

void ScriptedDialogs::SetFaultReport(std::function<void(const std::string&)> report)
{
    FaultReport() = std::move(report);
}

ScriptedDialogs::ScriptedDialogs() { SetModalSeam(this); }
ScriptedDialogs::~ScriptedDialogs() { SetModalSeam(nullptr); }

void ScriptedDialogs::OnModal(const std::string& formName, std::function<void(TForm&)> play)
{
    standing_[formName] = std::move(play);
}

int ScriptedDialogs::MessageBox(const MessageBoxCall& call)
{
    Boxes.push_back(call);
    if (WhileUp) WhileUp();
    if (!answers_.empty()) {
        int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    // The low four bits of Flags select the button set, and the default is that set's first
    // button, so MB_YESNO gives IDYES.
    switch (call.Flags & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

bool ScriptedDialogs::FileDialog(const FileDialogCall& call, std::string& chosen)
{
    FileDialogs.push_back(call);
    if (WhileUp) WhileUp();
    if (files_.empty()) return false;
    chosen = files_.front();
    files_.pop_front();
    // An empty queued path uses up its entry and counts as a cancel.
    return !chosen.empty();
}

TModalResult ScriptedDialogs::ShowModal(TForm* form)
{
    const std::string name = form->Name;
    // ModalBegin comes before the script so that the form is in its modal state while the script
    // plays it; a script that leaves no result is reported and then cancelled.
    form->ModalBegin();
    auto it = standing_.find(name);
    if (it != standing_.end()) {
        it->second(*form);
        if (!form->ModalFinished()) {
            ReportFault("form " + name + " is still open after its script");
            form->ModalResult = mrCancel;
        }
    } else {
        form->ModalResult = mrCancel;
    }
    TModalResult r = form->ModalEnd();
    if (r == mrNone) {
        // A close handler kept it open; the script has nothing more to do.
        form->ModalResult = mrCancel;
        r = form->ModalEnd();
    }
    Modals.push_back({name, r});
    return r;
}

bool ScriptedDialogs::BrowseFolder(const FolderBrowseCall&, std::string&) { return false; }

std::vector<std::string> ScriptedDialogs::BoxSummaries() const
{
    std::vector<std::string> out;
    for (const auto& b : Boxes) out.push_back(b.Caption + ": " + b.Text);
    return out;
}
