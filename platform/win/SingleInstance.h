#pragma once
// One running instance per application title and desktop session. The first start listens on a
// local socket in the user's private runtime folder (no other user can reach it, nor put
// anything there); a later start in the same session asks it to raise its window and exits.
// A socket or file left anywhere else, by anyone, has no effect. The session is the display,
// however it is spelt (":0", ":0.0", "unix:0" are one), and starts with and without
// XDG_RUNTIME_DIR find each other: the first also listens in the fallback folder.
#include <functional>
#include <string>
#include <vector>

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is a folder of this user that no
// one else may enter; otherwise "calivo-runtime-<uid>" in the temporary folder, created with mode
// 0700 and checked the same way (it must not be a link, and must belong to this user with no
// access for others). Empty when neither can be used; `why` then says why.
std::string PrivateRuntimeFolder(std::string* why);

class SingleInstance {
public:
    explicit SingleInstance(std::string title);
    ~SingleInstance();
    // True when another instance of this session runs; it has been asked to come to the front.
    bool RaiseRunningInstance();
    // Starts listening; onRaise runs when a later start asks this instance to come forward.
    // False when the lock cannot be taken; Problem() then says why (the program runs anyway).
    bool Listen(std::function<void()> onRaise);
    // The local socket's path in the user's private runtime folder (per user, title and desktop
    // session); empty when the user has no private runtime folder.
    std::string ServerName() const { return names_.empty() ? std::string() : names_.front(); }
    // Every path it listens at and a start looks at: ServerName(), then the one in the fallback
    // folder when that is another folder.
    const std::vector<std::string>& ServerNames() const { return names_; }
    const std::string& Problem() const { return problem_; }

private:
    std::vector<std::string> names_;
    std::string problem_;
    std::vector<void*> servers_;
};
