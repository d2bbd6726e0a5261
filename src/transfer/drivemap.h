// Drive mapping of shared data: basic blocks, shapes, plotter settings, symbols, texts,
// measurement systems, material and menu data may live on another drive than the program,
// typically a network drive shared by several workstations.
//
// Where they go comes from the groups placed on other drives in the classic network dialog
// (new installation) or from the [PATH] keys of the installed quilno.ini and the folders
// written into the installed measurement-system files (update). The copy engine consults
// driveMapping for every target folder and every file; it may redirect the target to the
// other drive (asking the user once per copy run) and may tell the engine to skip the item
// because the files already exist there.
//
// The mapping table lives for the whole run of the installer (resetDriveMapping starts it
// afresh, for a second run in the same process); relocationAnswer belongs to one copy run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct DriveMappingEntry {
    std::string pattern;      // upper-case path fragment looked for in the examined path
    bool resolved = false;    // the replacement has been worked out
    std::string replacement;  // folder that takes the place of everything up to and including
                              // the pattern; empty when there is none
};

// Asks whether the item the engine is about to create or copy goes to another drive, and
// rewrites its target when it does.
//
// Folder mode: `target` is the target folder, with or without a trailing backslash; the
// examined path is that folder with a trailing backslash, upper-cased. A rewritten folder keeps
// the form it came in.
// File mode: `target` is the file's target path; `source` is the file's source path and
// `sourceUpper` its upper-cased copy (worked out here when empty). The examined path is the
// upper-cased source; the part after the matched fragment is taken from `source`, so the file
// keeps the case of its name.
//
// Returns the skip flag: true when the engine must neither create nor copy the item (its
// group's files already exist on the other drive, or the redirected target would be longer
// than a path may be; the latter is written to the install log). Before returning with a
// redirected target that is not skipped, the folders of the new target are created.
// Reads and sets installState.relocationAnswer (1 yes, -1 no: nothing is mapped any more in
// this copy run, 0 not asked yet).
bool driveMapping(bool folderMode, std::string& target, std::string_view source = {},
                  std::string_view sourceUpper = {});

// The relocation question: the progress page's hidden text 1030 ("xxxx (#:)" when it is
// empty) with "#:" replaced by `place` (its first character upper-cased): a drive ("N:"),
// a network name ("\\srv\data") or a folder. Shown over the progress page with Yes and No.
// switchNoReloc answers No, switchReloc or silent Yes, without a box. Returns 1 for yes,
// -1 for no.
int relocationQuestion(std::string_view place);

// Rewrites an installed measurement-system file (quilno_s.kon) for the drive whose letter
// begins `drive` ("N" or "N:"): the previous version is kept beside it with the extension
// "bak"; line 4 is marked with "#", lines 5 to 11 name the system's folders on that drive
// (lower-cased, for example n:\quilno\kt&pa_m\mas\), a line 12 beginning with a backslash or
// a drive gets the new drive. True when the file was rewritten; false when nothing was
// changed (no backup could be made, a file could not be opened) or the rewrite failed part
// way or met a line of 64 KiB or more (a damaged file), in which case the previous version
// is put back.
bool konDriveRewrite(std::string_view file, std::string_view drive);

// The table as it stands (seven fixed entries once the first item was examined, then the
// entries of the measurement-system scan).
const std::vector<DriveMappingEntry>& driveMappingTable();

// Forgets the table and the scan, as at the start of a run.
void resetDriveMapping();
