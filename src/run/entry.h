// The whole run of the installer. It returns instead of ending the process, so that tests
// can run the real program from start to end. The result is the run's exit code
// (base/exitcodes.h), which WinMain hands to Windows.
#pragma once

#include <windows.h>

#include <string>

// commandLine is the full command line, program path first (as GetCommandLineA gives it).
int runInstaller(HINSTANCE instance, const std::string& commandLine);

// Start values of a run: the state record, and the failure list and the drive-mapping table
// that live for a whole run beside it. A new run (or a test run in the same process) starts
// with them.
void resetRun();
