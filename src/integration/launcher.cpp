#include "integration/launcher.h"

#include "base/primitives.h"
#include "base/state.h"
#include "base/windowmessages.h"
#include "platform/platform.h"

#include <vector>

namespace {

// The help site. Host and path together must fit the 96-character address text (95
// characters and its NUL): keep the host this short.
constexpr std::string_view kHelpSite = "https://quilno.example";
constexpr std::string_view kGermanHelpPath =
    "/de-de/Content/Quilno-Installation/Quilno_installieren_und_einrichten.htm";
constexpr std::string_view kEnglishHelpPath =
    "/en-gb/Content/Quilno-Installation/Quilno_installieren_und_einrichten.htm";
constexpr size_t kHelpAddressSize = 96;
static_assert(kHelpSite.size() + kGermanHelpPath.size() < kHelpAddressSize &&
                  kHelpSite.size() + kEnglishHelpPath.size() < kHelpAddressSize,
              "the help address does not fit its 96-character text");

constexpr size_t kLaunchTextSize = 1024;  // the shell command, NUL included
constexpr DWORD kIdleWait = 10000;        // milliseconds
constexpr DWORD kPollInterval = 500;      // milliseconds
constexpr DWORD kIdleSlice = 50;          // milliseconds between looks at the idle state

std::string withoutQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '"') out.push_back(c);
    return out;
}

// The record of the last started program, reused for every start.
PROCESS_INFORMATION& lastProcess() {
    static PROCESS_INFORMATION info{};
    return info;
}

}  // namespace

std::string programCommand(std::string_view program, std::string_view arguments) {
    std::string command(1, '"');
    command += withoutQuotes(trimmedText(beforeNul(program)));
    command += '"';
    std::string_view rest = beforeNul(arguments);
    if (!rest.empty()) {
        command += ' ';
        command += rest;
    }
    return command;
}

std::string quotedArgument(std::string_view text) {
    std::string inner = withoutQuotes(beforeNul(text));
    size_t trailing = 0;
    while (trailing < inner.size() && inner[inner.size() - 1 - trailing] == '\\') ++trailing;
    inner.append(trailing, '\\');
    std::string quoted(1, '"');
    quoted += inner;
    quoted += '"';
    return quoted;
}

DWORD runProgram(std::string_view commandLine, std::string_view workingFolder, int showState,
                 bool wait) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;  // 68
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showState);

    // CreateProcessA may write into the command line: hand it a copy of its own.
    std::string_view command = beforeNul(commandLine);
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    std::string folder(beforeNul(workingFolder));
    const char* currentFolder = trimmedLength(folder) == 0 ? nullptr : folder.c_str();

    PROCESS_INFORMATION& info = lastProcess();
    info = PROCESS_INFORMATION{};
    if (!plat::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                              NORMAL_PRIORITY_CLASS, nullptr, currentFolder, &startup, &info))
        return plat::GetLastError();

    if (wait) {
        // The installer's windows are served all the while: a runtime installer or a
        // configuration program may run for minutes, and a page that is not repainted for
        // that long looks dead ("Not responding").
        DWORD idleStart = plat::GetTickCount();
        while (plat::WaitForInputIdle(info.hProcess, 0) == WAIT_TIMEOUT &&
               plat::GetTickCount() - idleStart < kIdleWait) {
            if (waitServingMessages(info.hProcess, kIdleSlice) != WAIT_TIMEOUT) break;
        }
        DWORD exitCode = 0;
        while (plat::GetExitCodeProcess(info.hProcess, &exitCode) && exitCode == STILL_ACTIVE) {
            // Returns early when the program ends; a handle that cannot be waited on is
            // asked again after the interval, as before.
            if (waitServingMessages(info.hProcess, kPollInterval) == WAIT_FAILED)
                plat::Sleep(kPollInterval);
        }
    }
    plat::CloseHandle(info.hThread);
    plat::CloseHandle(info.hProcess);
    info.hThread = info.hProcess = nullptr;
    return 0;
}

UINT openWithShell(std::string_view text) {
    std::string_view target = beforeNul(text);
    // A double quote would end the quoting and let the rest run as commands of its own.
    if (target.find('"') != std::string_view::npos) return 0;
    std::string launch = "cmd /c start \"\" \"";
    launch += target;
    launch += '"';
    if (launch.size() >= kLaunchTextSize) return 0;
    return plat::WinExec(launch.c_str(), SW_SHOWNORMAL);
}

std::string installationHelpAddress(int languageCode) {
    bool german = languageCode == 410 || languageCode == 430 || languageCode == 490;
    std::string address(kHelpSite);
    address += german ? kGermanHelpPath : kEnglishHelpPath;
    return address;
}

UINT openInstallationHelp() {
    return openWithShell(installationHelpAddress(installState.languageCode));
}
