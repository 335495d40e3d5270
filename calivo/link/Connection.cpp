// Controller identification and the connection check.
#include <optional>

#include "calivo/Unit1.h"
#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/EditState.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ModelSetUp.h"
#include "calivo/services/PendingEdit.h"
#include "platform/win/WinApi.h"

namespace {
std::int32_t g_scans = 0;
} // namespace

void ResetLinkState()
{
    ResponseBuffer.fill(0);
    CurrentSlaveAddress = 0;
    g_scans = 0;
    ResetModelState();
}

void CountScan() { ++g_scans; }

ControllerIdentity ConnectedController() { return {CurrentSlaveAddress, ModelCode, g_scans}; }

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

std::optional<std::int32_t> ReadControllerModel()
{
    int selector = 0, code = 0;
    if (!ReadIdentificationRegister(5, selector)) return std::nullopt;
    if (selector > 2) {
        if (!ReadIdentificationRegister(140, code)) {
            if (!ReadIdentificationRegister(57, code)) return std::nullopt;
            if (code < 2401 || code > 2499) return std::nullopt;
        }
    } else {
        if (!ReadIdentificationRegister(71, code)) return std::nullopt;
        const int hundreds = code / 100;
        if (!(hundreds == 6 || hundreds == 11 || hundreds == 12 || hundreds == 13 || hundreds == 33 ||
              hundreds == 34)) {
            if (!ReadIdentificationRegister(140, code)) return std::nullopt;
        }
    }
    return code;
}

namespace {

void ControllerFound()
{
    TForm1* f = Form1;
    ControllerConnected = 1;
    f->PageControl1->Enabled = true;
    for (TMenuItem* m : {f->ReadData1, f->WriteData1, f->WriteMultiple1}) m->Enabled = true;
    for (TToolButton* b : {f->ReadRegister, f->WriteReg, f->ToolButton1, f->FileOldOpen, f->FileSaveAs})
        b->Enabled = true;
}

void NoControllerFound()
{
    TForm1* f = Form1;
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
}

} // namespace

bool IdentifyController()
{
    IdentifiedBefore = Identified;
    Identified = 0;
    const std::optional<std::int32_t> code = ReadControllerModel();
    if (!code) return false;
    Identified = 1;
    // The set-up runs after this identification when nothing is set up (program start, after
    // ReScan or a failed identification), when a tab change has cleared the model code, or when
    // the hundreds change. It then always gets the code the controller reported, so a code below
    // 100 is set up too and a variant never inherits another controller's last two digits.
    // A controller of the same hundreds while a model is set up keeps the model code and what is
    // loaded: a parameter file opened over a connected controller keeps its own code and values.
    const bool setUpWillRun = IdentifiedBefore == 0 || ModelCode == 0 || !SameSeries(*code, ModelCode);
    if (setUpWillRun) {
        IdentifiedBefore = 0;
        ModelCode = *code;
    }
    return true;
}

bool CheckConnection()
{
    if (IdentifyController()) {
        ControllerFound();
        if (Identified == 1 && IdentifiedBefore == 0) SetUpModel();
        return true;
    }
    NoControllerFound();
    return false;
}

std::string OtherSeriesText(std::int32_t controllerCode, const std::string& laidOutFor, std::int32_t valuesModel,
                            const std::string& notDone)
{
    return "ADDR " + std::to_string(CurrentSlaveAddress) + " holds model " + std::to_string(controllerCode) +
           ", of another series than " + laidOutFor + " (model " + std::to_string(valuesModel) + "): " + notDone;
}

WriteTarget CheckConnectionForWrite()
{
    // A set-up here would read the controller over the page about to be sent, so the page goes
    // to the controller as shown or not at all. An answer leaves the identification state as it
    // was, so Read Data after a write behaves as it would have before it; no answer clears it, as
    // the connection check does, so the next check sets the model up.
    const std::optional<std::int32_t> code = ReadControllerModel();
    if (!code) {
        Identified = 0;
        NoControllerFound();
        return {WriteTarget::Outcome::NoController, 0};
    }
    ControllerFound();
    const int32_t page = ShownPageModel();
    if (page == 0) return {WriteTarget::Outcome::NoPage, *code};
    if (!SameSeries(*code, page)) return {WriteTarget::Outcome::OtherSeries, *code};
    return {WriteTarget::Outcome::PageSeries, *code};
}

void TForm1::ConnectBtnClick(TObject*)
{
    BuildOptionCatalogue();
    CheckConnection();
}
