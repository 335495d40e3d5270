#pragma once
// The guard of every command that sends several requests (scan, tab change, model set-up, Read
// Data, Write Data, Write Multiple, the editors' writes). Such a command waits with Delay, which
// lets the user start other commands meanwhile; the guard refuses a second run of the same kind
// while one is in progress, and whichever way the command ends (a return or an exception) it
// puts back what it was asked to:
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
#include <vector>

class TMenuItem;
class TControl;

class CommandSequence {
public:
    // Takes `running` (false: free) for the command's run; Acquired() is false when it was taken.
    explicit CommandSequence(bool& running);
    ~CommandSequence();
    CommandSequence(const CommandSequence&) = delete;
    CommandSequence& operator=(const CommandSequence&) = delete;

    bool Acquired() const { return acquired_; }
    // True while any command sequence runs. Commands outside a sequence that change what a
    // running one works on (the file commands replace the parameter table and the grids) ask it
    // first, since a sequence's waits let the user click them.
    static bool AnyRunning() { return runningCount_ > 0; }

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
    struct Restore {
        const void* Item;
        std::function<void()> Enable;
    };
    bool* running_;
    bool acquired_;
    int exceptions_;
    std::vector<Restore> enable_;
    std::vector<std::function<void()>> onExit_;
    std::vector<std::function<void()>> onException_;
    bool restoreAddress_ = false;
    std::int32_t address_ = 0;
    bool resetProgress_ = false;
    static inline int runningCount_ = 0;
};

// The file commands' answer while a sequence runs: "Please wait ..." and false; true otherwise.
bool FileCommandMayRun();
