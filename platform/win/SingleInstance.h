#pragma once
// One running instance per application title: the first start listens on a local socket named
// after the title; a later start asks it to raise its window and then exits.
#include <functional>
#include <string>

class SingleInstance {
public:
    explicit SingleInstance(std::string title);
    ~SingleInstance();
    // True when another instance runs; it has been asked to come to the front.
    bool RaiseRunningInstance();
    // Starts listening; onRaise runs when a later start asks this instance to come forward.
    bool Listen(std::function<void()> onRaise);
    // The local socket's name (per user and title).
    const std::string& ServerName() const { return serverName_; }

private:
    std::string serverName_;
    void* server_ = nullptr;
};
