// The folder browser: the Windows shell's folder-selection dialog, used to fill a folder
// field (the "Find" button of the common-files dialog).
#pragma once

#include <windows.h>

#include <string>

// The browser's instruction text as the common-files dialog shows it.
inline constexpr const char kBrowseFolderTitle[] = "!QUILNO - Select folder...";

// Lets the user pick an existing file-system folder. `folder` holds the caller's current
// folder text on entry; browsing still starts at the desktop (the text is not preselected).
// True, with the picked folder's path in `folder`, when the user confirmed a folder that has
// a file-system path. False when the user cancelled or picked an item without a path (a
// virtual folder); `folder` is then unchanged. `noNewFolderButton` hides the button for
// making a new folder.
bool browseForFolder(HWND owner, std::string& folder, const std::string& title,
                     bool noNewFolderButton);
