// The Profiler Editor window: its layout, the reads of the register window, the overlay editors,
// the three group writes and the special functions (backup, restore, text export). Register
// maps, texts and conversions live in ProfileRules; this file moves them between the
// controller, the grids and the files.
#include "calivo/profiles/Unit7.h"


#include "calivo/Unit1.h"
#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/NumberText.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/RegisterLink.h"
#include "calivo/profiles/BackupFiles.h"
#include "calivo/profiles/EditorIdentification.h"
#include "platform/win/WinApi.h"

TForm7* Form7 = nullptr;
ProfileEditCellRef ProfileEditCell;
std::optional<std::array<std::uint16_t, 10>> LastSegmentReply;
std::int32_t ProfileWriteStatus = 0;

namespace {

bool IsProfileModel(int code) { return (code >= 3501 && code <= 3599) || (code >= 3701 && code <= 3899); }

template <size_t N>
std::array<std::uint16_t, N> WordsOf(const BlockAnswer& a)
{
    std::array<std::uint16_t, N> words{};
    std::copy_n(a.Words.begin(), N, words.begin());
    return words;
}

// One row per label.
void SetupGrid(TStringGrid* grid, int height, const std::vector<std::string>& labels)
{
    const int rows = static_cast<int>(labels.size());
    grid->Visible = true;
    grid->ColCount = 2;
    grid->FixedCols = 1;
    grid->FixedRows = 0;
    grid->RowCount = rows;
    grid->ColWidths[0] = 100;
    grid->ColWidths[1] = 150;
    grid->Width = 250;
    grid->Height = height;
    for (int r = 0; r < rows; ++r) grid->SetCell(0, r, labels[static_cast<size_t>(r)]);
}

}  // namespace


TForm7::TForm7(TComponent* owner) : TForm(owner)
{
    Name = "Form7";
    Caption = "Profiler Editor";
    SetBounds(294, 90, 1034, 616);
    SetFont({"MS Sans Serif", -11, clDefault, false});

    auto group = [this](TGroupBox*& field, const char* name, const char* caption, int x, int y, int w, int h) {
        field = new TGroupBox(this, this);
        field->Name = name;
        field->Caption = caption;
        field->SetBounds(x, y, w, h);
    };
    auto button = [this](TButton*& field, TWinControl* parent, const char* name, const char* caption, int x, int y, int w) {
        field = new TButton(this, parent);
        field->Name = name;
        field->Caption = caption;
        field->SetBounds(x, y, w, 41);
    };
    // Each label ends where its list begins.
    auto label = [this](TLabel*& field, TWinControl* parent, const char* name, const char* caption, int x, int listX) {
        field = new TLabel(this, parent);
        field->Name = name;
        field->Caption = caption;
        field->SetFont({"", -16, clDefault, true});
        field->SetBounds(x, 16, listX - x - 4, 20);
    };
    auto selector = [this](TComboBox*& field, TWinControl* parent, const char* name, int x, bool profiles) {
        field = new TComboBox(this, parent, TComboBox::Style::DropDown);
        field->Name = name;
        field->SetBounds(x, 16, 57, 24);
        if (profiles)
            for (int p = 1; p <= 9; ++p) field->Items.Add(IntToStr(p));
    };
    auto grid = [this](TStringGrid*& field, const char* name, int x, int y) {
        field = new TStringGrid(this, this);
        field->Name = name;
        field->SetBounds(x, y, 250, 130);
    };

    // Created in the designed order, which is also the tab order within each container: a group's
    // list comes before its Write, and Special Func follows the grids.
    group(GroupBox1, "GroupBox1", "Global Data", 24, 32, 289, 209);
    button(Button1, GroupBox1, "Button1", "Read", 16, 16, 105);
    button(Button2, GroupBox1, "Button2", "Write", 160, 16, 105);
    group(GroupBox2, "GroupBox2", "Profile Data", 24, 248, 289, 209);
    label(Label1, GroupBox2, "Label1", "Profile_No", 64, 160);
    selector(ComboBox1, GroupBox2, "ComboBox1", 160, true);
    button(Button4, GroupBox2, "Button4", "Write", 88, 152, 105);
    group(GroupBox3, "GroupBox3", "Segment Data", 328, 32, 281, 425);
    label(Label2, GroupBox3, "Label2", "Segment_No", 40, 160);
    selector(ComboBox2, GroupBox3, "ComboBox2", 160, false);
    button(Button3, GroupBox3, "Button3", "Write", 88, 288, 105);
    grid(StringGrid1, "StringGrid1", 40, 96);
    grid(StringGrid2, "StringGrid2", 40, 288);
    grid(StringGrid3, "StringGrid3", 344, 80);

    ComboBox3 = new TComboBox(this, this, TComboBox::Style::DropDown);
    ComboBox3->Name = "ComboBox3";
    ComboBox3->SetFont({"", -15, clDefault, false});
    ComboBox3->Visible = false;
    Edit1 = new TEdit(this, this);
    Edit1->Name = "Edit1";
    Edit1->SetFont({"", -15, clDefault, false});
    Edit1->Visible = false;

    group(GroupBox4, "GroupBox4", "Special Func", 616, 32, 201, 265);
    label(Label3, GroupBox4, "Label3", "Profile_No", 24, 120);
    selector(ComboBox4, GroupBox4, "ComboBox4", 120, true);
    button(Button5, GroupBox4, "Button5", "Backup To File", 24, 56, 153);
    button(Button6, GroupBox4, "Button6", "Restore Form File", 24, 120, 153);
    button(Button7, GroupBox4, "Button7", "Save To Txt File", 24, 184, 153);

    OnCreate = Bind(this, &TForm7::FormCreate);
    OnShow = Bind(this, &TForm7::FormShow);
    StringGrid1->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { StringGrid1SelectCell(s, c, r, can); };
    StringGrid2->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { StringGrid2SelectCell(s, c, r, can); };
    StringGrid3->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { StringGrid3SelectCell(s, c, r, can); };
    Button1->OnClick = Bind(this, &TForm7::Button1Click);
    Button2->OnClick = Bind(this, &TForm7::Button2Click);
    Button3->OnClick = Bind(this, &TForm7::Button3Click);
    Button4->OnClick = Bind(this, &TForm7::Button4Click);
    Button5->OnClick = Bind(this, &TForm7::Button5Click);
    Button6->OnClick = Bind(this, &TForm7::Button6Click);
    Button7->OnClick = Bind(this, &TForm7::Button7Click);
    ComboBox1->OnChange = Bind(this, &TForm7::ComboBox1Change);
    ComboBox4->OnChange = Bind(this, &TForm7::ComboBox1Change);
    ComboBox2->OnChange = Bind(this, &TForm7::ComboBox2Change);
    ComboBox3->OnChange = Bind(this, &TForm7::ComboBox3Change);
    DoCreate();
}

void TForm7::FormCreate(TObject*) {}


// Every command of the window runs inside one sequence: while it waits (message boxes, the
// restore's Delay) the user cannot start another that would move the register window under it.
void TForm7::LockCommands(CommandSequence& seq) { seq.Disable({Button1, Button2, Button3, Button4, Button5, Button6, Button7, ComboBox1, ComboBox2, ComboBox3, ComboBox4}); }

void TForm7::Warn(const std::string& text) { MessageBox(Handle(), text, "Warning", MB_OK); }
void TForm7::Fail(const std::string& text) { MessageBox(Handle(), text, "FAILED!", MB_OK | MB_ICONERROR); }

std::optional<std::int32_t> TForm7::Identify(Purpose purpose)
{
    // What the command left undone: the box when the controller did not answer, and the end of
    // the box that names a controller of another series.
    struct Words {
        const char* Unanswered;
        const char* NotDone;
    };
    static const Words words[] = {
        {"Read Model Error! Nothing was read.", "nothing was read from it."},
        {"Read Model Error! Nothing was written.", "nothing was written to it."},
        // The backup and the export move the controller's selectors as they read.
        {"Read Model Error! Nothing was saved.", "nothing was saved and nothing was written to it."},
        {"Read Model Error! Nothing was restored.", "nothing was written to it."},
    };
    const Words& w = words[static_cast<int>(purpose)];
    return IdentifyForEditor(this, valuesOf_.Model(), [&] { Warn(w.Unanswered); }, w.NotDone);
}

void TForm7::DropEdit()
{
    ComboBox3->Visible = false;
    Edit1->Visible = false;
}

void TForm7::ReadWindow()
{
    ReadGlobalData();
    ReadProfileData();
    ReadSegmentData();
}

void TForm7::ShowSelectorsOfTheGrids()
{
    ComboBox1->ItemIndex = profileShown_;
    ComboBox2->ItemIndex = segmentShown_;
}

void TForm7::FormShow(TObject*)
{
    // The showing's seven reads are a command like the window's others: what the user does while
    // a controller leaves them unanswered is handled as each returns, and starts nothing.
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    ForgetOtherControllersValues();
    // Another controller may have taken the address since the main window identified it; one
    // of another series is not read, and the window keeps what it showed.
    if (!IsProfileModel(ModelCode)) {
        SetupProgramGlobalGrid();
        Update();
        if (Identify(Purpose::Read)) ReadProgramGlobals();
        return;
    }
    // An edit left open when the window was closed belongs to values that are about to be read
    // again; committing it later would write the old text over them, so it is dropped.
    DropEdit();
    ComboBox4->ItemIndex = 0;
    SetupGlobalGrid();
    SetupProfileGrid();
    SetupSegmentGrid();
    // A read of a controller that does not answer blocks for seconds: the window is drawn, its
    // commands greyed, before the first goes out.
    Update();
    if (Identify(Purpose::Read)) {
        ReadWindow();
    } else if (LastSegmentReply) {
        // Nothing is read: the segment rows are laid out again for the segment they show.
        LabelSegmentRows(StringGrid3, (*LastSegmentReply)[1] & 0xFF);
    }
}

void TForm7::ForgetOtherControllersValues()
{
    if (!valuesOf_.ShownForAnother()) return;
    for (TStringGrid* grid : {StringGrid1, StringGrid2, StringGrid3})
        for (int r = 0; r < grid->RowCount; ++r) grid->SetCell(1, r, "");
    profileShown_ = segmentShown_ = -1;
    ComboBox1->ItemIndex = -1;
    ComboBox2->Items.Clear();
    ComboBox2->ItemIndex = -1;
    LastSegmentReply.reset();
}

void TForm7::SetupGlobalGrid() { SetupGrid(StringGrid1, 130, {GlobalMnemonics.begin(), GlobalMnemonics.end()}); }

void TForm7::SetupProfileGrid() { SetupGrid(StringGrid2, 105, {ProfileMnemonics.begin(), ProfileMnemonics.end()}); }

void TForm7::SetupSegmentGrid() { SetupGrid(StringGrid3, 230, {SegmentMnemonics.begin(), SegmentMnemonics.end()}); }

void TForm7::SetupProgramGlobalGrid()
{
    std::vector<std::string> labels;
    for (int reg = ProgramFirstRegister; reg < ProgramFirstRegister + ProgramGlobalCount; ++reg)
        labels.push_back(ProgramRegisterName(reg));
    // Tall enough to show every row, as the global grid shows its five.
    SetupGrid(StringGrid1, 26 * ProgramGlobalCount, labels);
}

void TForm7::ReadProgramGlobals()
{
    const BlockAnswer a = ReadBlock(CurrentSlaveAddress, ProgramFirstRegister, ProgramGlobalCount);
    if (!a.Complete) return;
    CopyResponseBytes(a);
    // Registers 161 to 165 take the conversions of the global rows 80 to 84.
    const std::array<std::string, 5> texts = GlobalTexts(WordsOf<5>(a));
    for (int r = 0; r < 5; ++r) StringGrid1->SetCell(1, r, texts[static_cast<size_t>(r)]);
}

std::optional<int> TForm7::ReadDecimals()
{
    const BlockAnswer a = ReadBlock(CurrentSlaveAddress, ProfileDecimalsRegister, 1);
    if (!a.Complete) return std::nullopt;
    CopyResponseBytes(a);
    return a.Words[0] & 0xFF;
}

void TForm7::ReadGlobalData()
{
    const BlockAnswer a = ReadBlock(CurrentSlaveAddress, GlobalFirstRegister, 5);
    if (!a.Complete) return;
    CopyResponseBytes(a);
    const std::array<std::string, 5> texts = GlobalTexts(WordsOf<5>(a));
    for (int r = 0; r < 5; ++r) StringGrid1->SetCell(1, r, texts[static_cast<size_t>(r)]);
}

void TForm7::ReadProfileData()
{
    const std::optional<int> decimals = ReadDecimals();
    ReadBlock(CurrentSlaveAddress, ProfileRegister, 5);
    const BlockAnswer a = ReadBlock(CurrentSlaveAddress, ProfileRegister, 5);
    if (!a.Complete) return;
    CopyResponseBytes(a);
    const std::array<std::uint16_t, 5> words = WordsOf<5>(a);
    ComboBox1->ItemIndex = (words[0] & 0xFF) - 1;
    profileShown_ = ComboBox1->ItemIndex;
    const std::array<std::string, 4> texts = ProfileTexts(words, decimals);
    for (int r = 0; r < 4; ++r) StringGrid2->SetCell(1, r, texts[static_cast<size_t>(r)]);
}

void TForm7::FillSegmentRows(const std::array<std::uint16_t, 10>& words, std::optional<int> decimals)
{
    std::array<std::string, 9> labels;
    for (int r = 0; r < 9; ++r) labels[static_cast<size_t>(r)] = StringGrid3->GetCell(0, r);
    const std::array<std::string, 9> texts = SegmentTexts(words, labels, decimals);
    for (int r = 1; r < 9; ++r) StringGrid3->SetCell(1, r, texts[static_cast<size_t>(r)]);
}

void TForm7::ReadSegmentData()
{
    const std::optional<int> decimals = ReadDecimals();
    ReadBlock(CurrentSlaveAddress, SegmentRegister, 10);
    const BlockAnswer a = ReadBlock(CurrentSlaveAddress, SegmentRegister, 10);
    if (!a.Complete) return;
    CopyResponseBytes(a);
    const std::array<std::uint16_t, 10> words = WordsOf<10>(a);
    const int profile = ComboBox1->ItemIndex + 1;
    const int count = profile < 5 ? 16 : profile <= 7 ? 32 : 64;
    ComboBox2->Items.Clear();
    for (int s = 0; s < count; ++s) ComboBox2->Items.Add(IntToStr(s));
    ComboBox2->ItemIndex = words[0] & 0xFF;
    segmentShown_ = ComboBox2->ItemIndex;
    StringGrid3->SetCell(1, 0, ProfileOptionText("SGTY", words[1] & 0xFF));
    LabelSegmentRows(StringGrid3, words[1] & 0xFF);
    FillSegmentRows(words, decimals);
    LastSegmentReply = words;
}

void TForm7::LabelSegmentRows(TStringGrid* grid, int segmentType)
{
    const std::array<std::string, 9> labels = SegmentRowLabels(segmentType);
    for (int r = 0; r < 9; ++r) grid->SetCell(0, r, labels[static_cast<size_t>(r)]);
}

void TForm7::StringGrid1SelectCell(TObject*, int ACol, int ARow, bool&) { OpenCellEditor(StringGrid1, ComboBox3, Edit1, ACol, ARow); }
void TForm7::StringGrid2SelectCell(TObject*, int ACol, int ARow, bool&) { OpenCellEditor(StringGrid2, ComboBox3, Edit1, ACol, ARow); }
void TForm7::StringGrid3SelectCell(TObject*, int ACol, int ARow, bool&) { OpenCellEditor(StringGrid3, ComboBox3, Edit1, ACol, ARow); }

void TForm7::OpenCellEditor(TStringGrid* grid, TComboBox* list, TEdit* edit, int col, int row)
{
    if (ProfileEditCell.Grid) {
        if (list->Visible) ProfileEditCell.Grid->SetCell(ProfileEditCell.Col, ProfileEditCell.Row, list->Text);
        if (edit->Visible) ProfileEditCell.Grid->SetCell(ProfileEditCell.Col, ProfileEditCell.Row, edit->Text);
    }
    if (col != 1) return;
    const std::string label = grid->GetCell(0, row);
    const int entry = ProfileOptionEntry(label);
    if (entry >= 0) {
        const OptionEntry& options = OptionTable5[static_cast<size_t>(entry)];
        list->Items.Clear();
        for (int slot = 0; slot < options.OptionCount && slot < OptionSlotCount; ++slot)
            list->Items.Add(options.Options[static_cast<size_t>(slot)]);
    }
    if (label.empty()) return;
    ProfileEditCell = {grid, col, row};
    const TRect r = grid->CellRect(col, row);
    const int left = grid->Left + r.Left + 1;
    const int top = grid->Top + r.Top + 1;
    const int height = grid->RowHeight(row) + 1;
    TWinControl* shown = list;
    TWinControl* hidden = edit;
    if (entry >= 0) {
        list->SetBounds(left, top, grid->ColWidth(col) - 1, height);
        list->Text = grid->GetCell(col, row);
        listTextTaken_ = list->Text;
    } else {
        edit->SetBounds(left, top, grid->ColWidth(col), height);
        edit->Text = grid->GetCell(col, row);
        std::swap(shown, hidden);
    }
    hidden->Visible = false;
    shown->Visible = true;
    shown->BringToFront();
}

void TForm7::Button1Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    // Refused, nothing is read over the window, so an open edit stays as well.
    if (!Identify(Purpose::Read)) return;
    DropEdit();
    ReadGlobalData();
}

bool TForm7::WriteProfileRegisters(int start, const std::vector<std::uint16_t>& words)
{
    ProfileWriteStatus = WriteWords(CurrentSlaveAddress, start, words);
    return ProfileWriteStatus == 1;
}

void TForm7::ComboBox1Change(TObject* Sender)
{
    // A text that names no profile, in either list, selects nothing: nothing is sent, the pending
    // edit stays, and the text stays for the user to go on typing.
    if (ComboBox1->ItemIndex < 0 || (Sender == ComboBox4 && ComboBox4->ItemIndex < 0)) return;
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    // However it ends, the lists show what the grids show: the choice when it was written and
    // read back, else what they showed before it.
    seq.OnExit([this] { ShowSelectorsOfTheGrids(); });
    // Refused, the controller is not read either (its registers are not this window's values),
    // and nothing in the window changes: an open edit stays.
    if (!Identify(Purpose::Write)) return;
    DropEdit();
    const int p = ComboBox1->ItemIndex + 1;
    if (!WriteProfileRegisters(ProfileRegister, {static_cast<std::uint16_t>(p)})) Warn("Write PROF Error!");
    ReadProfileData();
    ReadSegmentData();
}

void TForm7::ComboBox2Change(TObject*)
{
    if (ComboBox2->ItemIndex < 0) return;   // as for the profile: no segment named, nothing sent
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    seq.OnExit([this] { ShowSelectorsOfTheGrids(); });
    if (!Identify(Purpose::Write)) return;
    DropEdit();
    const int s = ComboBox2->ItemIndex;
    if (!WriteProfileRegisters(SegmentRegister, {static_cast<std::uint16_t>(s)})) Warn("Write SGNO Error!");
    ReadProfileData();
    ReadSegmentData();
}

std::optional<int> TForm7::SpecialFuncProfile()
{
    const int n = ComboBox4->ItemIndex + 1;
    if (n >= 1) return n;
    Warn("Profile_No \"" + std::string(ComboBox4->Text) +
         "\" is not a profile. Please choose a Profile_No from 1 to 9 under Special Func.");
    return std::nullopt;
}

void TForm7::ComboBox3Change(TObject*)
{
    // Only the list over the segment type changes the layout of the segment rows.
    if (!ComboBox3->Visible || ProfileEditCell.Grid != StringGrid3 || ProfileEditCell.Col != 1 || ProfileEditCell.Row != 0)
        return;
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    if (!Identify(Purpose::Read)) {
        // The rows stay laid out as they were, and the list names their type again: a type
        // committed from it later would be written with another type's rows.
        ComboBox3->Text = listTextTaken_;
        return;
    }
    listTextTaken_ = ComboBox3->Text;
    const std::optional<int> decimals = ReadDecimals();
    LabelSegmentRows(StringGrid3, ComboBox3->ItemIndex);
    if (LastSegmentReply) {
        FillSegmentRows(*LastSegmentReply, decimals);
    } else {
        // No segment of this controller has been read: its rows stay empty for the user to fill.
        for (int r = 1; r < 9; ++r) StringGrid3->SetCell(1, r, "");
    }
}

void TForm7::Button2Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    OpenCellEditor(StringGrid1, ComboBox3, Edit1, 0, 0);
    if (!Identify(Purpose::Write)) return;
    auto cell = [this](int row) { return StringGrid1->GetCell(1, row); };
    // Every cell converts before the first request, so a text that does not convert writes
    // nothing instead of leaving the group half written.
    const std::vector<std::uint16_t> values = {
        static_cast<std::uint16_t>(ParseOptionNumber(cell(0))), static_cast<std::uint16_t>(ParseOptionNumber(cell(1))),
        static_cast<std::uint16_t>(ParseProfileTime(cell(2))), static_cast<std::uint16_t>(ParseOptionNumber(cell(3))),
        static_cast<std::uint16_t>(ParseProfileTime(cell(4)))};
    // A close from here on waits for the group to be written whole.
    seq.CompleteBeforeClose();
    for (size_t i = 0; i < values.size(); ++i) {
        if (!WriteProfileRegisters(GlobalFirstRegister + static_cast<int>(i), {values[i]})) {
            Warn(std::string("Write ") + GlobalMnemonics[i] + " Error!");
            return;
        }
    }
    MessageBox(Handle(), "Write successfully !", "OK", MB_OK);
}

void TForm7::Button4Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    OpenCellEditor(StringGrid2, ComboBox3, Edit1, 0, 0);
    if (!Identify(Purpose::Write)) return;
    const std::optional<int> decimals = ReadDecimals();
    if (!decimals) return Warn("Read DP Error!");
    auto cell = [this](int row) { return StringGrid2->GetCell(1, row); };
    const std::vector<std::uint16_t> values = {
        static_cast<std::uint16_t>(ParseProfileInteger(cell(0))),
        static_cast<std::uint16_t>(ParseScaledValue(cell(1), *decimals)),
        static_cast<std::uint16_t>(ParseOptionNumber(cell(2))), static_cast<std::uint16_t>(ParseOptionNumber(cell(3)))};
    // A close from here on waits for the group to be written whole.
    seq.CompleteBeforeClose();
    for (size_t i = 0; i < values.size(); ++i) {
        if (!WriteProfileRegisters(ProfileRegister + 1 + static_cast<int>(i), {values[i]})) {
            Warn(std::string("Write ") + ProfileMnemonics[i] + " Error!");
            return;
        }
    }
    MessageBox(Handle(), "Write successfully !", "OK", MB_OK);
}

void TForm7::Button3Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    OpenCellEditor(StringGrid3, ComboBox3, Edit1, 0, 0);
    if (!Identify(Purpose::Write)) return;
    const std::optional<int> decimals = ReadDecimals();
    if (!decimals) return Warn("Read DP Error!");
    std::vector<std::pair<size_t, std::uint16_t>> values;
    for (size_t r = 0; r < 9; ++r) {
        if (StringGrid3->GetCell(0, static_cast<int>(r)) != SegmentMnemonics[r]) continue;
        const std::string text = StringGrid3->GetCell(1, static_cast<int>(r));
        int v = 0;
        switch (r) {
        case 0:
        case 4: v = ParseOptionNumber(text); break;
        case 1:
        case 8: v = ParseScaledValue(text, *decimals); break;
        case 2:
        case 5: v = ParseProfileTime(text); break;
        case 3: v = ParseOptionNumberBeforeBlank(text); break;
        default: v = ParseProfileInteger(text); break;
        }
        values.emplace_back(r, static_cast<std::uint16_t>(v));
    }
    // A close from here on waits for the segment to be written whole.
    seq.CompleteBeforeClose();
    for (const auto& [row, value] : values) {
        if (!WriteProfileRegisters(SegmentRegister + 1 + static_cast<int>(row), {value})) {
            Warn(std::string("Write ") + SegmentMnemonics[row] + " Error!");
            return;
        }
    }
    MessageBox(Handle(), "Write successfully !", "OK", MB_OK);
}

void TForm7::Button5Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    const std::optional<int> n = SpecialFuncProfile();
    if (!n) return;
    // The backup moves the controller's selectors to read the profile.
    if (!Identify(Purpose::Save)) return;
    BackupProfileToFile(*n);
    ReadWindow();
}

void TForm7::Button6Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    const std::optional<int> n = SpecialFuncProfile();
    if (!n) return;
    // A restore refused at the identification reads and writes nothing, so the window keeps
    // what it showed, an open edit included; the edit goes once the controller is written or
    // read again.
    const RestoreEnd end = RestoreProfileFromFile(*n, seq);
    if (end == RestoreEnd::Refused) return;
    seq.WritesEnded();
    // A cancelled dialog or a file that could not be read sent nothing yet: the refresh needs
    // the identification the restore would have made.
    if (end == RestoreEnd::NotIdentified && !Identify(Purpose::Read)) return;
    DropEdit();
    ReadWindow();
}

void TForm7::Button7Click(TObject*)
{
    CommandSequence seq(running_, this);
    if (!seq.Acquired()) return;
    LockCommands(seq);
    const std::optional<int> n = SpecialFuncProfile();
    if (!n) return;
    if (!Identify(Purpose::Save)) return;
    // The export moves the controller's register window; put it back on the profile and segment
    // on screen, or a later group Write would land in the exported profile.
    const int profile = ComboBox1->ItemIndex + 1;
    const int segment = ComboBox2->ItemIndex;
    SaveProfileAsText(*n);
    if (profile >= 1 && segment >= 0 && WriteProfileRegisters(ProfileRegister, {static_cast<std::uint16_t>(profile)}) &&
        WriteProfileRegisters(SegmentRegister, {static_cast<std::uint16_t>(segment)}))
        return;
    ReadProfileData();
    ReadSegmentData();
}

bool TForm7::ReadProfileImage(int n, ProfileImage& image, bool stopAtEnd)
{
    image.fill(0);
    const int count = SegmentCountOfProfile(n);
    if (count == 0) {
        Warn("Please select a Profile_No from 1 to 9.");
        return false;
    }
    if (!WriteProfileRegisters(SegmentRegister, {0})) {
        Warn("Write Segment_No Error!");
        return false;
    }
    if (!WriteProfileRegisters(ProfileRegister, {static_cast<std::uint16_t>(n)})) {
        Warn("Write Profiler_No Error!");
        return false;
    }
    // A file built from reads that did not complete would hold zeros in place of the profile
    // and restore them later, so every read must complete.
    const std::string unread = "Read Profiler Error! Nothing was saved.";
    const BlockAnswer globals = ReadBlock(CurrentSlaveAddress, 0, 91);
    if (!globals.Complete) {
        Warn(unread);
        return false;
    }
    std::copy_n(CopyResponseBytes(globals), 182, image.begin());
    if (stopAtEnd) {
        const BlockAnswer model = ReadBlock(CurrentSlaveAddress, ProfileModelRegister, 1);
        if (!model.Complete) {
            Warn(unread);
            return false;
        }
        std::copy_n(CopyResponseBytes(model), 2, image.begin() + 196);
    }
    image[198] = 0;
    image[199] = static_cast<unsigned char>(count);
    const unsigned char* end = nullptr;
    for (int i = 0; i < count; ++i) {
        if (!WriteProfileRegisters(SegmentRegister, {static_cast<std::uint16_t>(i)})) {
            Warn("Write Segment_No Error!");
            return false;
        }
        unsigned char* record = SegmentRecord(image, i);
        if (stopAtEnd && end) {
            FillEndCopy(record, i, end);
            continue;
        }
        const BlockAnswer a = ReadBlock(CurrentSlaveAddress, SegmentRegister, 10);
        if (!a.Complete) {
            Warn(unread);
            return false;
        }
        std::copy_n(CopyResponseBytes(a), SegmentRecordSize, record);
        if (!stopAtEnd) continue;
        if (const std::optional<std::string> why = CheckSegmentSetPoints(image, i)) {
            Fail(*why);
            return false;
        }
        if (record[3] == 3) end = record;
    }
    return true;
}

void TForm7::BackupProfileToFile(int n)
{
    ProfileImage image{};
    if (!ReadProfileImage(n, image, true)) return;
    if (const std::optional<std::string> chosen = ChooseFileToSave(3, "P" + IntToStr(n)))
        SaveWithMessage(NameWithExtension(*chosen, ".pst"), image.data(), image.size());
}

TForm7::RestoreEnd TForm7::RestoreProfileFromFile(int n, CommandSequence& seq)
{
    const std::optional<std::string> chosen = ChooseBackupToOpen();
    if (!chosen) return RestoreEnd::NotIdentified;
    const FileHead head = ReadFileHead(*chosen, ProfileImageSize);
    if (!head.Read) {
        Fail(*chosen + " cannot be read: " + head.Error + ".");
        return RestoreEnd::NotIdentified;
    }
    const std::vector<unsigned char>& file = head.Bytes;
    const std::uintmax_t size = head.Size;

    const std::optional<std::int32_t> controllerCode = Identify(Purpose::Restore);
    if (!controllerCode) return RestoreEnd::Refused;
    DropEdit();
    Delay(500);
    // Everything is checked before the first write: a refused file leaves the controller as it was.
    if (const std::optional<RestoreRefusal> refusal = CheckRestoreImage(file, size, *controllerCode, n)) {
        MessageBox(Handle(), refusal->Text, refusal->Caption, MB_OK | MB_ICONERROR);
        return RestoreEnd::Identified;
    }
    ProfileImage image{};
    std::copy(file.begin(), file.end(), image.begin());
    image[173] = static_cast<unsigned char>(n);

    // A close from here on waits for the profile to be restored whole.
    seq.CompleteBeforeClose();
    for (const RegisterWrite& w : RestoreBlocks(image, *controllerCode / 100 == 38)) {
        if (!WriteProfileRegisters(w.Start, w.Words)) {
            Warn("Write Error1!");
            return RestoreEnd::Identified;
        }
    }
    Delay(100);
    for (int i = 0; i < image[199]; ++i) {
        const std::vector<RegisterWrite> writes = RestoreSegmentWrites(image, i);
        for (size_t k = 0; k < writes.size(); ++k) {
            if (!WriteProfileRegisters(writes[k].Start, writes[k].Words)) {
                Warn(k == 0 ? "Write Error2!" : "Write Error!");
                return RestoreEnd::Identified;
            }
        }
    }
    MessageBox(Handle(), "Wrote successfully !", "OK", MB_OK);
    return RestoreEnd::Identified;
}

void TForm7::SaveProfileAsText(int n)
{
    ProfileImage image{};
    if (!ReadProfileImage(n, image, false)) return;
    const std::optional<std::string> chosen = ChooseFileToSave(2, "P" + IntToStr(n));
    if (!chosen) return;
    std::string text;
    for (const std::string& line : ProfileTextLines(image, n)) text += line + "\r\n";
    SaveWithMessage(NameWithExtension(*chosen, ".txt"), text.data(), text.size(), true);
}
