// The program editor window: layout, read, overlay editing, the stepped write and the backup
// file. The register map, texts and parsers live in ProgramRules; this file moves them between
// the controller, the grid and the files.
#include "calivo/profiles/Unit8.h"

#include <iterator>

#include "calivo/Unit1.h"
#include "calivo/common/NumberText.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/RegisterLink.h"
#include "calivo/profiles/BackupFiles.h"
#include "calivo/profiles/EditorIdentification.h"
#include "platform/win/WinApi.h"

// The one instance of the window, null until it is created.
TForm8* Form8 = nullptr;
// Kept global so that the next cell selection or the write can commit the open edit into the cell
// it was opened on.
ProgramEditCellRef ProgramEditCell;

namespace {

// Lets ProgramRules read and fill the grid through the ProgramCells interface without knowing
// TStringGrid; it points at the grid but does not own it.
class GridCells : public ProgramCells {
public:
    explicit GridCells(TStringGrid* grid) : grid_(grid) {}
    std::string Cell(int col, int row) const override { return grid_->GetCell(col, row); }
    void SetCell(int col, int row, const std::string& text) override { grid_->SetCell(col, row, text); }

private:
    TStringGrid* grid_;
};

// Each value is narrowed to a 16-bit register word by the unsigned conversion, which wraps: -1
// becomes 65535 and 70000 becomes 4464.
std::vector<std::uint16_t> Words(std::initializer_list<long long> values)
{
    std::vector<std::uint16_t> words;
    for (long long v : values) words.push_back(static_cast<std::uint16_t>(v));
    return words;
}

// The option code is taken from the cell's first character only: a text starting with "2" gives 2,
// whatever follows.
int FirstDigit(const std::string& text) { return StrToInt(text.substr(0, 1)); }

}  // namespace


// Builds the window in code: the command buttons in a group box, the grid, the hidden overlay
// editors, and the progress bar; the handlers are bound before DoCreate.
TForm8::TForm8(TComponent* owner) : TForm(owner)
{
    Name = "Form8";
    Caption = "Form8";
    SetBounds(0, 0, 901, 554);
    Position = TPosition::poMainFormCenter;
    SetFont({"MS Sans Serif", -11, clDefault, false});

    GroupBox1 = new TGroupBox(this, this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->SetBounds(16, 8, 873, 489);
    // Every button has a height of 41 and has the group box as its parent.
    auto button = [this](TButton*& field, const char* name, int x, int y, int w, const char* caption) {
        field = new TButton(this, GroupBox1);
        field->Name = name;
        field->SetBounds(x, y, w, 41);
        field->Caption = caption;
    };
    button(Button1, "Button1", 8, 16, 105, "Read");
    button(Button2, "Button2", 128, 16, 105, "Write");
    button(Button5, "Button5", 688, 72, 153, "Backup To File");
    button(Button6, "Button6", 688, 144, 153, "Restore Form File");

    StringGrid1 = new TStringGrid(this, this);
    StringGrid1->Name = "StringGrid1";
    StringGrid1->SetBounds(24, 84, 177, 397);
    StringGrid1->SetColor(clBtnFace);

    // The overlay edit box starts hidden; OpenCellEditor moves it over the selected cell and shows
    // it.
    Edit1 = new TEdit(this, this);
    Edit1->Name = "Edit1";
    Edit1->SetBounds(896, 8, 81, 24);
    Edit1->Text = "Edit1";
    Edit1->SetFont({"", -15, clDefault, false});
    Edit1->Visible = false;

    // The overlay list stays hidden until a list row's value cell is selected.
    ComboBox3 = new TComboBox(this, this, TComboBox::Style::DropDown);
    ComboBox3->Name = "ComboBox3";
    ComboBox3->SetBounds(896, 42, 89, 24);
    ComboBox3->Text = "ComboBox3";
    ComboBox3->SetFont({"", -15, clDefault, false});
    ComboBox3->Visible = false;

    // The bar runs from 0 to 100 and is stepped by the read and the write.
    Progress = new TProgressBar(this, this);
    Progress->Name = "Progress";
    Progress->SetBounds(260, 34, 329, 17);
    Progress->Min = 0;
    Progress->Max = 100;

    // Showing the window lays out the grid and reads at once.
    OnShow = Bind(this, &TForm8::FormShow);
    Button1->OnClick = Bind(this, &TForm8::Button1Click);
    Button2->OnClick = Bind(this, &TForm8::Button2Click);
    Button5->OnClick = Bind(this, &TForm8::Button5Click);
    Button6->OnClick = Bind(this, &TForm8::Button6Click);
    StringGrid1->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { StringGrid1SelectCell(s, c, r, can); };
    DoCreate();
}


// Every command of the window runs inside one sequence: while it waits (message boxes, the
// restore's Delay) the user cannot start another that would move the register window under it.
void TForm8::LockCommands(CommandSequence& seq) { seq.Disable({Button1, Button2, Button5, Button6}); }

// The warning box is modal, so the command waits here until it is dismissed.
void TForm8::Warn(const std::string& text) { MessageBox(Handle(), text, "Warning", MB_OK); }

void TForm8::NoControllerBox()
{
    MessageBox(Handle(), "NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE Read BUTTON!", "FAILED!",
               MB_OK | MB_ICONERROR);
}

// When nothing answers, IdentifyForEditor shows NoControllerBox; only whether a model code came
// back is kept.
bool TForm8::Identify(const std::string& notDone)
{
    return IdentifyForEditor(this, valuesOf_.Model(), [this] { NoControllerBox(); }, notDone).has_value();
}

// The order matters. The grid's labels are laid out first, then any values of another controller
// are cleared, then the read fills the cells. A failed read therefore leaves empty value cells
// rather than the other controller's values.
void TForm8::FormShow(TObject*)
{
    SetupProgramGrid(StringGrid1);
    ForgetOtherControllersValues();
    Button1Click(this);
}

void TForm8::ForgetOtherControllersValues()
{
    // When the window is shown again for the same controller, nothing is cleared: its values and
    // an open edit stay.
    if (!valuesOf_.ShownForAnother()) return;
    // An edit open over the other controller's value goes with it: committed by the next click,
    // it would put that value into this controller's page.
    ComboBox3->Visible = false;
    Edit1->Visible = false;
    // The value cells are every third column from 2; row 0 is the header and keeps its labels.
    for (int col = 2; col < ProgramGridCols; col += 3)
        for (int row = 1; row < ProgramGridRows; ++row) StringGrid1->SetCell(col, row, "");
}

// The grid has four groups of three columns: two 40-wide columns, then a 70-wide value column
// whose name sits in the column just before it.
void TForm8::SetupProgramGrid(TStringGrid* grid)
{
    grid->Visible = true;
    grid->Top = 70;
    grid->Width = 650;
    grid->Height = 410;
    grid->FixedCols = 0;
    grid->FixedRows = 1;
    grid->ColCount = ProgramGridCols;
    grid->DefaultRowHeight = 20;
    grid->RowCount = ProgramGridRows;
    // Every row is held at 20, so the overlay editors, sized from RowHeight(row) + 1, cover a cell
    // exactly.
    for (int row = 0; row < ProgramGridRows; ++row) grid->RowHeights[row] = 20;
    for (int g = 0; g < 4; ++g) {
        grid->ColWidths[3 * g] = 40;
        grid->ColWidths[3 * g + 1] = 40;
        grid->ColWidths[3 * g + 2] = 70;
    }
    // LabelProgramGrid writes the fixed texts through the adapter.
    GridCells cells(grid);
    LabelProgramGrid(cells);
}

void TForm8::Button1Click(TObject*)
{
    // Acquired fails while another command of the window is running; the click then does nothing.
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    // A read of a controller that does not answer blocks for seconds: the window (shown just now
    // when this is its showing) is drawn, its commands greyed, before the request goes out.
    Update();
    // Another controller may have taken the address; one of another series is not read, and the
    // window keeps what it showed, an open edit included.
    if (!Identify("nothing was read from it.")) return;
    // The progress steps are shown before the read, which runs as a single call at 80.
    Progress->Position = 0;
    Progress->Position = 20;
    // Hiding the overlay editors drops their edit, since a hidden editor is never committed, and
    // the read replaces the cells they would commit into.
    ComboBox3->Visible = false;
    Progress->Position = 40;
    Edit1->Visible = false;
    Progress->Position = 80;
    // If the read throws, the bar is reset and the exception passes on to the caller.
    try {
        ReadProgram(StringGrid1);
    } catch (...) {
        Progress->Position = 0;
        throw;
    }
    Progress->Position = 0;
}

// Reads the settings block and keeps only the low byte of each of its first three words; for
// example, 0x0102 gives 2. Returns nothing when the answer is incomplete.
std::optional<ProgramSettings> TForm8::ReadSettings()
{
    const BlockAnswer a = ReadBlock(CurrentSlaveAddress, ProgramSettingsRegister, ProgramSettingsCount);
    if (!a.Complete) return std::nullopt;
    CopyResponseBytes(a);
    return ProgramSettings{a.Words[0] & 0xFF, a.Words[1] & 0xFF, a.Words[2] & 0xFF};
}

void TForm8::ReadProgram(TStringGrid* grid)
{
    // A failed settings read does not stop the program read; the values are then shown without
    // settings.
    const std::optional<ProgramSettings> settings = ReadSettings();
    const BlockAnswer a = ReadBlock(CurrentSlaveAddress, ProgramFirstRegister, ProgramRegisterCount);
    // A HighBound of 0 is taken to mean no answer at all and gets the no-controller box. Any other
    // incomplete answer is dropped silently, and the grid keeps its cells.
    if (a.HighBound == 0) {
        NoControllerBox();
        return;
    }
    if (!a.Complete) return;
    GridCells cells(grid);
    // ShowProgramRegisters formats the register words into the cells and uses the settings when
    // they were read.
    ShowProgramRegisters(CopyResponseBytes(a), settings, cells);
}

void TForm8::StringGrid1SelectCell(TObject*, int ACol, int ARow, bool&)
{
    OpenCellEditor(StringGrid1, ComboBox3, Edit1, ACol, ARow);
}

// First commits the edit opened last into its own cell, then opens an editor when the new cell is
// a value cell.
void TForm8::OpenCellEditor(TStringGrid* grid, TComboBox* combo, TEdit* edit, int col, int row)
{
    if (ProgramEditCell.Grid) {
        TStringGrid* target = ProgramEditCell.Grid;
        // An empty list text is not committed, so the cell keeps its value.
        if (combo->Visible && !std::string(combo->Text).empty())
            target->SetCell(ProgramEditCell.Col, ProgramEditCell.Row, combo->Text);
        if (edit->Visible) target->SetCell(ProgramEditCell.Col, ProgramEditCell.Row, edit->Text);
    }
    // Only the value columns take an editor. Any other selection only commits, including the
    // write's call at (0,0).
    if (col != 2 && col != 5 && col != 8 && col != 11) return;

    const TRect r = grid->CellRect(col, row);
    const int left = grid->Left + r.Left + 1;
    const int top = grid->Top + r.Top + 1;
    const int height = grid->RowHeight(row) + 1;
    // In the first value column, the row's name in column 1 decides the editor. Each of the seven
    // list rows gets the overlay list, whose items also depend on the PROF value in cell (2,1). A
    // row with no name gets no editor.
    if (col == 2) {
        const std::string name = grid->GetCell(1, row);
        static const char* const ListRows[] = {"PROF", "RUN", "RMPU", "STAR", "END", "PFR", "STEP"};
        if (std::find(std::begin(ListRows), std::end(ListRows), name) != std::end(ListRows)) {
            combo->Items.Clear();
            for (const std::string& item : ProgramOptionItems(name, grid->GetCell(2, 1))) combo->Items.Add(item);
            ProgramEditCell = {grid, col, row};
            combo->SetBounds(left, top, grid->ColWidth(col) - 1, height);
            combo->Text = grid->GetCell(col, row);
            edit->Visible = false;
            combo->Visible = true;
            return;
        }
        if (name.empty()) return;
    }
    const std::string name = grid->GetCell(col - 1, row);
    // CYCR and STAT values get no editor.
    if (name == "CYCR" || name == "STAT") return;
    ProgramEditCell = {grid, col, row};
    edit->SetBounds(left, top, grid->ColWidth(col), height);
    edit->Text = grid->GetCell(col, row);
    combo->Visible = false;
    edit->Visible = true;
}

void TForm8::Button2Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    // Selecting (0,0) commits an open edit into its cell before the values are taken from the
    // grid, and opens no new editor.
    OpenCellEditor(StringGrid1, ComboBox3, Edit1, 0, 0);
    Progress->Position = 0;
    if (!Identify("nothing was written to it.")) return;
    auto cell = [this](int col, int row) { return StringGrid1->GetCell(col, row); };

    // Every value below is checked against the controller's own settings: without them a value
    // would be scaled by a guess, so a failed read stops the write before anything is sent.
    const std::optional<ProgramSettings> settings = ReadSettings();
    if (!settings) {
        Warn("Read Settings Error!");
        return;
    }
    // PROF 0 is refused. For PROF 1 to 7, the STEP code must lie between twice the first segment
    // and twice the last plus one: segments 5 to 8, for example, allow codes 10 to 17.
    int prof = FirstDigit(cell(2, 1));
    const int stepCode = StrToInt(ParseStepOption(cell(2, 12)));
    if (prof == 0) {
        Warn("Only Write PROF Prrameter!");
        return;
    }
    if (prof >= 1 && prof <= 7) {
        const SegmentRange r = SegmentsOfProgram(prof);
        if (stepCode < 2 * r.First || stepCode > 2 * r.Last + 1) {
            Warn("STEP Parameter icorrect!");
            return;
        }
    }

    // A close from here on waits for the program to be written whole.
    seq.CompleteBeforeClose();
    // Groups are written in a fixed order: registers 161, 167, 172 and 173, then each segment. A
    // failing group stops the write, and the groups before it stay written.
    const int slave = CurrentSlaveAddress;
    std::vector<std::uint16_t> options;
    // Rows 1 to 6 (PROF to PFR) are written as one block from register 161, each as its option's
    // first digit.
    for (int row = 1; row <= 6; ++row) options.push_back(static_cast<std::uint16_t>(FirstDigit(cell(2, row))));
    if (WriteWords(slave, 161, options) != 1) {
        Warn("Write PROF-PFR Error!");
        return;
    }
    Progress->Position = 20;

    // NONE is sent as 0. The limit is parsed with the controller's input type, decimal point and
    // unit.
    auto holdback = [&](int row) {
        const std::string text = cell(2, row) == "NONE" ? "0" : cell(2, row);
        return ParseHoldbackLimit(text, settings->InputType, settings->DecimalPoint, settings->Unit);
    };
    const std::string hblo = holdback(7);
    if (hblo == RefusedValue) return Warn("Write HBLO ERROR!");
    const int hbloValue = StrToInt(hblo);
    const std::string hbhi = holdback(8);
    if (hbhi == RefusedValue) return Warn("Write HBHI ERROR!");
    const int hbhiValue = StrToInt(hbhi);
    const std::string hbt = ParseMmSsToSeconds(cell(2, 9));
    if (hbt == RefusedValue) return Warn("Write HBT ERROR!");
    // INFI is sent as 10000, the top of the accepted range 0 to 10000.
    const int cycl = cell(2, 10) == "INFI" ? 10000 : StrToInt(cell(2, 10));
    if (cycl < 0 || cycl > 10000) return Warn("Write CYCL ERROR!");
    if (WriteWords(slave, 167, Words({hbloValue, hbhiValue, StrToInt(hbt), cycl})) != 1)
        return Warn("Write HBLO-CYCL Error!");
    Progress->Position = 40;

    const std::string step = ParseStepOption(cell(2, 12));
    if (step == RefusedValue) return Warn("Write STEP ERROR!");
    if (WriteWords(slave, 172, Words({StrToInt(step)})) != 1) return Warn("Write STEP Error!");
    Progress->Position = 60;

    const std::string timr = ParseDecimalTime(cell(2, 13));
    if (timr == RefusedValue) return Warn("Write TIMR ERROR!");
    if (WriteWords(slave, 173, Words({StrToInt(timr)})) != 1) return Warn("Write TIMR Error!");
    Progress->Position = 80;

    // The set-point limits are read fresh before the segments. The low byte of word 1 is the
    // decimal point, and words 4 and 5 are the low and high limits that each segment's set point
    // is checked against.
    const BlockAnswer limits = ReadBlock(slave, ProgramLimitsRegister, ProgramLimitsCount);
    if (!limits.Complete) return Warn("Read SP Limits Error!");
    CopyResponseBytes(limits);
    const int dp = limits.Words[1] & 0xFF;
    const int low = limits.Words[4];
    const int high = limits.Words[5];

    // PROF is read from the grid again to choose the range of segments to write.
    prof = FirstDigit(cell(2, 1));
    const SegmentRange segments = SegmentsOfProgram(prof);
    for (int n = segments.First; n <= segments.Last; ++n) {
        if (!WriteSegment(n, dp, low, high)) {
            const std::string number = IntToStr(n);
            Warn(prof == 1 ? "Write TSP" + number + "-SKT" + number + "Value Error!"
                           : "Write TSP" + number + " Error!");
            return;
        }
    }
    Progress->Position = 100;
    MessageBox(Handle(), "Wrote successfully !", "OK", MB_OK);
    Progress->Position = 0;
}

// Segment n's three cells must all hold number texts; they are parsed in order and sent in one
// write from the segment's first register. An n out of range, or a cell that is not a number,
// returns false with no message here.
bool TForm8::WriteSegment(int n, int dp, int lowLimit, int highLimit)
{
    if (n < 1 || n > ProgramSegmentCount) return false;
    const std::array<ProgramCell, 3> cells = SegmentCells(n);
    std::array<std::string, 3> texts;
    for (size_t i = 0; i < 3; ++i) {
        texts[i] = StringGrid1->GetCell(cells[i].Col, cells[i].Row);
        if (!IsNumberText(texts[i])) return false;
    }
    const std::string number = IntToStr(n);
    // The set point is scaled by dp and must lie within the limits read just before.
    const std::string tsp = ParseSetPointRaw(texts[0], dp, lowLimit, highLimit);
    if (tsp == RefusedValue) {
        Warn("Write TDP" + number + " ERROR!");
        return false;
    }
    const std::string rpt = ParseDecimalTime(texts[1]);
    if (rpt == RefusedValue) {
        Warn("Write RPT" + number + " ERROR!");
        return false;
    }
    const std::string skt = ParseDecimalTime(texts[2]);
    if (skt == RefusedValue) {
        Warn("Write SKT" + number + " ERROR!");
        return false;
    }
    if (WriteWords(CurrentSlaveAddress, SegmentFirstRegister(n), Words({StrToInt(tsp), StrToInt(rpt), StrToInt(skt)})) != 1) {
        Warn("Write TSP" + number + " Error!");
        return false;
    }
    return true;
}

// The backup reads from the controller, so the controller is identified first.
void TForm8::Button5Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    if (!Identify("nothing was read from it and nothing was saved.")) return;
    BackupProgramToFile();
}

// There is no identification here: LoadProgramFromFile does it only after a file has been chosen
// and checked, so a cancelled or unusable file asks nothing of the controller.
void TForm8::Button6Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    LoadProgramFromFile(StringGrid1, ComboBox3, Edit1);
}

void TForm8::BackupProgramToFile()
{
    // A backup of what could not be read would restore zeros into the controller later, so an
    // incomplete read saves nothing.
    const BlockAnswer a = ReadBlock(CurrentSlaveAddress, ProgramFirstRegister, ProgramRegisterCount);
    if (!a.Complete) {
        Warn("Read PROF-SKTG Error! Nothing was saved.");
        return;
    }
    // The image is built from the answer before the save dialog opens, so a cancelled dialog just
    // drops it.
    const ProgramImage image = MakeProgramImage(CopyResponseBytes(a));

    // The chosen name is given the .pst extension before saving.
    if (const std::optional<std::string> chosen = ChooseFileToSave(3, std::nullopt))
        SaveWithMessage(NameWithExtension(*chosen, ".pst"), image.data(), image.size());
}

void TForm8::LoadProgramFromFile(TStringGrid* grid, TComboBox* combo, TEdit* edit)
{
    const std::optional<std::string> chosen = ChooseBackupToOpen();
    if (!chosen) return;

    // The image is the file's first 1500 bytes; only a file too short to hold the registers is
    // refused, before the grid is touched.
    const std::string& name = *chosen;
    // Reads at most ProgramImageSize bytes from the head of the file.
    const FileHead file = ReadFileHead(name, ProgramImageSize);
    if (!file.Read) {
        Warn(name + " cannot be read: " + file.Error + ".");
        return;
    }
    const std::vector<unsigned char>& bytes = file.Bytes;
    // A reason from CheckProgramImage ends the load before the grid changes.
    if (const std::optional<std::string> why = CheckProgramImage(bytes)) {
        Warn(name + " is not a program backup: " + *why + ".");
        return;
    }

    // The file's values need the controller's settings to be shown, which only a controller of
    // the window's series holds. One of another series is not read and the file not shown; with
    // none answering, the file is shown without them, as a read whose settings went unanswered.
    bool unanswered = false;
    // The load goes on when the controller is identified, or when nothing answered. In that case
    // the callback sets unanswered instead of showing the no-controller box. A controller of
    // another series ends the load here.
    if (!IdentifyForEditor(this, valuesOf_.Model(), [&] { unanswered = true; },
                           "nothing was read from it and the file was not loaded.") &&
        !unanswered)
        return;
    // The overlay editors are hidden so that an open edit is not committed over a loaded value.
    combo->Visible = false;
    edit->Visible = false;
    const std::optional<ProgramSettings> settings = unanswered ? std::nullopt : ReadSettings();
    GridCells cells(grid);
    // The file's bytes are shown as a read's would be; the settings are missing when nothing
    // answered or the settings read failed.
    ShowProgramRegisters(bytes.data(), settings, cells);
}
