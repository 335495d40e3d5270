#include "calivo/services/CommandSequence.h"

#include <algorithm>
#include <exception>

#include "calivo/Unit1.h"
#include "calivo/services/RegisterLink.h"

CommandSequence::CommandSequence(bool& running)
    : running_(&running), acquired_(!running && MayStart()), exceptions_(std::uncaught_exceptions())
{
    if (acquired_) {
        running = true;
        depth_ = DispatchDepth();
        active_.push_back(this);
    }
}

CommandSequence::CommandSequence(bool& running, TForm* window) : CommandSequence(running) { window_ = window; }

bool CommandSequence::WindowClosing() const { return window_ && window_->CloseRequested(); }

bool CommandSequence::MayStart()
{
    // A command runs to its end on the stack; whatever runs while it waits was dispatched from
    // inside that wait, so deeper than the command itself.
    return active_.empty() || DispatchDepth() <= active_.back()->depth_;
}

void CommandSequence::CloseWhenIdle(std::function<void()> close)
{
    Application->BeginClosing();
    if (active_.empty()) {
        close();
        return;
    }
    closeStep_ = std::move(close);
}

void CommandSequence::StopIfClosing()
{
    const bool closing = (Application && Application->Closing()) ||
                         std::any_of(active_.begin(), active_.end(), [](const CommandSequence* s) { return s->WindowClosing(); });
    if (!closing) return;
    for (const CommandSequence* s : active_)
        if (s->completeBeforeClose_) return;
    Abort();
}

void CommandSequence::CompleteBeforeClose()
{
    if (completeBeforeClose_) return;
    StopIfClosing();
    completeBeforeClose_ = true;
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
    std::erase(active_, this);
    if (active_.empty() && closeStep_) {
        const std::function<void()> close = std::move(closeStep_);
        closeStep_ = nullptr;
        try {
            close();
        } catch (...) {
        }
    }
}

bool FileCommandMayRun()
{
    if (!CommandSequence::AnyRunning()) return true;
    MessageBox(nullptr, "Please wait until the controller has finished the current command, then try again.",
               "Warning", MB_OK | MB_ICONWARNING);
    return false;
}
