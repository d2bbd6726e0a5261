// Where each folder and file of a package goes, and how an existing target is treated.
//
// The copy engine asks these for every source folder it scans and every file it copies. All
// pattern tests look at an upper-cased copy of the full source path (the engine makes one per
// file) and ask whether a fixed fragment occurs in it, or ends it where a rule says so. The
// rules are kept as tables so that a row can be read, tested and changed on its own.
//
// A target is formed from a target folder (without its trailing backslash) followed by the
// source path's part after the source root ("\Prog\x.grl"). The source root is the package's
// Quilno folder: the first (length of packageFolder + 7) characters of sourcePattern.
#pragma once

#include "transfer/copyflags.h"

#include <string>
#include <string_view>

// Result codes of a copy run that the per-file copy can produce.
constexpr int kCopyFailed = 266;  // at least one copy or overwrite failed
constexpr int kDiskFull = 112;    // the target drive is full: the copy loop stops

// ---- Routing --------------------------------------------------------------------------------

// The length of the source root within every source path of this run.
size_t sourceRootLength();

// The four installation folders and the data root, as the routing tables name them.
enum class TargetPlace { dataRoot, system, machine, local };
// The folder of that place, with its trailing backslash.
const std::string& placeFolder(TargetPlace place);

// The target folder of a source folder (no trailing backslash). In the modern layout some
// folders are created here first: the companion-tool and temporary folders (their whole
// path) and the text, LP and language folders also under the system folder.
std::string routeFolder(std::string_view folder, std::string_view folderUpper);

// The target path of a source file; false when the file is not copied at all (the common
// files of a new installation that the user said already exist).
bool routeFile(std::string_view source, std::string_view sourceUpper, std::string& target);

// ---- Classification ---------------------------------------------------------------------------

// How an existing target of this file is treated, on an update or a new installation.
CopyFlags classifyFile(std::string_view sourceUpper, bool update);

// The name a compressed package file is installed under: "Setup.EX_" becomes "Setup.exe" for
// the kinds that are expanded (EX_, MD_, BM_, DL_, CP_, PD_); false for any other name,
// which is copied as it is.
bool expandedName(std::string& target);

// ---- The per-file copy ------------------------------------------------------------------------


// Copies, expands or merges one file to its target under its flags, with the follow-ups (help
// file removal, shortcut requests, measurement-system file for another drive). Failures are
// written to the install log or the failure list; `result` receives 266 when a copy or an
// overwrite failed. Returns kDiskFull when the drive is full and the engine must stop at once,
// else 0. `target` may be renamed (expanded files get their installed name).
int copyPackageFile(const std::string& source, const std::string& sourceUpper,
                    std::string& target, CopyFlags flags, int& result);

// "name (DD-MM-YY).ext": where a new library list is stored beside an installed one that could
// not take it in; empty when the target has no three-letter extension.
std::string besideName(std::string_view target);
