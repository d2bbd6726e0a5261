// The whole run of the installer. It returns instead of ending the process, so that tests
// can run the real program from start to end. The result is the run's exit code
// (core/exitcodes.h), which WinMain hands to Windows.
#pragma once

#include <windows.h>

#include <string>

// commandLine is the full command line, program path first (as GetCommandLineA gives it).
int runInstaller(HINSTANCE instance, const std::string& commandLine);
