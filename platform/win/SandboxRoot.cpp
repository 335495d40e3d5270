/*
 * Maps the installer's Windows paths to host paths beneath a sandbox root and back. ToHost first
 * normalizes the text with Normalize, then starts at the drive's folder (mapped, or
 * <root>/<letter>), resolves each component to an existing entry ignoring case, and last checks
 * that the path with its links resolved stays in that folder. ToWindows goes the other way, trying
 * mapped drives first. CreateLayout and IsProtectedFolder both use the fixed set of shell folders
 * from ShellFolder, all on C:.
 */
#include "platform/win/SandboxRoot.h"

#include "platform/file/AtomicFile.h"
#include "platform/file/Beneath.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Splits on either slash and drops empty parts: "\a//b\" gives {"a", "b"}.
std::vector<std::string> Components(const std::string& rest)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// The existing entry of `folder` whose name equals `name` ignoring case; `name` itself when
// there is none. An exact match wins; otherwise the first in name order, so the choice is stable.
std::string FindEntry(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    // symlink_status is used, so an exact name that is a dangling link still counts and is kept.
    if (fs::exists(fs::symlink_status(folder / name, ec))) return name;
    std::vector<std::string> matches;
    // A folder that cannot be read leaves no matches, so the name is used as given.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameTextNoCase(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return name;
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

// Compares whole components, so "/s/C" does not contain "/s/CD/x"; a path contains itself.
bool IsWithin(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;   // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

} // namespace

// Only ASCII letters fold; every other byte must match exactly.
bool SameTextNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

SandboxRoot::SandboxRoot(const fs::path& root, std::string userName)
    : root_(fs::weakly_canonical(root)), user_(std::move(userName))
{
    // Every write beneath the root is opened from it one part at a time, never through a link:
    // the mapping below only finds the way, and a folder swapped for a link after that is refused.
    confined_.emplace_back(root_.string());
}

void SandboxRoot::MapDrive(char letter, const fs::path& hostFolder)
{
    // Kept under the upper-case letter, so 'd' and 'D' name one drive.
    drives_[Upper(letter)] = fs::weakly_canonical(hostFolder);
    confined_.emplace_back(drives_[Upper(letter)].string());
}

fs::path SandboxRoot::DriveFolder(char upperLetter) const
{
    auto it = drives_.find(upperLetter);
    if (it != drives_.end()) return it->second;
    return root_ / std::string(1, upperLetter);
}

std::vector<std::pair<char, fs::path>> SandboxRoot::Drives() const
{
    std::vector<std::pair<char, fs::path>> drives;
    for (char d = 'A'; d <= 'Z'; ++d) {
        fs::path folder = DriveFolder(d);
        std::error_code ec;
        // A mapped drive is listed even when its folder is gone; an unmapped letter only when
        // <root>/<letter> is a real folder, not a link to one.
        if (drives_.count(d) || fs::is_directory(fs::symlink_status(folder, ec))) drives.emplace_back(d, folder);
    }
    return drives;
}

std::string SandboxRoot::ShellFolder(int csidl) const
{
    switch (csidl) {
    case CSIDL_WINDOWS: return WindowsFolder();
    case CSIDL_SYSTEMX86: return SystemFolder();
    case CSIDL_PROGRAM_FILES: return ProgramFilesFolder();
    case CSIDL_COMMON_PROGRAMS: return "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return "C:\\Users\\Public\\Desktop";
    case CSIDL_DESKTOPDIRECTORY: return "C:\\Users\\" + user_ + "\\Desktop";
    default: return std::string();
    }
}

bool SandboxRoot::CreateLayout(std::string* error) const
{
    const int folders[] = {CSIDL_WINDOWS, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_COMMON_PROGRAMS,
                           CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY};
    for (int id : folders) {
        HostPath p = ToHost(ShellFolder(id));
        if (!p.Ok) {
            if (error) *error = p.Error;
            return false;
        }
        // Each folder from the root down, none through a link; the root itself is the caller's.
        std::error_code ec;
        // Its result is not checked; only the per-part creation below can fail the layout.
        fs::create_directories(root_, ec);
        fs::path made = root_;
        std::string why;
        for (const fs::path& part : p.Path.lexically_relative(root_)) {
            made /= part;
            if (!CreateFolderChecked(made.string(), &why)) {
                if (error) *error = "cannot create " + made.string() + ": " + why;
                return false;
            }
        }
    }
    return true;
}

std::string SandboxRoot::Normalize(const std::string& windowsPath)
{
    // Example: "c:/a/./b/../c" gives "C:\a\c" and "C:" alone gives "C:\"; "\\host\share" fails
    // here, its second character not being ':'.
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return std::string();
    char drive = Upper(windowsPath[0]);
    if (drive < 'A' || drive > 'Z') return std::string();
    std::string rest = windowsPath.substr(2);
    if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') return std::string();   // "C:x" is drive-relative
    std::vector<std::string> kept;
    for (const std::string& part : Components(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            // "C:\..\x" is refused, not clamped to "C:\x".
            if (kept.empty()) return std::string();
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string out(1, drive);
    out += ":\\";
    for (size_t i = 0; i < kept.size(); ++i) out += (i ? "\\" : "") + kept[i];
    return out;
}

HostPath SandboxRoot::ToHost(const std::string& windowsPath) const
{
    HostPath r;
    if (windowsPath.find('\0') != std::string::npos) {
        r.Error = "a path holds a NUL character";
        return r;
    }
    std::string norm = Normalize(windowsPath);
    if (norm.empty()) {
        r.Error = "not an absolute path on a drive, or it leaves its drive: \"" + windowsPath + "\"";
        return r;
    }
    fs::path drive = DriveFolder(norm[0]);
    fs::path host = drive;
    for (const std::string& part : Components(norm.substr(3))) {
        if (part.find(':') != std::string::npos) {
            r.Error = "a path component holds ':': \"" + windowsPath + "\"";
            return r;
        }
        // Each lookup runs in the folder built so far; once a part is missing its given spelling
        // is kept, and later parts keep theirs too since there is no folder to read.
        host /= FindEntry(host, part);
    }
    // Links are followed as the system would; the place they lead to must still be inside.
    std::error_code ec;
    // Missing tail parts are kept as they are, so a file not yet made can still pass.
    fs::path real = fs::weakly_canonical(host, ec);
    if (ec || !IsWithin(real, drive)) {
        r.Error = "the path leads out of the sandbox: \"" + windowsPath + "\"";
        return r;
    }
    r.Ok = true;
    // The unresolved path is returned, so a link inside the drive stays a link for the caller.
    r.Path = host;
    return r;
}

std::string SandboxRoot::ToWindows(const fs::path& hostPath) const
{
    std::error_code ec;
    fs::path real = fs::weakly_canonical(hostPath, ec);
    if (ec) return std::string();
    // The first candidate whose folder contains the path names its drive: with D mapped to
    // <root>/C/media, "<root>/C/media/x" becomes "D:\x", not "C:\media\x".
    std::vector<std::pair<char, fs::path>> candidates(drives_.begin(), drives_.end());
    for (char d = 'A'; d <= 'Z'; ++d)
        if (!drives_.count(d)) candidates.emplace_back(d, root_ / std::string(1, d));
    for (const auto& [letter, folder] : candidates) {
        std::error_code e2;
        fs::path base = fs::weakly_canonical(folder, e2);
        if (e2 || !IsWithin(real, base)) continue;
        std::string out(1, letter);
        out += ":\\";
        fs::path rel = real.lexically_relative(base);
        bool first = true;
        // Example: with root /s and nothing mapped, "/s/C/Windows/a.ini" gives "C:\Windows\a.ini";
        // the drive's folder itself gives "C:\".
        for (const auto& part : rel) {
            std::string s = part.string();
            if (s.empty() || s == ".") continue;
            out += (first ? "" : "\\") + s;
            first = false;
        }
        return out;
    }
    return std::string();
}

bool SandboxRoot::IsProtectedFolder(const std::string& windowsPath) const
{
    std::string norm = Normalize(windowsPath);
    // An unusable path and a bare drive root ("C:\", three characters) are both protected.
    if (norm.empty() || norm.size() <= 3) return true;
    const int folders[] = {CSIDL_WINDOWS, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_COMMON_PROGRAMS,
                           CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY};
    for (int id : folders) {
        // Protected when norm equals a layout folder or is its prefix up to a backslash, ignoring
        // case: "c:\windows" protects through "C:\Windows\System32", "C:\Win" does not, nor does
        // "C:\Windows\Temp" below it.
        std::string f = ShellFolder(id);
        // The folder itself or one of its ancestors.
        if (f.size() >= norm.size() && SameTextNoCase(f.substr(0, norm.size()), norm) &&
            (f.size() == norm.size() || f[norm.size()] == '\\'))
            return true;
    }
    return false;
}
