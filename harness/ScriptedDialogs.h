#pragma once
// A modal seam for tests and benches: answers message boxes, file dialogs and modal forms from a
// script and records exactly what was shown. Installed for the lifetime of the object.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"

class ScriptedDialogs : public ModalSeam {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers for the next message boxes, in order; when none is queued a box gets the first
    // button's answer (IDOK, IDYES, IDABORT or IDRETRY).
    void QueueAnswer(int id) { answers_.push_back(id); }
    // Paths for the next file dialogs; an empty string cancels the dialog.
    void QueueFile(const std::string& path) { files_.push_back(path); }
    // What to do when the form of this name is shown modally: the function plays the user (sets
    // edits, presses buttons). A form still open afterwards is a fault of the script (see
    // SetFaultReport) and is cancelled.
    void OnModal(const std::string& formName, std::function<void(TForm&)> play);
    // A form shown modally without a script is closed at once, as by its close box.

    // Runs while each message box and file dialog is up, before it is answered: a test can make
    // the scripted dialog take the keyboard from the window behind it, as a real one does.
    std::function<void()> WhileUp;
    // Runs as each box, dialog or modal form is asked for, before the widget layer has taken in
    // what the user did until then: a test delivers there what the window system had for the
    // program just before the box existed (the user's close of the window behind it, say).
    std::function<void()> WhenAsked;

    // Where faults of a script go. The tests' entry makes each one a failure of the running test;
    // unset (a bench), they are printed on stderr. The benches must build without GoogleTest.
    static void SetFaultReport(std::function<void(const std::string&)> report);

    struct ModalCall {
        std::string FormName;
        TModalResult Result;
    };
    std::vector<MessageBoxCall> Boxes;
    std::vector<FileDialogCall> FileDialogs;
    std::vector<ModalCall> Modals;

    int MessageBox(const MessageBoxCall& call) override;
    bool FileDialog(const FileDialogCall& call, std::string& chosen) override;
    TModalResult ShowModal(TForm* form) override;
    bool BrowseFolder(const FolderBrowseCall& call, std::string& folder) override;
    void Asked() override
    {
        if (WhenAsked) WhenAsked();
    }

    // Texts of the boxes shown so far, "Caption: Text" each.
    std::vector<std::string> BoxSummaries() const;

private:
    std::deque<int> answers_;
    std::deque<std::string> files_;
    std::map<std::string, std::function<void(TForm&)>> standing_;
};
