// The destination page (dialog 122): where Quilno is installed.
//
// Classic mode offers the fixed and network drives (with an update, only those holding an
// installation); modern mode offers folder names below the program-files folder that the
// user may also type, or, for an update, the registered modern installations. Every change of
// the selection or of the typed name works out the folders again (target/layout.h), shows the
// target and inspects what is installed there (target/inspection.h). A name that gives no
// usable folder is shown as such in the path field and Next does not go on with it.
//
// Next checks that an update package fits the installed version (a question the user may
// override), creates the target and makes sure a file can be written there; only then does
// the page end. The page also opens the network-installation dialogs and the installation
// help.
#pragma once

#include <windows.h>

#include <string>

INT_PTR CALLBACK destinationPageProc(HWND page, UINT message, WPARAM w, LPARAM l);

// What the page ends with besides Next (1) and Back (0): in a silent run, a target that Next
// refuses (unusable, not writable, an update package that does not fit it). Nobody is there
// to answer a message or to pick another target, so the refusal is written to the install log
// (when one is open) and the run ends as failed instead of waiting.
constexpr INT_PTR kDestinationRefused = 2;

// Shows the page as a modal dialog without owner: 1 after Next, 0 after Back,
// kDestinationRefused (-1 when the template cannot be shown).
INT_PTR showDestinationPage();

// The version code of the package: versionNumber times 100, rounded to the nearest whole
// number, halves away from zero (23.0 gives 2300).
int packageVersionCodeOf(float versionNumber);

// The code that the version question shows when an update package of version code
// `packageCode` does not fit the installation inspected as `installedCode`
// ("u=23xx, e<>23xx"); empty when it fits or the table has no row for the package.
std::string versionMismatchCode(int packageCode, int installedCode);
