#pragma once
// What the installer's rules need of the user interface: message boxes, the class library's
// plain message and the pumping of window messages. The wizard supplies one over its widgets;
// tests use RecordingSetupUi.
#include <deque>
#include <string>
#include <vector>

// Message box flags and answers, with the values of the Windows API.
namespace Box {
constexpr int Ok = 0x0, YesNo = 0x4;
constexpr int IconStop = 0x10, IconQuestion = 0x20, IconInformation = 0x40;
constexpr int IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7;
} // namespace Box

class SetupUi {
public:
    virtual ~SetupUi() = default;
    // A message box; `owned`: the main window is its owner.
    virtual int MessageBox(const std::string& text, const std::string& caption, int flags, bool owned) = 0;
    // The class library's plain message: OK only, captioned with the application title.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ProcessMessages() = 0;
    // Waits, handling window messages meanwhile.
    virtual void Delay(int milliseconds) = 0;
};

class RecordingSetupUi : public SetupUi {
public:
    struct Shown {
        std::string Text;
        std::string Caption;   // "" for a plain message
        int Flags = 0;
        bool Plain = false;
    };
    std::vector<Shown> Boxes;
    std::deque<int> Answers;   // answers for the next boxes; without one, the first button's
    int MessagesPumped = 0;
    int DelayedMs = 0;

    int MessageBox(const std::string& text, const std::string& caption, int flags, bool) override
    {
        Boxes.push_back({text, caption, flags, false});
        if (!Answers.empty()) {
            int a = Answers.front();
            Answers.pop_front();
            return a;
        }
        return (flags & 0xF) == Box::YesNo ? Box::IdYes : Box::IdOk;
    }
    void ShowMessage(const std::string& text) override { Boxes.push_back({text, "", 0, true}); }
    void ProcessMessages() override { ++MessagesPumped; }
    void Delay(int ms) override { DelayedMs += ms; }
};
