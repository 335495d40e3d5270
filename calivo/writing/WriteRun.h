#pragma once
// One run of Write Data (or of the per-address run of Write Multiple), shared by every family's
// write: the prologue (commands locked, "Writing ......", connection check), the write step with
// its two tries, the progress bar, and the ends (success, failure, refusal, no branch). A family's
// branch receives the run, sends its steps through it and ends it with one of the ends; what
// differs between families (attempts, failure texts, label and order of the ends) is passed as
// parameters.
//
// The run sits on the command sequence guard, from its key to its last box (the family C end's
// device error included): whichever way it ends, a return or an exception, Read Data and Write
// Data (tool buttons and menu items) are enabled again, the progress bar goes back to 0 and
// CurrentSlaveAddress gets back the address the run began with. Only a failed connection check
// leaves the commands disabled, as the check itself left them.
//
//   WriteRun run(WriteRunKind::WriteData);
//   if (!run.Begin()) return;                 // busy, or the connection check failed
//   run.SetProgress(5, 0);
//   if (!run.Step(3, {word}, FamilyAttempts, WriteTimeOutText)) return;   // failure end shown
//   run.Advance();
//   run.SuccessEnd({});
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "calivo/services/CommandSequence.h"
#include "platform/vcl/Forms.h"

// The status of the latest write request of Write Data and the per-address run: 1 when the
// controller confirmed it. Cleared before every request, so a request that got no status is never
// taken for a written one.
extern std::int32_t WriteStatus;

// Server attempts per request: 3 for families A to E, 1 for family F.
inline constexpr int WriteAttempts = 3;
inline constexpr int WriteAttemptsFamilyF = 1;
// Requests per write step: the first, and one more at once when it was not confirmed.
inline constexpr int WriteTriesPerStep = 2;

inline constexpr const char* WritingText = "Writing ......";
inline constexpr const char* WroteSuccessText = "Wrote successfully !";
inline constexpr const char* WriteTimeOutText = "TimeOut Error, Please retry again.";

enum class WriteRunKind {
    WriteData,    // the Write Data command
    PerAddress,   // one address of Write Multiple (WriteRegisterAtAddress)
};

// How a branch's success end differs: the label text it leaves ("" for family D, " " for the
// others) and where RevalidateOnSelect is cleared (families A, B, E before the bar goes full,
// family D after the commands are enabled, just before the message; family F never).
struct SuccessStyle {
    const char* Label = " ";
    enum class Revalidate { ClearFirst, ClearBeforeMessage, Keep } ClearRevalidate = Revalidate::ClearFirst;
    // The message under "OK" (family F's S16sb mode step has its own).
    const char* Message = WroteSuccessText;
};

class WriteRun {
public:
    explicit WriteRun(WriteRunKind kind);
    ~WriteRun();
    WriteRun(const WriteRun&) = delete;
    WriteRun& operator=(const WriteRun&) = delete;

    // The prologue. False when the run ends here: another write run is in progress (nothing is
    // done), the connection check failed (its own message and state stand), or the controller
    // found is not one the page shown can be written to (a box names its address; nothing is
    // sent and the page stays as it was).
    bool Begin();

    WriteRunKind Kind() const { return kind_; }
    bool PerAddress() const { return kind_ == WriteRunKind::PerAddress; }
    bool Ended() const { return ended_; }
    // The address the connection check identified, which every request of the run goes to.
    int Slave() const { return slave_; }

    // One request of `words` from `start` to the run's slave (the low byte of the address the
    // connection check identified) with `attempts` server attempts; true when WriteStatus is 1
    // afterwards. From the first request on, the run finishes its controller even when the
    // window closes meanwhile.
    bool Send(int start, const std::vector<std::uint16_t>& words, int attempts = WriteAttempts);
    // The tries of a write step without its failure end: true when one of them was confirmed.
    bool TryStep(int start, const std::vector<std::uint16_t>& words, int attempts = WriteAttempts);
    // A write step: the request, and once more at once when it was not confirmed. After the
    // second unconfirmed request the run takes the failure end with `failureText` (title "Error",
    // error icon, no owner window) and Step returns false.
    bool Step(int start, const std::vector<std::uint16_t>& words, const std::string& failureText = WriteTimeOutText,
              int attempts = WriteAttempts);

    // The progress bar: maximum and position, or one step further.
    void SetProgress(int maximum, int position);
    void Advance(int by = 1);

    // The success end: bar full, 300 ms, bar 0, label, the four commands enabled, "Wrote
    // successfully !" (or the style's message) under "OK", owned by the main window.
    void SuccessEnd(const SuccessStyle& style);
    // The failure end: bar 0, label, the four commands enabled, then the message box.
    void FailureEnd(const std::string& text, const std::string& title = "Error", int flags = MB_ICONERROR,
                    bool ownedByMainWindow = false, const char* label = " ");
    // The quiet end of a refusal that has told the user already (a page validator): bar 0, label,
    // the four commands enabled, no message.
    void RefusalEnd(const char* label);
    // The end of a model code with no write branch: bar 0, label " ", the four commands enabled.
    // A model the program sets up and shows (so the user could edit it) is told that it cannot
    // be written; any other code ends silently.
    void NoBranchEnd();

private:
    void EnableCommands();
    void Finish();

    WriteRunKind kind_;
    CommandSequence sequence_;
    bool begun_ = false;
    bool ended_ = false;
    int slave_ = 0;
};

// The commit of the pending overlay edit before a family's write: when Edit1 or ComboBox1 is
// visible and EditGrid is one of `grids`, the cell (EditCol, EditRow) of grid EditGrid receives
// the item index of ComboBox1 when the list is visible (which is then hidden), else the text of
// Edit1 (which is then hidden). EditGrid becomes 0 in every case. The visible editor decides,
// not the row, and the active page is not compared.
void CommitPendingEditForWrite(std::initializer_list<int> grids);

// The run of Write Data for the address in CurrentSlaveAddress; Write Multiple calls it for each
// address of its range after setting CurrentSlaveAddress. It shows its own messages (success and
// failure) at every address and returns nothing.
void WriteRegisterAtAddress();
