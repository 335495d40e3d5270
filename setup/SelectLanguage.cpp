/*
 * Builds the language dialog in code. On show it settles LanguageFolder, fills the list and
 * preselects the system language; OK stores the chosen name. LanguageFolder is either the
 * installer's own SetupInfo\SetupLanguage or, when UseInstallerFolder is false, that folder inside
 * the first sibling setup named in SetupWizard.ini. When the folder does not exist, the list holds
 * English alone, and StoreLanguageChoice is told that the folder is missing.
 */
#include "setup/SelectLanguage.h"

#include "setup/rules/Languages.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"

TfrmSelectLanguage* frmSelectLanguage = nullptr;

TfrmSelectLanguage::TfrmSelectLanguage(TComponent* owner) : TForm(owner)
{
    Name = "frmSelectLanguage";
    Caption = "Installer Language";
    BorderStyle = TFormBorderStyle::bsDialog;
    BorderIcons = biSystemMenu;
    Position = TPosition::poDesktopCenter;
    FormStyle = TFormStyle::fsStayOnTop;
    ClientWidth = 340;
    ClientHeight = 129;
    Image1 = new TImage(this, this);
    Image1->Name = "Image1";
    Image1->SetBounds(32, 16, 32, 32);
    Image1->Picture.LoadFromResourceName("SetupLanguage");
    Label1 = new TLabel(this, this);
    Label1->Name = "Label1";
    Label1->SetBounds(88, 16, 240, 16);
    Label1->Caption = "Please select a language.";
    ComboBox1 = new TComboBox(this, this, TComboBox::Style::DropDownList);
    ComboBox1->Name = "ComboBox1";
    ComboBox1->SetBounds(88, 56, 233, 21);
    // This entry does not survive a show, because FormShow clears the list first.
    ComboBox1->Items.Add("English");
    BitBtn1 = new TButton(this, this);
    BitBtn1->Name = "BitBtn1";
    BitBtn1->SetBounds(136, 90, 81, 25);
    BitBtn1->Caption = "OK";
    BitBtn1->ModalResult = mrOk;
    BitBtn1->Default = true;   // a button of the OK kind: Enter from the list clicks it
    BitBtn2 = new TButton(this, this);
    BitBtn2->Name = "BitBtn2";
    BitBtn2->SetBounds(240, 90, 81, 25);
    BitBtn2->Caption = "Cancel";
    BitBtn2->ModalResult = mrCancel;
    BitBtn2->Cancel = true;   // of the Cancel kind: Escape clicks it
    OnShow = Bind(this, &TfrmSelectLanguage::FormShow);
    BitBtn1->OnClick = Bind(this, &TfrmSelectLanguage::BitBtn1Click);
}

void TfrmSelectLanguage::FormShow(TObject*)
{
    if (UseInstallerFolder) {
        LanguageFolder = InstallerFolder + "SetupInfo\\SetupLanguage";
    } else {
        // The language folder of a sibling setup named in the launcher's wizard INI.
        TIniFile wizard = IniAt(InstallerFolder + "SetupWizard.ini");
        // Sections are tried in this order and the first usable title wins: it must be non-empty,
        // "title Setup" must pass IsPlainName, and the folder must exist. When none qualifies,
        // LanguageFolder keeps its previous value.
        for (const char* section : {"Glyphwork", "Lograin", "Pastline"}) {
            std::string title = wizard.ReadString(section, "SetupTitle", "");
            std::string folder = InstallerFolder + title + " Setup\\SetupInfo\\SetupLanguage";
            if (!title.empty() && IsPlainName(title + " Setup") && WinFolderExists(folder)) {
                LanguageFolder = folder;
                break;
            }
        }
    }
    ComboBox1->Items.Clear();
    // FillLanguageList runs only for an existing folder; otherwise English is the only entry.
    if (WinFolderExists(LanguageFolder)) FillLanguageList();
    else ComboBox1->Items.Add("English");
    // The index is computed from the names now in the list, so this must follow the filling.
    int index = PreselectLanguage(ComboBox1->Items.Items(), GetSystemLanguageName());
    ComboBox1->ItemIndex = index;
}

void TfrmSelectLanguage::FillLanguageList()
{
    // Clearing first keeps repeated shows from piling up names; LanguageList and the combo box
    // receive the same names in the same order.
    LanguageList.Clear();
    for (const std::string& name : OfferedLanguages(LanguageFolder)) {
        LanguageList.Add(name);
        ComboBox1->Items.Add(name);
    }
}

void TfrmSelectLanguage::BitBtn1Click(TObject*)
{
    int index = ComboBox1->ItemIndex;
    // An out-of-range ItemIndex, such as -1 when nothing is selected, gives an empty name to
    // StoreLanguageChoice.
    std::string chosen = index >= 0 && index < ComboBox1->Items.Count() ? ComboBox1->Items[index] : std::string();
    // Whether the language folder exists is passed along; a non-empty returned string is an error
    // and goes to ReportWriteFailure.
    if (std::string error = StoreLanguageChoice(chosen, WinFolderExists(LanguageFolder)); !error.empty())
        ReportWriteFailure(0, error);
}
