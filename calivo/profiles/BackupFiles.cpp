/*
 * Wraps the main window's shared open and save dialogs and the atomic file write used by the
 * editors' backups and exports. Each dialog is pointed at the program's folder and the caller's
 * filter, then set back to filter 1 after Execute, so the next caller starts from the default
 * filter.
 */
#include "calivo/profiles/BackupFiles.h"

#include "calivo/Unit1.h"
#include "platform/win/WinApi.h"

std::optional<std::string> ChooseBackupToOpen()
{
    TOpenDialog* dialog = Form1->OpenDialog1;
    dialog->FilterIndex = 2;
    dialog->InitialDir = ApplicationFolder();
    const bool chosen = dialog->Execute();
    // The filter is restored before the cancel check, so a cancelled dialog is reset too.
    dialog->FilterIndex = 1;
    if (!chosen) return std::nullopt;
    return dialog->FileName;
}

std::optional<std::string> ChooseFileToSave(int filterIndex, const std::optional<std::string>& proposed)
{
    TSaveDialog* dialog = Form1->SaveDialog1;
    dialog->FilterIndex = filterIndex;
    dialog->InitialDir = ApplicationFolder();
    if (proposed) dialog->FileName = *proposed;
    const bool chosen = dialog->Execute();
    dialog->FilterIndex = 1;
    if (!chosen) return std::nullopt;
    return dialog->FileName;
}

void SaveWithMessage(const std::string& name, const void* data, std::size_t size, bool quietOnSuccess)
{
    const FileWriteResult written = WriteFileAtomically(name, data, size);
    if (!written)
        MessageBox(nullptr, name + " could not be saved: " + written.Error, "Save File AS", MB_OK | MB_ICONERROR);
    else if (!quietOnSuccess)
        MessageBox(nullptr, name + " is saved successfully.", "Save File AS", MB_OKCANCEL);
}
