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
constexpr size_t message = 512;
constexpr size_t educationLabel = 64;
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

    // ---- Texts of the templates (read from hidden controls) ----
    int languageCode = 440;  // language of the installed application (440 English, 490 German)
    std::string msgWindowsTooOld;
    std::string msgWindowsLimited;
    std::string msgVersionUndetected;
    std::string msgUpdateWithoutInstallation;
    std::string educationLabel;
    std::string workText;  // the text of the message box about to be shown

    // ---- Package description (disks.txt) ----
    int diskCount = 1;
    std::string versionText = "23.0 ";  // always 5 characters
    float versionNumber = 23.0f;
    bool runFaProgram = false;
    bool x64Variant = true;
    std::string sourcePattern;       // packageFolder + "\Quilno\*.*"
    std::string sourcePatternUpper;  // upper-cased packageFolder + "\QUILNO\*.*"

    // ---- Copy phase ----
    HWND progressWindow = nullptr;  // the modeless progress page, while it exists

    // ---- Installation mode and folder layout (destination and update-source pages,
    //      worked out finally after the destination page) ----
    bool updateType = false;   // the run updates an existing installation (wizard decision)
    bool modernPaths = false;  // modern mode: program files, public and per-user folders
    std::string targetFolder;  // destination shown to the user, no trailing backslash
    std::string programFiles64Folder;  // ProgramW6432, empty when unset
    std::string programFiles32Folder;  // ProgramFiles(x86), empty when unset
    std::string programFilesFolder;    // the one for the variant being installed
    std::string publicFolder;          // public base folder with trailing backslash
    std::string userFolder;            // per-user base folder with trailing backslash
    std::string collectFolder;         // where an earlier installation's files are collected
    bool commonElsewhere = false;      // the common folder was placed elsewhere by the user
    std::string commonFolderChoice;    // ... in this folder
    bool relocatedCommon = false;      // the common folder differs from the machine folder
    bool movedFromOtherVariant = false;  // target is a registered install of the other variant
    std::string previousSystemFolder;    // ... whose system folder (no trailing backslash)
    bool listedIs64 = false;             // update source: the picked entry is 64-bit
    int installedVersion = -1;           // inspection result of the current target
};

extern InstallState installState;

// Start values of a new run (also used by tests between runs).
void resetInstallState();
