// The copy engine: puts the files of one package medium (or of the files collected from an
// earlier installation) into the installation's folders. The copy phase calls icopyfile once
// per medium, with the progress page open, and acts on its result.
//
// One run: the relocation answer and the folder that receives the shared data (dataRoot);
// the library clean-up of an update (only once the package's tree is found: it removes old
// content to make room for the new); a scan of the package tree that creates the target
// folders and collects every file; the copy loop, which routes, classifies and copies each
// file (transfer/routing.h) and keeps the progress page alive; and the review of the files
// that could not be copied.
//
// The progress page (installState.progressWindow) receives WM_COMMAND 1006 with the bar
// position as lParam (1 and 2 during the clean-up, up to 10 while scanning, then up to
// 100 x currentDisk + 10 while copying) and shows the file being copied in control 1031.
// Its Cancel button sets diskCount to 0, which stops the copy loop after the current file.
#pragma once

#include <cstddef>

// Results of icopyfile.
enum CopyEngineResult {
    kCopyAllHandled = 0,
    kCopyListFull = 4,       // more folders or files than the lists hold; the rest is left out
    kCopyNoMemory = 8,       // the lists could not be obtained; nothing was copied
    kCopyDiskFull = 112,     // the target drive is full; the copy loop stopped
    kCopyFileFailed = 266,   // at least one copy or overwrite failed, or a package folder
                             // could not be read
    kCopyFolderFailed = 267  // a target folder could not be created
};

int icopyfile();

// Most folders waiting to be scanned and most files one run collects. The lists grow with
// the package; these are limits, not sizes. Tests lower them.
struct CopyEngineLimits {
    size_t folders = 8000;
    size_t files = 300000;
};
CopyEngineLimits& copyEngineLimits();

// Told the name of each phase as it begins ("migration", "scan", "copy", "end") and "done"
// at the end of a run that got its lists; for measurements. nullptr: nobody is told.
using CopyEnginePhaseHook = void (*)(const char* phase);
void setCopyEnginePhaseHook(CopyEnginePhaseHook hook);
