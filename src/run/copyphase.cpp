#include "run/copyphase.h"

#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/texts.h"
#include "integration/launcher.h"
#include "integration/uninstall.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/errorpage.h"
#include "run/finish.h"
#include "run/pages.h"
#include "settings/treeops.h"
#include "target/register.h"
#include "transfer/copyengine.h"

#include <string>

namespace {

// The progress page while it exists. After its own Cancel it is gone: status lines are left
// alone and message boxes are shown without owner.
HWND progressPage() {
    HWND page = installState.progressWindow;
    return page && plat::IsWindow(page) ? page : nullptr;
}

void showStatusLine(int controlId, int show) {
    if (HWND page = progressPage()) plat::ShowWindow(plat::GetDlgItem(page, controlId), show);
}

// A text of the progress page's catalogue; the English text where the page had none.
std::string pageText(int controlId, const char* builtIn) {
    std::string text = progressText(controlId);
    if (text.empty()) text = builtIn;
    installState.workText = text;
    return text;
}

int showMessage(const std::string& text, UINT style) {
    return messageBox(progressPage(), text, installState.windowTitle, style);
}

bool confirmed(const std::string& question) { return showMessage(question, MB_OKCANCEL) == IDOK; }

// Before the first copy nothing is written yet: the page goes, and the destination page
// comes again. The log is closed and kept only when the first medium was refused; refusing
// the collected data leaves it open (the next pass through the destination page starts it
// afresh either way).
CopyPhaseEnd backToDestination(bool closeLog) {
    if (HWND page = progressPage()) plat::DestroyWindow(page);
    installState.progressWindow = nullptr;
    if (closeLog) closeInstallLog(true);
    return CopyPhaseEnd::backToDestination;
}

void startPhase() {
    InstallState& s = installState;
    createProgressPage();
    s.errorsLogged = false;
    s.errorsSetAside = false;
    s.shortcutRequests.clear();
    s.startMenuFolder.clear();
    s.desktopFolder.clear();
    s.copyResult = 0;
    s.copyCancelled = false;
    s.copyStoppedOnError = false;
}

// The files collected from the earlier installation lie in collectFolder, whose last folder
// plays the package's Quilno folder; they are installed first, as a package of their own,
// and the package itself then updates them.
void installCollectedFiles() {
    InstallState& s = installState;
    showStatusLine(IDC_STATUS_COLLECTING, SW_SHOW);

    const std::string packageFolder = s.packageFolder;
    const std::string pattern = s.sourcePattern;
    const std::string patternUpper = s.sourcePatternUpper;
    std::string collected = trimmedText(s.collectFolder);
    while (!collected.empty() && collected.back() == '\\') collected.pop_back();
    size_t last = collected.rfind('\\');
    s.packageFolder = last == std::string::npos ? std::string() : collected.substr(0, last);
    s.sourcePattern = collected + "\\*.*";
    s.sourcePatternUpper = s.sourcePattern;
    KleGro(s.sourcePatternUpper);
    s.currentDisk = 1;
    s.copyResult = icopyfile();
    s.packageFolder = packageFolder;
    s.sourcePattern = pattern;
    s.sourcePatternUpper = patternUpper;

    s.updateType = true;
    showStatusLine(IDC_STATUS_COLLECTING, SW_HIDE);
    showStatusLine(IDC_STATUS_UPDATING, SW_SHOW);
}

// The package's FA program runs beside the installation while it is copied, from the package,
// with its settings file and working folder in the installation's help folder. On a new
// installation that folder does not exist before the copy, so it is made here: without it
// neither the settings file could be copied nor the program started.
void startFaProgram() {
    const InstallState& s = installState;
    if (!s.runFaProgram || s.educationVersion) return;
    std::string package = trimmedText(s.packageFolder);
    std::string help = trimmedText(s.targetFolder);
    while (!help.empty() && help.back() == '\\') help.pop_back();
    if (help.empty()) return;
    help += "\\Hilfen";
    createPath(help);
    plat::CopyFileA((package + "\\Quilno\\Hilfen\\QuilnoFA.ini").c_str(),
                    (help + "\\QuilnoFA.ini").c_str(), FALSE);
    runProgram(programCommand(package + "\\Quilno\\Hilfen\\QuilnoFA.exe"), help,
               SW_SHOWNOACTIVATE, false);
}

// The installation of the other program variant that this one replaces: its files move into
// the new system folder, and its register entry and uninstall entry move with them. They give
// way to the new installation's own only once the copy has ended normally: after a cancelled
// or failed copy the moved files are still recorded where they are.
void takeOverOtherVariant() {
    InstallState& s = installState;
    if (!s.movedFromOtherVariant) return;
    std::string previous = trimmedText(s.previousSystemFolder);
    std::string target = trimmedText(s.targetFolder);
    while (!previous.empty() && previous.back() == '\\') previous.pop_back();
    while (!target.empty() && target.back() == '\\') target.pop_back();
    if (previous.empty() || target.empty()) return;
    // Both variants in one folder (both program-files folders the same): nothing moves, and
    // the entry is the installation's own.
    if (previous.size() == target.size() &&
        sameTextIgnoringCase(previous, target, static_cast<int>(target.size())))
        return;
    // A tree that could not be moved stays where it is, and so does its record: an entry
    // blanked now would leave its files in no register and no list of installed programs.
    if (!FtnMoveTree(previous + "\\", target + "\\", true)) return;
    int number = findInstallation(previous, static_cast<int>(previous.size()));
    if (number < 1) return;
    int own = findInstallation(target, static_cast<int>(target.size()));
    if (own >= 1 && own != number) {
        // The new folder has an entry of its own already, which records the moved files.
        blankInstallation(number);
        RemoveUninstallEntry(number);
        return;
    }
    moveInstallation(number, target + "\\");
    MoveUninstallEntry(number, target + "\\");
    s.movedEntryNumber = number;
}

void logLine(const char* text) { writeLogLine(text); }

// The page's own Cancel during a copy: the page is gone, the notice has no owner.
void reportCancelledCopy() {
    showMessage(pageText(IDC_MSG_ABORTED,
                         "QUILNO installation has been aborted. The software is not completely "
                         "installed and cannot run. Please restart installation."),
                MB_OK);
    logLine(kLogCancelledByUser);
}

// The medium loop. False when the user refused the first medium (back to the destination
// page).
bool copyMedia() {
    InstallState& s = installState;
    s.currentDisk = 1;
    if (s.diskCount < 1) return true;
    const int count = s.diskCount;
    std::string question = pageText(IDC_MSG_START_COPY, "Click OK to start installing files.");
    for (;;) {
        const bool first = s.currentDisk == 1;
        const bool asked = !(first && (s.silent || s.collectFromExisting));
        if (asked && !confirmed(question)) {
            if (first) return false;
            logLine(kLogCancelledByUser);
            s.copyCancelled = true;
            return true;
        }
        if (first) {
            startFaProgram();
            takeOverOtherVariant();
        }

        s.copyResult = icopyfile();
        if (s.diskCount < 1) {
            reportCancelledCopy();
            return true;
        }
        if (s.copyResult == kCopyDiskFull) {
            showMessage(pageText(IDC_MSG_DESTINATION_FULL, "Not enough memory on destination drive."),
                        MB_OK);
            logLine(kLogNotEnoughSpace);
            // The log is what tells which files are missing: it is kept.
            s.errorsLogged = true;
            return true;
        }
        if (s.copyResult != kCopyAllHandled && s.copyResult != kCopyFolderFailed) {
            // The medium's files are not all in place, whatever the user chooses.
            s.copyStoppedOnError = true;
            // A silent run takes the page's default, OK: the files that could be copied are
            // recorded and registered, so that the installation can be repaired or removed,
            // and the log names the files that failed.
            if (showErrorPage(progressPage(), kCopyError) != 1) return true;
            s.copyResult = kCopyAllHandled;
        }

        if (++s.currentDisk > count) return true;
        question = diskPrompt(
            pageText(IDC_MSG_INSERT_DISK, "Please insert disk no. ## and click OK to continue."),
            s.currentDisk);
        s.workText = question;
    }
}

CopyPhaseStandIn& standIn() {
    static CopyPhaseStandIn phase = nullptr;
    return phase;
}

}  // namespace

void setCopyPhaseStandIn(CopyPhaseStandIn phase) { standIn() = phase; }

CopyPhaseEnd runCopyPhase() {
    if (standIn()) return standIn()();
    InstallState& s = installState;
    startPhase();

    if (s.collectFromExisting) {
        if (!confirmed(pageText(IDC_MSG_START_COPY, "Click OK to start installing files.")))
            return backToDestination(false);
        installCollectedFiles();
        // Cancelled while the collected files were copied: the package is not copied, and
        // the user is told as after a Cancel during the package's copy.
        if (s.diskCount < 1) {
            reportCancelledCopy();
        } else if (s.copyResult != kCopyAllHandled && s.copyResult != kCopyFolderFailed) {
            // The package's copy sets copyResult afresh: collected files of the user that
            // were left out or not written must still make the run end as failed.
            s.copyStoppedOnError = true;
        }
    }

    if (!copyMedia()) return backToDestination(true);

    runFinishingActions();
    return CopyPhaseEnd::finished;
}
