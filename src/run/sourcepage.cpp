#include "run/sourcepage.h"

#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/texts.h"
#include "integration/launcher.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/destpage.h"
#include "run/pages.h"
#include "settings/collect.h"
#include "target/inspection.h"
#include "target/layout.h"
#include "target/register.h"

#include <string>
#include <vector>

namespace {

constexpr const char kHomeName[] = "Quilno";
constexpr int kProgressEnd = 100;

// Shown when the template carries no text of its own.
constexpr const char kUnusableFolderEnglish[] =
    "The folder of the selected installation cannot be used. Please select another "
    "installation.";
constexpr const char kUnusableFolderGerman[] =
    "Der Ordner der gew\xE4" "hlten Installation kann nicht verwendet werden. Bitte w\xE4"
    "hlen Sie eine andere Installation.";
constexpr const char kNotCollectedEnglish[] =
    "The files of the selected installation could not be collected. Please select another "
    "installation or go back.";
constexpr const char kNotCollectedGerman[] =
    "Die Dateien der gew\xE4" "hlten Installation konnten nicht gesammelt werden. Bitte w\xE4"
    "hlen Sie eine andere Installation oder gehen Sie zur\xFC" "ck.";

// The page is modal: one at a time.
struct SourcePage {
    bool layoutUsable = false;  // the selected entry gave usable folders
    bool collecting = false;    // Next was accepted: the page takes no more input
};
SourcePage sourcePage;

void enable(HWND page, int id, bool on) {
    plat::EnableWindow(plat::GetDlgItem(page, id), on ? TRUE : FALSE);
}

std::string listEntry(HWND page, int index) {
    LRESULT length = plat::SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length < 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    plat::SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_GETLBTEXT, index,
                              reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

int selectedIndex(HWND page) {
    return static_cast<int>(plat::SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_GETCURSEL, 0, 0));
}

int addEntry(HWND page, const std::string& label) {
    return static_cast<int>(plat::SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_ADDSTRING, 0,
                                                      reinterpret_cast<LPARAM>(label.c_str())));
}

void selectEntry(HWND page, int index) {
    plat::SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_SETCURSEL, index, 0);
}

bool isGermanSpeaking(int languageCode) {
    return languageCode == 410 || languageCode == 430 || languageCode == 490;
}

// Classic installations (drive + "\Quilno\") on fixed and network drives; the one on C: is
// selected, else the first.
void addClassicCandidates(HWND page) {
    int onC = -1;
    int first = -1;
    for (const std::string& root : installableDriveRoots(true)) {
        std::string drive = root.substr(0, 2);
        std::string folder = drive + "\\" + kHomeName + "\\";
        if (!isInstallationFolder(folder, static_cast<int>(folder.size()))) continue;
        int index = addEntry(page, classicSourceLabel(drive, kHomeName));
        if (index < 0) continue;
        if (first < 0) first = index;
        if (drive[0] == 'C') onC = index;
    }
    if (onC >= 0)
        selectEntry(page, onC);
    else if (first >= 0)
        selectEntry(page, first);
}

// The modern installations of the register (only the one named on the command line for a
// modern target). One that opens the list is selected.
void addModernCandidates(HWND page) {
    InstallState& s = installState;
    const std::string wanted = trimmedText(s.targetArgument);
    const bool onlyWanted = s.targetGiven && s.switchModern;
    std::string home;
    bool modern = false;
    bool x64 = false;
    for (int position = 1; listInstallation(position, home, modern, x64); ++position) {
        if (!modern) continue;
        if (onlyWanted &&
            !(home.size() == wanted.size() &&
              sameTextIgnoringCase(home, wanted, static_cast<int>(wanted.size()))))
            continue;
        int index = addEntry(page, modernSourceLabel(home, x64));
        if (index == 0) {
            selectEntry(page, 0);
            s.listedIsModern = true;
        }
    }
}

// The folders of the selected installation, and what is installed there.
void applySelection(HWND page) {
    InstallState& s = installState;
    int index = selectedIndex(page);
    if (index == CB_ERR) {
        sourcePage.layoutUsable = false;
        return;
    }
    std::string label = listEntry(page, index);
    s.listedIsModern = !isClassicSourceLabel(label);
    sourcePage.layoutUsable = listedLayout(label);
    s.installedVersion = inspectInstallation();
    s.packageVersionCode = packageVersionCodeOf(s.versionNumber);
}

// The picked installation's folders can be collected from: absolute, as the layout gave
// them. (A refused layout leaves them empty.)
bool selectionUsable() {
    const InstallState& s = installState;
    return sourcePage.layoutUsable && isAbsoluteFolder(s.systemFolder) &&
           isAbsoluteFolder(s.commonFolder) && isAbsoluteFolder(s.localFolder);
}

// Tells why the selected installation is not taken: the page's hidden text `textId`, or the
// built-in text when the template carries none.
void refuseSelection(HWND page, int textId, const char* english, const char* german) {
    std::string text = dialogText(page, textId, static_cast<int>(limits::message));
    if (text.empty()) text = isGermanSpeaking(installState.languageCode) ? german : english;
    int index = selectedIndex(page);
    if (index != CB_ERR) text += "\r\n\r\n" + listEntry(page, index);
    const std::string& title = installState.windowTitle;
    messageBoxOwned(page, text, title.empty() ? kStartCaption : title,
                    MB_OK | MB_ICONEXCLAMATION);
    // Nobody picks another installation in a silent run: the page leads back, as Back does.
    if (installState.silent) plat::EndDialog(page, 0);
}

// Lets the page show that it is collecting before the copying holds the thread.
void showPendingMessages(HWND page) {
    plat::InvalidateRgn(page, nullptr, TRUE);
    plat::UpdateWindow(page);
    MSG message;
    while (plat::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the message loop that waits for it.
            plat::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        plat::TranslateMessage(&message);
        plat::DispatchMessageA(&message);
    }
}

void collect(HWND page) {
    InstallState& s = installState;
    // Nothing to collect: Next is disabled, so only a stray command gets here.
    if (selectedIndex(page) == CB_ERR) return;
    if (!selectionUsable()) {
        refuseSelection(page, IDC_MSG_SOURCE_FOLDER_INVALID, kUnusableFolderEnglish,
                        kUnusableFolderGerman);
        return;
    }
    sourcePage.collecting = true;
    s.targetFolder = s.collectFolder + "\\";
    s.machineFolder = s.commonFolder;
    enable(page, IDOK, false);
    enable(page, IDCANCEL, false);
    enable(page, IDC_SOURCE_LIST, false);
    plat::ShowWindow(plat::GetDlgItem(page, IDC_COLLECT_STATUS), SW_SHOW);
    showPendingMessages(page);
    if (!collectInstallation(s.systemFolder, s.commonFolder, s.localFolder, s.listedIsModern,
                             s.collectFolder + "\\",
                             plat::GetDlgItem(page, IDC_COLLECT_PROGRESS))) {
        // Going on would install without the user's data while he believes them transferred.
        sourcePage.collecting = false;
        plat::ShowWindow(plat::GetDlgItem(page, IDC_COLLECT_STATUS), SW_HIDE);
        plat::SendDlgItemMessageA(page, IDC_COLLECT_PROGRESS, PBM_SETPOS, 0, 0);
        enable(page, IDOK, true);
        enable(page, IDCANCEL, true);
        enable(page, IDC_SOURCE_LIST, true);
        refuseSelection(page, IDC_MSG_COLLECT_FAILED, kNotCollectedEnglish, kNotCollectedGerman);
        return;
    }
    plat::EndDialog(page, 1);
}

void startPage(HWND page) {
    InstallState& s = installState;
    sourcePage = SourcePage();
    if (s.educationVersion) {
        plat::EndDialog(page, 0);
        return;
    }
    if (!s.windowTitle.empty()) plat::SetWindowTextA(page, s.windowTitle.c_str());
    plat::SendDlgItemMessageA(page, IDC_COLLECT_PROGRESS, PBM_SETRANGE, 0,
                              MAKELPARAM(0, kProgressEnd));
    plat::SendDlgItemMessageA(page, IDC_COLLECT_PROGRESS, PBM_SETPOS, 0, 0);
    resolveProgramFilesFolder();
    resolveCollectFolder();
    plat::SetDlgItemTextA(page, IDC_COLLECT_FOLDER, s.collectFolder.c_str());
    s.homeName = kHomeName;

    plat::SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_RESETCONTENT, 0, 0);
    addClassicCandidates(page);
    publicBaseFolder();
    userBaseFolder();
    addModernCandidates(page);
    if (plat::SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_GETCOUNT, 0, 0) <= 0)
        enable(page, IDOK, false);

    if (selectedIndex(page) == CB_ERR)
        s.targetFolder = "  ";
    else
        applySelection(page);
    plat::SetClassLongA(page, GCL_HICON,
                        static_cast<LONG>(reinterpret_cast<LONG_PTR>(
                            plat::LoadIconA(s.instance, IDI_INSTALLER))));
    fitBanner(page);
    // The user picks the installation first.
    focusControl(page, IDC_SOURCE_LIST);
    // Nobody chooses in a silent run: the page collects from the entry it preselects, or,
    // with nothing to collect from, leads back.
    if (s.silent) {
        if (selectedIndex(page) == CB_ERR)
            plat::EndDialog(page, 0);
        else
            plat::PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
}

}  // namespace

INT_PTR CALLBACK updateSourcePageProc(HWND page, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            startPage(page);
            return FALSE;  // the page has set its focus
        case WM_COMMAND:
            // Input that was queued before the collection started is not acted on.
            if (sourcePage.collecting) return TRUE;
            switch (LOWORD(w)) {
                case IDOK:
                    collect(page);
                    return TRUE;
                case IDCANCEL:
                    plat::EndDialog(page, 0);
                    return TRUE;
                case IDC_HELP_BUTTON:
                    openInstallationHelp();
                    return TRUE;
                case IDC_SOURCE_LIST:
                    if (HIWORD(w) == CBN_SELCHANGE) applySelection(page);
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

INT_PTR showUpdateSourcePage() {
    if (installState.educationVersion) return 0;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    plat::InitCommonControlsEx(&controls);
    INT_PTR result = pageResult(plat::DialogBoxParamA(installState.instance, IDD_UPDATE_SOURCE,
                                                      nullptr, updateSourcePageProc, 0),
                                IDD_UPDATE_SOURCE);
    // A page that could not be shown leads back, as Back does.
    return result == 1 ? 1 : 0;
}
