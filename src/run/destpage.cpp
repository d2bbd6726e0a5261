#include "run/destpage.h"

#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/texts.h"
#include "integration/launcher.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/network.h"
#include "run/pages.h"
#include "run/spacecheck.h"
#include "target/inspection.h"
#include "target/layout.h"
#include "target/register.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kTextCapacity = static_cast<int>(limits::workBuffer);
constexpr int kTitleCapacity = 256;
constexpr int kEditableListExtraHeight = 200;  // the typed-name list drops down this far
constexpr int kButtonGapDialogUnits = 4;       // between the narrowed list and the button

constexpr const char kHomeClassic[] = "Quilno";
constexpr const char kHomeEducation[] = "QuilnoE";
constexpr const char kClassicDefaultDrive[] = "C:";
constexpr const char kWriteProbe[] = "\\~tmp";

// Shown when the template carries no text of its own.
constexpr const char kVersionFallback[] =
    "!Attention: Update package does not fit to current QUILNO version in target folder!";
constexpr const char kVersionFallbackCaption[] = "QUILNO - Version does not fit";
constexpr const char kVersionCaptionTail[] = " - Version";
constexpr const char kAdminFallback[] =
    "Attention: Install was not used with administrative rights! Please run this program "
    "again with right-click -> \"Run as Adminsitrator\" or use other installation target.";
constexpr const char kAdminFallbackCaption[] = "QUILNO - Admin rights missing";
constexpr const char kAdminCaptionTail[] = " - Administrator";
constexpr const char kUnusableFallback[] =
    "This name is not a usable installation folder. Please choose another name.";
constexpr const char kUnusableFallbackCaption[] = "QUILNO";
constexpr const char kNoSpaceFallback[] =
    "Not enough free space on drive #: for the installation: #N MB are needed, #F MB are free. "
    "Please free some space or choose another destination.";

// The fixed-pitch font of the drive list; it lives as long as the page.
HFONT pageFont = nullptr;
// The last layout gave a target that Next may create and write to.
bool targetUsable = false;

std::string windowText(HWND window) {
    char buffer[kTitleCapacity + 1] = {};
    int n = plat::GetWindowTextA(window, buffer, kTitleCapacity);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string listEntry(HWND page, int index) {
    LRESULT length =
        plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length < 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_GETLBTEXT, index,
                              reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

std::string selectedEntry(HWND page) {
    LRESULT index = plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? std::string() : listEntry(page, static_cast<int>(index));
}

// A rectangle of a control in the page's client coordinates.
RECT controlRect(HWND page, HWND control) {
    RECT r{};
    plat::GetWindowRect(control, &r);
    plat::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// ---- Candidate targets ---------------------------------------------------------------------

// Labels of the fixed and network drives that may receive a classic installation.
std::vector<std::string> classicEntries(bool update) {
    const InstallState& s = installState;
    std::vector<std::string> labels;
    for (const std::string& root : installableDriveRoots(true)) {
        std::string drive = root.substr(0, 2);
        if (update) {
            std::string folder = drive + "\\" + s.homeName + "\\";
            if (!isInstallationFolder(folder, static_cast<int>(folder.size()))) continue;
        }
        labels.push_back(classicDriveLabel(drive));
    }
    return labels;
}

// Labels of the registered modern installations; with a /t: name only the one of that name.
std::vector<std::string> registeredEntries() {
    const InstallState& s = installState;
    bool filtered = s.targetGiven && s.switchModern;
    std::string wanted = trimmedText(s.targetArgument);
    std::vector<std::string> labels;
    for (int position = 1;; ++position) {
        std::string home;
        bool modern = false, x64 = false;
        if (!listInstallation(position, home, modern, x64)) break;
        if (!modern) continue;
        if (filtered &&
            (home.size() != wanted.size() ||
             !sameTextIgnoringCase(home, wanted, static_cast<int>(wanted.size()))))
            continue;
        labels.push_back(registeredModernLabel(home, x64));
    }
    return labels;
}

// ---- Controls ------------------------------------------------------------------------------

// A new modern installation may be given any folder name: the drop-down list becomes a
// combo box with an edit field, in the same place, tab position and font. When that fails
// the list stays, and the suggested names can still be picked.
void makeListEditable(HWND page) {
    HWND old = plat::GetDlgItem(page, IDC_TARGET_LIST);
    if (!old) return;
    RECT r = controlRect(page, old);
    WPARAM font = static_cast<WPARAM>(plat::SendMessageA(old, WM_GETFONT, 0, 0));
    HWND before = plat::GetWindow(old, GW_HWNDPREV);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL;
    HWND combo = plat::CreateWindowExA(
        static_cast<DWORD>(plat::GetWindowLongA(old, GWL_EXSTYLE)), "COMBOBOX", "", style,
        r.left, r.top, r.right - r.left, r.bottom - r.top + kEditableListExtraHeight, page,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TARGET_LIST)), installState.instance,
        nullptr);
    if (!combo) return;
    plat::DestroyWindow(old);
    plat::SetWindowPos(combo, before ? before : HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    plat::SendMessageA(combo, WM_SETFONT, font, FALSE);
}

// The list ends a few dialog units before the network button, whatever width the button has
// in the page's language.
void narrowListToButton(HWND page) {
    HWND list = plat::GetDlgItem(page, IDC_TARGET_LIST);
    HWND button = plat::GetDlgItem(page, IDC_NETWORK_BUTTON);
    if (!list || !button) return;
    RECT l = controlRect(page, list);
    RECT b = controlRect(page, button);
    if (l.bottom <= b.top || b.bottom <= l.top) return;  // not side by side
    RECT gap = {0, 0, kButtonGapDialogUnits, 0};
    plat::MapDialogRect(page, &gap);
    int width = b.left - gap.right - l.left;
    if (width <= 0 || width >= l.right - l.left) return;
    // Given its closed height, a combo box keeps the size of its dropped-down list.
    plat::SetWindowPos(list, nullptr, 0, 0, width, l.bottom - l.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Layout and inspection -----------------------------------------------------------------

// The inspection of the target; for an installation of the other program variant, of the
// folder it is moved from.
int inspectTarget() {
    InstallState& s = installState;
    if (!s.movedFromOtherVariant) return inspectInstallation();
    std::string own = s.systemFolder;
    s.systemFolder = withBackslash(s.previousSystemFolder);
    int version = inspectInstallation();
    s.systemFolder = own;
    return version;
}

std::string unusableText(HWND page) {
    std::string text = dialogText(page, IDC_MSG_TARGET_UNUSABLE, kTextCapacity);
    return text.empty() ? std::string(kUnusableFallback) : text;
}

// After a layout: the path field, the inspection and the package's version code.
void showLayout(HWND page, bool usable) {
    InstallState& s = installState;
    s.packageVersionCode = packageVersionCodeOf(s.versionNumber);
    targetUsable = usable && isAbsoluteFolder(s.targetFolder);
    if (!targetUsable) {
        s.installedVersion = -1;
        plat::SetDlgItemTextA(page, IDC_TARGET_PATH, unusableText(page).c_str());
        return;
    }
    plat::SetDlgItemTextA(page, IDC_TARGET_PATH, s.targetFolder.c_str());
    s.installedVersion = inspectTarget();
}

void layoutFromEntry(HWND page, const std::string& text) {
    const InstallState& s = installState;
    // An update offers the registered installations; otherwise the entries are folder names.
    const bool updateList = s.updatePackage || s.updateType;
    if (s.modernPaths)
        showLayout(page, modernLayout(text, updateList ? TargetName::updateEntry
                                                       : TargetName::typed));
    else
        showLayout(page, classicLayout(driveOfClassicDriveLabel(text)));
}

// ---- The choice made before ---------------------------------------------------------------

// The page is shown again after Back, after a cancelled first confirmation or a refused
// folder: it shows what the user chose when he left it (an entry of the list, or a typed
// folder name), as long as the mode is still the one he chose it in.
void showChoiceMadeBefore(HWND page, size_t& selected) {
    const InstallState& s = installState;
    if (s.destinationChoice.empty() || s.destinationChoiceModern != s.modernPaths) return;
    LRESULT index = plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_FINDSTRINGEXACT,
                                              static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(s.destinationChoice.c_str()));
    if (index != CB_ERR) {
        selected = static_cast<size_t>(index);
        plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_SETCURSEL, selected, 0);
        return;
    }
    // Only the list of a new modern installation takes a typed name.
    HWND list = plat::GetDlgItem(page, IDC_TARGET_LIST);
    if (list && (plat::GetWindowLongA(list, GWL_STYLE) & 3) == CBS_DROPDOWN)
        plat::SetDlgItemTextA(page, IDC_TARGET_LIST, s.destinationChoice.c_str());
}

void keepChoice(HWND page) {
    InstallState& s = installState;
    s.destinationChoice = dialogText(page, IDC_TARGET_LIST, kTextCapacity);
    s.destinationChoiceModern = s.modernPaths;
}

// ---- Start ---------------------------------------------------------------------------------

void startPage(HWND page) {
    InstallState& s = installState;
    plat::SetWindowTextA(page, s.windowTitle.c_str());
    s.movedFromOtherVariant = false;
    targetUsable = false;
    pageFont = plat::CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 FIXED_PITCH | FF_MODERN, "Courier");
    bool update = s.updatePackage || s.updateType;

    std::vector<std::string> entries;
    size_t selected = 0;
    if (s.modernPaths) {
        if (!s.updateType) makeListEditable(page);
        publicBaseFolder();
        userBaseFolder();
        if (update)
            entries = registeredEntries();
        else if (s.targetGiven && s.switchModern)
            entries.push_back(trimmedText(s.targetArgument));
        else
            entries = suggestedFolderNames(s.versionText);
    } else {
        s.homeName = s.educationVersion ? kHomeEducation : kHomeClassic;
        if (pageFont)
            plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, WM_SETFONT,
                                      reinterpret_cast<WPARAM>(pageFont), FALSE);
        entries = classicEntries(update);
        for (size_t i = 0; i < entries.size(); ++i)
            if (driveOfClassicDriveLabel(entries[i]) == kClassicDefaultDrive) selected = i;
    }

    plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries)
        plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(entry.c_str()));
    if (!entries.empty())
        plat::SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_SETCURSEL, selected, 0);
    showChoiceMadeBefore(page, selected);

    if (s.updateType && entries.empty()) plat::EnableWindow(plat::GetDlgItem(page, IDOK), FALSE);

    if (s.updateType || s.addOnPackage || s.educationVersion)
        plat::ShowWindow(plat::GetDlgItem(page, IDC_NETWORK_BUTTON), SW_HIDE);
    else
        narrowListToButton(page);

    if (s.modernPaths) {
        resolveProgramFilesFolder();
        std::string name = dialogText(page, IDC_TARGET_LIST, kTextCapacity);
        if (name.empty()) name = selectedEntry(page);
        if (!name.empty()) {
            layoutFromEntry(page, name);
        } else {
            // Nothing to offer (an update without a registered installation): no target.
            s.targetFolder.clear();
            s.installedVersion = -1;
            s.packageVersionCode = packageVersionCodeOf(s.versionNumber);
        }
    } else if (!entries.empty()) {
        layoutFromEntry(page, entries[selected]);
    } else {
        s.targetFolder = "  ";
        plat::SetDlgItemTextA(page, IDC_TARGET_PATH, s.targetFolder.c_str());
        s.installedVersion = -1;
        s.packageVersionCode = packageVersionCodeOf(s.versionNumber);
    }

    HICON icon = plat::LoadIconA(s.instance, IDI_INSTALLER);
    if (icon)
        plat::SetClassLongA(page, GCL_HICON,
                            static_cast<LONG>(reinterpret_cast<LONG_PTR>(icon)));
    s.registerAssociations = !(s.addOnPackage || s.updateType);

    fitBanner(page);
    focusControl(page, IDC_TARGET_LIST);

    // Nobody chooses in a silent run: the page goes on with the entry it preselects (or, with
    // none to offer, refuses and ends the run).
    if (s.silent) plat::PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// ---- Next ----------------------------------------------------------------------------------

void focusList(HWND page) {
    HWND list = plat::GetDlgItem(page, IDC_TARGET_LIST);
    if (list) plat::SendMessageA(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
}

// A refusal at Next: a box for the user, who then picks another target; in a silent run, where
// nobody would answer the box, a line of the install log and the end of the page.
void refuse(HWND page, const std::string& caption, UINT style) {
    InstallState& s = installState;
    if (s.silent) {
        std::string line = s.workText + " " + s.targetFolder;
        for (char& c : line)
            if (c == '\r' || c == '\n') c = ' ';
        writeLogLine(line);
        s.errorsLogged = true;
        plat::EndDialog(page, kDestinationRefused);
        return;
    }
    messageBox(page, s.workText, caption, style);
}

void refuseUnusableTarget(HWND page) {
    InstallState& s = installState;
    s.workText = unusableText(page);
    std::string title = windowText(page);
    refuse(page, title.empty() ? kUnusableFallbackCaption : title, MB_OK | MB_ICONEXCLAMATION);
    focusList(page);
}

// True when the package fits the installation, or the user goes on all the same.
bool versionAccepted(HWND page) {
    InstallState& s = installState;
    std::string code = versionMismatchCode(s.packageVersionCode, s.installedVersion);
    if (code.empty()) return true;
    std::string text = dialogText(page, IDC_MSG_VERSION_MISMATCH, kTextCapacity);
    if (text.empty()) text = kVersionFallback;
    s.workText = text + '\r' + code;
    std::string title = windowText(page);
    std::string caption = title.empty() ? kVersionFallbackCaption : title + kVersionCaptionTail;
    if (s.silent) {
        // Cancel is the question's default: an unattended run does not install over a
        // version the package does not fit.
        refuse(page, caption, MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2);
        return false;
    }
    return messageBox(page, s.workText, caption, MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2) ==
           IDOK;
}

// Opens (creating it when missing) a file in the target for writing. A file of that name
// that was there already is the user's and stays.
bool targetWritable() {
    std::string probe = installState.targetFolder + kWriteProbe;
    bool existed = pathExists(probe);
    HANDLE file = plat::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    plat::CloseHandle(file);
    if (!existed) plat::DeleteFileA(probe.c_str());
    return true;
}

void refuseUnwritableTarget(HWND page) {
    InstallState& s = installState;
    std::string text = dialogText(page, IDC_MSG_NO_ADMIN, kTextCapacity);
    s.workText = text.empty() ? std::string(kAdminFallback) : text;
    std::string title = windowText(page);
    std::string caption = title.empty() ? kAdminFallbackCaption : title + kAdminCaptionTail;
    refuse(page, caption, MB_OK | MB_ICONERROR);
}

// Too little space for the package on the destination's drive: found before anything is
// written, not in the middle of replacing an installation.
bool spaceRefused(HWND page) {
    InstallState& s = installState;
    SpaceShortage shortage;
    if (!destinationTooSmall(shortage)) return false;
    std::string text = dialogText(page, IDC_MSG_NO_SPACE, kTextCapacity);
    s.workText = shortageText(text.empty() ? std::string(kNoSpaceFallback) : text, shortage);
    std::string title = windowText(page);
    refuse(page, title.empty() ? kUnusableFallbackCaption : title, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void nextPressed(HWND page) {
    InstallState& s = installState;
    // An empty or relative target would create folders and test writing in the current
    // folder instead.
    if (!targetUsable || !isAbsoluteFolder(s.targetFolder)) {
        refuseUnusableTarget(page);
        return;
    }
    if (s.updatePackage && !versionAccepted(page)) return;
    if (spaceRefused(page)) return;
    createPathBelow(s.targetFolder, s.modernPaths ? 1 : 0);
    if (!targetWritable()) {
        refuseUnwritableTarget(page);
        return;
    }
    keepChoice(page);
    plat::EndDialog(page, 1);
}

void listNotified(HWND page, int notification) {
    if (notification == CBN_SELCHANGE) {
        std::string entry = selectedEntry(page);
        if (!entry.empty()) layoutFromEntry(page, entry);
    } else if (notification == CBN_EDITCHANGE && installState.modernPaths) {
        showLayout(page, modernLayout(dialogText(page, IDC_TARGET_LIST, kTextCapacity),
                                      TargetName::typed));
    }
}

}  // namespace

int packageVersionCodeOf(float versionNumber) {
    return static_cast<int>(std::lround(static_cast<double>(versionNumber) * 100.0));
}

std::string versionMismatchCode(int packageCode, int installedCode) {
    struct Row {
        int packageFrom, packageTo, installedFrom, installedTo;
        const char* code;
    };
    static const Row kRows[] = {
        {1200, 1209, 1200, 1229, "u=120x, e<>120x"},
        {1230, 1231, 1230, 1231, "u=1230, e<>1230"},
        {1100, 1141, 1100, 1140, "u=11xx, e<>11xx"},
        {2300, 2399, 2300, 2399, "u=23xx, e<>23xx"},
    };
    for (const Row& row : kRows) {
        if (packageCode < row.packageFrom || packageCode > row.packageTo) continue;
        if (installedCode >= row.installedFrom && installedCode <= row.installedTo) return {};
        return row.code;
    }
    return {};
}

INT_PTR CALLBACK destinationPageProc(HWND page, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            startPage(page);
            return FALSE;  // the page has set its focus
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    nextPressed(page);
                    return TRUE;
                case IDCANCEL:
                    keepChoice(page);
                    plat::EndDialog(page, 0);
                    return TRUE;
                case IDC_TARGET_LIST:
                    listNotified(page, HIWORD(w));
                    return TRUE;
                case IDC_NETWORK_BUTTON:
                    showNetworkDialog(page);
                    return TRUE;
                case IDC_HELP_BUTTON:
                    openInstallationHelp();
                    return TRUE;
            }
            break;
        case WM_DESTROY:
            if (pageFont) plat::DeleteObject(pageFont);
            pageFont = nullptr;
            break;
    }
    return FALSE;
}

INT_PTR showDestinationPage() {
    return pageResult(plat::DialogBoxParamA(installState.instance, IDD_DESTINATION, nullptr,
                                            destinationPageProc, 0),
                      IDD_DESTINATION);
}
