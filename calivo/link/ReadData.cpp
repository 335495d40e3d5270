// The Read Data command: re-identifies the controller, then reads and decodes every parameter of
// its model family into the VALUE column of the family's grids.
#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/link/BlockReaders.h"
#include "calivo/link/Decoders.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ReadSupport.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/PendingEdit.h"

namespace {

// Delay and the message boxes let other commands run in the middle of a read; a second Read
// Data started meanwhile would read into the grids of the one still running.
bool g_readRunning = false;

bool Within(int32_t code, int32_t first, int32_t last) { return code >= first && code <= last; }

// Before the failure box: that box has no owner, so the grids stay clickable while it is open,
// and a cell selection then must not write a pending overlay text.
void Abandon()
{
    Form1->Progress->Position = 0;
    Form1->ProgressLabel->Caption = " ";
    EditGrid = 0;
}

// Without the connected model's definitions in the parameter table the write commands would
// send another model's parameters (or none): they stay locked until a set-up loads them.
void LockWriteCommands()
{
    for (TToolButton* b : {Form1->WriteReg, Form1->ToolButton1}) b->Enabled = false;
    Form1->WriteData1->Enabled = false;
}

// The controller's model has no definitions in the parameter table: nothing is read.
void RefuseRead()
{
    Abandon();
    SetReadCommandsEnabled(true, true);
    LockWriteCommands();
    ReportTableNotLoaded();
}

void ReadFamilyD(int variant)
{
    TForm1* f = Form1;
    if (!ParameterTableMatchesModel()) return RefuseRead();
    SetReadCommandsEnabled(false, false);
    if (!(variant == 2 ? ReadLimitRegisters2() : ReadLimitRegisters())) {
        Abandon();
        SetReadCommandsEnabled(true, false);
        ReportIncompleteRead('D');
        return;
    }
    ApplyFamilyDDecimalPointRule();
    if (variant == 2)
        FillGrid15();
    else
        FillGrids13to15();
    f->Progress->Position = variant == 2 ? 0 : static_cast<int>(f->Progress->Max);
    f->ProgressLabel->Caption = "  ";
    ShowReadSuccess();
    Delay(300);
    SetReadCommandsEnabled(true, false);
}

void ReadFamilyC()
{
    TForm1* f = Form1;
    if (!ParameterTableMatchesModel()) return RefuseRead();
    SetReadCommandsEnabled(false, true);
    if (!ReadPage148()) {
        // The reader has reported it and unlocked the commands.
        Abandon();
        return;
    }
    FillGrids7to12();
    f->Progress->Position = 0;
    f->ProgressLabel->Caption = "  ";
    Delay(300);
    SetReadCommandsEnabled(true, true);
}

// The branches of the second part; false when the command ends without the common end.
bool ReadFamilyAB(char family)
{
    TForm1* f = Form1;
    if (!ParameterTableMatchesModel()) {
        RefuseRead();
        return false;
    }
    if (!CheckPage80()) {
        Abandon();
        SetReadCommandsEnabled(true, true);
        ShowReadFailure(family == 'A' ? TimeOutErrorText : TransactionErrorText);
        return false;
    }
    f->Progress->Position = f->Progress->Position + 1;
    if (family == 'A') {
        FillGrids1to3();
        f->Progress->Position = f->Progress->Position + 1;
        Delay(300);
        f->Progress->Position = f->Progress->Max;
        f->Progress->Position = 0;
        f->ProgressLabel->Caption = "  ";
        SetReadCommandsEnabled(true, true);
    } else {
        FillGrids4to6();
        f->Progress->Position = f->Progress->Max;
        f->Progress->Position = 0;
        f->ProgressLabel->Caption = "  ";
        Delay(300);
        SetReadCommandsEnabled(true, false);
    }
    EditGrid = 0;
    ShowReadSuccess();
    return true;
}

bool ReadFamilyE(int variant)
{
    TForm1* f = Form1;
    if (!ParameterTableMatchesModel()) {
        RefuseRead();
        return false;
    }
    if (!(variant == 2 ? ReadProgramPage2() : ReadProgramPage())) {
        Abandon();
        return false;
    }
    if (variant == 2)
        FillGrids16to21b();
    else
        FillGrids16to21();
    f->Progress->Position = f->Progress->Max;
    f->Progress->Position = 0;
    f->ProgressLabel->Caption = "  ";
    Delay(500);
    SetReadCommandsEnabled(true, false);
    return true;
}

bool ReadFamilyF()
{
    TForm1* f = Form1;
    if (!ParameterTableMatchesModel()) {
        RefuseRead();
        return false;
    }
    if (!ReadPage156()) {
        Abandon();
        return false;
    }
    FillGrids22to27();
    f->ProgressLabel->Caption = "  ";
    Delay(500);
    f->Progress->Position = 0;
    SetReadCommandsEnabled(true, false);
    return true;
}

bool IsFamilyF(int32_t code)
{
    return Within(code, 6201, 6299) || Within(code, 8201, 8599) || Within(code, 7201, 7399) ||
           Within(code, 4201, 4499) || Within(code, 2201, 2399);
}

} // namespace

void TForm1::ReadClick(TObject*)
{
    CommandSequence sequence(g_readRunning);
    if (!sequence.Acquired()) return;
    // Whichever way the command ends, no overlay edit stays pending over the values just read
    // (the next cell selection would write it back over them); an exception on the way leaves
    // the commands usable.
    sequence.OnExit([] { EditGrid = 0; });
    sequence.OnException([] {
        if (!Form1) return;
        Form1->Progress->Position = 0;
        Form1->ProgressLabel->Caption = " ";
        SetReadCommandsEnabled(true, true);
    });

    DropPendingEdit();
    RevalidateOnSelect = 0;
    OutOfRangeActive = 0;
    Timer1->Enabled = false;
    OutOfRangeLabel->Visible = false;
    DataReadBySetUp = 0;
    ProgressLabel->Caption = "Reading ......";

    // First part: the families C and D, whose codes lie below 600 (and 3601-3699).
    const int32_t entryCode = ModelCode;
    if (entryCode < 600 || Within(entryCode, 3601, 3699)) {
        if (!CheckConnection() || DataReadBySetUp) return;
        const int32_t code = ModelCode;
        if (Within(code, 201, 299)) return ReadFamilyD(1);
        if (Within(code, 501, 599) || Within(code, 3601, 3699)) return ReadFamilyD(2);
        if (code < 500) return ReadFamilyC();
        // Another code (the re-identification may have found one): the second part.
    }

    // Second part.
    if (ModelCode > 600) {
        SetReadCommandsEnabled(false, true);
        Progress->Max = 4;
        if (!CheckConnection()) {
            ToolButton8->Enabled = true;
            return;
        }
        if (DataReadBySetUp) return;
        SetReadCommandsEnabled(false, false);
        Progress->Max = 3;
        ProgressLabel->Caption = "Reading ......";
        const int32_t code = ModelCode;
        bool commonEnd = true;
        if (Within(code, 601, 1999))
            commonEnd = ReadFamilyAB('A');
        else if (Within(code, 3301, 3499))
            commonEnd = ReadFamilyAB('B');
        else if (Within(code, 3701, 3799) || Within(code, 3501, 3599))
            commonEnd = ReadFamilyE(1);
        else if (Within(code, 3801, 3899))
            commonEnd = ReadFamilyE(2);
        else if (IsFamilyF(code))
            commonEnd = ReadFamilyF();
        if (!commonEnd) return;
    }

    // Common end.
    ProgressLabel->Caption = "  ";
    SetReadCommandsEnabled(true, true);
    if (!ParameterTableMatchesModel()) LockWriteCommands();
}
