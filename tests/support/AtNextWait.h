#pragma once
// The user acting while the program waits: `act` runs at the first moment the program pumps
// events after `when` has come true, as the window system's events reach a program that blocks
// on the line only when it next handles its queue.
#include <functional>

#include <QObject>
#include <QTimer>

class AtNextWait {
public:
    AtNextWait(std::function<bool()> when, std::function<void()> act) : when_(std::move(when)), act_(std::move(act))
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done_ || !when_()) return;
            done_ = true;
            timer_.stop();
            act_();
        });
        timer_.start();
    }
    bool Done() const { return done_; }

private:
    std::function<bool()> when_;
    std::function<void()> act_;
    QTimer timer_;
    bool done_ = false;
};
