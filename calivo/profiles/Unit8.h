#pragma once
// The ramp/soak program editor of the program models: read the program registers into one grid,
// edit them through an overlay list or edit box, write them back in steps, back them up to a
// file and load such a file into the grid.
#include <optional>
#include <string>

#include "calivo/link/LinkState.h"
#include "calivo/profiles/rules/ProgramRules.h"
#include "platform/vcl/Vcl.h"

class CommandSequence;

class TForm8 : public TForm {
public:
    explicit TForm8(TComponent* owner);

    TGroupBox* GroupBox1;
    TButton *Button1, *Button2, *Button5, *Button6;
    TStringGrid* StringGrid1;
    TEdit* Edit1;
    TComboBox* ComboBox3;
    TProgressBar* Progress;

    void FormShow(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void StringGrid1SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);

    void SetupProgramGrid(TStringGrid* grid);
    void ReadProgram(TStringGrid* grid);
    void OpenCellEditor(TStringGrid* grid, TComboBox* combo, TEdit* edit, int col, int row);
    bool WriteSegment(int n, int dp, int lowLimit, int highLimit);
    void BackupProgramToFile();
    void LoadProgramFromFile(TStringGrid* grid, TComboBox* combo, TEdit* edit);

private:
    void LockCommands(CommandSequence& seq);
    void Warn(const std::string& text);
    // The box of a read of the program that got no complete answer.
    void NoControllerBox();
    // Opens every command that talks to the controller, before its first request: identifies
    // the controller at the address. True when it is of the series the window was shown for;
    // otherwise nothing is to be read or sent, and a box says why: the box of a read that got no
    // answer, or the controller's address and model, ending with `notDone`.
    bool Identify(const std::string& notDone);
    std::optional<ProgramSettings> ReadSettings();
    // Empties the VALUE cells and drops an open edit when the window is shown for another
    // controller than the one they came from, so that a read that fails leaves nothing of that
    // other one to see or to write.
    void ForgetOtherControllersValues();
    bool running_ = false;
    ControllerValues valuesOf_;
};

// The cell under the overlay editor that was opened last; empty (null grid) until the first.
struct ProgramEditCellRef {
    TStringGrid* Grid = nullptr;
    int Col = 0;
    int Row = 0;
};
extern ProgramEditCellRef ProgramEditCell;

extern TForm8* Form8;
