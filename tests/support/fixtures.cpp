/*
 * Implements the fixtures shared by several subsystems' tests. A progress control is subclassed so
 * that each PBM_SETPOS it receives lands in one static list. The progress page is created modeless
 * through the platform layer while its own PageDriver accepts it. The remaining helpers open and
 * read a scratch install log, build SZDD bytes in memory, and point the Shell Folders registry
 * values at scratch folders.
 */
#include "support/fixtures.h"

#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "support/testenv.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace testenv {

namespace {

// The progress class's own procedure, saved by each RecordedBar constructor, to which recordingBar
// forwards every message after looking at it.
WNDPROC barProcedure = nullptr;

LRESULT CALLBACK recordingBar(HWND window, UINT message, WPARAM w, LPARAM l) {
    // wParam of PBM_SETPOS is the new position; it is recorded before forwarding, so repeats and
    // out-of-range values are kept in the order they were sent.
    if (message == PBM_SETPOS) RecordedBar::positions().push_back(static_cast<int>(w));
    return CallWindowProcA(barProcedure, window, message, w, l);
}

// Returning TRUE for WM_INITDIALOG lets the dialog manager give the first control the focus; FALSE
// for every other message leaves them to default dialog handling.
INT_PTR CALLBACK quietPage(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

}  // namespace

// A function-local static, built on first use and shared by every bar; each constructor empties
// it.
std::vector<int>& RecordedBar::positions() {
    static std::vector<int> list;
    return list;
}

RecordedBar::RecordedBar() {
    // The progress class must be registered before CreateWindowExA can create a PROGRESS_CLASSA
    // window.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    window = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 100, 10, nullptr, nullptr,
                             nullptr, nullptr);
    // SetWindowLongPtrA returns the previous procedure, which is what recordingBar must chain to.
    barProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordingBar)));
    positions().clear();
}

RecordedBar::~RecordedBar() { DestroyWindow(window); }

QuietProgressPage::QuietProgressPage() {
    // A do-nothing action makes the driver count this page as expected; without it the hook would
    // count it as unexpected and post Cancel to it.
    driver.on(IDD_PROGRESS, [](HWND) {});
    installState.progressWindow =
        plat::CreateDialogParamA(installState.instance, IDD_PROGRESS, nullptr, quietPage, 0);
    EXPECT_TRUE(installState.progressWindow);
}

QuietProgressPage::~QuietProgressPage() {
    DestroyWindow(installState.progressWindow);
    // Cleared so that code running after the fixture sees no page rather than a destroyed handle.
    installState.progressWindow = nullptr;
}

// The scratch Temp folder is made and stored in installState before the log is opened. A failed
// ASSERT_TRUE here returns from this helper only, not from the calling test.
void openScratchLog(char drive) {
    installState.tempFolder = scratch(drive) + "Temp";
    makeFolder(installState.tempFolder);
    ASSERT_TRUE(openInstallLog());
}

std::string closedLog() {
    // Closed first so that everything written reaches the file before it is read back by name.
    closeInstallLog(true);
    return readFile(installState.logFileName);
}

std::string szdd(const std::string& data, size_t claimedLength) {
    // The expanded length is truncated to 32 bits; npos means "use data.size()".
    uint32_t length = static_cast<uint32_t>(claimedLength == std::string::npos ? data.size()
                                                                               : claimedLength);
    // The literal is split so the \x33 escape cannot swallow the following A; the length argument
    // 9 keeps all nine bytes.
    std::string out("SZDD\x88\xF0\x27\x33" "A", 9);
    out.push_back('e');
    // Little-endian: a length of 300 (0x12C) gives the bytes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    // Every group of up to eight bytes gets an all-set flag byte, including a short last group: 10
    // bytes give FF, eight bytes, FF, two bytes.
    for (size_t i = 0; i < data.size(); i += 8) {
        out.push_back(static_cast<char>(0xFF));
        out += data.substr(i, 8);
    }
    return out;
}

ShellFolders useScratchShellFolders(const std::string& base,
                                    const std::string& userDesktopEnding) {
    static const std::string kShellFolders =
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // `base` is joined without a separator, so it must end in a backslash, as scratch() returns:
    // "D:\t\X\" gives "D:\t\X\All\Programs".
    ShellFolders f{base + "All\\Programs", base + "All\\Desktop", base + "User\\Programs",
                   base + "User\\Desktop"};
    for (const std::string& folder : {f.allPrograms, f.allDesktop, f.userPrograms, f.userDesktop})
        makeFolder(folder);
    plat::overrideRegistryText("HKEY_LOCAL_MACHINE" + kShellFolders, "Common Programs",
                               f.allPrograms);
    plat::overrideRegistryText("HKEY_LOCAL_MACHINE" + kShellFolders, "Common Desktop",
                               f.allDesktop);
    plat::overrideRegistryText("HKEY_CURRENT_USER" + kShellFolders, "Programs", f.userPrograms);
    // The ending goes only into the registry text; the folder made on disk and the returned name
    // stay without it.
    plat::overrideRegistryText("HKEY_CURRENT_USER" + kShellFolders, "Desktop",
                               f.userDesktop + userDesktopEnding);
    return f;
}

}  // namespace testenv
