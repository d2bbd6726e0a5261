// rundriver: starts a Windows program, reports every dialog and message box it shows and
// answers them, so that install.exe can run unattended under Wine (where a message box with
// nobody to click would wait forever) and the run can be shown afterwards.
//
//   rundriver.exe [--timeout=SECONDS] [--answers=ID,ID,...] [--confirm-dialogs]
//                 [--unattended] [--env=NAME=VALUE ...] PROGRAM [ARGUMENTS...]
//
// A message box is answered with the next id of --answers, or else with its default button.
// Other dialogs are reported and left to the program (the installer's own pages confirm
// themselves in a silent run), unless --confirm-dialogs asks to press their default button
// too. With --unattended nothing is answered or pressed, as on a machine nobody sits at: the
// program must end by itself. --env sets a variable of the program's environment (a TMP
// that names a missing folder). The exit code is the program's, or 124 after the timeout.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Seen {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM param) {
    Seen* seen = reinterpret_cast<Seen*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != seen->processId || !IsWindowVisible(window)) return TRUE;
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (std::string(cls) == "#32770") seen->windows.push_back(window);
    return TRUE;
}

struct Controls {
    std::vector<std::string> texts;
    std::vector<std::pair<int, std::string>> buttons;
    bool isMessageBox = false;
};

BOOL CALLBACK collectControl(HWND control, LPARAM param) {
    Controls* c = reinterpret_cast<Controls*>(param);
    if (!IsWindowVisible(control)) return TRUE;
    char cls[64] = {};
    GetClassNameA(control, cls, sizeof cls);
    char text[2048] = {};
    GetWindowTextA(control, text, sizeof text);
    int id = GetDlgCtrlID(control);
    std::string kind = cls;
    if (kind == "Button") {
        c->buttons.push_back({id, text});
    } else if (text[0]) {
        c->texts.push_back(text);
    }
    if (id == 0xFFFF && kind == "Static") c->isMessageBox = true;
    return TRUE;
}

std::string oneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\r' || ch == '\n') ch = ' ';
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int timeout = 300;
    std::vector<int> answers;
    bool confirmDialogs = false;
    bool unattended = false;
    int first = 1;
    for (; first < argc; ++first) {
        std::string a = argv[first];
        if (a.rfind("--timeout=", 0) == 0) {
            timeout = std::atoi(a.c_str() + 10);
        } else if (a.rfind("--answers=", 0) == 0) {
            std::stringstream list(a.substr(10));
            std::string item;
            while (std::getline(list, item, ',')) answers.push_back(std::atoi(item.c_str()));
        } else if (a == "--confirm-dialogs") {
            confirmDialogs = true;
        } else if (a == "--unattended") {
            unattended = true;
        } else if (a.rfind("--env=", 0) == 0 && a.find('=', 6) != std::string::npos) {
            size_t equals = a.find('=', 6);
            SetEnvironmentVariableA(a.substr(6, equals - 6).c_str(), a.c_str() + equals + 1);
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: rundriver [--timeout=S] [--answers=ID,...] "
                             "[--confirm-dialogs] [--unattended] [--env=NAME=VALUE] PROGRAM [ARGS]\n");
        return 2;
    }
    std::string program = argv[first];
    std::string commandLine = "\"" + program + "\"";
    for (int i = first + 1; i < argc; ++i) commandLine += std::string(" ") + argv[i];
    std::string folder = program.substr(0, program.find_last_of('\\') + 1);

    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        std::printf("rundriver: cannot start %s (error %lu)\n", program.c_str(), GetLastError());
        return 2;
    }
    std::printf("rundriver: started %s\n", commandLine.c_str());
    std::fflush(stdout);

    std::set<HWND> reported;
    size_t nextAnswer = 0;
    DWORD start = GetTickCount();
    while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > static_cast<DWORD>(timeout) * 1000) {
            std::printf("rundriver: no end after %d s, stopping the program\n", timeout);
            TerminateProcess(pi.hProcess, 124);
            WaitForSingleObject(pi.hProcess, 5000);
            return 124;
        }
        Seen seen{pi.dwProcessId, {}};
        EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&seen));
        for (HWND window : seen.windows) {
            if (reported.count(window)) continue;
            reported.insert(window);
            Controls c;
            EnumChildWindows(window, collectControl, reinterpret_cast<LPARAM>(&c));
            char caption[512] = {};
            GetWindowTextA(window, caption, sizeof caption);
            std::printf("%s [%s]\n", c.isMessageBox ? "message box" : "dialog", caption);
            for (const std::string& t : c.texts) std::printf("    %s\n", oneLine(t).c_str());
            std::string buttons;
            for (const auto& [id, text] : c.buttons) buttons += " [" + text + "]";
            if (!buttons.empty()) std::printf("    buttons:%s\n", buttons.c_str());
            if (unattended) {
                std::printf("    left unanswered\n");
            } else if (c.isMessageBox) {
                int id = nextAnswer < answers.size() ? answers[nextAnswer++]
                                                     : LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0));
                if (id == 0) id = IDOK;
                std::printf("    answered: %d\n", id);
                PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            } else if (confirmDialogs) {
                int id = LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0));
                if (id == 0) id = IDOK;
                std::printf("    pressed: %d\n", id);
                PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            }
            std::fflush(stdout);
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("rundriver: %s ended with exit code %lu\n", program.c_str(), code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return static_cast<int>(code);
}
