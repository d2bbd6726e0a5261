// The installation state: the one record of the run that every part of the installer reads
// and writes. It lives for the whole run; resetInstallState() gives the start values.
//
// Texts are std::string; the limits below are the sizes of the fields as the installed
// application and the register see them, and the code that fills a field keeps to them.
#pragma once

#include <windows.h>

#include <string>

namespace limits {
constexpr size_t packageFolder = 256;
constexpr size_t targetArgument = 256;
constexpr size_t path = 260;
constexpr size_t windowTitle = 80;
constexpr size_t logFileName = 80;
constexpr size_t versionText = 5;
constexpr size_t workBuffer = 1024;
}  // namespace limits

struct InstallState {
    HINSTANCE instance = nullptr;

    // ---- Run modes (command line) ----
    bool silent = false;
    bool switchUpdate = false;
    bool switchComplete = false;
    bool switchModern = false;
    bool switchClassic = false;
    bool switchReloc = false;
    bool switchNoReloc = false;
    bool noShowLog = false;
    bool targetGiven = false;
    std::string targetArgument;  // as typed after "/t:"
    std::string packageFolder;   // without trailing backslash
    bool perUserInstall = false;
    bool allUsersShortcuts = true;

    // ---- Package markers ----
    bool updatePackage = false;
    bool addOnPackage = false;
    bool photoUpdatePackage = false;
    bool educationVersion = false;
    bool studentPackage = false;

    std::string tempFolder;  // value of TMP, empty when unset

    // ---- Install log: open from the destination page to the end of the run ----
    std::string logFileName;      // full name of the log file (at most 80 characters)
    bool errorsLogged = false;    // an error was written to the log
    bool errorsSetAside = false;  // errors of attempts that are made good later

    // ---- Names and folders (final values come from the folder layout) ----
    std::string homeName = "QUILNO";
    std::string systemFolder = "\\quilno\\";
    std::string commonFolder = "\\quilno\\";
    std::string machineFolder = "\\quilno\\";
    std::string localFolder = "\\quilno\\";
    std::string mainProgramName = "Quilno.exe";  // file name of the main program

    std::string windowTitle;  // caption of every page and message box

    // ---- Package description (disks.txt) ----
    int diskCount = 1;
    std::string versionText = "23.0 ";  // always 5 characters
    float versionNumber = 23.0f;
    bool runFaProgram = false;
    bool x64Variant = true;
    std::string sourcePattern;       // packageFolder + "\Quilno\*.*"
    std::string sourcePatternUpper;  // upper-cased packageFolder + "\QUILNO\*.*"
};

extern InstallState installState;

// Start values of a new run (also used by tests between runs).
void resetInstallState();
