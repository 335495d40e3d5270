// What the block readers, the decoders and Read Data share.
#include "calivo/link/ReadSupport.h"

#include <exception>

#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"

// The answer is copied whether or not it is complete; the caller judges it only by the returned
// upper bound.
int SendBlockRequest(const RegisterBlock& block)
{
    const BlockAnswer answer = ReadBlock(CurrentSlaveAddress, block);
    CopyResponseBytes(answer);
    return answer.HighBound;
}

// An incomplete answer copies nothing, so whatever the previous read left in place stays there.
bool ReadCompleteBlock(const RegisterBlock& block)
{
    const BlockAnswer answer = ReadBlock(CurrentSlaveAddress, block);
    if (!answer.Complete) return false;
    CopyResponseBytes(answer);
    return true;
}

void SetReadCommandsEnabled(bool enabled, bool withRescan)
{
    TForm1* f = Form1;
    for (TToolButton* b : {f->ReadRegister, f->WriteReg, f->ToolButton1}) b->Enabled = enabled;
    for (TMenuItem* m : {f->ReadData1, f->WriteData1}) m->Enabled = enabled;
    if (withRescan) f->ToolButton8->Enabled = enabled;
}

// The commands are disabled as soon as the lock is constructed.
ReadCommandLock::ReadCommandLock(bool withRescan) : withRescan_(withRescan)
{
    SetReadCommandsEnabled(false, withRescan_);
}

ReadCommandLock::~ReadCommandLock()
{
    // Form1 is checked because the window may already be gone; after Unlock the destructor does
    // nothing, so the commands are not enabled a second time.
    if (locked_ && Form1) SetReadCommandsEnabled(true, withRescan_);
}

void ReadCommandLock::Unlock()
{
    locked_ = false;
    SetReadCommandsEnabled(true, withRescan_);
}

void ShowReadSuccess() { Application->MessageBox(ReadSuccessText, "OK", MB_OK); }

void ShowReadFailure(const char* text) { MessageBox(nullptr, text, "Error", MB_OK | MB_ICONERROR); }

// Only column 2, rows 1 to 27, is blanked, so the headers stay; a family without a placement gets
// only the message.
void ReportIncompleteRead(char family)
{
    if (const GridPlacement* p = FindGridPlacement(family)) {
        for (int i = 0; i < p->GridCount; ++i) {
            TStringGrid* grid = Form1->Grid(p->Grids[static_cast<size_t>(i)]);
            for (int row = 1; row <= 27; ++row) grid->Cells[2][row] = " ";
        }
    }
    ShowReadFailure(TimeOutErrorText);
}

void ReportTableNotLoaded()
{
    MessageBox(nullptr,
               "No parameter definitions are loaded for model code " + std::to_string(ModelCode) +
                   ", so its values cannot be read. Please reconnect the controller.",
               "Error", MB_OK | MB_ICONERROR);
}
