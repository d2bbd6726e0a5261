#include "run/startup.h"

#include "base/exitcodes.h"
#include "base/filesearch.h"
#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"
#include "run/errorpage.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The log records what stopped the run, also when the box is shown (a silent run's box
// writes its text there itself).
void startMessage(const std::string& text, UINT style) {
    if (!installState.silent) writeLogLine(text);
    messageBox(nullptr, text, kStartCaption, style);
}

// A refused command line ends the run with the exit code deployment tools know for it.
bool refuseCommandLine(const std::string& text) {
    startMessage(text, MB_ICONERROR);
    installState.exitCode = kExitBadCommandLine;
    return false;
}

constexpr const char kLogSwitch[] = "/log:";
constexpr size_t kLogSwitchLength = sizeof kLogSwitch - 1;

bool isLogArgument(const std::string& arg) {
    if (arg.size() < kLogSwitchLength) return false;
    std::string head = arg.substr(0, kLogSwitchLength);
    GroKle(head);
    return head == kLogSwitch;
}

// The argument texts of a command line (after the program name) as character ranges
// [begin, end) of that line, split as the standard argument splitting does: blanks and tabs
// outside double quotes separate; a double quote after an even number of backslashes opens
// or closes a quoted part.
std::vector<std::pair<size_t, size_t>> argumentRanges(const std::string& line) {
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        size_t begin = i;
        bool quoted = false;
        size_t backslashes = 0;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '"' && backslashes % 2 == 0) quoted = !quoted;
            backslashes = c == '\\' ? backslashes + 1 : 0;
        }
        ranges.emplace_back(begin, i);
    }
    return ranges;
}

// The /log: file: the last /log: argument names it. Opened before anything else, so that it
// records the whole run. False (message, exit code 1639) for an empty or overlong name or a
// file that cannot be created.
bool openLogArgument(const std::vector<std::string>& args) {
    const std::string* given = nullptr;
    for (size_t i = 1; i < args.size(); ++i)
        if (isLogArgument(args[i])) given = &args[i];
    if (!given) return true;
    std::string path = given->substr(kLogSwitchLength);
    if (trimmedLength(path) == 0)
        return refuseCommandLine("Bad parameter list: /log: without a file name!");
    if (path.size() > limits::targetArgument)
        return refuseCommandLine("Bad parameter list: the /log: file name is longer than 256 "
                                 "characters!\n" + path);
    if (!openRunLog(path))
        return refuseCommandLine("Error: Could not create log file!\n" + path);
    return true;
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

// First pass: a switch counts wherever its text occurs in the command line - except inside a
// /log: argument, whose file name ("C:\Logs\silent/update.log") switches nothing.
void scanSwitches(const std::string& arguments) {
    InstallState& s = installState;
    s.silent = s.switchModern = s.switchUpdate = s.switchClassic = false;
    s.switchComplete = s.noShowLog = s.switchReloc = s.switchNoReloc = false;
    if (arguments.empty()) return;
    std::string line = arguments;
    for (auto [begin, end] : argumentRanges(line)) {
        std::string text = line.substr(begin, end - begin);
        text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
        if (isLogArgument(text)) line.replace(begin, end - begin, end - begin, ' ');
    }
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
            if (arg.size() > limits::packageFolder)
                return refuseCommandLine("Bad parameter list: the package folder is longer "
                                         "than 256 characters!\n" + arg);
            s.packageFolder = arg;
            continue;
        }
        std::string lower = arg;
        GroKle(lower);
        if (isPlainSwitch(lower) || isLogArgument(arg)) continue;
        if (arg.size() >= 5 && lower.compare(0, 3, "/t:") == 0) {
            std::string target = arg.substr(3);
            if (target.size() > limits::targetArgument)
                return refuseCommandLine("Bad parameter list: the /t: target folder is longer "
                                         "than 256 characters!\n" + target);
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
    return refuseCommandLine(problem);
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
    installState.exitCode = kExitBadPackage;
    writeLogLine("QUILNO installation folder not found: ", folder + "\\quilno");
    messageBox(nullptr, "QUILNO installation folder not found", "Error", MB_ICONERROR);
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
    std::vector<std::string> args = plat::CommandLineToArgvA(commandLine);
    // First, so that a refusal is not asked about in a silent run either, and its reason can
    // go to the log in TMP.
    scanSwitches(argumentsPart(commandLine));
    readTempFolder();
    if (!openLogArgument(args)) return false;
    writeLogLine("Command line: ", argumentsPart(commandLine));
    loadCommonControls();
    applyProgramName(programFilePath());
    if (!readCurrentFolder() && !folderArgumentGiven(args)) {
        // Started from a folder too deep to be a package folder: the package cannot be used
        // from there.
        installState.exitCode = kExitBadPackage;
        startMessage("The package folder is longer than 256 characters!", MB_ICONERROR);
        return false;
    }
    if (!readArguments(args)) return false;
    if (!checkSwitchCombinations()) return false;
    if (!probePackageFolder()) return false;
    probeMarkers();
    applyEducationStart();
    installState.studentPackage = folderExists(installState.packageFolder + "\\student");
    setStartTitle();
    return true;
}
