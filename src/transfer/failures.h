// Files the copy engine could not put in place. They are not reported one by one while
// copying: the regular copy classifies each failure and appends the file to the failure
// list, and at the end of each copy run icopyfile_end offers the list to the user (dialog
// 135: retry, force or drop files), or, in silent mode, writes it to the install log.
//
// The list lives for the whole run in this module. It is reset by each copy-engine run
// (resetFailureList), filled during its copy loop and reviewed at its end.
#pragma once

#include "transfer/copyflags.h"

#include <windows.h>

#include <string>
#include <string_view>

// Why a file is listed. 0 once it has been dealt with.
enum FailureStatus {
    kFailureDone = 0,
    kFailureTargetExists = 1,  // an installed (system data) file that may not be replaced silently
    kFailureReadOnly = 2,
    kFailureNoAccess = 3,      // access denied for another reason, typically the file is in use
    kFailureDiskFull = 4,
    kFailureNotMerged = 5,     // an installed file the new content could not be merged into
    kFailureExpand = 101,      // expansion of a compressed package file failed
    kFailureExpandRead = 102,  // ... reading the source
    kFailureExpandWrite = 103, // ... writing the target
    kFailureOther = 999,       // any other copy error, after one retry
};

struct FailureEntry {
    std::string source;  // full paths
    std::string target;
    int status = kFailureDone;
    bool overwrite = true;  // the file's copy flags when it failed
    bool askBeforeOverwrite = false;
    bool backupFirst = false;
};

// The list starts with room for this many entries and grows to (count + growth) when full.
constexpr int kFailureListStart = 100;
constexpr int kFailureListGrowth = 500;

// Empties the list (count 0); its memory is obtained at the first reset and kept.
void resetFailureList();

// Appends an entry, growing the list first when it is full. A failed expansion is added with
// the start flags (CopyFlags{}: overwrite only). When the list cannot grow, the
// file is written to the install log at once ("Could not copy file:" with its source and
// target, errorsLogged set) and counted for the end of the run, and false is returned.
bool addFailure(std::string_view source, std::string_view target, int status,
                const CopyFlags& flags);

// The copy of a file that may exist in the target already:
//   0            copied, or the existing target kept by rule (neither overwrite nor
//                askBeforeOverwrite);
//   status > 0   failed; the file has been added to the list with that status;
//   -status      failed, but the target is already identical to the source (same stamp
//                within the tolerance, same size); nothing added.
// Backups of an existing target are kept first when backupFirst is set; a target whose
// backups cannot be made is not replaced but listed with status 1 (the review makes the
// backups again before it replaces the file). The Windows error of the failed copy is left
// as the last error for the caller.
int regularCopy(std::string_view source, std::string_view target, const CopyFlags& flags);

// The review at the end of a copy run, owned by the progress page. A list without entries
// gets count -1 and nothing is shown; in silent mode the entries go to the install log;
// otherwise dialog 135 is shown. Returns the dialog's result (0 when nothing was shown).
int icopyfile_end(HWND owner);

// ---- Reading the list ------------------------------------------------------------------

// -1 before the first reset and after a review that found the list empty.
int failureCount();
int failureCapacity();
const FailureEntry& failureEntry(int index);  // 0 <= index < failureCount()

// After the reviews of this run: package files left unwritten (entries still listed, other
// than the kept system data files, and files that could not even be listed). Failures of
// the run.
int unwrittenFailureCount();
// Installed system data files the user may have changed and that were kept (status 1 still
// listed, askBeforeOverwrite set): kept on purpose, not failures.
int keptSystemDataCount();

// Forgets the list and the counts of the run, as before the first reset (for a new run in
// the same process).
void resetFailureState();

// ---- Texts of the review ----------------------------------------------------------------

// The header of column 0 (file) or 1 (status) of the review: the hidden text, or the
// built-in text when the control is empty.
std::string reviewColumnHeader(HWND review, int column);
// The hidden control of dialog 135 that holds the status text of an entry.
int statusTextControl(int status, std::string_view target);
// The status text shown for an entry: the hidden text, or the built-in text when the control
// is empty; an expansion failure names the side that failed.
std::string statusText(int status, std::string_view target, const std::string& hiddenText);
