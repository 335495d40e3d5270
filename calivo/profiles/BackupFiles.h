#pragma once
// The file side of the editors' backups and exports: the main window's dialogs on the right
// filter, reading a backup whole with its size, and saving with the one message either way.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/file/AtomicFile.h"

// The open dialog on the backup files ("*.pst", filter 2) in the program's folder; the chosen
// path, or nothing when cancelled. The dialog is back on filter 1 afterwards.
std::optional<std::string> ChooseBackupToOpen();
// The save dialog on `filterIndex` in the program's folder, offering `proposed` (or the last
// name when there is none); back on filter 1 afterwards.
std::optional<std::string> ChooseFileToSave(int filterIndex, const std::optional<std::string>& proposed);
// Writes the file whole and tells the user, without owner window, under "Save File AS": saved,
// or not saved with the reason. `quietOnSuccess`: no box when it was saved (the text export).
void SaveWithMessage(const std::string& name, const void* data, std::size_t size, bool quietOnSuccess = false);
