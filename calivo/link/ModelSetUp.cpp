/*
 * Fits the main window to the model code the controller reported. SetUpModel takes a
 * CommandSequence over g_setUpRunning, clears every grid, looks up the model's set-up row and
 * loads its default parameter file. Only after that file loads does it mark the parameter table as
 * this model's, show and place the family's grids and caption the tab from Product.ini. It then
 * runs the row's reader and, if that succeeds, its decoder. An unknown model or a failed load
 * marks no table loaded and disables the read and write commands instead. ShownPageModel reports
 * the model only while at least one grid is visible.
 */
#include "calivo/link/ModelSetUp.h"

#include <array>

#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/ParameterLoader.h"
#include "calivo/link/BlockReaders.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/CommandSequence.h"
#include "platform/win/WinApi.h"

namespace {

// Held by the CommandSequence in SetUpModel; a set-up requested while one is running returns at
// once.
bool g_setUpRunning = false;

// ToolButton8 and Rescan1 are not touched, so ReScan stays available.
void DisableReadAndWrite()
{
    TForm1* f = Form1;
    for (TMenuItem* m : {f->ReadData1, f->WriteData1, f->WriteMultiple1}) m->Enabled = false;
    for (TToolButton* b : {f->ReadRegister, f->WriteReg, f->ToolButton1}) b->Enabled = false;
}

// Grids are numbered 1 to 27; for example, first 7 and last 12 shows grids 7 to 12 and hides the
// other 21.
void ShowOnlyGrids(int first, int last)
{
    for (int n = 1; n <= 27; ++n) Form1->Grid(n)->Visible = n >= first && n <= last;
}

// Each listed grid gets the same top, GridTopOffset below the page control, and its own left
// offset; grids that are not listed keep their positions.
void PlaceGrids(const GridPlacement& p)
{
    const int top = Form1->PageControl1->Top + GridTopOffset;
    const int left = Form1->PageControl1->Left;
    for (int i = 0; i < p.GridCount; ++i) {
        TStringGrid* g = Form1->Grid(p.Grids[static_cast<size_t>(i)]);
        g->Top = top;
        g->Left = left + p.LeftOffsets[static_cast<size_t>(i)];
    }
}

} // namespace

// Row 0 is blanked too, so the headers are gone until LoadParameterFile writes them again.
void ClearParameterGrids()
{
    for (int row = 0; row <= 27; ++row)
        for (int n = 1; n <= 27; ++n)
            for (int col = 0; col < 3; ++col) Form1->Grid(n)->Cells[col][row] = " ";
}

std::int32_t ShownPageModel()
{
    if (ModelCode == 0 || !Form1) return 0;
    for (int n = 1; n <= 27; ++n)
        if (Form1->Grid(n)->Visible) return ModelCode;
    return 0;
}

void PlaceGridsForFamily(int32_t familyNumber)
{
    const GridPlacement* p = PlacementForFamilyNumber(familyNumber);
    if (!p) return;
    // Every grid numbered from the first listed grid to the last listed one is shown, and all
    // others are hidden; an unknown family number changes nothing.
    ShowOnlyGrids(p->Grids[0], p->Grids[static_cast<size_t>(p->GridCount - 1)]);
    PlaceGrids(*p);
}

bool LoadParameterFile(const std::string& fileName)
{
    const std::string path = ApplicationFile(fileName);
    const ParameterLoadResult result = RunParameterLoader(ModelCode, path);
    if (!result.File.Ok()) {
        // The previous model's definitions must not be shown, or later written, as this one's.
        Application->MessageBox("Cannot load the model's default parameter file \"" + fileName + "\".\n" +
                                    DescribeParameterFileResult(path, result.File),
                                "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    // The grids are written only after a successful load, so a failed load leaves them as they
    // were.
    for (const GridCellText& t : result.GridTexts) Form1->Grid(t.Grid)->Cells[t.Column][t.Row] = t.Text;
    return true;
}

void SetUpModel()
{
    // The readers wait with Delay; a set-up started from inside one of those waits would read
    // into the grids of the one still running.
    CommandSequence sequence(g_setUpRunning);
    if (!sequence.Acquired()) return;
    sequence.ResetProgress();

    TIniFile product(ApplicationFile("Product.ini"));
    std::array<std::string, ModelDisplayNameKeys.size()> names;
    // The names are read once per set-up; a missing key gives an empty name, and the caption then
    // ends in "[]".
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = product.ReadString("ModelNo", std::string(ModelDisplayNameKeys[i]), "");
    auto displayName = [&](std::string_view key) {
        for (size_t i = 0; i < names.size(); ++i)
            if (ModelDisplayNameKeys[i] == key) return names[i];
        return std::string();
    };

    const int32_t code = ModelCode;
    ClearParameterGrids();
    const ModelSetUpRow* row = FindModelSetUpRow(code);
    if (!row) {
        // No definitions exist for this model: reading would decode into another model's table
        // and writing would send it another model's parameters.
        MarkParameterTableLoaded(0);
        DisableReadAndWrite();
        Application->MessageBox("The controller at address " + std::to_string(CurrentSlaveAddress) +
                                    " reports model code " + std::to_string(code) +
                                    ", which this program does not support.",
                                "Error", MB_OK | MB_ICONERROR);
        return;
    }

    // FamilyNumber is set before the load, so it keeps this row's value even when the load fails.
    FamilyNumber = row->FamilyNumber;
    if (!LoadParameterFile(row->DefaultFileName())) {
        MarkParameterTableLoaded(0);
        DisableReadAndWrite();
        return;
    }
    MarkParameterTableLoaded(code);

    TTabSheet* sheet = Form1->PageControl1->ActivePage();
    auto caption = [&] {
        if (sheet) sheet->Caption = sheet->Name() + "[" + displayName(row->DisplayKey) + "]";
    };
    // Families C and D show the row's own grid range and use the placement found by family letter;
    // every other family uses its family number, whose placement also chooses which grids are
    // shown.
    if (row->Family == 'C' || row->Family == 'D') {
        ShowOnlyGrids(row->FirstGrid, row->LastGrid);
        caption();
        if (const GridPlacement* p = FindGridPlacement(row->Family)) PlaceGrids(*p);
    } else {
        caption();
        PlaceGridsForFamily(FamilyNumber);
    }
    // DataReadBySetUp is set even when the reader fails; ReadClick checks it after CheckConnection
    // and then reads nothing more.
    if (RunSetUpReader(row->Reader)) RunSetUpDecoder(row->Decoder);
    DataReadBySetUp = 1;
}
