/*
 * Declares the main form, with every component as a public pointer member and a public handler
 * method for each command, tab change, grid selection and timer tick. Beside the components it
 * keeps the link state: the register server interface, a 2000-byte configuration block and the
 * handle of the server's settings window. The link settings window reads that handle through the
 * global Form1 each time it shows. Cell edits from all editable grids go through one shared method
 * that takes the grid number.
 */
#pragma once
// The main window: tool bar and menu with the program's commands, the device tabs, the 27
// parameter grids that float over the page area, the two overlay editors, progress and status.
#include <array>
#include <vector>

#include "commserver/Commserver_tlb.h"
#include "platform/vcl/Vcl.h"

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* owner);
    ~TForm1() override;

    // Components, in declaration order.
    TMainMenu* MainMenu1;
    TMenuItem *File1, *OpenFile1, *SaveFileAs1, *Print1, *System1, *Help1, *ReadMe1, *About1,
        *Rescan1, *ReadData1, *WriteData1;
    TImageList* ImageList1;
    TToolBar* ToolBar1;
    TToolButton *FileOldOpen, *FileSaveAs, *ToolButton3, *ReadRegister, *WriteReg;
    TButton* ConnectBtn;
    TComboBox* ComboBox1;
    TEdit* Edit1;
    TProgressBar* Progress;
    TPageControl* PageControl1;
    TTimer* Timer1;
    TSaveDialog* SaveDialog1;
    TOpenDialog* OpenDialog1;
    TRichEdit* RichEdit1;
    TMenuItem* Setup1;
    TPanel* Panel1;
    // The grids are declared in groups rather than in number order: 1 to 3 and 7 to 15 here, then
    // 4 to 6, 16 to 21 and 22 to 27 further down, so code that walks them by number goes through
    // Grid(n).
    TStringGrid *StringGrid1, *StringGrid2, *StringGrid3, *StringGrid7, *StringGrid8, *StringGrid9,
        *StringGrid10, *StringGrid11, *StringGrid12, *StringGrid13, *StringGrid14, *StringGrid15;
    TPanel* Panel2;
    TLabel* ProgressLabel;
    TToolButton* ToolButton8;
    TLabel* OutOfRangeLabel;
    TToolButton* ToolButton1;
    TMenuItem* WriteMultiple1;
    TStringGrid *StringGrid4, *StringGrid5, *StringGrid6;
    TMenuItem* Exit1;
    TStringGrid *StringGrid16, *StringGrid17, *StringGrid18, *StringGrid19, *StringGrid20, *StringGrid21;
    TMenuItem *RumvelSivlan1, *CompareFile1;
    TStringGrid *StringGrid22, *StringGrid23, *StringGrid24, *StringGrid25, *StringGrid26, *StringGrid27;

    // Further members.
    std::vector<TTabSheet*>* DeviceSheetList = nullptr;
    // The empty braces zero all 2000 bytes when the form is built, so any index into it must stay
    // within 0 to 1999.
    std::array<unsigned char, 2000> LinkConfigBlock{};
    // Starts null. The link settings window reads it every time it shows, and puts the keyboard
    // back at its stored place only when it is non-null.
    HWND SettingsWindowHandle = nullptr;
    TComInterface<ICommServerR> ServerInterface;

    // Grid n (1 to 27), for code that walks the grids by number.
    TStringGrid* Grid(int n) const;

    // Start-up and shut-down.
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Exit1Click(TObject* Sender);

    // Link start-up and settings.
    void InitCommLink();
    void CreateCommServer();
    void LoadBankConfig();
    void ApplyLinkConfig();
    void ReleaseCommServer();
    void Setup1Click(TObject* Sender);

    // Bus scan and device tabs.
    void FormShow(TObject* Sender);
    void ToolButton8Click(TObject* Sender);
    void Rescan1Click(TObject* Sender);
    void PageControl1Change(TObject* Sender);

    // Connection.
    void ConnectBtnClick(TObject* Sender);

    // Branding, About and Help.
    void About1Click(TObject* Sender);
    void ReadMe1Click(TObject* Sender);

    // Read Data.
    void ReadClick(TObject* Sender);
    void ReadData1Click(TObject* Sender);

    // Writing.
    void WriteRegister(TObject* Sender);
    void WriteData1Click(TObject* Sender);
    void ToolButton1Click(TObject* Sender);
    void WriteMultiple1Click(TObject* Sender);

    // Parameter files.
    void FileOldOpenClick(TObject* Sender);
    void OpenFile1Click(TObject* Sender);
    void FileSaveAsClick(TObject* Sender);
    void SaveFileAs1Click(TObject* Sender);
    void FileOldOpenClick9(TObject* Sender);
    void CompareFile1Click(TObject* Sender);
    void FileSaveAsTervin(TObject* Sender);
    void ShowFileSetPage();

    // Profile and program editors.
    void RumvelSivlan1Click(TObject* Sender);

    // Grid editing and the blink of out-of-range rows: one OnSelectCell handler per editable
    // grid, each passing its grid number to the shared cell editor.
    void StringGrid1SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid2SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid4SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid5SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid7SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid8SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid9SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid13SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid14SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid16SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid17SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid18SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid19SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid20SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid22SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid23SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid24SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid25SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid26SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid27SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    // Takes the grid number first so that one body serves all twenty handlers above; CanSelect is
    // passed by reference, so its value decides whether the grid moves to the clicked cell.
    void StringGridSelectCell(int grid, TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void Timer1Timer(TObject* Sender);

private:
    void CreateComponents();
    void CreateMenu();
    void CreateToolBar();
    void CreateGrids();
    void WireEvents();
    bool serverReleased_ = false;
};

// The settings window reads Form1->SettingsWindowHandle without a null check, so Form1 must point
// at the live form before that window is shown.
extern TForm1* Form1;
