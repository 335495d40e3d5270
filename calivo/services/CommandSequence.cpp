#include "calivo/services/CommandSequence.h"

#include <exception>

#include "calivo/Unit1.h"
#include "calivo/services/RegisterLink.h"

CommandSequence::CommandSequence(bool& running)
    : running_(&running), acquired_(!running), exceptions_(std::uncaught_exceptions())
{
    if (acquired_) {
        running = true;
        ++runningCount_;
    }
}

CommandSequence::~CommandSequence() { End(); }

void CommandSequence::Disable(std::initializer_list<TMenuItem*> items)
{
    for (TMenuItem* m : items) {
        if (!m || !m->Enabled) continue;
        m->Enabled = false;
        enable_.push_back({m, [m] { m->Enabled = true; }});
    }
}

void CommandSequence::Disable(std::initializer_list<TControl*> controls)
{
    for (TControl* c : controls) {
        if (!c || !c->Enabled) continue;
        c->Enabled = false;
        enable_.push_back({c, [c] { c->Enabled = true; }});
    }
}

void CommandSequence::KeepDisabled(const void* item)
{
    std::erase_if(enable_, [item](const Restore& r) { return r.Item == item; });
}

void CommandSequence::RestoreSlaveAddress()
{
    restoreAddress_ = true;
    address_ = CurrentSlaveAddress;
}

void CommandSequence::ResetProgress() { resetProgress_ = true; }

void CommandSequence::OnExit(std::function<void()> step) { onExit_.push_back(std::move(step)); }

void CommandSequence::OnException(std::function<void()> step) { onException_.push_back(std::move(step)); }

void CommandSequence::End()
{
    if (!acquired_) return;
    acquired_ = false;
    // Exit steps must not throw past here: a throw during the unwinding of another would end the
    // program. What a step throws is dropped so that the rest is still put back.
    auto run = [](std::vector<std::function<void()>>& steps) {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {
            }
        }
        steps.clear();
    };
    if (std::uncaught_exceptions() > exceptions_) run(onException_);
    onException_.clear();
    run(onExit_);
    if (Form1) {
        // The control that had the keyboard gets it back as it is enabled (the widget layer's rule).
        for (const Restore& r : enable_) r.Enable();
        if (resetProgress_) Form1->Progress->Position = 0;
    }
    enable_.clear();
    if (restoreAddress_) CurrentSlaveAddress = address_;
    *running_ = false;
    --runningCount_;
}

bool FileCommandMayRun()
{
    if (!CommandSequence::AnyRunning()) return true;
    MessageBox(nullptr, "Please wait until the controller has finished the current command, then try again.",
               "Warning", MB_OK | MB_ICONWARNING);
    return false;
}
