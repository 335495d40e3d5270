#pragma once
// A whole program for a test: a temporary application folder, scripted dialogs, a fast test
// clock, a register server (an in-memory double unless the test brings the real one) and the
// eight forms created in start-up order. Everything is torn down between tests.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/FakeCommServer.h"
#include "harness/PtyLink.h"
#include "harness/SimProcess.h"
#include "platform/win/WinApi.h"
#include "harness/ScriptedDialogs.h"

// A tick clock that only moves when somebody sleeps or waits, so waits cost no real time.
class FakeClock {
public:
    FakeClock();
    ~FakeClock();
    DWORD Now() const { return now_; }
    void Set(DWORD t) { now_ = t; }

private:
    DWORD now_ = 1000;
};

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the forms (the main window's constructor starts the link). Call after arranging
    // files in Folder() and registers in Fake.
    void StartProgram();
    // Writes a file into the application folder.
    void WriteFile(const std::string& name, const std::string& bytes);
    std::string ReadFile(const std::string& name) const;
    // Copies a file the build put beside the executables (default files, branding) into the folder.
    void CopyFromBin(const std::string& name);
    // The program against calivo-sim (started with these options) through the real register
    // server over a pseudo-terminal pair, with the default files and branding beside it, real
    // waits, and the scan dialog answering 1 to lastAddress. The window is not shown yet.
    // CommServer.ini names `device` (default: the pair's end that the simulator does not hold).
    void StartWithSimulator(const std::vector<std::string>& simOptions, int lastAddress,
                            const std::string& device = "");

    // From now on the scan dialog is answered with the range `first` to `last` and its OK.
    void AnswerTheScan(int first, int last);

    // The controllers that go quiet, come back or are replaced: the simulator started again with
    // these options on a new line at the same path (after StartWithSimulator).
    void RestartSimulator(const std::vector<std::string>& options);

    std::filesystem::path Folder() const { return folder_; }
    // Opens the editor of the connected model from its menu item: `play` is the user in the window
    // named `form`, which is then closed with OK. Fails the test when that window was not shown.
    void InEditor(const std::string& form, const std::function<void(TForm&)>& play);
    // The requests the simulator has received since the `from`-th, without its replies.
    std::vector<std::string> Requests(size_t from = 0) const;
    // From now on each scripted box and file dialog is a window while it is up: it takes the
    // keyboard from the window behind it and, closed, gives it back, as the real dialogs do.
    void DialogsTakeTheKeyboard();

    std::unique_ptr<ScriptedDialogs> Dialogs;
    FakeCommServer* Fake = nullptr;   // owned through its reference count
    std::unique_ptr<FakeServerInstaller> Installer;
    std::unique_ptr<FakeClock> Clock;
    bool UseFakeServer = true;
    std::unique_ptr<PtyLink> Link;
    std::unique_ptr<SimProcess> Sim;

private:
    std::filesystem::path folder_;
};
