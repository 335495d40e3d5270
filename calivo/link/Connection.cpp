// Controller identification and the connection check.
#include "calivo/Unit1.h"
#include "calivo/editing/EditState.h"
#include "calivo/editing/OverlayEditors.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ModelSetUp.h"
#include "calivo/catalogue/OptionCatalogue.h"
#include "platform/win/WinApi.h"

int32_t ModelCode = 0;
int32_t Identified = 0;
int32_t IdentifiedBefore = 0;
unsigned char ControllerConnected = 0;
int32_t FamilyNumber = 0;
unsigned char DataReadBySetUp = 0;
int32_t LoadedModelCode = 0;

void ResetLinkState()
{
    ResponseBuffer.fill(0);
    ModelCode = Identified = IdentifiedBefore = 0;
    ControllerConnected = 0;
    CurrentSlaveAddress = 0;
    FamilyNumber = 0;
    DataReadBySetUp = 0;
    LoadedModelCode = 0;
}

namespace {

// One identification read: register `reg` at the current address, 3 attempts. True with the
// value when the answer is complete.
bool ReadIdentificationRegister(int reg, int& value)
{
    const BlockAnswer answer = ReadBlock(CurrentSlaveAddress, reg, 1);
    if (!answer.Complete) return false;
    const unsigned char* b = CopyResponseBytes(answer);
    value = b[0] * 256 + b[1];
    return true;
}

} // namespace

bool IdentifyController()
{
    IdentifiedBefore = Identified;
    Identified = 0;
    int selector = 0, code = 0;
    if (!ReadIdentificationRegister(5, selector)) return false;
    if (selector > 2) {
        if (!ReadIdentificationRegister(140, code)) {
            if (!ReadIdentificationRegister(57, code)) return false;
            if (code < 2401 || code > 2499) return false;
        }
    } else {
        if (!ReadIdentificationRegister(71, code)) return false;
        const int hundreds = code / 100;
        if (!(hundreds == 6 || hundreds == 11 || hundreds == 12 || hundreds == 13 || hundreds == 33 ||
              hundreds == 34)) {
            if (!ReadIdentificationRegister(140, code)) return false;
        }
    }
    Identified = 1;
    // Every newly identified code is taken, so a controller of another variant (or a code below
    // 100) is set up with its own definitions rather than the previous controller's.
    if (code != ModelCode) {
        IdentifiedBefore = 0;
        ModelCode = code;
    }
    return true;
}

bool CheckConnection()
{
    TForm1* f = Form1;
    if (IdentifyController()) {
        ControllerConnected = 1;
        f->PageControl1->Enabled = true;
        for (TMenuItem* m : {f->ReadData1, f->WriteData1, f->WriteMultiple1}) m->Enabled = true;
        for (TToolButton* b : {f->ReadRegister, f->WriteReg, f->ToolButton1, f->FileOldOpen, f->FileSaveAs})
            b->Enabled = true;
        if (Identified == 1 && IdentifiedBefore == 0) SetUpModel();
        return true;
    }
    RevalidateOnSelect = 0;
    ControllerConnected = 0;
    DropPendingEdit();
    f->ProgressLabel->Caption = " ";
    f->PageControl1->Enabled = false;
    for (TMenuItem* m : {f->ReadData1, f->WriteData1, f->WriteMultiple1}) m->Enabled = false;
    for (TToolButton* b : {f->ReadRegister, f->WriteReg, f->ToolButton1}) b->Enabled = false;
    ClearParameterGrids();
    Application->MessageBox("NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE RECONNECT BUTTON!",
                            "FAILED!", MB_OK | MB_ICONERROR);
    return false;
}

void TForm1::ConnectBtnClick(TObject*)
{
    BuildOptionCatalogue();
    CheckConnection();
}
