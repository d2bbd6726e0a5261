// Small fixtures that tests of several subsystems share: a progress bar that records its
// positions, a quiet stand-in for the progress page, an install log in a scratch folder, and
// compressed package files made in memory, and scratch shell folders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/pagedriver.h"

namespace testenv {

// A real progress-bar control whose PBM_SETPOS positions are recorded in order.
struct RecordedBar {
    HWND window = nullptr;
    RecordedBar();
    ~RecordedBar();
    RecordedBar(const RecordedBar&) = delete;
    RecordedBar& operator=(const RecordedBar&) = delete;
    // The positions the bar was set to since it was made.
    static std::vector<int>& positions();
};

// The progress page's template, created modeless with a procedure that does nothing, as
// installState.progressWindow: it owns the copy's questions and holds the hidden texts.
struct QuietProgressPage {
    PageDriver driver;
    QuietProgressPage();
    ~QuietProgressPage();
};

// Opens the install log in a fresh folder of the scratch drive; closedLog() closes it (the
// file kept) and gives its text.
void openScratchLog(char drive = 'D');
std::string closedLog();

// A compressed package file as the LZ functions read it: the SZDD header naming the expanded
// length (the data's own length unless claimedLength is given), then the data as literals
// only (a flag byte of eight set bits before every eight bytes).
std::string szdd(const std::string& data, size_t claimedLength = std::string::npos);

// Folders standing in for the start menus and desktops of all users and of the user: made
// below `base` and named in the registry's Shell Folders, where the installer reads them.
// The user's desktop is stored with `userDesktopEnding` appended (a trailing backslash, as
// the registry may hold it); the returned names have none.
struct ShellFolders {
    std::string allPrograms, allDesktop, userPrograms, userDesktop;
};
ShellFolders useScratchShellFolders(const std::string& base,
                                    const std::string& userDesktopEnding = "");

}  // namespace testenv
