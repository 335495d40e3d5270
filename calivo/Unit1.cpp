/*
 * Builds the main window in code and binds its events. The constructor creates every control,
 * wires the handlers, builds the option catalogue and opens the register link; the destructor
 * frees the device tab sheets, releases the server interface and destroys the controls. The 27
 * grids are addressed by number through Grid, and each bound grid's select-cell handler forwards
 * its number to one shared StringGridSelectCell. Menu items forward to their tool-button handlers,
 * and closing waits for any running command sequence before the register server is released.
 */
#include "calivo/Unit1.h"

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/services/CommandSequence.h"

// Null until start-up passes it to Application->CreateForm.
TForm1* Form1 = nullptr;

namespace {

// Sets the widths of all three columns; CreateGrids gives every grid ColCount 3.
void SetGridColumns(TStringGrid* g, int c0, int c1, int c2)
{
    g->ColWidths[0] = c0;
    g->ColWidths[1] = c1;
    g->ColWidths[2] = c2;
}

} // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
    Name = "Form1";
    Caption = "Form1";
    SetBounds(0, 0, 958, 718);
    Position = TPosition::poScreenCenter;
    // The controls must exist before WireEvents, which dereferences each of them to bind its
    // handler; in the other order the binding would meet null fields.
    CreateComponents();
    WireEvents();
    // Option lists and input ranges are needed before any controller is connected too, for a
    // parameter file viewed without one; every connect builds them again.
    BuildOptionCatalogue();
    // The register link starts with the window, before any other form exists.
    InitCommLink();
}

TForm1::~TForm1()
{
    // DeviceSheetList may be null. When it is set, each sheet it holds is deleted before the list
    // itself.
    if (DeviceSheetList) {
        for (TTabSheet* sheet : *DeviceSheetList) delete sheet;
        delete DeviceSheetList;
        DeviceSheetList = nullptr;
    }
    ServerInterface.Reset();
    DestroyComponents();
}

TStringGrid* TForm1::Grid(int n) const
{
    // The table is built from the current fields on each call, so it reflects whatever those
    // fields hold; an n outside 1 to 27 gives null. For example, Grid(13) reads grids[12], which
    // is StringGrid13.
    TStringGrid* const grids[27] = {StringGrid1,  StringGrid2,  StringGrid3,  StringGrid4,  StringGrid5,
                                    StringGrid6,  StringGrid7,  StringGrid8,  StringGrid9,  StringGrid10,
                                    StringGrid11, StringGrid12, StringGrid13, StringGrid14, StringGrid15,
                                    StringGrid16, StringGrid17, StringGrid18, StringGrid19, StringGrid20,
                                    StringGrid21, StringGrid22, StringGrid23, StringGrid24, StringGrid25,
                                    StringGrid26, StringGrid27};
    return n >= 1 && n <= 27 ? grids[n - 1] : nullptr;
}

void TForm1::CreateComponents()
{
    ImageList1 = new TImageList(this);
    ImageList1->Name = "ImageList1";
    // Indexes as the tool bar and the menu address them; unused slots stay empty.
    const char* images[32] = {"", "", "", "", "", "read", "help", "about", "print", "open", "", "", "",
                              "print", "", "save", "", "", "", "", "", "", "", "", "settings", "write",
                              "", "write-multiple", "", "rescan", "", "exit"};
    // AddStandard runs for all 32 slots, empty ones too, so an image index equals its slot: 25 is
    // write, used by Write Data's menu item and button, and 31 is exit.
    for (const char* name : images) ImageList1->AddStandard(name);

    // The menu and tool bar take ImageList1 as their Images, so the list is filled first.
    CreateMenu();
    CreateToolBar();

    ConnectBtn = new TButton(this, this);
    ConnectBtn->Name = "ConnectBtn";
    ConnectBtn->Caption = "Connect";
    ConnectBtn->SetBounds(624, 552, 75, 25);
    ConnectBtn->Visible = false;

    ComboBox1 = new TComboBox(this, this);
    ComboBox1->Name = "ComboBox1";
    ComboBox1->SetBounds(0, 0, 73, 21);
    ComboBox1->Text = "ComboBox1";
    ComboBox1->Visible = false;

    Edit1 = new TEdit(this, this);
    Edit1->Name = "Edit1";
    Edit1->SetBounds(0, 0, 121, 21);
    Edit1->Text = "Edit1";
    Edit1->Visible = false;

    Progress = new TProgressBar(this, this);
    Progress->Name = "Progress";
    Progress->SetBounds(244, 10, 329, 17);
    Progress->Min = 0;
    Progress->Max = 100;

    PageControl1 = new TPageControl(this, this);
    PageControl1->Name = "PageControl1";
    PageControl1->SetBounds(0, 35, 929, 505);

    // Created disabled: Timer1Timer, bound in WireEvents, fires every 1000 ms only once something
    // enables the timer.
    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->Enabled = false;
    Timer1->Interval = 1000;

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Name = "SaveDialog1";
    SaveDialog1->Filter = "Controller Parameter Files(*.set)|*.set|Txt File(*.txt)|*.txt|Profiler File(*.pst)|*.pst";
    SaveDialog1->InitialDir = "c:\\";
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Name = "OpenDialog1";
    OpenDialog1->Filter = "Controller Parameter Files(*.set)|*.set|Profiler File(*.pst)|*.pst";
    OpenDialog1->InitialDir = "c:\\";

    // Its parent is ToolBar1, which CreateToolBar has already made; created before that call, it
    // would get a null parent.
    RichEdit1 = new TRichEdit(this, ToolBar1);
    RichEdit1->Name = "RichEdit1";
    RichEdit1->SetBounds(280, 0, 41, 23);
    RichEdit1->Visible = false;

    Panel1 = new TPanel(this, this);
    Panel1->Name = "Panel1";
    Panel1->Visible = false;

    Panel2 = new TPanel(this, this);
    Panel2->Name = "Panel2";
    Panel2->SetBounds(576, 6, 209, 25);

    ProgressLabel = new TLabel(this, Panel2);
    ProgressLabel->Name = "ProgressLabel";
    ProgressLabel->AutoSize = false;
    ProgressLabel->SetBounds(21, 4, 103, 18);
    ProgressLabel->SetAlignment(TLabel::Alignment::Center);
    ProgressLabel->SetFont({"Arial", -16, clBlue, false});
    ProgressLabel->Caption = "";

    // Shares Panel2 with ProgressLabel and overlaps its area (x 13 to 207 against 21 to 124); it
    // starts hidden.
    OutOfRangeLabel = new TLabel(this, Panel2);
    OutOfRangeLabel->Name = "OutOfRangeLabel";
    OutOfRangeLabel->AutoSize = false;
    OutOfRangeLabel->SetBounds(13, -4, 194, 18);
    OutOfRangeLabel->SetFont({"Arial", -15, clRed, true});
    OutOfRangeLabel->Caption = "Input values out of Range !!";
    OutOfRangeLabel->Visible = false;

    // The grids are made last and parked off the pages; none is placed here.
    CreateGrids();
    // The window's own layout puts the menu above the client area.
    SetMenu(MainMenu1);
}

void TForm1::CreateMenu()
{
    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    MainMenu1->Images = ImageList1;
    // Items are made without a parent, and the Add calls below build the tree. A shortcut of 0
    // means none, and an image index of -1 means no image.
    auto item = [this](TMenuItem*& field, const char* name, const char* caption, TShortCut sc, int image) {
        field = new TMenuItem(this);
        field->Name = name;
        field->Caption = caption;
        field->ShortCut = sc;
        field->ImageIndex = image;
        return field;
    };
    item(File1, "File1", "File", 0, 31);
    item(OpenFile1, "OpenFile1", "Open File", ShortCutF(2), 9);
    item(SaveFileAs1, "SaveFileAs1", "Save File As", ShortCutF(3), 15);
    item(CompareFile1, "CompareFile1", "Compare File", 0, -1);
    item(Print1, "Print1", "Print", ShortCutCtrl('F'), 8);
    item(Exit1, "Exit1", "Exit", ShortCutF(4), 31);
    item(System1, "System1", "System", 0, -1);
    item(Rescan1, "Rescan1", "Rescan", ShortCutF(5), 29);
    item(ReadData1, "ReadData1", "Read Data", ShortCutF(6), 5);
    item(WriteData1, "WriteData1", "Write Data", ShortCutF(7), 25);
    item(WriteMultiple1, "WriteMultiple1", "Write Multiple", ShortCutF(8), 27);
    item(Setup1, "Setup1", "Configuration", ShortCutF(9), 24);
    item(RumvelSivlan1, "RumvelSivlan1", "Profiler Editor", 0, -1);
    item(Help1, "Help1", "Help", 0, -1);
    item(ReadMe1, "ReadMe1", "Help", ShortCutF(10), 6);
    item(About1, "About1", "About", ShortCutF(11), 7);
    // Hidden only: both are still added to File, and CompareFile1 is still bound in WireEvents.
    CompareFile1->Visible = false;
    Print1->Visible = false;

    for (TMenuItem* i : {OpenFile1, SaveFileAs1, CompareFile1, Print1, Exit1}) File1->Add(i);
    for (TMenuItem* i : {Rescan1, ReadData1, WriteData1, WriteMultiple1, Setup1, RumvelSivlan1}) System1->Add(i);
    for (TMenuItem* i : {ReadMe1, About1}) Help1->Add(i);
    MainMenu1->Add(File1);
    MainMenu1->Add(System1);
    MainMenu1->Add(Help1);
}

void TForm1::CreateToolBar()
{
    ToolBar1 = new TToolBar(this, this);
    ToolBar1->Name = "ToolBar1";
    ToolBar1->SetBounds(0, 0, 950, 33);
    ToolBar1->Images = ImageList1;
    ToolBar1->ButtonWidth = 40;
    ToolBar1->ButtonHeight = 23;
    struct Spec {
        TToolButton** field;
        const char* name;
        const char* hint;
        int image;
        bool visible;
    };
    const Spec specs[] = {
        {&FileOldOpen, "FileOldOpen", "Open File", 9, true},
        {&FileSaveAs, "FileSaveAs", "Save File As", 15, true},
        {&ToolButton3, "ToolButton3", "Print", 13, false},
        {&ReadRegister, "ReadRegister", "Read Data", 5, true},
        {&WriteReg, "WriteReg", "Write Data", 25, true},
        {&ToolButton1, "ToolButton1", "Write Multiple ADDR", 27, true},
        {&ToolButton8, "ToolButton8", "ReScan", 29, true},
    };
    // A hidden button takes no room on the bar: the visible ones sit side by side.
    int x = 0;
    // For example, ToolButton3 is hidden, so it is placed at x 80 without advancing x.
    // ReadRegister also lands at 80, and ToolButton8 ends up at x 200.
    for (const Spec& s : specs) {
        // Each button is stored through the spec's pointer, so the named member itself holds the
        // new button.
        auto* b = new TToolButton(this, ToolBar1);
        *s.field = b;
        b->Name = s.name;
        b->Hint = s.hint;
        b->ImageIndex = s.image;
        b->SetBounds(x, 4, 40, 23);
        b->Visible = s.visible;
        if (s.visible) x += 40;
    }
}

void TForm1::CreateGrids()
{
    // Every grid has 3 columns and 28 rows, with two fixed columns and one fixed row, so column 2
    // from row 1 down is its only non-fixed part.
    auto make = [this](TStringGrid*& field, int n) {
        field = new TStringGrid(this, this);
        field->Name = "StringGrid" + std::to_string(n);
        field->ColCount = 3;
        field->RowCount = 28;
        field->FixedCols = 2;
        field->FixedRows = 1;
        field->DefaultColWidth = 60;
        field->DefaultRowHeight = 15;
        field->SetColor(clBtnFace);
        // Grids 1 to 6 and 13 to 15 are 177 wide and the rest 145. The column widths set below fit
        // inside: 36 + 63 + 74 = 173 for grid 1, and 35 + 44 + 56 = 135 for grid 10.
        const bool wide = (n >= 1 && n <= 6) || (n >= 13 && n <= 15);
        // Parked outside the page area until the model set-up places the family's grids.
        field->SetBounds(2000, 2000, wide ? 177 : 145, 457);
        field->Visible = false;
    };
    make(StringGrid1, 1);
    make(StringGrid2, 2);
    make(StringGrid3, 3);
    make(StringGrid7, 7);
    make(StringGrid8, 8);
    make(StringGrid9, 9);
    make(StringGrid10, 10);
    make(StringGrid11, 11);
    make(StringGrid12, 12);
    make(StringGrid13, 13);
    make(StringGrid14, 14);
    make(StringGrid15, 15);
    make(StringGrid4, 4);
    make(StringGrid5, 5);
    make(StringGrid6, 6);
    make(StringGrid16, 16);
    make(StringGrid17, 17);
    make(StringGrid18, 18);
    make(StringGrid19, 19);
    make(StringGrid20, 20);
    make(StringGrid21, 21);
    make(StringGrid22, 22);
    make(StringGrid23, 23);
    make(StringGrid24, 24);
    make(StringGrid25, 25);
    make(StringGrid26, 26);
    make(StringGrid27, 27);

    // Grid is first used here, after all 27 fields are made; called earlier, it would return a
    // null field.
    SetGridColumns(StringGrid1, 36, 63, 74);
    for (int n : {2, 13, 14, 15}) SetGridColumns(Grid(n), 36, 60, 74);
    for (int n : {3, 4, 5, 6}) SetGridColumns(Grid(n), 36, 61, 74);
    for (int n : {7, 16}) SetGridColumns(Grid(n), 35, 37, 64);
    for (int n : {8, 17}) SetGridColumns(Grid(n), 35, 41, 63);
    for (int n : {9, 18}) SetGridColumns(Grid(n), 35, 39, 69);
    for (int n : {10, 11, 12, 19, 20, 21, 22, 23, 24, 25, 26, 27}) SetGridColumns(Grid(n), 35, 44, 56);
    // Grids 12 and 21 to 27 get a first data row 16 high instead of the default 15.
    for (int n : {12, 21, 22, 23, 24, 25, 26, 27}) Grid(n)->RowHeights[1] = 16;
}

void TForm1::WireEvents()
{
    OnShow = Bind(this, &TForm1::FormShow);
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    ConnectBtn->OnClick = Bind(this, &TForm1::ConnectBtnClick);
    PageControl1->OnChange = Bind(this, &TForm1::PageControl1Change);
    FileOldOpen->OnClick = Bind(this, &TForm1::FileOldOpenClick);
    OpenFile1->OnClick = Bind(this, &TForm1::OpenFile1Click);
    FileSaveAs->OnClick = Bind(this, &TForm1::FileSaveAsClick);
    SaveFileAs1->OnClick = Bind(this, &TForm1::SaveFileAs1Click);
    CompareFile1->OnClick = Bind(this, &TForm1::CompareFile1Click);
    ReadRegister->OnClick = Bind(this, &TForm1::ReadClick);
    ReadData1->OnClick = Bind(this, &TForm1::ReadData1Click);
    WriteReg->OnClick = Bind(this, &TForm1::WriteRegister);
    WriteData1->OnClick = Bind(this, &TForm1::WriteData1Click);
    ToolButton1->OnClick = Bind(this, &TForm1::ToolButton1Click);
    WriteMultiple1->OnClick = Bind(this, &TForm1::WriteMultiple1Click);
    ToolButton8->OnClick = Bind(this, &TForm1::ToolButton8Click);
    Rescan1->OnClick = Bind(this, &TForm1::Rescan1Click);
    Setup1->OnClick = Bind(this, &TForm1::Setup1Click);
    RumvelSivlan1->OnClick = Bind(this, &TForm1::RumvelSivlan1Click);
    Exit1->OnClick = Bind(this, &TForm1::Exit1Click);
    ReadMe1->OnClick = Bind(this, &TForm1::ReadMe1Click);
    About1->OnClick = Bind(this, &TForm1::About1Click);
    Timer1->OnTimer = Bind(this, &TForm1::Timer1Timer);

// Twenty grids get a handler; grids 3, 6, 10, 11, 12, 15 and 21 have none bound to OnSelectCell.
#define CALIVO_BIND_GRID(n) StringGrid##n->OnSelectCell = Bind(this, &TForm1::StringGrid##n##SelectCell)
    CALIVO_BIND_GRID(1);  CALIVO_BIND_GRID(2);  CALIVO_BIND_GRID(4);  CALIVO_BIND_GRID(5);
    CALIVO_BIND_GRID(7);  CALIVO_BIND_GRID(8);  CALIVO_BIND_GRID(9);  CALIVO_BIND_GRID(13);
    CALIVO_BIND_GRID(14); CALIVO_BIND_GRID(16); CALIVO_BIND_GRID(17); CALIVO_BIND_GRID(18);
    CALIVO_BIND_GRID(19); CALIVO_BIND_GRID(20); CALIVO_BIND_GRID(22); CALIVO_BIND_GRID(23);
    CALIVO_BIND_GRID(24); CALIVO_BIND_GRID(25); CALIVO_BIND_GRID(26); CALIVO_BIND_GRID(27);
#undef CALIVO_BIND_GRID
}

// Each generated handler passes its own number to StringGridSelectCell. A grid bound in WireEvents
// needs its handler generated here too, or the member it binds has no definition.
#define CALIVO_GRID_HANDLER(n)                                                                   \
    void TForm1::StringGrid##n##SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect) \
    {                                                                                            \
        StringGridSelectCell(n, Sender, ACol, ARow, CanSelect);                                  \
    }
CALIVO_GRID_HANDLER(1)
CALIVO_GRID_HANDLER(2)
CALIVO_GRID_HANDLER(4)
CALIVO_GRID_HANDLER(5)
CALIVO_GRID_HANDLER(7)
CALIVO_GRID_HANDLER(8)
CALIVO_GRID_HANDLER(9)
CALIVO_GRID_HANDLER(13)
CALIVO_GRID_HANDLER(14)
CALIVO_GRID_HANDLER(16)
CALIVO_GRID_HANDLER(17)
CALIVO_GRID_HANDLER(18)
CALIVO_GRID_HANDLER(19)
CALIVO_GRID_HANDLER(20)
CALIVO_GRID_HANDLER(22)
CALIVO_GRID_HANDLER(23)
CALIVO_GRID_HANDLER(24)
CALIVO_GRID_HANDLER(25)
CALIVO_GRID_HANDLER(26)
CALIVO_GRID_HANDLER(27)
#undef CALIVO_GRID_HANDLER

void TForm1::FormClose(TObject* /*Sender*/, TCloseAction& Action)
{
    // With no command running, the server is released at once and Action stays as the caller
    // passed it.
    if (!CommandSequence::AnyRunning()) {
        ReleaseCommServer();
        return;
    }
    // A command waits in the middle of its requests and holds the register server: the window
    // goes away now, the command stops before its next request (a controller being written is
    // finished first), and the program ends once it has unwound.
    Action = TCloseAction::caNone;
    Hide();
    // caNone keeps the form alive while the command unwinds. Once no sequence runs, the callback
    // releases the server and Terminate ends the program.
    CommandSequence::CloseWhenIdle([this] {
        ReleaseCommServer();
        Application->Terminate();
    });
}

// Exit goes through Close, so it takes the FormClose path, including the wait for a running
// command.
void TForm1::Exit1Click(TObject* /*Sender*/) { Close(); }

// Menu items run exactly what their tool buttons run, with the window as sender.
void TForm1::OpenFile1Click(TObject*) { FileOldOpenClick(this); }
void TForm1::SaveFileAs1Click(TObject*) { FileSaveAsClick(this); }
// Compare File has no tool button; it runs FileOldOpenClick9, not the open handler.
void TForm1::CompareFile1Click(TObject*) { FileOldOpenClick9(this); }
void TForm1::ReadData1Click(TObject*) { ReadClick(this); }
void TForm1::WriteData1Click(TObject*) { WriteRegister(this); }
void TForm1::WriteMultiple1Click(TObject*) { ToolButton1Click(this); }
void TForm1::Rescan1Click(TObject*) { ToolButton8Click(this); }
