// Save File As and the Tervin definitions file: the parameter set the grids show, written as a
// parameter file.
#include <filesystem>
#include <system_error>

#include "calivo/Unit1.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ParameterFile.h"
#include "calivo/editing/Validation.h"
#include "calivo/files/FileGlue.h"
#include "calivo/files/rules/SaveRules.h"
#include "calivo/files/rules/TervinDefinitions.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/FormGridAccess.h"
#include "platform/win/WinApi.h"

namespace {

bool FamilyGridShown()
{
    for (int n : {1, 4, 7, 10, 14, 16, 22})
        if (Form1->Grid(n)->Visible) return true;
    return false;
}

bool RunSaveValidator(SaveValidator validator)
{
    switch (validator) {
    case SaveValidator::FamilyA: return ValidateGrids1And2();
    case SaveValidator::FamilyB: return ValidateGrids4And5();
    case SaveValidator::FamilyC: return ValidateGrids7To9();
    case SaveValidator::FamilyDLow: return ValidateGrids13And14Low();
    case SaveValidator::FamilyDHigh: return ValidateGrids13And14High();
    case SaveValidator::None: return true;
    }
    return true;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The dialog and the questions about the name shared by both commands. Empty when the command
// ends here; otherwise the file to write, with `overwrite` telling whether one exists already.
std::string ChooseTarget(bool& overwrite)
{
    TForm1* f = Form1;
    f->SaveDialog1->InitialDir = ApplicationFolder();
    if (!f->SaveDialog1->Execute()) return {};
    const std::string chosen = f->SaveDialog1->FileName;
    // The file that would be replaced is the one written, ".set" included.
    const std::string target = SaveTargetName(chosen);
    overwrite = FileExists(target);
    if (overwrite &&
        MessageBox(nullptr, "The file: " + target + " will be overwrote! Are you sure to do this?",
                   "Overwrite the file!", MB_YESNO) != IDYES)
        return {};
    SetFileCaption(chosen);
    if (IsProtectedSaveName(chosen)) {
        MessageBox(nullptr, chosen + " is a Read-Only file." + " Please choose another file.", "Read-Only File!",
                   MB_OK | MB_ICONERROR);
        return {};
    }
    return target;
}

bool ConfirmOutOfRange(bool overwrite)
{
    if (!overwrite || !Form1->Timer1->Enabled) return true;
    return MessageBox(nullptr, "There're some parameters is out of range. Are you sure to save file?", "Warning!",
                      MB_YESNOCANCEL) == IDYES;
}

void WriteAndReport(const std::string& target, const ParameterImage& image)
{
    const ParameterFileWriteResult written = WriteParameterFile(target, image);
    if (written.Written) {
        MessageBox(nullptr, target + " is saved successfully.", "Save File AS", MB_OKCANCEL);
        return;
    }
    const std::string outcome = written.Replaced
                                    ? "The file was replaced, but the system could not confirm that it is on the disk."
                                    : "Nothing was written; a file of that name keeps its contents.";
    MessageBox(nullptr, target + " could not be saved: " + written.Detail + ". " + outcome, "Save File AS",
               MB_OK | MB_ICONERROR);
}

}  // namespace

void TForm1::FileSaveAsClick(TObject*)
{
    const FileCommand command;
    if (!command.Acquired()) return;
    if (!FamilyGridShown()) return;
    const ParameterImage table = ParameterTable;
    CommitPendingFileEdit(GridHasOverlayEditor);
    HideOverlayEditors();

    // A model without a page of its own has nothing to save: say so before asking for a name.
    const SaveSection* section = SaveSectionFor(ModelCode);
    if (!section || !Grid(section->Grids[0].Grid)->Visible) {
        MessageBox(nullptr,
                   "The grids show no parameter page of model code " + std::to_string(ModelCode) +
                       ", so there is nothing to save.",
                   "Save File AS", MB_OK | MB_ICONERROR);
        return;
    }

    bool overwrite = false;
    const std::string target = ChooseTarget(overwrite);
    if (target.empty()) return;
    if (!RunSaveValidator(SaveValidatorFor(ModelCode))) return;
    if (!ConfirmOutOfRange(overwrite)) return;
    // Capture everything before the file is touched: a cell that is not a number ends the command
    // here, with the conversion error, and nothing written.
    const ParameterImage image = CaptureSaveImage(*section, table, FormGridAccess{}, PackedDate);
    WriteAndReport(target, image);
}

void TForm1::FileSaveAsTervin(TObject*)
{
    const FileCommand command;
    if (!command.Acquired()) return;
    bool overwrite = false;
    const std::string target = ChooseTarget(overwrite);
    if (target.empty()) return;
    if (!ConfirmOutOfRange(overwrite)) return;
    // Only now, with every question answered, does the table take the definitions.
    ApplyTervinDefinitions(ParameterTable);
    // The table no longer holds the definitions of another model that may be shown.
    if (ModelCode / 100 != 62) MarkParameterTableLoaded(0);
    WriteAndReport(target, ParameterTable);
}
