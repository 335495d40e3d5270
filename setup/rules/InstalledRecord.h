#pragma once
#include <string>
// The installed record "Setup.ini" in the product's folder: what the installation copied,
// registered and created, for the product's uninstaller and for a later installation. The copy
// engine writes the lists (CopyEngine.h); these are the record's other writers.

// The record's first keys, written by the step machine before the copy page starts:
// [Software] Product_Name = ProductKey, [ClientPath] Path = InstallFolder,
// [CurrentVersion] FolderName = ProductTitle, in RecordIniPath. Empty when written, otherwise
// why it could not be (the system's reason, "No space left on device").
std::string WriteRecordStart();

// Takes the older uninstaller's own file out of an earlier installation's record before that
// uninstaller runs: at the first [FileCopyList] entry (in file order, position i from 0) whose
// "key=value" text holds "UnInstall.exe", key i + 1 is deleted, and unless it was the last entry
// key i + 2 is deleted and the value of the entry that followed is written under key i + 1.
// `recordPath` is a Windows path. Empty when done (or nothing to do), else the system's reason.
std::string TakeUninstallerOutOfRecord(const std::string& recordPath);
