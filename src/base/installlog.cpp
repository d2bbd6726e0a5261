#include "base/installlog.h"

#include "base/exitcodes.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"

#include <cstdio>
#include <vector>

namespace {

constexpr const char* kLogName = "\\qlnoinst.log";
constexpr const char* kFallbackLog = "c:\\qlnoinst.log";
constexpr int kAttempts = 100;

HANDLE& logFile() {
    static HANDLE file = INVALID_HANDLE_VALUE;
    return file;
}

// The log is the /log: file: it stays open until endRun.
bool& runLog() {
    static bool active = false;
    return active;
}

// Lines written while no log is open (start-up, the Windows checks, a refusal before the
// destination page is left): they are the reason a run ended early, so they wait here for
// the log. Bounded, so that a run whose log never opens cannot fill the memory with them.
constexpr size_t kPendingLimit = 2000;
std::vector<std::string>& pendingLines() {
    static std::vector<std::string> lines;
    return lines;
}

// A log was opened in this run (whether or not it is still open).
bool& logMade() {
    static bool made = false;
    return made;
}

// The folder of TMP joined with the log name, or the fallback on drive C: when TMP is unset
// or so long that the name would not fit the 80 characters the name is kept in (a cut name
// would put the log somewhere nobody looks, or fail for a reason the user cannot see). A
// relative TMP counts as unset: the log would lie beside the package, and once the current
// folder changes its name would name another file.
std::string firstLogName() {
    const std::string& temp = installState.tempFolder;
    if (temp.empty() || !isAbsoluteFolder(temp)) return kFallbackLog;
    // A TMP that ends in a backslash already has its separator.
    std::string name = temp.back() == '\\' ? temp + (kLogName + 1) : temp + kLogName;
    if (name.size() > limits::logFileName) return kFallbackLog;
    return name;
}

void writeToFile(HANDLE file, const std::string& line) {
    std::string bytes = line + "\r\n";
    DWORD written = 0;
    plat::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void writeWhole(const std::string& line) {
    HANDLE file = logFile();
    if (file != INVALID_HANDLE_VALUE) {
        writeToFile(file, line);
        return;
    }
    if (pendingLines().size() < kPendingLimit) pendingLines().push_back(line);
}

// A log has just been opened: it starts with what the run wrote before it existed.
void logOpened(HANDLE file) {
    logFile() = file;
    logMade() = true;
    for (const std::string& line : pendingLines()) writeToFile(file, line);
    pendingLines().clear();
}

std::string resultLine(int code) {
    return "Result: " + outcomeText(code) + " (exit code " + std::to_string(code) + ")";
}

// Tries the log's name and its numbered variants; false after 100 failed attempts, with
// `name` the last name tried.
bool createLogFile(std::string& name) {
    const size_t length = name.size();
    for (int failures = 0;;) {
        HANDLE file = plat::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            logOpened(file);
            installState.logFileName = name;
            return true;
        }
        if (++failures >= kAttempts) return false;
        // "qlnoinst.log" becomes "qlnoin01.log", "qlnoin02.log", ...
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02d", failures);
        name[length - 6] = digits[0];
        name[length - 5] = digits[1];
    }
}

// A run that ends before its log was made, but whose reason must stay on disk: the log is
// made now, in TMP or, when TMP's folder cannot take it, at the fallback place on drive C:.
void makeLateLog() {
    std::string name = firstLogName();
    if (createLogFile(name) || firstLogName() == kFallbackLog) return;
    std::string fallback = kFallbackLog;
    createLogFile(fallback);
}

}  // namespace

bool openInstallLog(HWND owner) {
    if (runLog()) {
        // Leaving the destination page again must not cut what the run has logged so far.
        installState.logFileName = installState.runLogFile;
        return true;
    }
    if (installLogOpen()) closeInstallLog(true);
    std::string name = firstLogName();
    if (createLogFile(name)) return true;
    installState.logFileName = name;
    messageBox(owner, "Error: Could not create log file!", kStartCaption, MB_ICONERROR);
    return false;
}

bool installLogOpen() { return logFile() != INVALID_HANDLE_VALUE; }

void closeInstallLog(bool keep) {
    HANDLE& file = logFile();
    if (file == INVALID_HANDLE_VALUE || runLog()) return;
    plat::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!keep) plat::DeleteFileA(installState.logFileName.c_str());
}

bool openRunLog(const std::string& path) {
    if (installLogOpen()) {
        runLog() = false;
        closeInstallLog(true);
    }
    HANDLE file = plat::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    logOpened(file);
    runLog() = true;
    installState.runLogFile = path;
    installState.logFileName = path;
    return true;
}

bool runLogActive() { return runLog(); }

std::string outcomeText(int exitCode) {
    switch (exitCode) {
        case kExitDone: return "installed";
        case kExitCancelled: return "cancelled by the user";
        case kExitFailed: return "the installation failed";
        case kExitNoInstallation: return "no installation to update was found";
        case kExitBadPackage: return "the package cannot be used";
        case kExitWindowsRefused: return "this Windows version is refused";
        case kExitBadCommandLine: return "the command line is refused";
        default: return "ended";
    }
}

void resetInstallLog() {
    pendingLines().clear();
    logMade() = false;
}

bool logKeptFor(int exitCode) { return installState.silent && exitCode != kExitDone; }

void writeResultLine() { writeWhole(resultLine(installState.exitCode)); }

int endRun() {
    const int code = installState.exitCode;
    if (runLog()) {
        writeWhole(resultLine(code));
        runLog() = false;
        closeInstallLog(true);
        return code;
    }
    if (installLogOpen()) {
        writeWhole(resultLine(code));
    } else if (!logMade() && logKeptFor(code)) {
        makeLateLog();
        if (installLogOpen()) writeWhole(resultLine(code));
    }
    closeInstallLog(true);
    return code;
}

std::string rightAligned(long number, int width) {
    std::string digits = std::to_string(number);
    if (width > 0 && digits.size() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
    return digits;
}

void writeLogLine(std::string_view text) { writeWhole(std::string(beforeNul(text))); }

void writeNoticeLine(std::string_view text) {
    std::string line(beforeNul(text));
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    writeWhole(line);
}

void writeLogLine(std::string_view text, std::string_view path) {
    std::string line(beforeNul(text));
    line += beforeNul(path);
    writeWhole(line);
}

void writeLogLine(std::string_view text, std::string_view value, long code, int codeWidth) {
    std::string line(beforeNul(text));
    line += beforeNul(value);
    line += rightAligned(code, codeWidth);
    writeWhole(line);
}
