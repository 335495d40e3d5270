#pragma once
// Starting other programs. A program is always started with its arguments as a list, never
// through a shell, so no argument can turn into another command. Every start is recorded with
// its Windows-style command line, which tests and the installer's log read.
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessCommand {
    std::string Program;                 // the program as the installer names it (Windows path or name)
    std::filesystem::path HostProgram;   // the file that is run
    std::vector<std::string> Arguments;
    bool Hidden = true;                  // no window of its own (there is none to hide here)
};

// The command line as Windows would see it: the program and each argument, quoted with double
// quotes when they hold a blank, a tab or a quote (inner quotes and the backslashes before them
// escaped), or when they are empty.
std::string CommandLineText(const std::string& program, const std::vector<std::string>& arguments);

struct StartResult {
    bool Started = false;
    int Pid = 0;
    std::string Error;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual StartResult Start(const ProcessCommand& command) = 0;
    // Waits at most `timeoutMs` (negative: without limit) for the process to end; true when it
    // has ended (or never existed). Works for processes this runner did not start as well.
    virtual bool Wait(int pid, int timeoutMs, int* exitCode = nullptr) = 0;
    // Command lines of every start asked for, in order, whether the start succeeded or not.
    const std::vector<std::string>& CommandLines() const { return lines_; }
    // The file the starts are also written to; empty when there is none.
    virtual std::filesystem::path LogFile() const { return {}; }

protected:
    void Record(const ProcessCommand& command);

private:
    std::vector<std::string> lines_;
};

// Refuses a program file that every user may write, or that lies in a folder every user may
// write without the sticky bit: a program started by the installer runs with its rights.
bool IsSafeToRun(const std::filesystem::path& program, std::string* error);
// The same rule for a program held open: `file` and its folder `folder` are descriptors, and
// `program` names the file in the error.
bool IsSafeToRun(int folder, int file, const std::filesystem::path& program, std::string* error);

// Runs real processes. A program is opened beneath its folder (platform/file/Beneath.h: beneath a
// confinement root never through a link), checked on that descriptor and started from it, so
// what runs is the file that was checked, whatever is renamed or swapped after the check. The
// program gets the standard descriptors and no other of this process (a script also the one its
// interpreter reads it through).
// With a log file, every command line is also appended to it (one per line, the result after a
// tab), so a test that runs the installer as a process can read them. The log is written in place
// only while it is a regular file of one name: a link, a second name (a hard link), a FIFO or any
// other file in its place is never written or waited on; logging then stops, said once on
// standard error.
class HostProcessRunner : public ProcessRunner {
public:
    explicit HostProcessRunner(std::filesystem::path logFile = {}) : log_(std::move(logFile)) {}
    StartResult Start(const ProcessCommand& command) override;
    bool Wait(int pid, int timeoutMs, int* exitCode = nullptr) override;
    std::filesystem::path LogFile() const override { return log_; }

private:
    void Log(const std::string& line);
    std::filesystem::path log_;
    bool logRefused_ = false;
    std::vector<int> children_;
};

// Why a file found at the log's place cannot be the log, from its status (lstat or fstat):
// "it is a link", "it is a folder", "it is not a regular file" or "it has another name (a hard
// link)"; empty when it can.
std::string UnusableLogText(mode_t mode, nlink_t links);

// Tests run `hook` in HostProcessRunner::Start between the check of the program and its start
// (to swap what the path names meanwhile); an empty one turns it off.
void SetProgramStartHookForTests(std::function<void(const ProcessCommand&)> hook);

// Test double: records and answers from a script; nothing is run.
class RecordingProcessRunner : public ProcessRunner {
public:
    // Decides each start; by default every start succeeds with pids 1000, 1001, ...
    std::function<StartResult(const ProcessCommand&)> OnStart;
    std::function<bool(int pid, int timeoutMs, int* exitCode)> OnWait;
    std::vector<ProcessCommand> Commands;

    StartResult Start(const ProcessCommand& command) override;
    bool Wait(int pid, int timeoutMs, int* exitCode = nullptr) override;

private:
    int next_ = 1000;
};
