#include "run/finish.h"

#include "base/exitcodes.h"
#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/texts.h"
#include "integration/associations.h"
#include "integration/launcher.h"
#include "integration/registry.h"
#include "integration/shortcuts.h"
#include "integration/uninstall.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/pages.h"
#include "run/wincheck.h"
#include "settings/settingsfile.h"
#include "settings/treeops.h"
#include "target/register.h"
#include "transfer/failures.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kTargetFolderNotCreated = 267;  // the copy engine's "treated as done"

constexpr const char kAppPathsWordpad[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WORDPAD.EXE";
constexpr const char kCurrentVersion[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr DWORD kRegistryTextSize = 260;

// The progress page, while it exists: after its own Cancel it is gone, and what would have
// been done to it is left out (message boxes are then shown without owner).
HWND progressPage() {
    HWND page = installState.progressWindow;
    return page && plat::IsWindow(page) ? page : nullptr;
}

// A text of the progress page's catalogue; the English text where the page had none to give
// (an empty control, or a page that was gone before its texts were kept).
std::string pageText(int controlId, const char* builtIn) {
    std::string text = progressText(controlId);
    return text.empty() ? builtIn : text;
}

void showStatusLine(int controlId, int show) {
    if (HWND page = progressPage()) plat::ShowWindow(plat::GetDlgItem(page, controlId), show);
}

// The package version in hundredths (23.0 is 2300), rounded as the destination page rounds it.
int packageVersionHundredths() {
    return static_cast<int>(std::lround(static_cast<double>(installState.versionNumber) * 100.0));
}

std::string withoutTrailingBackslash(std::string folder) {
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// A registry text of up to 260 characters into `text`; false, leaving `text` alone, when it
// cannot be read, is empty or is longer (a text stored without its NUL can fill the whole
// buffer, and cut it would name another folder).
bool readRegistryText(const char* key, const char* valueName, std::string& text) {
    char buffer[kRegistryTextSize + 1] = {};
    DWORD count = 0;
    if (!GetRegKeyValue(key, valueName, buffer, count, static_cast<int>(std::strlen(key)),
                        static_cast<int>(std::strlen(valueName)), sizeof buffer) ||
        count > kRegistryTextSize)
        return false;
    std::string value(beforeNul(std::string_view(buffer, kRegistryTextSize)));
    if (value.empty()) return false;
    text = value;
    return true;
}

// A finishing step that could not be done: the files are in place, but the installation is
// incomplete, and a deployment tool must hear it. A run that already ends otherwise (cancelled,
// failed) keeps its code.
void stepFailed(const std::string& line) {
    InstallState& s = installState;
    writeLogLine(line);
    s.errorsLogged = true;
    if (s.exitCode == kExitDone) s.exitCode = kExitFailed;
}

void setting(const std::string& file, const char* section, const char* key,
             std::string_view value) {
    if (!settings::writeSetting(file, section, key, value))
        stepFailed(std::string("Could not write setting ") + key + " to: " + file);
}

// The steps that report a failure only through errorsLogged (shortcuts): run on their own
// flag, so that an error of theirs is told from one logged earlier.
template <typename Step>
bool stepLoggedNoError(Step step) {
    InstallState& s = installState;
    const bool before = s.errorsLogged;
    s.errorsLogged = false;
    step();
    const bool failed = s.errorsLogged;
    s.errorsLogged = before || failed;
    return !failed;
}

// In a classic new installation, the folders the network page put on other drives.
void writeMappedFolderKeys() {
    InstallState& s = installState;
    if (s.updateType) return;
    s.settingsFile = settings::applicationFileIn(s.machineFolder);
    if (s.modernPaths) return;
    const std::pair<settings::MappedFolder, NetworkGroup> folders[] = {
        {settings::MappedFolder::texts, kGroupTexts},
        {settings::MappedFolder::programs, kGroupBasicBlocks},
        {settings::MappedFolder::forms, kGroupShapes},
    };
    for (const auto& [folder, group] : folders) {
        const GroupPlacement& placement = s.groups[group];
        if (!placement.onOtherDrive) continue;
        // A drive that is no drive would make the key name a folder nobody chose.
        std::string value = settings::mappedFolderValue(folder, placement.drive, s.homeName);
        if (!value.empty())
            setting(s.settingsFile, settings::kPathSection, settings::mappedFolderKey(folder),
                    value);
    }
}

// The configuration program, or the package's setup program in its place under the
// name setpuser.exe.
void prepareConfigurationProgram() {
    InstallState& s = installState;
    s.configProgramPresent = pathExists(s.systemFolder + "Hilfen\\QuilnoConfig.exe");
    if (s.configProgramPresent) return;
    std::string setup = s.systemFolder + "Hilfen\\setup.exe";
    std::string setpuser = s.systemFolder + "Hilfen\\setpuser.exe";
    plat::CopyFileA(setup.c_str(), setpuser.c_str(), TRUE);
}

// The keys of the installation mode.
void writeModeKeys() {
    InstallState& s = installState;
    using namespace settings;
    if (s.modernPaths) {
        setting(applicationFileIn(s.systemFolder), kPathSection, kWorkModeNew, kFlagOn);
        setting(s.settingsFile, kPathSection, kWorkModeNew, kFlagOn);
        setting(s.settingsFile, kPathSection, kUseNewStorage, kFlagOn);
        setting(s.settingsFile, kPathSection, kAlias00, kHomeAlias);
        setting(s.settingsFile, kPathSection, kStorage00, storageValue(s.commonFolder));
    } else if (!s.updateType && !s.updatePackage && !s.addOnPackage) {
        // A machine folder on a share has no drive letter to start from.
        std::string drives = drivesValue(s.machineFolder);
        if (drives.empty()) return;
        setting(s.settingsFile, kPathSection, kDrives, drives);
        setting(s.settingsFile, kPathSection, kStartupDrive, kStartupDriveValue);
    }
}

// The data files open with the installed programs. Without administrative rights
// the user's own classes take the place of the machine's, so failures here are made good
// and only keep the log.
void registerFileAssociations() {
    InstallState& s = installState;
    std::swap(s.errorsLogged, s.errorsSetAside);
    std::string main = s.systemFolder + "Quilno.exe";
    std::string marker = s.systemFolder + "QuilnoSB.exe";
    if (pathExists(main)) associate_extension("mdl", main, static_cast<int>(main.size()));
    if (pathExists(marker)) {
        associate_extension("scb", marker, static_cast<int>(marker.size()));
        associate_extension("pmd", marker, static_cast<int>(marker.size()));
    }
    std::swap(s.errorsLogged, s.errorsSetAside);
}

// The final notice and, for a new installation, the configuration program.
void finalNotice() {
    InstallState& s = installState;
    if (s.updateType || s.addOnPackage || s.updatePackage) {
        if (!s.silent)
            messageBox(progressPage(),
                       pageText(IDC_MSG_UPDATE_FINISHED, "QUILNO update files have been copied."),
                       s.windowTitle, MB_OK);
        return;
    }
    if (s.silent) return;
    messageBox(progressPage(),
               pageText(IDC_MSG_COPY_FINISHED,
                        "The copy process has been finished. The program settings are opened "
                        "automatically."),
               s.windowTitle, MB_OK);
    std::string system = withoutTrailingBackslash(s.systemFolder);
    plat::SetCurrentDirectoryA(system.c_str());
    std::string program = system + (s.configProgramPresent ? "\\hilfen\\QuilnoConfig.exe"
                                                           : "\\hilfen\\setpuser.exe");
    runProgramAndWait(programCommand(program));
}

// What only a normal end of the copy completes.
void completeInstallation() {
    InstallState& s = installState;
    using namespace settings;
    const int version = packageVersionHundredths();

    s.sameVersionUpdate = s.updateType && s.installedVersion == version;
    // The failures of the shortcut step are logged by the step itself.
    if (!stepLoggedNoError(makeShortcuts)) stepFailed("Shortcuts incomplete.");

    s.settingsFile = applicationFileIn(s.machineFolder);
    if (s.movedEntryNumber > 0) {
        // The moved installation is this one now. Its entry in the list of installed
        // programs would otherwise stay behind when it is recorded under another number.
        blankInstallation(s.movedEntryNumber);
        RemoveUninstallEntry(s.movedEntryNumber);
        s.movedEntryNumber = 0;
    }
    recordInstallation(s.modernPaths, s.x64Variant, s.educationVersion);
    const std::string system = withoutTrailingBackslash(trimmedText(s.systemFolder));
    if (findInstallation(system, static_cast<int>(system.size())) < 1)
        stepFailed("Could not record the installation in the installations register: " +
                   system);

    writeModeKeys();

    WriteUninstallEntry(s.systemFolder, static_cast<int>(s.systemFolder.size()), version);
    if (!uninstallEntryComplete(s.systemFolder))
        stepFailed("Could not write the uninstall entry: " + system);

    if (s.educationVersion) setting(s.settingsFile, kPathSection, kDefaultMsys, kEducationMsys);
    setting(s.settingsFile, kOptionsSection, kContextCursors, kFlagOn);

    s.languageValue = languageValue(s.languageCode);
    if (!s.addOnPackage && !s.updateType && !s.updatePackage)
        setting(s.settingsFile, kOptionsSection, kLanguage, s.languageValue);

    if (!s.addOnPackage && !s.updatePackage) {
        s.wordpadPath = findWordpad();
        setting(s.settingsFile, kPathSection, kWpadRun, s.wordpadPath);
    }

    if (s.registerAssociations && !s.educationVersion) registerFileAssociations();

    finalNotice();
}

// The question whether to see the logged errors. A deployment's log (/log:) is never
// shown, so there is nothing to ask.
void errorQuestion() {
    InstallState& s = installState;
    const std::string question = pageText(
        IDC_MSG_SHOW_ERRORS, "Errors occured during the installation process. Show details?");
    if (!s.errorsLogged || s.silent || runLogActive()) return;
    if (messageBox(nullptr, question, s.windowTitle, MB_YESNO | MB_ICONQUESTION) == IDNO)
        s.errorsLogged = false;
}

// A folder that may be deleted as a whole: below a drive root or a share, never the root
// itself (an empty collectFolder would otherwise name the root of the current drive).
bool isFolderBelowRoot(const std::string& folder) {
    std::string path = withoutTrailingBackslash(trimmedText(folder));
    if (path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        path[2] == '\\')
        return true;
    if (path.size() > 2 && path.compare(0, 2, "\\\\") == 0) {
        // \\server\share\folder: two more separators after the server name.
        size_t share = path.find('\\', 2);
        return share != std::string::npos && path.find('\\', share + 1) != std::string::npos;
    }
    return false;
}

// The files collected from the earlier installation.
void removeCollectedFiles() {
    InstallState& s = installState;
    if (!s.collectFromExisting || !isFolderBelowRoot(s.collectFolder)) return;
    HWND bar = nullptr;
    if (HWND page = progressPage()) {
        plat::ShowWindow(plat::GetDlgItem(page, IDC_STATUS_REMOVING), SW_SHOW);
        plat::InvalidateRgn(page, nullptr, TRUE);
        plat::UpdateWindow(page);
        MSG message;
        if (plat::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            plat::TranslateMessage(&message);
            plat::DispatchMessageA(&message);
        }
        // The dispatched message may have been the page's own Cancel.
        if (progressPage()) bar = plat::GetDlgItem(page, IDC_PROGRESS_BAR);
    }
    FtnDelTreePrgrs(withBackslash(s.collectFolder), bar, 0, 100);
}

}  // namespace

bool copyEndedNormally() {
    const InstallState& s = installState;
    return (s.copyResult == 0 || s.copyResult == kTargetFolderNotCreated) && s.diskCount >= 1 &&
           !s.copyCancelled;
}

int copyExitCode() {
    const InstallState& s = installState;
    if (s.diskCount < 1 || s.copyCancelled) return kExitCancelled;
    if (!copyEndedNormally() || s.copyStoppedOnError) return kExitFailed;
    if (unwrittenFailureCount() > 0) return kExitFailed;
    return kExitDone;
}

std::string findWordpad() {
    std::string value;
    if (readRegistryText(kAppPathsWordpad, "", value)) {
        char expanded[limits::workBuffer] = {};
        DWORD n = plat::ExpandEnvironmentStringsA(value.c_str(), expanded, sizeof expanded);
        // A result that does not fit would be a cut path: take the default place instead.
        if (n > 0 && n <= sizeof expanded) {
            std::string path(beforeNul(std::string_view(expanded, sizeof expanded)));
            if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
                path = path.substr(1, path.size() - 2);
            if (!path.empty()) return path;
        }
    }
    std::string programFiles = "C:\\Program Files";
    std::string accessories = "Accessories";
    readRegistryText(kCurrentVersion, "ProgramFilesDir", programFiles);
    readRegistryText(kCurrentVersion, "PF_AccessoriesName", accessories);
    return programFiles + "\\Windows NT\\" + accessories + "\\wordpad.exe";
}

void runFinishingActions() {
    InstallState& s = installState;
    const bool normalEnd = copyEndedNormally();
    s.exitCode = copyExitCode();

    writeMappedFolderKeys();
    if (s.collectFromExisting) {
        // The collected data made this a new installation.
        showStatusLine(IDC_STATUS_UPDATING, SW_HIDE);
        s.updateType = false;
    }
    installRuntimeLibrary();
    prepareConfigurationProgram();

    if (normalEnd) completeInstallation();

    errorQuestion();
    finishInstallLog();
    removeCollectedFiles();

    if (HWND page = progressPage()) plat::DestroyWindow(page);
    s.progressWindow = nullptr;
}

void finishInstallLog() {
    const InstallState& s = installState;
    // A deployment's log is kept whatever happened and read by the tool, not on the screen.
    if (runLogActive()) return;
    bool wasOpen = installLogOpen();
    if (wasOpen) writeResultLine();
    if (s.errorsLogged) {
        closeInstallLog(true);
        if (!s.noShowLog && wasOpen) {
            // Quoted: TMP may hold a blank ("C:\Users\Anna Berg\...").
            std::string command = programCommand("notepad.exe", quotedArgument(s.logFileName));
            plat::WinExec(command.c_str(), SW_SHOWDEFAULT);
        }
    } else if (s.errorsSetAside || logKeptFor(s.exitCode)) {
        closeInstallLog(true);
    } else {
        closeInstallLog(false);
    }
}
