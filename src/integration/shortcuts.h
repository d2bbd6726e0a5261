// Shortcut files of an installation: the program shortcuts in the start-menu folder and on
// the desktop, the shortcuts the copy engine requested for companion programs, and in modern
// mode the links between the installation's folders.
//
// Shortcut files are written by the shell's link object through the platform layer. A
// shortcut that cannot be written is logged ("Could not create shortcut icon:" and the link
// path) and sets errorsLogged; no message is shown.
#pragma once

#include <string>
#include <string_view>

// Writes the shortcut linkPath that starts target in the target's folder (the target up to
// its last backslash; none when it has no backslash) and shows the target's first icon. Both
// texts are used up to their first NUL. False, after the two log lines, when it failed.
bool createShortcut(std::string_view target, std::string_view linkPath);

// Leaves linkPath as it is when no file of that name exists; otherwise gives it the first
// free name of "stem (2).ext" ... "stem (99).ext". When all are taken it stays as it is
// (the new shortcut then replaces the file).
void uniqueLinkName(std::string& linkPath);

// Removes the installation's old shortcuts - those pointing into the system folder - from the
// start-menu folder of the application and from the desktop, for all users and for the
// current user. A folder the registry does not name is skipped.
void removeOldShortcuts();

// One pass over the program shortcuts and the requested ones, in the folders of all users
// when allUsersShortcuts is set, else in the current user's. In a pass for all users,
// linkMissing tells afterwards that one of the program shortcuts was not made.
void shortcutPass();

// The links between the folders of a modern installation (Go2SYS, Go2COM, Go2LOC, Go2MCH).
void makeFolderShortcuts();

// The shortcut step of the finishing actions: the removal of the old shortcuts (not on an
// update of the same version), one pass for all users - its failures set aside, so that they
// keep the install log without raising the error question - and, when one of its shortcuts
// is missing, the same pass for the current user; then, in modern mode, the folder links.
void makeShortcuts();
