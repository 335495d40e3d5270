/*
 * Builds a shortcut as desktop-entry text and writes it whole with WriteFileAtomically. Values
 * pass through Escape; the Exec target is first quoted for Exec and then escaped again, as Exec's
 * quoting sits inside an escaped value.
 */
#include "platform/win/ShellLink.h"

#include "platform/file/AtomicFile.h"

namespace {

// Desktop entry values escape backslashes and line breaks.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// An Exec argument: quoted, with the characters that are special inside quotes escaped.
std::string ExecQuote(const std::string& s)
{
    // Example: /a"b becomes "/a\"b" here and "/a\\"b" in the file after Escape, which a reader
    // undoes in the reverse order.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return Escape(out + "\"");
}

} // namespace

std::string ShellLink::Text() const
{
    std::string t = "[Desktop Entry]\n"
                    "Type=Application\n"
                    "Name=" + Escape(Name) + "\n"
                    "Comment=" + Escape(Description) + "\n";
    // Exec and Path appear only with a host target; the X-Windows keys are always written.
    if (!HostPath.empty()) t += "Exec=" + ExecQuote(HostPath) + "\n";
    if (!HostWorkingDirectory.empty()) t += "Path=" + Escape(HostWorkingDirectory) + "\n";
    t += "X-Windows-Target=" + Escape(Path) + "\n"
         "X-Windows-WorkingDirectory=" + Escape(WorkingDirectory) + "\n"
         "X-Windows-ShowCommand=" + std::to_string(ShowCommand) + "\n";
    return t;
}

bool ShellLink::Save(const std::string& hostFile, std::string* error) const
{
    FileWriteResult result = WriteFileAtomically(hostFile, Text());
    if (!result.Written && error) *error = result.Error;
    return result.Written;
}
