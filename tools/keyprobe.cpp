// keyprobe: looks at the installer from outside, as a person at the screen sees it, for walks
// driven by keys alone (tools/screenshots.sh sends the keys with xdotool). It waits until the
// window the user acts on is the expected page or message box with the keyboard focus on the
// expected control and the expected default button, then prints what it found:
//
//   keyprobe.exe [--timeout=SECONDS] PAGE FOCUS DEFAULT
//
// PAGE is a dialog id (121, 142, 118, 144, 136, 122, 123, 130, 140, 135, 113) or "box";
// FOCUS and DEFAULT are control ids ("-" for any; DEFAULT 0 for none). The window the user
// acts on is the enabled, visible dialog of another process (the installer) that is in the
// foreground, else the last one found. Pages are told apart by their controls, which is all a
// process outside can see of them.
//
// Prints "KEYPAGE <page> focus <id> default <id> rect <left> <top> <right> <bottom>" and ends
// with 0, or, after the time-out (default 30 s), "keyprobe: FAILED ..." with what was seen
// instead, and ends with 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string className(HWND window) {
    char buffer[64] = {};
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

bool has(HWND dialog, int id) { return GetDlgItem(dialog, id) != nullptr; }

// The page a dialog is, by the controls it has.
std::string kindOf(HWND dialog) {
    HWND terms = GetDlgItem(dialog, 1005);
    if (has(dialog, 0xFFFF) && !has(dialog, 1003)) return "box";
    if (terms && className(terms).rfind("RichEdit", 0) == 0) return "142";
    if (has(dialog, 1102)) return "135";
    if (has(dialog, 1029) && has(dialog, 1061)) return "130";
    if (has(dialog, 1061) && has(dialog, 1028)) return "140";
    if (has(dialog, 1031)) return "123";
    if (has(dialog, 1003) && has(dialog, 1006)) return "144";
    if (has(dialog, 1003) && has(dialog, 1028)) return "122";
    if (has(dialog, 1120)) return "118";
    if (has(dialog, 1113) && has(dialog, 1115)) return "136";
    if (has(dialog, 1105) && has(dialog, 1000)) return "121";
    if (has(dialog, 1000) && has(dialog, 1001)) return "113";
    return "unknown";
}

struct Found {
    std::vector<HWND> dialogs;
};

BOOL CALLBACK collect(HWND window, LPARAM param) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return TRUE;
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
    if (className(window) != "#32770") return TRUE;
    reinterpret_cast<Found*>(param)->dialogs.push_back(window);
    return TRUE;
}

HWND actedOn() {
    Found found;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&found));
    if (found.dialogs.empty()) return nullptr;
    HWND front = GetForegroundWindow();
    for (HWND d : found.dialogs)
        if (d == front) return d;
    return found.dialogs.front();  // EnumWindows lists the topmost first
}

// The control of the dialog that has the keyboard focus (the combo box whose edit field has
// it); 0 when none of its controls has it.
int focusedControl(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return 0;
    HWND focus = info.hwndFocus;
    while (focus && GetParent(focus) != dialog) {
        focus = GetParent(focus);
        if (!focus || !IsChild(dialog, focus)) return 0;
    }
    return focus ? GetDlgCtrlID(focus) : 0;
}

// The push button drawn as the default one: Enter presses it.
int defaultButton(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (className(c) != "Button" || !IsWindowVisible(c)) continue;
        if ((GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return GetDlgCtrlID(c);
    }
    return 0;
}

bool matches(const char* wanted, int value) {
    return std::strcmp(wanted, "-") == 0 || std::atoi(wanted) == value;
}

}  // namespace

int main(int argc, char** argv) {
    DWORD timeout = 30000;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--timeout=", 10) == 0)
            timeout = static_cast<DWORD>(std::atoi(argv[i] + 10)) * 1000;
        else
            args.push_back(argv[i]);
    }
    if (args.size() != 3) {
        std::printf("usage: keyprobe [--timeout=SECONDS] PAGE FOCUS DEFAULT\n");
        return 2;
    }
    const char* page = args[0];
    DWORD start = GetTickCount();
    std::string seen = "no window of the installer";
    for (;;) {
        HWND dialog = actedOn();
        if (dialog) {
            std::string kind = kindOf(dialog);
            int focus = focusedControl(dialog);
            int def = defaultButton(dialog);
            char caption[256] = {};
            GetWindowTextA(dialog, caption, sizeof caption);
            seen = kind + " [" + caption + "] focus " + std::to_string(focus) + " default " +
                   std::to_string(def);
            if (kind == page && matches(args[1], focus) && matches(args[2], def)) {
                RECT r{};
                GetWindowRect(dialog, &r);
                std::printf("KEYPAGE %s focus %d default %d rect %ld %ld %ld %ld\n", page, focus,
                            def, r.left, r.top, r.right, r.bottom);
                return 0;
            }
        }
        if (GetTickCount() - start > timeout) break;
        Sleep(100);
    }
    std::printf("keyprobe: FAILED waiting for %s with the focus on %s and the default button %s; "
                "seen: %s\n",
                page, args[1], args[2], seen.c_str());
    return 2;
}
