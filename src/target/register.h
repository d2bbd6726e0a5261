// The installations register: the machine-wide list of the installations this installer has
// made, the INI file "quilnoinstall.ini" in the public folder. Section INSTALLATIONS maps the
// numbers 0001..9999 to system folders (empty: a free number); a section of the same number
// holds the installation's folders, names, mode, time stamps and variant flags.
//
// Every operation opens the file by name through the profile functions, so what another
// program writes is seen at once; nothing is kept between calls. A register that cannot be
// read behaves as an empty one, and one that cannot be written stays as it was.
#pragma once

#include <string>
#include <string_view>

// The register's path (PUBLIC when it names an absolute folder, else C:\Users\Public). A
// register left at the older place (ProgramData\Quilno, with the same rule) is moved here
// first, unless one is here already.
std::string registerFilePath();

// True when the folder (its first `length` characters, ending in a backslash) holds an
// installation: Quilno.exe, QuilnoSB.exe, or two of the program libraries.
bool isInstallationFolder(std::string_view folder, int length);

// The position-th listed installation (1-based): its home name, whether it is a modern one
// and, for modern ones, whether it is the 64-bit variant. False past the last one, or when
// the entry has no home name. Entries whose folder no longer holds an installation are
// blanked on the way; modern entries outside both program-files folders are not listed.
bool listInstallation(int position, std::string& homeName, bool& modern, bool& x64);

// The number of the first entry whose folder (one trailing backslash ignored) is the first
// `length` characters of `folder`, letter case ignored; -1 when there is none.
int findInstallation(std::string_view folder, int length);

// Empties the entry's keys and its index key, so the number is free again.
void blankInstallation(int number);

// Points an entry at the system folder its installation's files were moved to (its index key
// and NAMSYS, with a trailing backslash); its other keys stay. A free number stays free.
void moveInstallation(int number, std::string_view systemFolder);

// Records the installation the installation state describes: in the entry of its system
// folder when there is one, else in the first free number.
void recordInstallation(bool modernPaths, bool x64Variant, bool educationVersion);
