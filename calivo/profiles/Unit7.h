#pragma once
// The Profiler Editor of the profile models: global, profile and segment data through the
// controller's register window, edited through an overlay list or edit box, written group by
// group; one profile backed up to a file, restored into a profile, or exported as text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "calivo/link/LinkState.h"
#include "calivo/profiles/rules/ProfileRules.h"
#include "calivo/profiles/rules/ProgramRules.h"
#include "platform/vcl/Vcl.h"

class CommandSequence;

class TForm7 : public TForm {
public:
    explicit TForm7(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    TButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7;
    TLabel *Label1, *Label2, *Label3;
    TComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4;
    TStringGrid *StringGrid1, *StringGrid2, *StringGrid3;
    TEdit* Edit1;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void SetupGlobalGrid();
    void SetupProfileGrid();
    void SetupSegmentGrid();
    void ReadGlobalData();
    void ReadProfileData();
    void ReadSegmentData();
    void LabelSegmentRows(TStringGrid* grid, int segmentType);
    // The window shown for a model that has no profiles: the program's first registers.
    void SetupProgramGlobalGrid();
    void ReadProgramGlobals();

    void StringGrid1SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid2SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid3SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void OpenCellEditor(TStringGrid* grid, TComboBox* list, TEdit* edit, int col, int row);
    void Button1Click(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void ComboBox2Change(TObject* Sender);
    void ComboBox3Change(TObject* Sender);

    void Button2Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button3Click(TObject* Sender);

    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button7Click(TObject* Sender);
    void BackupProfileToFile(int n);
    // Whether the restore identified the controller at the address, which the window's refresh
    // after it needs: not yet (the dialog was cancelled or the file could not be read), done, or
    // refused (it did not answer, or is of another series, so nothing is to be read from it).
    enum class RestoreEnd { NotIdentified, Identified, Refused };
    RestoreEnd RestoreProfileFromFile(int n, CommandSequence& seq);
    void SaveProfileAsText(int n);

private:
    void LockCommands(CommandSequence& seq);
    void Warn(const std::string& text);
    void Fail(const std::string& text);
    // What a command does with the controller, which its refusal names.
    enum class Purpose { Read, Write, Save, Restore };
    // Opens every command that talks to the controller, once, before its first request:
    // identifies the controller at the address. Its model code when it is of the series the
    // window was shown for; otherwise nothing is to be read or sent, and a box says why.
    std::optional<std::int32_t> Identify(Purpose purpose);
    // Hides the overlay editors without committing: the edit they hold is dropped.
    void DropEdit();
    // The three reads of the register window, as a showing makes them.
    void ReadWindow();
    // The Profile_No and Segment_No lists show again the profile and segment the grids show:
    // a choice that moved nothing in the controller leaves them on it.
    void ShowSelectorsOfTheGrids();
    // The profile number of the Special Func list, or nothing (after telling the user) when its
    // text names no profile.
    std::optional<int> SpecialFuncProfile();
    std::optional<int> ReadDecimals();
    // Writes words from `start` and keeps the status in ProfileWriteStatus; true when written.
    bool WriteProfileRegisters(int start, const std::vector<std::uint16_t>& words);
    // Reads the profile into the image as the backup and the export do; false (with a message
    // shown) when a selector write or a read failed.
    bool ReadProfileImage(int n, ProfileImage& image, bool stopAtEnd);
    void FillSegmentRows(const std::array<std::uint16_t, 10>& words, std::optional<int> decimals);
    // Empties every value the window holds of a controller (the three grids' values, the profile
    // and segment selectors, the last segment read) when it is shown for another controller than
    // the one they came from, so that a read that fails leaves nothing of that other one to see
    // or to write.
    void ForgetOtherControllersValues();
    bool running_ = false;
    ControllerValues valuesOf_;
    // The list positions of the profile and segment that the grids show (-1: none).
    int profileShown_ = -1;
    int segmentShown_ = -1;
    // The overlay list's text as the window last took it: the cell's when the list was opened,
    // then each segment type that laid out the segment rows. A type the window refused gives way
    // to it again, so the list never names another type than the rows are laid out for.
    std::string listTextTaken_;
};

// The cell the overlay editor was last opened on (null grid until the first).
struct ProfileEditCellRef {
    TStringGrid* Grid = nullptr;
    int Col = 0;
    int Row = 0;
};
extern ProfileEditCellRef ProfileEditCell;
// Registers 91 to 100 of the last segment read, for the segment type list; none while the window
// holds no segment of the controller it is shown for.
extern std::optional<std::array<std::uint16_t, 10>> LastSegmentReply;
// The status of the profile editor's last register write (1 = written).
extern std::int32_t ProfileWriteStatus;

extern TForm7* Form7;
