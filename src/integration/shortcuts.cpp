/*
 * Makes the installation's shortcut files. makeShortcuts first removes old shortcuts that point
 * into the system folder, unless the run updates the same version. It then runs shortcutPass for
 * all users and, when a program shortcut of that pass is missing, runs it again for the current
 * user; in modern mode makeFolderShortcuts then links the installation's folders to each other.
 * The passes share the global installState: they set startMenuFolder, desktopFolder and
 * linkMissing, which the loop in makeShortcuts reads. makeLink chains the take-over of an old
 * name, uniqueLinkName and createShortcut.
 */
#include "integration/shortcuts.h"

#include "base/installlog.h"
#include "base/primitives.h"
#include "base/state.h"
#include "integration/registry.h"
#include "platform/platform.h"
#include "settings/linkclean.h"
#include "settings/settingsfile.h"

#include <utility>

namespace {

constexpr const char kPhotoToolKey[] =
    "HKEY_CURRENT_USER\\Software\\Lumetta Works\\Lumetta\\LumettaIni";
constexpr const char kPhotoToolLanguage[] = "bTaal";
constexpr const char kPhotoToolLink[] = "Lumetta.lnk";

// The text is cut at its first NUL, then one trailing backslash is dropped, e.g. "C:\Menu\" gives
// "C:\Menu"; callers add their own "\\" before a name.
std::string withoutTrailingBackslash(std::string_view folder) {
    std::string text(beforeNul(folder));
    if (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

// The application's folder in the start menu, below a programs folder.
std::string startMenuFolderIn(const std::string& programsFolder) {
    return programsFolder + (installState.educationVersion ? "\\Quilno (Edu)" : "\\Quilno");
}

// named receives whether the registry answered. The fallback folder is returned either way, so
// shortcutPass still uses it while removeOldShortcuts skips it.
std::string programsFolder(bool allUsers, bool* named = nullptr) {
    char buffer[limits::path + 1] = {};
    DWORD count = 0;
    bool answered = GetProgramsFolder(buffer, count, allUsers, sizeof buffer);
    if (named) *named = answered;
    return withoutTrailingBackslash(buffer);
}

std::string desktopFolder(bool allUsers, bool* named = nullptr) {
    char buffer[limits::path + 1] = {};
    DWORD count = 0;
    bool answered = GetDesktopFolder(buffer, count, allUsers, sizeof buffer);
    if (named) *named = answered;
    return withoutTrailingBackslash(buffer);
}

// The version as it appears in shortcut names ("23.0").
std::string versionInNames() { return installState.versionText.substr(0, 4); }

// One shortcut of the passes. On an update of the same version an old shortcut to the same
// target is removed and its name (the shortest, if several) taken over, so a shortcut the
// user renamed keeps its name; a name already in use gets a number. With `allUsersTest`,
// a pass for all users notes a shortcut that does not exist afterwards.
void makeLink(const std::string& target, std::string linkPath, bool allUsersTest) {
    // The folder is the text before the last backslash; a link path without one skips the
    // take-over.
    if (installState.sameVersionUpdate) {
        size_t slash = linkPath.rfind('\\');
        if (slash != std::string::npos) {
            std::string folder = linkPath.substr(0, slash);
            replaceShortcutsTo(folder, target, linkPath);
        }
    }
    // linkPath may now hold a taken-over name; it is numbered only when a file of that name still
    // exists.
    uniqueLinkName(linkPath);
    createShortcut(target, linkPath);
    // makeShortcuts reads linkMissing after the pass to decide on a second pass for the current
    // user.
    if (allUsersTest && installState.allUsersShortcuts && !pathExists(linkPath))
        installState.linkMissing = true;
}

// The language of the companion photo tool follows the installed application's: LANGUAGE of
// its quilno.ini, else the code of its language.ini.
void setPhotoToolLanguage() {
    const std::string& common = installState.commonFolder;
    int code = settings::readSettingNumber(settings::applicationFileIn(common),
                                           settings::kOptionsSection, settings::kLanguage, 0);
    // Below 1 covers a missing setting, which reads as the default 0.
    if (code < 1)
        code = settings::readSettingNumber(settings::languageFileIn(common),
                                           settings::kLanguageSection, settings::kLangCode, 0);
    DWORD language = 1;  // English, also for every language the tool does not know
    // Only these two codes change the value; any other code, 0 included, keeps 1.
    if (code == 490)
        language = 2;
    else if (code == 310)
        language = 3;
    std::string key = kPhotoToolKey;
    // The result is not checked; SetRegKeyValue logs a key it cannot create or open.
    SetRegKeyValue(key, kPhotoToolLanguage, language, sizeof language, REG_DWORD,
                   static_cast<int>(key.size()));
}

}  // namespace

bool createShortcut(std::string_view target, std::string_view linkPath) {
    std::string program(beforeNul(target));
    std::string link(beforeNul(linkPath));
    // The working folder is the program's folder: "C:\Q\Quilno.exe" gives "C:\Q", and "Quilno.exe"
    // gives an empty folder.
    size_t slash = program.rfind('\\');
    std::string workingFolder =
        slash == std::string::npos ? std::string() : program.substr(0, slash);
    HRESULT result = plat::createShellLink(program, link, workingFolder, program, 0);
    if (SUCCEEDED(result)) return true;
    writeLogLine("Could not create shortcut icon:");
    writeLogLine(link);
    // In a pass for all users, makeShortcuts sets this flag aside, so the failure keeps the log
    // without counting as an error.
    installState.errorsLogged = true;
    return false;
}

void uniqueLinkName(std::string& linkPath) {
    if (!pathExists(linkPath)) return;
    size_t slash = linkPath.rfind('\\');
    // A dot before the last backslash belongs to a folder name, so such a link has no extension:
    // "C:\a.b\Link" is numbered as "C:\a.b\Link (2)".
    size_t dot = linkPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = linkPath.size();
    std::string stem = linkPath.substr(0, dot);
    std::string extension = linkPath.substr(dot);
    // For example, "C:\M\Quilno 23.0.lnk" becomes "C:\M\Quilno 23.0 (2).lnk" when that name is
    // free; at most 98 names are tried.
    for (int number = 2; number <= 99; ++number) {
        std::string candidate = stem + " (" + std::to_string(number) + ")" + extension;
        if (!pathExists(candidate)) {
            linkPath = candidate;
            return;
        }
    }
}

void removeOldShortcuts() {
    std::string prefix = withoutTrailingBackslash(installState.systemFolder);
    // Both scopes are cleaned, each folder only when the registry named it; in the start menu only
    // the application's folder is cleaned, but the whole desktop is.
    for (bool allUsers : {true, false}) {
        bool named = false;
        std::string programs = programsFolder(allUsers, &named);
        if (named) removeShortcutsInto(startMenuFolderIn(programs), prefix);
        std::string desktop = desktopFolder(allUsers, &named);
        if (named) removeShortcutsInto(desktop, prefix);
    }
}

void shortcutPass() {
    InstallState& s = installState;
    // Reset so that linkMissing reports only this pass.
    s.linkMissing = false;
    const bool allUsers = s.allUsersShortcuts;
    const bool education = s.educationVersion;
    const std::string version = versionInNames();
    // With its backslash, the system folder takes program names directly.
    const std::string system = withBackslash(s.systemFolder);

    // The folder follows the pass's scope and is kept in installState for the requested shortcuts
    // below.
    s.startMenuFolder = startMenuFolderIn(programsFolder(allUsers));
    directoryOperation(kCreateDirectory, s.startMenuFolder);
    const std::string menu = s.startMenuFolder + "\\";

    if (!education) {
        FTNFDE(menu + "RestoreMDL.lnk");
        std::string downloadTool = system + "hilfen\\Quilno-Download.exe";
        if (pathExists(downloadTool))
            makeLink(downloadTool, menu + "Quilno-Download-Tool.lnk", false);
    }

    std::string setup =
        system + (s.configProgramPresent ? "hilfen\\QuilnoConfig.exe" : "hilfen\\setpuser.exe");
    // A missing setup program is skipped and never counts as a missing shortcut.
    if (pathExists(setup))
        makeLink(setup, menu + (education ? "Setup.lnk" : "Setup " + version + ".lnk"), false);

    const std::string markerProgram = system + "QuilnoSB.exe";
    const bool markerPresent = pathExists(markerProgram);
    // The name ends in a blank because the version or "(Education)" follows, e.g. "Quilno-Marker
    // 23.0.lnk".
    const std::string markerName = s.languageCode == 490 ? "Quilno-Schnittbild " : "Quilno-Marker ";
    if (markerPresent) makeLink(markerProgram, menu + markerName + version + ".lnk", true);

    const std::string mainProgram = system + "Quilno.exe";
    const std::string mainName =
        education ? "Quilno (Education).lnk" : "Quilno " + version + ".lnk";
    // Made even when the program file is absent; in a pass for all users, a shortcut missing
    // afterwards sets linkMissing.
    makeLink(mainProgram, menu + mainName, true);

    s.desktopFolder = desktopFolder(allUsers);
    // Add-on and update packages make no desktop shortcuts.
    if (!s.addOnPackage && !s.updatePackage) {
        const std::string desktop = s.desktopFolder + "\\";
        makeLink(mainProgram, desktop + mainName, true);
        plat::Sleep(1000);
        if (markerPresent) {
            makeLink(markerProgram,
                     desktop + markerName + (education ? "(Education)" : version) + ".lnk", true);
            plat::Sleep(1000);
        }
    }

    // A plain add-on package skips the requests, unless it is a photo update package.
    if (s.photoUpdatePackage || !s.addOnPackage) {
        for (const ShortcutRequest& request : s.shortcutRequests) {
            if (request.desktop && !s.desktopFolder.empty())
                makeLink(request.programPath, s.desktopFolder + "\\" + request.linkName, false);
            if (request.startMenu && !s.startMenuFolder.empty()) {
                // Created again before each link, so a request finds the folder even when the
                // first attempt failed.
                directoryOperation(kCreateDirectory, s.startMenuFolder);
                makeLink(request.programPath, s.startMenuFolder + "\\" + request.linkName, false);
            }
            // Runs for each request with that link name, whatever its desktop and start-menu
            // flags, but never in the education version.
            if (!education && request.linkName == kPhotoToolLink) setPhotoToolLanguage();
        }
    }
}

void makeFolderShortcuts() {
    const InstallState& s = installState;
    const std::string system = withoutTrailingBackslash(s.systemFolder);
    const std::string common = withoutTrailingBackslash(s.commonFolder);
    const std::string machine = withoutTrailingBackslash(s.machineFolder);
    const std::string local = withoutTrailingBackslash(s.localFolder);
    const bool relocated = s.relocatedCommon;

    // Links are made directly: no numbered names, no taking over of old names.
    auto link = [](const std::string& folder, const char* name, const std::string& target) {
        // The result is not checked; a failure is only logged by createShortcut.
        createShortcut(target, folder + "\\" + name);
    };
    auto drop = [](const std::string& folder, const char* name) { FTNFDE(folder + "\\" + name); };
    // Go2MCH exists only when the common folder is relocated; otherwise a stale one is dropped.
    auto machineLink = [&](const std::string& folder) {
        if (relocated)
            link(folder, "Go2MCH.lnk", machine);
        else
            drop(folder, "Go2MCH.lnk");
    };

    // Each folder links to every other folder but never to itself, so its own link name is
    // dropped.
    link(common, "Go2SYS.lnk", system);
    drop(common, "Go2COM.lnk");
    link(common, "Go2LOC.lnk", local);
    machineLink(common);

    if (relocated) {
        link(machine, "Go2SYS.lnk", system);
        link(machine, "Go2COM.lnk", common);
        link(machine, "Go2LOC.lnk", local);
        drop(machine, "Go2MCH.lnk");
    }

    link(local, "Go2SYS.lnk", system);
    link(local, "Go2COM.lnk", common);
    machineLink(local);

    link(system, "Go2COM.lnk", common);
    link(system, "Go2LOC.lnk", local);
    machineLink(system);
}

void makeShortcuts() {
    InstallState& s = installState;
    if (!s.sameVersionUpdate) removeOldShortcuts();
    for (;;) {
        // The flag is read on every turn; it is cleared below, so the loop runs at most twice.
        const bool allUsersPass = s.allUsersShortcuts;
        // The shortcuts for all users are made good by the pass for the current user, so
        // their failures only keep the log.
        if (allUsersPass) std::swap(s.errorsLogged, s.errorsSetAside);
        // The swaps around the pass leave its errors in errorsSetAside and bring back the
        // errorsLogged value from before it.
        shortcutPass();
        if (allUsersPass) std::swap(s.errorsLogged, s.errorsSetAside);
        // The loop stops after a pass for the current user, or after a pass for all users that
        // made all its program shortcuts.
        if (!allUsersPass || !s.linkMissing) break;
        // The flag stays cleared for the rest of the run.
        s.allUsersShortcuts = false;
    }
    if (s.modernPaths) makeFolderShortcuts();
}
