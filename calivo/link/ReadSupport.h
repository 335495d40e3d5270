#pragma once
// What the block readers, the decoders and Read Data share: the block request, the commands a
// read locks and the report of a read that did not
// complete.
#include <string>

#include "calivo/common/BlockReads.h"
#include "calivo/common/RegisterDecoders.h"
#include "calivo/services/FormGridAccess.h"

// One block request to the controller at CurrentSlaveAddress (3 attempts), its answer passed
// through CopyResponseBytes. Returns the answer's upper bound (0 for no answer).
int SendBlockRequest(const RegisterBlock& block);

// The same, but only a complete answer is copied into ResponseBuffer; true when it was complete.
bool ReadCompleteBlock(const RegisterBlock& block);

// The read and write commands a read locks: the tool buttons ReadRegister, WriteReg and
// ToolButton1 and the menu items ReadData1 and WriteData1, with ReScan's tool button ToolButton8
// when `withRescan`. The menu items WriteMultiple1 and Rescan1 are never touched, so ReScan
// stays reachable from the menu whatever a read leaves behind.
void SetReadCommandsEnabled(bool enabled, bool withRescan);

// Locks the commands for a read and unlocks them when the read ends, also when the read ends by
// an exception (the event dispatch then shows it and the window stays usable).
class ReadCommandLock {
public:
    explicit ReadCommandLock(bool withRescan);
    ~ReadCommandLock();
    ReadCommandLock(const ReadCommandLock&) = delete;
    ReadCommandLock& operator=(const ReadCommandLock&) = delete;
    void Unlock();

private:
    bool withRescan_;
    bool locked_ = true;
};

inline constexpr const char* ReadSuccessText = "Read successfully !";
inline constexpr const char* TimeOutErrorText = "TimeOut Error, Please retry again.";
inline constexpr const char* TransactionErrorText = "Transaction Error, Please try again.";

// "Read successfully !" under "OK", owned by the main window.
void ShowReadSuccess();
// `text` under "Error" with the error icon, without owner.
void ShowReadFailure(const char* text);

// A read of family 'C' to 'F' that did not complete: the VALUE column of the family's grids is
// blanked, so that no value of an earlier read (perhaps of another controller) passes for the
// controller's, and "TimeOut Error, Please retry again." is shown.
void ReportIncompleteRead(char family);

// The message of a read refused because the parameter table does not hold the definitions of the
// current model (ParameterTableMatchesModel, common/ModelState.h).
void ReportTableNotLoaded();
