// Small package folders for tests: a disks.txt, the Quilno folder and marker folders.
#pragma once

#include <string>
#include <vector>

namespace testenv {

// Creates <folder>\Quilno\ and, unless disks is nullptr, <folder>\disks.txt with that
// content, plus the named marker folders. `folder` has no trailing backslash.
void makePackage(const std::string& folder, const char* disks = "      00000001\r\n23.0 \r\nX64\r\n",
                 const std::vector<std::string>& markers = {});

// Runs the installer in-process with the given arguments after a program path; the program
// path is also what the installer finds as its own program file (GetModuleFileNameA).
int runInstallerWith(const std::string& arguments,
                     const std::string& program = "C:\\package\\install.exe");

// Runs start-up and the package description alone: the welcome page is kept from opening (as
// if Windows could not create it), so the run ends there and the state is the one start-up
// left, for tests of start-up that must not walk through the wizard.
int runStartUpWith(const std::string& arguments,
                   const std::string& program = "C:\\package\\install.exe");

// What runStartUpWith does before the run, for a test that calls runInstaller itself: the
// next welcome page cannot open.
void keepWelcomePageClosed();

}  // namespace testenv
