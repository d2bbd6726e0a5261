// The finishing actions: what completes an installation once the copy phase has ended,
// however it ended - folder keys of quilno.ini, the runtime library, the configuration
// program, shortcuts, the installations register, the Windows uninstall entry, the file
// associations, the final notice, the end of the install log, the removal of collected files
// and the progress page - and the run's exit code.
//
// After a cancelled or failed copy only the folder keys, the end of a collection install, the
// runtime library and the configuration program are done before the end of the log, the
// removal of collected files and the progress page: no shortcuts, no register entry, no
// uninstall entry, no further settings.
#pragma once

#include <string>

// The copy phase calls this once after its medium loop, with copyResult, diskCount,
// copyCancelled and copyStoppedOnError telling how the copy ended. Sets exitCode.
void runFinishingActions();

// The exit code the copy's end gives the run: 1602 after the user cancelled it, 1603 after a
// copy error or when package files stayed unwritten after the failure reviews, else 0
// (system data files kept on purpose are no failure).
int copyExitCode();

// The copy ended normally (copyResult 0 or 267, diskCount at least 1, not cancelled): all
// finishing steps run.
bool copyEndedNormally();

// The end of the log after the finishing steps: with errorsLogged the log is kept and, unless
// noShowLog, shown in Notepad; with only errorsSetAside it is kept quietly; otherwise it is
// deleted.
void finishInstallLog();

// The WordPad program for WPADRUN: the default value of its App Paths key, environment
// variables expanded and enclosing double quotes dropped; without one, the Accessories folder
// under the program-files folder that Windows names.
std::string findWordpad();
