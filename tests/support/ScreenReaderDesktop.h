#pragma once
// A desktop with a screen reader for tests: an X display of its own (Xvfb), the accessibility bus
// with its registry, and a client on it that watches the focus as a screen reader does
// (atspi-focus-listener, which asks each object that takes the keyboard for its role, name, state
// and window). The test process's Qt application is made on that display, with its accessibility
// bridge talking to the bus; keys come from the X server (XTEST, sent with xdotool), as a user's.
// Made once per test process, as its global environment, before the application.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

class ScreenReaderDesktop : public ::testing::Environment {
public:
    ScreenReaderDesktop(int& argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override;
    void TearDown() override;

    // Presses keys as xdotool names them ("alt+Down", "Return", "3"), one after the other.
    static void PressKeys(const std::vector<std::string>& keys, int delayMs = 40);
    // Presses keys as PressKeys does, `after` from now, while the caller goes on (a command it
    // starts meanwhile is waiting when they come). Returns at once; WaitFor ends the typing.
    static pid_t PressKeysLater(int afterMs, const std::vector<std::string>& keys);
    static void WaitFor(pid_t typing);
    // Clicks the first mouse button at a place of the screen.
    static void Click(int x, int y);
    // What the listener has been told of so far, a line for each focus move.
    static std::vector<std::string> FocusMoves();

private:
    int& argc_;
    char** argv_;
    std::string folder_;
    std::vector<pid_t> processes_;   // started in this order, ended in the reverse
};
