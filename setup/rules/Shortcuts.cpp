// Program and desktop shortcuts in the mapped shell folders.
#include "platform/win/ShellLink.h"
#include "setup/rules/CopyEngine.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"

// Each numbered entry of `section` in PackageIni is read as "file;name;sub;subsub;slot": the
// number in the last field picks a folder of CopyPathTable, and the shortcut named by the second
// field points at the file in that folder. Each shortcut is saved, then its entry is recorded. Any
// failure returns at once and leaves the later entries without shortcuts.
void CopyEngine::CreateShortcuts(const std::string& section, const std::string& kind)
{
    SandboxRoot* sandbox = Services().Sandbox;
    if (!sandbox) return;
    bool desktopKind = kind == "Desktop";
    // Calivo puts its desktop shortcuts on the user's own desktop, every other package on the
    // common one.
    std::string desktop = sandbox->ShellFolder(in_.PackageName == "Calivo" ? CSIDL_DESKTOPDIRECTORY
                                                                          : CSIDL_COMMON_DESKTOPDIRECTORY);
    std::string programs = sandbox->ShellFolder(CSIDL_COMMON_PROGRAMS);
    // Without either mapped shell folder, no shortcut is made and nothing is recorded.
    if (desktop.empty() || programs.empty()) return;

    // The Start-menu folder of a removed earlier version; without its name there is nothing to
    // remove (the Start menu itself is never taken).
    if (in_.PackageName == "Calivo" && kind == "Program" && !in_.OldProgramFolder.empty() &&
        IsSafeRelativePath(in_.OldProgramFolder))
        DeleteFolderTree(programs + "\\" + in_.OldProgramFolder);

    int n = CountNumberedKeys(section);
    std::string folder;
    for (int q = 1; q <= n; ++q) {
        std::string entry = PackageIni.ReadString(section, std::to_string(q), "");
        Fields f = SplitFields(entry, ';');
        const std::string& slot = CopyPathTable[static_cast<size_t>(*ParseListNumber(f.Rest))];
        std::string target = slot + "\\" + f.F1;
        // The name "Calivo" stands for the program name read from Product.ini's [Shortcuts]. The
        // entry is rebuilt with that name, so the record lists the name the shortcut really has.
        if (f.F2 == "Calivo") {
            f.F2 = ShortcutProgram;
            entry = f.F1 + ";" + f.F2 + ";" + f.F3 + ";" + f.F4 + ";" + f.Rest;
        }
        ShellLink link;
        link.Name = f.F2;
        link.Path = target;
        link.WorkingDirectory = slot + "\\";
        link.Description = target;
        link.ShowCommand = SW_SHOW;
        link.HostPath = HostPathOf(target);
        link.HostWorkingDirectory = HostPathOf(slot);

        // The record's folder entries tell the uninstaller what to remove.
        auto recordFolder = [&](const char* key, const std::string& value) {
            return WriteRecord([&] { return RecordIni.WriteString("UnInstall_Info", key, value); });
        };
        if (desktopKind) {
            // Only the first entry picks the desktop folder. `folder` keeps it across the loop, so
            // every later desktop shortcut goes into that same folder.
            if (q == 1) {
                folder = desktop;
                if (!f.F3.empty()) {
                    folder = desktop + "\\" + ProgramFolderName;
                    if (!NeedFolder(folder, 3)) return;
                    if (!f.F4.empty()) {
                        folder = desktop + "\\" + ProgramFolderName + "\\" + f.F4;
                        if (!NeedFolder(folder, 3)) return;
                    }
                }
                if (!recordFolder("DesktopDir", folder)) return;
            }
        } else {
            if (q == 1) {
                // The program folder is created and recorded as ProgDir once, on the first entry.
                // Each entry can then add its own subfolders.
                if (!NeedFolder(programs + "\\" + ProgramFolderName, 3)) return;
                if (!recordFolder("ProgDir", programs + "\\" + ProgramFolderName)) return;
            }
            if (!f.F3.empty()) {
                folder = programs + "\\" + ProgramFolderName + "\\" + f.F3;
                if (!NeedFolder(folder, 3)) return;
                if (!f.F4.empty()) {
                    // For example, with ProgramFolderName "Tool", sub "Help" and subsub "EN", the
                    // shortcut goes into Programs\Tool\Help\EN.
                    folder += "\\" + f.F4;
                    if (!NeedFolder(folder, 3)) return;
                }
            } else {
                folder = programs + "\\" + ProgramFolderName;
            }
        }

        if (!folder.empty()) {
            const std::string file = folder + "\\" + f.F2 + ".lnk";
            // The reason is set beforehand, so a file that maps to no host path is reported with
            // it.
            std::string host = HostPathOf(file), error = "the file lies outside the sandbox";
            if (host.empty() || !RewriteWhileWindowPaints([&] { return link.Save(host, &error); })) {
                // The designed sentence, then the shortcut and why; a desktop shortcut too.
                WriteFailed(std::to_string(q) + ": Create shortcut fail !!\n" + file + ": " + error);
                return;
            }
        }
        // An entry is recorded only after its shortcut was saved. The record therefore lists only
        // shortcuts that exist.
        if (!RecordListEntry(section, q, entry)) return;
    }
}
