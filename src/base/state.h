// The installation state: the one record of the run that every part of the installer reads
// and writes. It lives for the whole run; resetInstallState() gives the start values.
//
// Texts are std::string; the limits below are the sizes of the fields as the installed
// application and the register see them, and the code that fills a field keeps to them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

// The six groups of shared data that the classic network dialog (130) can put on another
// drive, in the dialog's order.
enum NetworkGroup {
    kGroupMeasurementSystems = 0,
    kGroupShapes,
    kGroupBasicBlocks,
    kGroupTexts,
    kGroupPlotter,
    kGroupSymbols,
    kNetworkGroupCount
};

struct GroupPlacement {
    bool onOtherDrive = false;  // the group is placed on `drive`
    std::string drive;          // two characters, such as "N:"
    bool noCopy = false;        // "Do not copy files. They already exist."
};

// A shortcut for a companion program that the copy engine met while copying.
struct ShortcutRequest {
    std::string programPath;  // the installed program (at most 260 characters)
    std::string linkName;     // file name of the link (at most 64 characters)
    bool desktop = false;     // a link on the desktop
    bool startMenu = false;   // a link in the start-menu folder
};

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

    // ---- Windows version (classified when the welcome page is left) ----
    int osMajor = 0;
    int osMinor = 0;
    bool osFactsRead = false;   // the registry facts below have been read (once per run)
    int osCurrentVersion = 0;   // "CurrentVersion" times 10 (6.3 gives 63)
    int osProductClass = 0;     // 0, 81, 100 or 110 from "ProductName"
    int osBuild = 0;            // "CurrentBuildNumber"

    // ---- Wizard decisions ----
    bool classicInstallationFound = false;     // \quilno\ on a fixed or network drive
    bool registeredInstallationFound = false;  // the register lists a modern installation
    bool collectFromExisting = false;          // "New / Complete with data transfer"
    bool typePageFirstVisit = true;            // the type page preselects "Update" once
    bool severalMeasurementSystems = false;    // classic update with two or more systems
    std::string measurementSystemsRenamedIn;   // target whose systems this run renamed
    bool measurementSystemsRenamedNote = false;  // a silent run logs the renaming instead
    HFONT welcomeFont = nullptr;               // headline font of the welcome page
    bool listedIsModern = false;               // update source: the picked entry is modern
    int packageVersionCode = 0;                // versionNumber times 100, rounded
    bool registerAssociations = false;         // neither add-on package nor update

    // ---- Network placement (dialogs 130 and 140) ----
    GroupPlacement groups[kNetworkGroupCount];
    bool commonNoCopy = false;  // the common files already exist in commonFolderChoice

    // ---- Copy phase ----
    HWND progressWindow = nullptr;  // the modeless progress page, while it exists
    int currentDisk = 1;            // medium being copied, from 1
    int copyResult = 0;             // result of the copy phase's last step
    // One copy-engine run: the answer to the relocation question (1 yes, -1 no, 0 not asked)
    // and the folder that receives the shared data (commonFolder, or machineFolder after No).
    int relocationAnswer = 0;
    std::string dataRoot;
    std::vector<ShortcutRequest> shortcutRequests;  // collected while copying
    // How the copy ended, for the run's exit code (the progress page's Cancel shows as
    // diskCount 0, a stop on an error as copyResult): the user cancelled at a later medium's
    // prompt; a copy stopped on an error (error page 113 in its copy form), also when the
    // user went on with OK, since that medium's files are not all in place.
    bool copyCancelled = false;
    bool copyStoppedOnError = false;
    // The last wizard page could not be created by Windows: the run leads back as after Back,
    // but when that ends it, it must not end as cancelled by a user who was shown nothing.
    bool pageNotShown = false;
    // The register number of the other program variant's installation whose tree this run
    // moved into its system folder; 0 when none. Until the copy has ended normally that entry
    // records the moved tree where it is now.
    int movedEntryNumber = 0;

    // ---- Finishing actions ----
    bool configProgramPresent = false;  // the system folder holds Hilfen\QuilnoConfig.exe
    std::string settingsFile;           // the quilno.ini being written
    bool sameVersionUpdate = false;     // update of an installation of the package's version
    std::string languageValue;          // value written to LANGUAGE
    std::string wordpadPath;            // WordPad for WPADRUN

    // ---- Outcome of the run ----
    int exitCode = 0;  // an ExitCode (base/exitcodes.h): set where the run's fate is decided
    std::string runLogFile;  // the file named by /log:, as typed; empty without the switch

    // ---- Shortcuts ----
    std::string startMenuFolder;  // programs folder + "\Quilno", no trailing backslash
    std::string desktopFolder;    // no trailing backslash
    bool linkMissing = false;     // an all-users link is missing after the pass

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
    // What the user chose on the destination page when he left it (the list entry or the
    // typed folder name) and in which mode: the page shows it again when it is shown again.
    std::string destinationChoice;
    bool destinationChoiceModern = false;
};

extern InstallState installState;

// Start values of the record. A new run starts with resetRun() (run/entry.h), which also
// empties the failure list and the drive-mapping table that live beside the record.
void resetInstallState();
