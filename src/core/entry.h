// The whole run of the installer. It returns instead of ending the process, so that tests
// can run the real program from start to end; WinMain ends with exit code 0 whatever the
// run did.
#pragma once

#include <windows.h>

#include <string>

// commandLine is the full command line, program path first (as GetCommandLineA gives it).
int runInstaller(HINSTANCE instance, const std::string& commandLine);
