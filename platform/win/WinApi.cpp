/*
 * Keeps process-wide state in function-local statics: a replaceable tick clock that GetTickCount
 * and Sleep consult, and a folder override that ApplicationFolder consults, and ApplicationFile
 * through it. When a clock member is empty, the steady clock or a thread sleep is used instead, so
 * tests install a TickClock before a sequence and reset it afterwards. ApplicationFile tries the
 * exact name first and then scans the folder case-insensitively. FileUrlFromPath percent-encodes
 * every byte outside a fixed set of characters.
 */
#include "platform/win/WinApi.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

TickClock& Clock()
{
    static TickClock clock;
    return clock;
}

std::string& FolderOverride()
{
    static std::string folder;
    return folder;
}

std::string WithSlash(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

} // namespace

DWORD GetTickCount()
{
    if (Clock().now)
        return Clock().now();
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Only the low 32 bits of the millisecond count are kept, so the value wraps to 0 after
    // 4294967295 ms (about 49.7 days); callers should compare ticks by unsigned subtraction.
    return static_cast<DWORD>(static_cast<uint64_t>(ms) & 0xFFFFFFFFu);
}

void Sleep(DWORD milliseconds)
{
    if (Clock().sleep) {
        Clock().sleep(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetTickClock(TickClock clock) { Clock() = std::move(clock); }
void ResetTickClock() { Clock() = TickClock{}; }
// Only `now` decides: a clock that has a sleep but no now still counts as real.
bool TickClockIsReal() { return !Clock().now; }

std::string ApplicationFolder()
{
    if (!FolderOverride().empty())
        return FolderOverride();
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the current directory is used.
    if (ec)
        return "./";
    return WithSlash(exe.parent_path().string());
}

void SetApplicationFolder(const std::string& folder)
{
    // An empty folder clears the override, so the executable's path is read again; any other
    // folder gets exactly one trailing '/'.
    FolderOverride() = folder.empty() ? std::string() : WithSlash(folder);
}

std::string ApplicationFile(const std::string& name)
{
    const std::string folder = ApplicationFolder();
    const std::string exact = folder + name;
    std::error_code ec;
    if (std::filesystem::exists(exact, ec))
        return exact;
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string wanted = lower(name);
    // The comparison folds ASCII letters only, and the first match in directory order wins; an
    // unreadable folder sets ec and yields no entries, so the exact path is returned.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (lower(entry.path().filename().string()) == wanted)
            return entry.path().string();
    }
    return exact;
}

std::string FileUrlFromPath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == '(' ||
                    c == ')' || c == '+' || c == ',' || c == '=' || c == '@' || c == ':';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // Each byte that is not kept becomes '%' and two upper-case hex digits: a blank (0x20)
            // gives %20, and the bytes 0xC3 0xA9 give %C3%A9.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
