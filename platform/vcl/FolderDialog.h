#pragma once
// The folder dialog behind the modal seam's BrowseFolder when the caller names its roots: a tree
// of the roots and the folders below them, filled as the user opens it. Links are not listed, and
// there is no field to type a path into, so nothing outside the roots can be reached or chosen.
#include <string>

#include "platform/vcl/Forms.h"

class QWidget;

// Object names of the dialog's parts, for tests that look at the real dialog.
constexpr const char* FolderTreeName = "FolderTree";
constexpr const char* FolderStatusName = "FolderStatus";
// The host folder of a tree item is kept in this item data role (Qt::UserRole).
constexpr int FolderPathRole = 0x0100;

// Runs the dialog modally; true with `folder` set to the chosen host folder.
bool RunFolderTreeDialog(QWidget* parent, const FolderBrowseCall& call, std::string& folder);
