// The install log: a plain-text file of the problems met while installing (files that could
// not be copied, registry writes that failed, shortcuts that could not be made). It is kept
// and offered to the user only when errors were logged, and deleted after a clean run.
//
// Lines are written whole, in the ANSI code page, each ending in CR LF. Lines written while no
// log is open are kept and start the next log that is opened, so any part of the installer may
// write at any time and what ended a run early is not lost.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// With /log:<file> (a deployment's log) the log is that file for the whole run instead: it is
// opened by start-up, written from its beginning, and the calls below neither create another
// log, nor close, delete or show it; endRun() writes its last line and closes it.

// Creates the log as tempFolder + "\qlnoinst.log" (or "c:\qlnoinst.log" without TMP, or
// with a relative TMP or one too long for the 80-character name), or,
// when that file cannot be opened, as "qlnoin01.log" ... "qlnoin99.log" in the same place.
// After 100 failed attempts it tells the user (owner: the page being left) and returns false.
// A log that is still open is closed (and kept) first.
bool openInstallLog(HWND owner = nullptr);

// Closes the log and keeps or deletes its file. Does nothing when no log is open.
void closeInstallLog(bool keep);

bool installLogOpen();

// ---- The log of a deployment (/log:) ----------------------------------------------------

// Creates (or writes from its beginning) the file named by /log: and makes it the log of the
// run. False when the file cannot be created; nothing is shown.
bool openRunLog(const std::string& path);

// True while the /log: file is the log of the run.
bool runLogActive();

// The outcome of a run by its exit code, as the last line of a log states it.
std::string outcomeText(int exitCode);

// Forgets the lines kept for a log and that a log was made: the start of a run.
void resetInstallLog();

// A run ending with this code keeps its log on disk although no error was logged: a silent
// run that does not end installed, whose log is the only place that tells why. (An
// interactive run has told the user.)
bool logKeptFor(int exitCode);

// The last line of a log: the outcome and the exit code of the run (installState.exitCode),
// for example "Result: installed (exit code 0)".
void writeResultLine();

// The end of every run, whatever ended it: the log still open (the /log: file or the install
// log) gets its last line - the outcome and the exit code - and is closed and kept. A run that
// ends before any log was made, but whose log is kept for its code (logKeptFor), makes the
// install log now (in TMP, or on drive C: when TMP's folder cannot take it) with the lines
// kept so far and the last line. Returns the run's exit code (installState.exitCode).
int endRun();

// One line: a fixed text; a text directly followed by a path; a text, a value and a result
// code right-aligned in codeWidth columns.
void writeLogLine(std::string_view text);
void writeLogLine(std::string_view text, std::string_view path);
void writeLogLine(std::string_view text, std::string_view value, long code, int codeWidth);

// A notice that nobody would answer in a silent run, as one line of the log (line breaks
// become blanks).
void writeNoticeLine(std::string_view text);

// A number right-aligned in `width` columns. A number that needs more columns is written in
// full rather than cut or starred, so that no error code is lost.
std::string rightAligned(long number, int width);
