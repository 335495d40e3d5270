#pragma once
// The guard of every command that sends several requests (scan, tab change, model set-up, Read
// Data, Write Data, Write Multiple, the editors' commands). Such a command waits with Delay or a
// box, which lets events in meanwhile. A command is one unit from its key or click to its last
// box: while any runs, the main window (and the window of an editor's command) takes no input but
// a close, so nothing the user types or clicks starts another command inside it, changes the tab
// or edits the page it sends. Behind that, the guard of a command let in by a wait anyway is
// refused (the guard of one the running command calls itself is not), and the user's commands
// without a guard of their own (ReScan, the tabs, Write Multiple's range, the editors, the
// settings) ask AnyRunning(). A refusal says nothing: a box would hold up the running command.
// So the tab shown, CurrentSlaveAddress, ModelCode and the grids stay those of the controller
// the running command identified. Closing the main window meanwhile is put off (CloseWhenIdle):
// the command stops before its next request and the window closes once it has unwound. A modal
// window (an editor) closed while one of its commands runs is treated the same way: the command
// stops when the request out returns, shows nothing more, and the window closes as it unwinds.
//
// Whichever way the command ends (a return or an exception) the guard puts back what it was
// asked to:
//   - the commands it disabled are enabled again (those that were enabled when it disabled them),
//     and the one that had the keyboard gets it back unless the user has put it elsewhere
//     meanwhile (the widget layer keeps it for a control disabled with it): a list whose change
//     runs a sequence keeps the user's typing ("1", then "12");
//   - CurrentSlaveAddress, when asked, gets back the value it had;
//   - the progress bar, when asked, goes back to 0;
//   - the exit steps the command added run, last added first;
//   - finally the command's busy flag is released.
//
//   CommandSequence seq(WriteRunning);              // WriteRunning: a bool of the command's kind
//   if (!seq.Acquired()) return;                     // another run is in progress
//   seq.Disable({Form1->WriteReg, Form1->ToolButton1});
//   seq.Disable({Form1->WriteData1});
//   seq.RestoreSlaveAddress();                       // Write Multiple walks the addresses
//   seq.ResetProgress();
//   ... requests, Delay ...
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class TMenuItem;
class TControl;
class TForm;

class CommandSequence {
public:
    // Takes `running` (false: free) for the command's run; Acquired() is false when it was taken
    // or when another command runs that this one would interrupt: one the running command did not
    // call itself, but that one of its waits let in.
    explicit CommandSequence(bool& running);
    // A command of a modal window: closing that window stops it as closing the program does.
    CommandSequence(bool& running, TForm* window);
    ~CommandSequence();
    CommandSequence(const CommandSequence&) = delete;
    CommandSequence& operator=(const CommandSequence&) = delete;

    bool Acquired() const { return acquired_; }
    // True while any command sequence runs. The user's commands outside a sequence that change
    // what a running one works on (the tabs, the file commands, the settings) ask it first,
    // since a sequence's waits let the user click them.
    static bool AnyRunning() { return !active_.empty(); }

    // The main window is closing while a command may hold the register server: `close` runs
    // at once when none does, else when the last running command has ended. Meanwhile the
    // program shows no box or dialog, and every request stops its command (StopIfClosing).
    static void CloseWhenIdle(std::function<void()> close);
    // Before every request: while the program or the window of a running command closes, ends
    // the running command silently (EAbort), unless one of the running commands has begun
    // writing a controller and must finish it.
    static void StopIfClosing();
    // From here on the command's requests go on while the window closes: a controller whose
    // writes have begun is written whole, never left half-written. Stops first when the window
    // is closing already.
    void CompleteBeforeClose();
    // The controller's writes have ended: the command's further requests (the reads that show
    // what was written) stop again while the window closes.
    void WritesEnded() { completeBeforeClose_ = false; }

    // Disables the items (tool buttons and other controls, or menu items) now and enables again, at the end, those that were enabled.
    void Disable(std::initializer_list<TMenuItem*> items);
    void Disable(std::initializer_list<TControl*> controls);
    // Leaves an item disabled at the end (a step found that it must stay so).
    void KeepDisabled(const void* item);

    // CurrentSlaveAddress gets back, at the end, the value it has now.
    void RestoreSlaveAddress();
    // The progress bar goes back to 0 at the end.
    void ResetProgress();
    // Runs `step` at the end, whichever way the command ends; steps run last added first.
    void OnExit(std::function<void()> step);
    // Runs `step` at the end only when the command ends by an exception (before the OnExit steps).
    void OnException(std::function<void()> step);

    // Ends the sequence now: what the destructor would do.
    void End();

private:
    static bool MayStart();
    bool WindowClosing() const;
    struct Restore {
        const void* Item;
        std::function<void()> Enable;
    };
    bool* running_;
    TForm* window_ = nullptr;
    bool acquired_;
    int exceptions_;
    std::vector<Restore> enable_;
    std::vector<std::function<void()>> onExit_;
    std::vector<std::function<void()>> onException_;
    bool restoreAddress_ = false;
    std::int32_t address_ = 0;
    bool resetProgress_ = false;
    int depth_ = 0;                      // the event depth the command started at
    bool completeBeforeClose_ = false;
    static inline std::vector<CommandSequence*> active_;   // running commands, outermost first
    static inline std::function<void()> closeStep_;
};

// The guard of a file command (Open File, Compare File, Save File As) from its key to its last
// box: its dialog lets events in, and no other command may run under it, nor it under another.
// Refused, it does nothing: the window takes no input while a command runs, so only input that
// a wait let in can get here, and a box would hold up the command that is running.
class FileCommand {
public:
    FileCommand();
    bool Acquired() const { return sequence_ && sequence_->Acquired(); }

private:
    std::optional<CommandSequence> sequence_;
};
