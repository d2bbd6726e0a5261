// stubprogram: the stand-in for every program of a sample package (the application, its
// configuration program, the runtime installer, the FA program). It shows nothing and ends at
// once with exit code 0, so that an installation that starts one of them can finish unattended.
// When QUILNO_STUB_LOG names a file, it appends one line: its own path, its arguments and the
// folder it was started in, so that a test can tell which program was started, and how.
// When QUILNO_STUB_WAIT names a number of milliseconds, it first waits that long, as a
// runtime installer or a configuration program does while the user works in it.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char wait[16] = {};
    DWORD w = GetEnvironmentVariableA("QUILNO_STUB_WAIT", wait, sizeof wait);
    if (w > 0 && w < sizeof wait) {
        DWORD milliseconds = 0;
        for (const char* c = wait; *c >= '0' && *c <= '9'; ++c)
            milliseconds = milliseconds * 10 + static_cast<DWORD>(*c - '0');
        Sleep(milliseconds);
    }
    char log[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("QUILNO_STUB_LOG", log, sizeof log);
    if (n == 0 || n >= sizeof log) return 0;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    // Plain Windows text functions keep the stand-in small (it is copied for every program).
    char line[3 * MAX_PATH + 2048] = {};
    lstrcpynA(line, self, sizeof line);
    lstrcatA(line, "|");
    lstrcpynA(line + lstrlenA(line), GetCommandLineA(), 2048);
    lstrcatA(line, "|");
    lstrcatA(line, folder);
    lstrcatA(line, "\r\n");
    HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
    CloseHandle(file);
    return 0;
}
