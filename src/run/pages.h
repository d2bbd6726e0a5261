// The pages of the wizard's start: welcome (121), licence terms (142), installation type
// (118), installation mode (136) and the progress page of the copy phase (123). The wizard
// decides when each modal page is shown; a page returns 1 for Next/Accept and 0 for
// Back/Cancel and stores its choices in the installation state.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

INT_PTR CALLBACK welcomePageProc(HWND page, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK licencePageProc(HWND page, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK typePageProc(HWND page, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK modePageProc(HWND page, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK progressPageProc(HWND page, UINT message, WPARAM w, LPARAM l);

// Welcome: reads the language code and builds the window title when it opens, shows the
// package's version, confirms itself in a silent run. Next reads the messages of the later
// checks and looks for existing installations (classicInstallationFound,
// registeredInstallationFound).
// The result of a page's DialogBoxParamA: -1 (Windows could not create the page) is logged
// and remembered for the exit code until the next page is shown (pageNotShown), and counts as
// Back/Cancel (0).
INT_PTR pageResult(INT_PTR result, int templateId);

INT_PTR showWelcomePage();

// Licence terms of the installation's language, read from the package. Needs the rich-edit
// library (RICHED20.DLL) loaded.
INT_PTR showLicencePage();

// Installation type: Update, New with data transfer, New (updateType, collectFromExisting).
INT_PTR showTypePage();

// Installation mode: modern (program files) or classic (modernPaths). Always opens with the
// modern mode checked.
INT_PTR showModePage();

// The progress page of the copy phase, modeless and without owner, kept in progressWindow.
// Its Cancel closes it and sets diskCount to 0, which the copy phase reads as "cancelled".
HWND createProgressPage();

// Starts a program in the installer's current folder, shown normally, and waits for its end
// (runProgram). The pages stay painted meanwhile; the progress page's Cancel, which could not
// stop that program, is disabled until it has ended.
DWORD runProgramAndWait(std::string_view commandLine);

// ---- What every large page does when it opens ----

// The banner (bitmap 141) spans the page's width: drawn anew to the width of the page when
// the dialog's units come out wider or narrower than the bitmap (another font size or DPI).
void fitBanner(HWND page);

// Gives a control the keyboard focus as the dialog manager does (a push button becomes the
// default button while it has the focus). The page's WM_INITDIALOG then returns FALSE.
void focusControl(HWND page, int id);

// ---- Parts of the pages that the wizard and tests use on their own ----

// The licence-terms file for a language code: German for 410, 430 and 490, else English, in
// the package's Quilno folder.
std::string licenceFileName(int languageCode);

// The welcome page's control 1001 text with the version (and, for an education package, the
// education label) put in place of the "00.0" placeholder; at most 255 characters.
std::string welcomeVersionText(const std::string& templateText);

// A classic installation (\quilno\ with the application) on a fixed or network drive.
bool classicInstallationPresent();

// Scans the register for a modern installation; on finding one its home name becomes
// homeName.
bool registeredInstallationPresent();

// The welcome headline's font lives as long as the run (the page may be shown again).
void deleteWelcomeFont();
