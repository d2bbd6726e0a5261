// The entry of an installation in the Windows list of installed programs. Each installation
// has its own entry, named after its number in the installations register ("Quilno0003"), so
// that several installations can be listed side by side.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The version as shown in the list, from the version number in hundredths: 2300 -> "23.0",
// 2350 -> "23.5", 20 -> "00.20".
std::string uninstallVersionText(int versionNumber);

// Writes the entry for the system folder (its first `length` characters, ending in a
// backslash) under the per-machine key, or under the per-user key when perUserInstall is set
// or the per-machine key is refused with access denied (perUserInstall is then set for the
// rest of the run). A per-machine entry removes a per-user entry of the same number left by
// an earlier run. Returns the result of the last registry operation; -1 when the folder is
// not in the register, in which case the registry is not touched.
LONG WriteUninstallEntry(std::string_view systemFolder, int length, int versionNumber);

// True when the entry of the installation whose system folder (ending in a backslash) is
// `systemFolder` holds the values that let Windows list and remove it, under the key this run
// writes (per user when perUserInstall is set, else per machine). False also when the folder
// is not in the register.
bool uninstallEntryComplete(std::string_view systemFolder);

// Removes the entry of register number `number`, per machine and per user: for an
// installation whose number is given up, so that the list does not keep showing it with an
// uninstaller that is gone. Nothing is logged.
void RemoveUninstallEntry(int number);

// Points the entry of register number `number` at the system folder its installation was
// moved to (location, icon and uninstaller), per machine and per user wherever it exists; its
// name and version stay. An installation moved by a run that then does not complete stays
// listed where its files are.
void MoveUninstallEntry(int number, std::string_view systemFolder);
