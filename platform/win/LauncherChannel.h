#pragma once
// The installer's one message to the launcher that started it: a window message posted to the
// launcher's window handle, never sent, so the launcher can never block the installer. Here the
// handle names a datagram socket "launcher-<handle>" in a folder that both sides agree on (the
// sandbox's run folder); the message travels as the text "<message> <wParam> <lParam>".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

constexpr unsigned WM_USER = 0x400;

struct PostedMessage {
    uint32_t Window = 0;
    unsigned Message = 0;
    uint32_t WParam = 0;
    int32_t LParam = 0;
    bool operator==(const PostedMessage&) const = default;
};

class LauncherChannel {
public:
    virtual ~LauncherChannel() = default;
    // Fire and forget: a launcher that is gone or not listening loses the message.
    virtual void PostMessage(uint32_t window, unsigned message, uint32_t wParam, int32_t lParam) = 0;
};

// The socket is reached beneath the folder as platform/file/Beneath.h opens it (never through a
// link beneath a confinement root), held by a descriptor; the message goes to that socket through
// /proc where /proc gives it, else to its name relative to the folder held open.
class SocketLauncherChannel : public LauncherChannel {
public:
    explicit SocketLauncherChannel(std::filesystem::path folder) : folder_(std::move(folder)) {}
    void PostMessage(uint32_t window, unsigned message, uint32_t wParam, int32_t lParam) override;
    static std::filesystem::path SocketPath(const std::filesystem::path& folder, uint32_t window);

private:
    std::filesystem::path folder_;
};

// Tests take /proc for missing (true) to send as a system without it does.
void SetLauncherProcUnusableForTests(bool unusable);

class RecordingLauncherChannel : public LauncherChannel {
public:
    std::vector<PostedMessage> Posted;
    void PostMessage(uint32_t window, unsigned message, uint32_t wParam, int32_t lParam) override
    {
        Posted.push_back({window, message, wParam, lParam});
    }
};

// The launcher's end: receives what installers post to its handle.
class LauncherListener {
public:
    LauncherListener(const std::filesystem::path& folder, uint32_t window);
    ~LauncherListener();
    LauncherListener(const LauncherListener&) = delete;
    LauncherListener& operator=(const LauncherListener&) = delete;
    bool Ok() const { return fd_ >= 0; }
    // The next message, or nothing after `timeoutMs`.
    std::optional<PostedMessage> Receive(int timeoutMs);

private:
    int fd_ = -1;
    uint32_t window_;
    std::filesystem::path path_;
};
