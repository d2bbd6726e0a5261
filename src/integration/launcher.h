// Starting other programs, and the online help behind the Help buttons of the pages.
//
// Every command line the installer builds names its program with programCommand(): the path
// in double quotes. Windows splits an unquoted command line at its blanks and tries each
// prefix as a program, so for "C:\Program Files\Quilno\hilfen\x.exe" (or a package in a
// folder with a blank, such as a Downloads folder) it would first start "C:\Program.exe", and
// a program planted there would run with the installer's rights. This holds for the
// runtime installer, the FA program, the configuration program and Notepad with the log: each
// builds its line as programCommand(<program path>, <arguments>), and an argument that is a
// path (it may hold a blank too, as TMP may) goes through quotedArgument().
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The program path in double quotes, followed by a blank and the arguments when there are
// any. The path is taken up to its first NUL, without trailing blanks; a double quote in it
// (no Windows name holds one) is dropped so that it cannot end the quoting early.
std::string programCommand(std::string_view program, std::string_view arguments = {});

// One argument in double quotes as the standard argument splitting reads it back: backslashes
// that end the text are doubled (so "C:\Temp\" stays one argument ending in a backslash), a
// double quote in it is dropped.
std::string quotedArgument(std::string_view text);

// Starts a command line (see programCommand) with CreateProcessA: show state as given, normal
// priority, no handle inheritance, in `workingFolder`, or in the installer's current folder
// when that text is blank. Both texts are used up to their first NUL. With `wait`, waits up
// to 10 seconds for the program to become idle and then until it has ended, asking at least
// twice a second; the installer's window messages are served all the while, so its pages
// stay painted (the caller disables what must not be pressed meanwhile). Returns 0, or the
// Windows error when the program could not be started (no caller shows it).
DWORD runProgram(std::string_view commandLine, std::string_view workingFolder, int showState,
                 bool wait);

// Hands a text (an address, a document) to the shell's start command, which opens it with
// its program (an address in the web browser): cmd /c start "" "<text>", with WinExec and
// show state 1; no wait. The text is used up to its first NUL. Returns WinExec's result
// (above 31 when started); 0 when nothing was started because the text holds a double
// quote or does not fit the 1024-character launch text.
UINT openWithShell(std::string_view text);

// The address of the installation help page for a language code: German-speaking codes (410,
// 430, 490) get the German page, every other code the English one.
std::string installationHelpAddress(int languageCode);

// What the Help buttons of the pages do: opens the installation help page for the
// installation's language (languageCode). The page that asked stays open. Returns
// openWithShell's result, which callers may ignore.
UINT openInstallationHelp();
