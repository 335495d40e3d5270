// Open File, Compare File and the FileSet view: a parameter file into the parameter table and
// the grids of its family, with or without a connected controller.
#include "calivo/Unit1.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/PendingEdit.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/ParameterLoader.h"
#include "calivo/files/FileGlue.h"
#include "calivo/files/rules/FileImages.h"
#include "calivo/files/rules/OpenRules.h"
#include "calivo/files/rules/SaveRules.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ModelSetUp.h"
#include "platform/win/WinApi.h"

namespace {

// The grids whose pending edit the file commands commit: those of families A to D.
bool FamilyAToDGrid(int grid)
{
    switch (grid) {
    case 1: case 2: case 4: case 5: case 7: case 8: case 9: case 13: case 14: return true;
    default: return false;
    }
}

// Without a device tab (no controller answered the scan) the file is shown on a page of its own.
void EnsureEditModePage()
{
    TForm1* f = Form1;
    if (f->PageControl1->ActivePage()) return;
    TTabSheet* sheet = new TTabSheet(f);
    sheet->Name = "EditMode";
    sheet->Caption = "EditMode";
    sheet->PageControl = f->PageControl1;
    f->PageControl1->ActivePage = sheet;
    if (f->DeviceSheetList) {
        for (TTabSheet* old : *f->DeviceSheetList)
            if (old != sheet) delete old;
        delete f->DeviceSheetList;
    }
    f->DeviceSheetList = new std::vector<TTabSheet*>{sheet};
}

bool ChooseFile(std::string& path)
{
    Form1->OpenDialog1->InitialDir = ApplicationFolder();
    if (!Form1->OpenDialog1->Execute()) return false;
    path = Form1->OpenDialog1->FileName;
    return true;
}

bool NoActivePage()
{
    if (Form1->PageControl1->ActivePage()) return false;
    Application->MessageBox("NO CONTROLLER IS CONNECTED!!THE FILE OPEN ERROR", "FAILED!", MB_OK | MB_ICONERROR);
    return true;
}

void ReportMismatch() { MessageBox(nullptr, "You selected a mismatched file!", "Mismatch!", MB_OK | MB_ICONERROR); }

// A file whose model has no page is not shown; nothing changes.
void ReportNoPage(int modelCode)
{
    Application->MessageBox("The file is of model code " + std::to_string(modelCode) +
                                ", which has no parameter page in this program; nothing was opened.",
                            "Error", MB_OK | MB_ICONERROR);
}

void HideGrids(int last)
{
    for (int n = 1; n <= last; ++n) Form1->Grid(n)->Visible = false;
}

// The page gives way to a file: its pending edit of families A to D goes into its cell first, as
// the file commands have always taken it, and no editor stays over the grids the file replaces.
void LeavePageForFile()
{
    CommitPendingFileEdit(FamilyAToDGrid);
    HideOverlayEditors();
}

bool OnEditModePage()
{
    TTabSheet* page = Form1->PageControl1->ActivePage();
    return page && page->Name == "EditMode";
}

}  // namespace

void TForm1::FileOldOpenClick(TObject*)
{
    const FileCommand command;
    if (!command.Acquired()) return;
    const KeyboardOnPage keyboard;
    EnsureEditModePage();
    FileImage = ParameterImage{};
    std::string path;
    if (!ChooseFile(path)) return;
    if (!ReadChosenParameterFile(path, FileImage)) return;
    if (NoActivePage()) return;

    // The model is worked out before anything changes, so that a refused file leaves the
    // connected controller's model, table and grids as they were.
    const bool connected = ControllerConnected == 1;
    const int controllerCode = ModelCode;
    int code = ModelCode;
    const ProgModel prog = FindProgModel(FileImage);
    if (OnEditModePage() && prog.Found) code = prog.Code;
    const FileClassification file = ClassifyFile(FileImage, ProvisionalTable::Open);
    if (!connected && file.ProvisionalCode) code = *file.ProvisionalCode;
    if (connected) {
        if (!OpenFileMatches(file, FileImage, controllerCode)) return ReportMismatch();
    } else if (file.Kind == FileKind::Short) {
        code = ShortFileModelCode;
    }
    if (prog.Found) code = prog.Code;
    // A controller keeps the parameters shown only while its series stays the same; a file of
    // another series would be dropped at the next connection check, and a later Write Data would
    // write the controller's own values in its place.
    if (connected && code / 100 != controllerCode / 100) return ReportMismatch();
    const FileDisplay* display = OpenDisplayFor(code);
    if (!display) return ReportNoPage(code);

    // Only a file that is shown replaces the page: one refused or cancelled leaves the page and
    // its pending edit as they were.
    LeavePageForFile();
    ModelCode = code;
    HideGrids(27);
    SetFileCaption(path);
    // Over a table of the same series only the family's records are taken, as the rest are
    // the same model's definitions. A table of another model (or none) is taken from the file
    // whole: keeping its other records would mix two models in one table, and a later save
    // would write a file that reopens as the other model.
    if (LoadedModelCode != 0 && LoadedModelCode / 100 == code / 100)
        CopyDisplayedRecords(*display, FileImage, ParameterTable);
    else
        CopyRecordsFromFirst(FileImage, ParameterTable);
    RegisterCount = RegisterCountForModel(code);
    MarkParameterTableLoaded(code);  // the table now holds this model's parameters, from the file
    // The editors offer the option lists of the family number; without a controller it must be
    // the file's model's, not that of whatever was connected before (or none).
    if (const ModelSetUpRow* row = FindModelSetUpRow(code)) FamilyNumber = row->FamilyNumber;
    if (const SaveSection* section = SaveSectionFor(code))
        if (const auto date = StoredPackedDate(*section, ParameterTable)) PackedDate = *date;
    ShowFileDisplay(*display);
}

void TForm1::FileOldOpenClick9(TObject*)
{
    const FileCommand command;
    if (!command.Acquired()) return;
    const KeyboardOnPage keyboard;
    EnsureEditModePage();
    FileImage = ParameterImage{};
    CompareImage = ParameterImage{};
    std::string first, second;
    if (!ChooseFile(first)) return;
    if (!ReadChosenParameterFile(first, FileImage)) return;
    if (!ChooseFile(second)) return;
    if (!ReadChosenParameterFile(second, CompareImage)) return;
    if (NoActivePage()) return;

    const bool connected = ControllerConnected == 1;
    const int controllerCode = ModelCode;
    int code = ModelCode;
    if (OnEditModePage()) {
        const ProgModel offline = CompareOfflineModelCode(FileImage);
        if (offline.Found && offline.Valid) code = offline.Code;
    }
    const FileClassification file = ClassifyFile(FileImage, ProvisionalTable::Compare);
    if (!connected && file.ProvisionalCode) code = *file.ProvisionalCode;
    if (connected) {
        if (!CompareFileMatches(file, FileImage, controllerCode)) return ReportMismatch();
        const ProgModel prog = FindProgModel(FileImage, 149);
        if (prog.Found && prog.Code / 100 != controllerCode / 100) return ReportMismatch();
    } else if (file.Kind == FileKind::Short) {
        code = ShortFileModelCode;
    }
    const FileDisplay* display = CompareDisplayFor(code);
    if (!display) return ReportNoPage(code);

    LeavePageForFile();
    ModelCode = code;
    HideGrids(21);
    SetFileCaption(second);
    TakeDifferingRecords(*display, FileImage, CompareImage, ParameterTable);
    RegisterCount = RegisterCountForModel(code);
    MarkParameterTableLoaded(code);
    ShowFileDisplay(*display);
}

void TForm1::ShowFileSetPage()
{
    HideOverlayEditors();
    ClearParameterGrids();
    // Every family has its view, so any family's grids may be up: hide them all.
    HideGrids(27);
    const FileDisplay* display = FileSetDisplayFor(ModelCode);
    if (!display) return;
    CopyDisplayedRecords(*display, FileImage, ParameterTable);
    // The image may be of another series than the model shown (a connection check since it was
    // opened): the table then mixes two models, which no read or write may use.
    const ProgModel prog = FindProgModel(FileImage);
    if (prog.Found && prog.Code / 100 != ModelCode / 100) MarkParameterTableLoaded(0);
    ShowFileDisplay(*display);
}
