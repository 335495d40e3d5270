/*
 * Glue for the main window's file commands. A pending overlay edit is committed into its grid cell
 * only from the edit page. The file's texts are written into the display's grids, which are then
 * placed under the page control and shown. A parameter file is read into a local image and copied
 * to the caller's image only after every check passes.
 */
#include "calivo/files/FileGlue.h"

#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/ParameterFile.h"
#include "calivo/common/EditState.h"
#include "calivo/editing/OverlayEditors.h"
#include "calivo/link/Branding.h"
#include "calivo/services/FormGridAccess.h"

void CommitPendingFileEdit(bool (*gridAllowed)(int grid))
{
    TForm1* f = Form1;
    // Every guard below must hold (edit page active, grid 1 to 27 and allowed, row 1 to 27, column
    // 0 to 2); otherwise nothing is written to any cell.
    if (!f->PageControl1->ActivePage() || f->PageControl1->ActivePageIndex != EditPageIndex) return;
    if (EditGrid < 1 || EditGrid > 27 || !gridAllowed(EditGrid)) return;
    if (EditRow < 1 || EditRow > 27 || EditCol < 0 || EditCol > 2) return;
    if (const std::optional<std::string> text = PendingEditText())
        FormGridAccess{}.SetCell(EditGrid, EditCol, EditRow, *text);
}

void HideOverlayEditors() { DropPendingEdit(); }

void SetFileCaption(const std::string& fileName) { Form1->Caption = BaseCaption + "  " + fileName; }

void ShowFileDisplay(const FileDisplay& display)
{
    TForm1* f = Form1;
    FormGridAccess grids;
    WriteDisplayTexts(display, ParameterTable, grids);
    const int top = f->PageControl1->Top + GridTopOffset;
    const int left = f->PageControl1->Left;
    for (int k = 0; k < display.GridCount; ++k) {
        TStringGrid* g = f->Grid(display.Grids[static_cast<std::size_t>(k)]);
        g->Top = top;
        g->Left = left + display.LeftOffsets[static_cast<std::size_t>(k)];
    }
    for (int k = 0; k < display.GridCount; ++k) f->Grid(display.Grids[static_cast<std::size_t>(k)])->Visible = true;
}

namespace {

void ReportUnusableFile(const std::string& path, const std::string& why)
{
    Application->MessageBox("The file " + path + " cannot be opened: " + why + ".", "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

bool ReadChosenParameterFile(const std::string& path, ParameterImage& image)
{
    // Cleared first, so every refused file returns false with an empty image.
    image = ParameterImage{};
    ParameterImage read{};
    const ParameterFileReadResult result = ReadParameterFile(path, read);
    std::string why;
    switch (result.Status) {
    case ParameterFileStatus::Missing: why = "it does not exist"; break;
    case ParameterFileStatus::Unreadable:
        why = "it cannot be read" + (result.Detail.empty() ? std::string() : " (" + result.Detail + ")");
        break;
    case ParameterFileStatus::TooShort:
    case ParameterFileStatus::Loaded:
        // A loaded file is still refused when its size differs from ParameterFileSize, just as a
        // short one is.
        if (result.FileSize != ParameterFileSize)
            why = "it holds " + std::to_string(result.FileSize) + " bytes, and a parameter file holds exactly " +
                  std::to_string(ParameterFileSize);
        break;
    }
    // Each later check runs only while `why` is empty, so only the first problem found is
    // reported.
    if (why.empty()) why = FindMalformedRecord(read);
    if (why.empty()) {
        const ProgModel prog = FindProgModel(read);
        // A file without a PROG record passes; only a PROG value that is found but invalid refuses
        // it.
        if (prog.Found && !prog.Valid)
            why = "its PROG value (record " + std::to_string(prog.Record) + ") is no model code";
    }
    if (!why.empty()) {
        ReportUnusableFile(path, why);
        return false;
    }
    image = read;
    return true;
}
