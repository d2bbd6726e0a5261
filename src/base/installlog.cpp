#include "base/installlog.h"

#include "base/exitcodes.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"

#include <cstdio>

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

void writeWhole(const std::string& line) {
    HANDLE file = logFile();
    if (file == INVALID_HANDLE_VALUE) return;
    std::string bytes = line + "\r\n";
    DWORD written = 0;
    plat::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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
    size_t length = name.size();
    for (int failures = 0;;) {
        HANDLE file = plat::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            logFile() = file;
            installState.logFileName = name;
            return true;
        }
        if (++failures >= kAttempts) break;
        // "qlnoinst.log" becomes "qlnoin01.log", "qlnoin02.log", ...
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02d", failures);
        name[length - 6] = digits[0];
        name[length - 5] = digits[1];
    }
    installState.logFileName = name;
    plat::MessageBoxA(owner, "Error: Could not create log file!", kStartCaption, MB_ICONERROR);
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
    logFile() = file;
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

int endRun() {
    const int code = installState.exitCode;
    if (runLog()) {
        writeWhole("Result: " + outcomeText(code) + " (exit code " + std::to_string(code) + ")");
        runLog() = false;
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
