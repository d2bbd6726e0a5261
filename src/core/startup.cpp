#include "core/startup.h"

#include "core/errorpage.h"
#include "core/messages.h"
#include "core/state.h"
#include "platform/platform.h"
#include "transfer/filesearch.h"
#include "transfer/primitives.h"

#include <vector>

namespace {

void startMessage(const std::string& text, UINT style) {
    plat::MessageBoxA(nullptr, text.c_str(), kStartCaption, style);
}

void loadCommonControls() {
    if (!plat::LoadLibraryA("COMCTL32.DLL"))
        startMessage("COMCTL32.DLL not loaded!", MB_ICONEXCLAMATION);
}

// The program's own file, as Windows knows it. Argument 0 is the name as it was typed: from a
// command prompt "install_me" (no extension, perhaps no folder) would hide a renamed file.
// A name that does not fit the buffer counts as unknown.
std::string programFilePath() {
    char buffer[limits::workBuffer + 1] = {};
    DWORD n = plat::GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(limits::workBuffer));
    if (n == 0 || n >= limits::workBuffer) return std::string();
    return std::string(buffer, n);
}

// A program file renamed to something longer than "install.exe" marks a per-user setup
// (used by deployment tools that cannot elevate).
void applyProgramName(const std::string& programPath) {
    installState.perUserInstall = false;
    if (!programPath.empty()) {
        std::string lower = programPath;
        GroKle(lower);
        std::string name = lower.substr(static_cast<size_t>(nsuche_H(lower, "\\")));
        if (name.size() >= 11 && name.compare(0, 11, "install.exe") != 0)
            installState.perUserInstall = true;
    }
    installState.allUsersShortcuts = !installState.perUserInstall;
}

// First pass: a switch counts wherever its text occurs in the command line.
void scanSwitches(const std::string& arguments) {
    InstallState& s = installState;
    s.silent = s.switchModern = s.switchUpdate = s.switchClassic = false;
    s.switchComplete = s.noShowLog = s.switchReloc = s.switchNoReloc = false;
    if (arguments.empty()) return;
    std::string line = arguments;
    GroKle(line);
    auto has = [&line](const char* text) { return nsuche(line, text) > 0; };
    s.silent = has("/silent");
    s.switchModern = has("/modern");
    s.switchUpdate = has("/update");
    s.switchClassic = has("/classic");
    s.switchComplete = has("/complete");
    s.noShowLog = has("/noshowlog");
    s.switchReloc = has("/reloc");
    s.switchNoReloc = has("/noreloc");
}

bool isPlainSwitch(const std::string& lower) {
    static const char* const kSwitches[] = {"/silent", "/update",  "/modern",   "/reloc",
                                            "/classic", "/noreloc", "/complete", "/noshowlog"};
    for (const char* sw : kSwitches)
        if (lower == sw) return true;
    return false;
}

// Second pass, argument by argument: the package folder and the "/t:" target.
bool readArguments(const std::vector<std::string>& args) {
    InstallState& s = installState;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty()) continue;
        if (arg[0] != '/') {
            if (arg.size() > limits::packageFolder) {
                startMessage("Bad parameter list: the package folder is longer than 256 "
                             "characters!\n" + arg,
                             MB_ICONERROR);
                return false;
            }
            s.packageFolder = arg;
            continue;
        }
        std::string lower = arg;
        GroKle(lower);
        if (isPlainSwitch(lower)) continue;
        if (arg.size() >= 5 && lower.compare(0, 3, "/t:") == 0) {
            std::string target = arg.substr(3);
            if (target.size() > limits::targetArgument) {
                startMessage("Bad parameter list: the /t: target folder is longer than 256 "
                             "characters!\n" + target,
                             MB_ICONERROR);
                return false;
            }
            s.targetArgument = target;
            s.targetGiven = true;
            if (nsuche(target, ":") > 0)
                s.switchClassic = true;
            else
                s.switchModern = true;
        }
    }
    return true;
}

bool checkSwitchCombinations() {
    const InstallState& s = installState;
    const char* problem = nullptr;
    if (s.switchComplete && s.switchUpdate)
        problem = "Bad parameter list: update and complete mode!";
    else if (s.switchClassic && s.switchModern)
        problem = "Bad parameter list: classic and modern mode!";
    else if (s.switchReloc && s.switchNoReloc)
        problem = "Bad parameter list: reloc mode!";
    if (!problem) return true;
    startMessage(problem, MB_ICONERROR);
    return false;
}

// The current folder is the package folder unless an argument names another one. False
// when it does not fit the package-folder field.
bool readCurrentFolder() {
    char buffer[limits::packageFolder + 1] = {};
    DWORD n = plat::GetCurrentDirectoryA(sizeof buffer, buffer);
    if (n >= sizeof buffer) {
        installState.packageFolder.clear();
        return false;
    }
    installState.packageFolder.assign(buffer, n);
    return true;
}

bool folderArgumentGiven(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i)
        if (!args[i].empty() && args[i][0] != '/') return true;
    return false;
}

bool probePackageFolder() {
    std::string& folder = installState.packageFolder;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    int status = ftnfns4(kFindFirst, folder + "\\quilno", nullptr);
    if (status == kFound) {
        ftnfns4(kFindClose, "", nullptr);
        return true;
    }
    if (folder.size() < 3) return true;  // the bare root of a drive ("D:") is not checked
    plat::MessageBoxA(nullptr, "QUILNO installation folder not found", "Error", MB_ICONERROR);
    showErrorPage(nullptr, kPackageError);
    return false;
}

void probeMarkers() {
    InstallState& s = installState;
    const std::string& folder = s.packageFolder;
    s.updatePackage = folderExists(folder + "\\update");
    s.addOnPackage = folderExists(folder + "\\updateks");
    if (s.addOnPackage) {
        // updateks alone makes an add-on update; beside update it is a plain update
        if (s.updatePackage)
            s.addOnPackage = false;
        else
            s.updatePackage = true;
    }
    s.photoUpdatePackage = folderExists(folder + "\\updatelmt");
    s.educationVersion = folderExists(folder + "\\educate");
}

// TMP as it is; a value that does not fit its 260-character field counts as unset, so that
// later folder names are never built from a cut path.
void readTempFolder() {
    char buffer[limits::path + 1] = {};
    DWORD n = plat::GetEnvironmentVariableA("TMP", buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer)
        installState.tempFolder.clear();
    else
        installState.tempFolder.assign(buffer, n);
}

void applyEducationStart() {
    InstallState& s = installState;
    if (!s.educationVersion) return;
    s.homeName = "QuilnoE";
    s.systemFolder = s.commonFolder = s.machineFolder = s.localFolder = "\\quilnoE\\";
    s.switchModern = false;  // the education version always installs classic
}

void setStartTitle() {
    InstallState& s = installState;
    if (s.addOnPackage)
        s.windowTitle = "QUILNO - Installation (Add On)";
    else if (s.updatePackage)
        s.windowTitle = "QUILNO - Update";
    else
        s.windowTitle = "QUILNO - Installation";
}

}  // namespace

std::string argumentsPart(const std::string& commandLine) {
    size_t i = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        size_t close = commandLine.find('"', 1);
        i = close == std::string::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != ' ' && commandLine[i] != '\t') ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
    return commandLine.substr(i);
}

bool startUp(const std::string& commandLine) {
    loadCommonControls();
    std::vector<std::string> args = plat::CommandLineToArgvA(commandLine);
    applyProgramName(programFilePath());
    scanSwitches(argumentsPart(commandLine));
    if (!readCurrentFolder() && !folderArgumentGiven(args)) {
        startMessage("The package folder is longer than 256 characters!", MB_ICONERROR);
        return false;
    }
    if (!readArguments(args)) return false;
    if (!checkSwitchCombinations()) return false;
    if (!probePackageFolder()) return false;
    probeMarkers();
    readTempFolder();
    applyEducationStart();
    installState.studentPackage = folderExists(installState.packageFolder + "\\student");
    setStartTitle();
    return true;
}
