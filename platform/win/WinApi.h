#pragma once
// Stand-ins for the few Windows services the programs use: tick count and sleep (with a clock
// that tests can replace), the executable's folder, and opening a document through the desktop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

using DWORD = uint32_t;

// Milliseconds since an arbitrary start, wrapping modulo 2^32 like the system tick count.
DWORD GetTickCount();
// Blocks the calling thread; handles no window messages.
void Sleep(DWORD milliseconds);

// A replaceable clock. Tests install one that advances when polled or slept on, so sequences
// that wait run in milliseconds while keeping their order of events.
struct TickClock {
    std::function<DWORD()> now;
    std::function<void(DWORD)> sleep;
};
void SetTickClock(TickClock clock);   // empty members restore the system clock
void ResetTickClock();
bool TickClockIsReal();

// The folder of the running executable, with a trailing '/'. Files the program reads and writes
// beside itself are found here; tests point it at a temporary folder.
std::string ApplicationFolder();
void SetApplicationFolder(const std::string& folder);   // empty restores the executable's folder
// Path of a file beside the executable. Where the same file is spelt in different cases, an
// existing file is found case-insensitively; otherwise the name is used as given.
std::string ApplicationFile(const std::string& name);

// Opens a document or address with the desktop's handler ("open" verb). Returns false when no
// handler took it, with the reason in `why` when given. Tests replace the opener to see what was
// asked.
using ShellOpener = std::function<bool(const std::string& target)>;
bool ShellOpen(const std::string& target, std::string* why = nullptr);
void SetShellOpener(ShellOpener opener);   // empty restores the desktop's handler

// The desktop's handler: xdg-open with the target. False when xdg-open is missing or ends with a
// non-zero status within `settle`; one still running then counts as opened, since xdg-open
// without a desktop environment runs the viewer itself until it is closed. Events are handled
// meanwhile, so the window stays responsive; `why` receives the reason of a failure.
bool OpenWithDesktop(const std::string& target, std::chrono::milliseconds settle, std::string* why);

// A file URL for a local path: "file://" + the path with the characters that would change its
// meaning in a URL (blank, '#', '%', '?', non-ASCII) percent-encoded.
std::string FileUrlFromPath(const std::string& path);
