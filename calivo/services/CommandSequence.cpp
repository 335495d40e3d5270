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
        // From its key or click to its last box, a command is the only thing the main window
        // does: what the user types or clicks meanwhile would run inside it (another command, a
        // tab change) or change the page it is sending.
        if (active_.size() == 1 && Form1) Form1->RefuseUserInput(true);
    }
}

CommandSequence::CommandSequence(bool& running, TForm* window) : CommandSequence(running)
{
    window_ = window;
    if (acquired_ && window_) window_->RefuseUserInput(true);
}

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
    if (window_ && std::none_of(active_.begin(), active_.end(), [this](const CommandSequence* s) { return s->window_ == window_; }))
        window_->RefuseUserInput(false);
    if (active_.empty() && Form1) Form1->RefuseUserInput(false);
    if (active_.empty() && closeStep_) {
        const std::function<void()> close = std::move(closeStep_);
        closeStep_ = nullptr;
        try {
            close();
        } catch (...) {
        }
    }
}

namespace {
bool g_fileCommandRunning = false;
} // namespace

FileCommand::FileCommand()
{
    // No command ever runs a file command itself: while one runs, this one came from the user.
    if (!CommandSequence::AnyRunning()) sequence_.emplace(g_fileCommandRunning);
}
