#pragma once
// What the file commands share on the main window: committing the pending overlay edit, hiding
// the editors, the caption, showing a file in a family's grids and reading a file with its
// errors told to the user.
#include <string>

#include "calivo/common/ParameterRecord.h"
#include "calivo/files/rules/OpenRules.h"

// Commits the pending edit into its cell when the editor was opened on the active page and
// `gridAllowed` holds for its grid, as a cell selection commits it: the option number of the
// chosen list item, or the text of the edit box.
void CommitPendingFileEdit(bool (*gridAllowed)(int grid));

// Hides both overlay editors; nothing is pending afterwards.
void HideOverlayEditors();

// BaseCaption, two blanks and the file name.
void SetFileCaption(const std::string& fileName);

// Writes the display's texts from ParameterTable into its grids, places them under the page
// control and shows them.
void ShowFileDisplay(const FileDisplay& display);

// Reads a parameter file chosen by the user into `image`. A file that cannot be read, is not
// exactly 160 records long, has a text without its end or a "PROG" value that is no model code
// is reported ("Error") and gives false, with `image` cleared.
bool ReadChosenParameterFile(const std::string& path, ParameterImage& image);
