/*
 * Builds the Finish page and, on show, looks for a release note to display. It looks first in an
 * immediate subfolder of the installer's folder and then, for packages other than Pastline, in the
 * subfolders of a sibling "<SetupTitle> Setup" folder named in the wizard INI. The note is read as
 * raw bytes, at most MaxReleaseNoteBytes, into the read-only memo. Only after that are the memo
 * and its label made visible. Paths are handled as Windows paths and mapped with HostPathOf for
 * file access.
 */
#include "setup/FinishForm.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "setup/PageDesign.h"
#include "setup/frmSetupMainform.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"

TfrmFinishForm* frmFinishForm = nullptr;

namespace fs = std::filesystem;

namespace {
// A release note is shown, not run; a very large file is cut.
constexpr std::streamsize MaxReleaseNoteBytes = 1 << 20;
}

TfrmFinishForm::TfrmFinishForm(TComponent* owner) : TForm(owner)
{
    DesignPage(this, "frmFinishForm", 408);
    auto label = [this](const char* name, int top, int height, const char* caption, bool bold) {
        auto* l = new TLabel(this, this);
        l->Name = name;
        l->AutoSize = false;
        l->SetBounds(24, top, 410, height);
        l->SetFont({"Tahoma", -11, PageTextColour, bold});
        SetLabelWordWrap(l, true);
        l->Caption = caption;
        return l;
    };
    Label1 = label("Label1", 30, 20, "Installation Wizard Complete", true);
    Label2 = label("Label2", 70, 40, "The Setup has been completed  successfully.Thank you for your patience. ", false);
    Label3 = label("Label3", 120, 40,
                   "Now you can click ' Finish ' button to leave the Installation wizard, and restart your computer !!", true);
    Label4 = label("Label4", 176, 16, "Release Node:", false);
    Label4->Visible = false;
    Memo1 = new TMemo(this, this);
    Memo1->Name = "Memo1";
    Memo1->SetBounds(24, 196, 410, 190);
    Memo1->ReadOnly = true;
    Memo1->SetColor(cl3DLight);
    Memo1->Visible = false;
    OnShow = Bind(this, &TfrmFinishForm::FormShow);
}

void TfrmFinishForm::FormShow(TObject*)
{
    if (SelectedLanguage != "0") {
        Label1->Caption = SetupText("S_FormMessageInstallation2...");
        Label2->Caption = SetupText("S_FormMessageTheSetup...");
        Label3->Caption = SetupText("S_FormMessageNowYou...");
    }
    // The main window's button gets the Finish caption through SetupText in every language.
    if (SetupMainForm) SetupMainForm->BitBtn1->Caption = SetupText("S_FormMessageFinish");

    std::string folder = InstallerFolder;
    // The trailing backslash is dropped so the joined path has no doubled separator: "C:\Pkg\"
    // becomes "C:\Pkg", and a candidate reads "C:\Pkg\Docs\ReleaseNote.txt".
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    std::optional<std::string> note = FindReleaseNote(folder, "ReleaseNote.txt");
    if (!note && SetupMainForm && SetupMainForm->PackageName != "Pastline") {
        std::string title = SetupMainForm->WizardIniPath.empty()
                                ? std::string()
                                : IniAt(SetupMainForm->WizardIniPath).ReadString("Glyphwork", "SetupTitle", "");
        std::string sibling = SetupMainForm->SetupParentFolder + title + " Setup";
        // The sibling is searched only when the title is non-empty, "title Setup" passes
        // IsPlainName and that folder exists; otherwise the note stays absent.
        if (!title.empty() && IsPlainName(title + " Setup") && WinFolderExists(sibling)) note = FindReleaseNote(sibling, "ReleaseNote.txt");
    }
    // With no note, the memo and Label4 stay hidden as the constructor left them.
    if (!note) return;
    std::ifstream in(HostPathOf(*note), std::ios::binary);
    // The buffer is sized to the cap, filled by a single read and cut to gcount: a 300-byte file
    // leaves 300 bytes, and a larger file keeps only its first 1,048,576.
    std::string text(static_cast<size_t>(MaxReleaseNoteBytes), '\0');
    in.read(text.data(), MaxReleaseNoteBytes);
    text.resize(static_cast<size_t>(in.gcount()));
    Memo1->Lines.SetText(text);
    Label4->Visible = true;
    Memo1->Visible = true;
}

std::optional<std::string> TfrmFinishForm::FindReleaseNote(const std::string& folder, const std::string& fileName)
{
    std::string host = HostPathOf(folder);
    std::error_code ec;
    // An empty host path (a folder that did not map) or a path that is not a directory gives no
    // note.
    if (host.empty() || !fs::is_directory(host, ec)) return std::nullopt;
    // Entries that are not directories are skipped; when several subfolders hold the file,
    // directory order decides which one wins.
    for (const fs::directory_entry& entry : fs::directory_iterator(host, ec)) {
        if (!entry.is_directory(ec)) continue;
        // The candidate is built in Windows form from the caller's folder, so WinFileExists and
        // the later HostPathOf see the same spelling.
        std::string candidate = folder + "\\" + entry.path().filename().string() + "\\" + fileName;
        if (WinFileExists(candidate)) return candidate;
    }
    return std::nullopt;
}
