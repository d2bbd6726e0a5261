#include "run/network.h"

#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/texts.h"
#include "integration/launcher.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "target/browse.h"
#include "target/layout.h"

#include <string>
#include <vector>

namespace {

// The controls of one data group of dialog 130, in the order of NetworkGroup. A group checked
// for the first time takes over the drive of its preset group's list (0: none).
struct GroupControls {
    int check;
    int drives;
    int noCopy;
    int presetDrives;
};

const GroupControls kGroupControls[kNetworkGroupCount] = {
    {IDC_GROUP_MEASUREMENT, IDC_DRIVE_MEASUREMENT, IDC_NOCOPY_MEASUREMENT, 0},
    {IDC_GROUP_SHAPES, IDC_DRIVE_SHAPES, IDC_NOCOPY_SHAPES, IDC_DRIVE_MEASUREMENT},
    {IDC_GROUP_BLOCKS, IDC_DRIVE_BLOCKS, IDC_NOCOPY_BLOCKS, IDC_DRIVE_MEASUREMENT},
    {IDC_GROUP_TEXTS, IDC_DRIVE_TEXTS, IDC_NOCOPY_TEXTS, IDC_DRIVE_BLOCKS},
    {IDC_GROUP_PLOTTER, IDC_DRIVE_PLOTTER, IDC_NOCOPY_PLOTTER, IDC_DRIVE_TEXTS},
    {IDC_GROUP_SYMBOLS, IDC_DRIVE_SYMBOLS, IDC_NOCOPY_SYMBOLS, IDC_DRIVE_TEXTS},
};


// Shown when the template carries no text of its own.
constexpr const char kInvalidFolderFallback[] =
    "The folder for the common files is not a valid folder.";

// The fixed-pitch font of the drive lists; it lives as long as dialog 130.
HFONT driveListFont = nullptr;

bool checked(HWND dialog, int id) { return (plat::IsDlgButtonChecked(dialog, id) & 1) != 0; }

void enable(HWND dialog, int id, bool on) {
    plat::EnableWindow(plat::GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

int selectedIndex(HWND dialog, int comboId) {
    return static_cast<int>(plat::SendDlgItemMessageA(dialog, comboId, CB_GETCURSEL, 0, 0));
}

std::string listEntry(HWND dialog, int comboId, int index) {
    LRESULT length = plat::SendDlgItemMessageA(dialog, comboId, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length < 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    plat::SendDlgItemMessageA(dialog, comboId, CB_GETLBTEXT, index,
                              reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

// Labels "  [ N: ] " of the fixed and network drives that may receive data.
std::vector<std::string> offeredDriveLabels() {
    std::vector<std::string> labels;
    for (const std::string& root : installableDriveRoots(false))
        labels.push_back(classicDriveLabel(root.substr(0, 2)));
    return labels;
}

// A group box clicked (or, at the start, a stored group): its list and no-copy box follow the
// box. A group checked for the first time takes over its preset group's drive.
void groupClicked(HWND dialog, int group) {
    const GroupControls& c = kGroupControls[group];
    bool on = checked(dialog, c.check);
    enable(dialog, c.drives, on);
    enable(dialog, c.noCopy, on);
    if (on && !installState.groups[group].onOtherDrive && c.presetDrives != 0) {
        int preset = selectedIndex(dialog, c.presetDrives);
        if (preset != CB_ERR)
            plat::SendDlgItemMessageA(dialog, c.drives, CB_SETCURSEL, preset, 0);
    }
}

void startNetworkDialog(HWND dialog) {
    InstallState& s = installState;
    driveListFont = plat::CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                      DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier");
    for (const GroupControls& c : kGroupControls) {
        plat::SendDlgItemMessageA(dialog, c.drives, CB_RESETCONTENT, 0, 0);
        if (driveListFont)
            plat::SendDlgItemMessageA(dialog, c.drives, WM_SETFONT,
                                      reinterpret_cast<WPARAM>(driveListFont), FALSE);
    }
    for (int g = 0; g < kNetworkGroupCount; ++g) {
        if (s.groups[g].onOtherDrive) plat::CheckDlgButton(dialog, kGroupControls[g].check, BST_CHECKED);
        if (s.groups[g].noCopy) plat::CheckDlgButton(dialog, kGroupControls[g].noCopy, BST_CHECKED);
    }
    for (const std::string& label : offeredDriveLabels()) {
        std::string drive = driveOfClassicDriveLabel(label);
        for (int g = 0; g < kNetworkGroupCount; ++g) {
            int combo = kGroupControls[g].drives;
            LRESULT index = plat::SendDlgItemMessageA(dialog, combo, CB_ADDSTRING, 0,
                                                      reinterpret_cast<LPARAM>(label.c_str()));
            if (index >= 0 && s.groups[g].drive.size() == 2 &&
                sameTextIgnoringCase(drive, s.groups[g].drive, 2))
                plat::SendDlgItemMessageA(dialog, combo, CB_SETCURSEL, index, 0);
        }
    }
    for (int g = 0; g < kNetworkGroupCount; ++g)
        if (s.groups[g].onOtherDrive) groupClicked(dialog, g);
}

// Checked groups with a drive are written: a checked group without a selection (no drive
// to offer) keeps the placement it had. An unchecked group is no longer on another drive, and
// its "Do not copy files" no longer applies (its drive is kept for a later visit).
void closeNetworkDialog(HWND dialog) {
    InstallState& s = installState;
    for (int g = 0; g < kNetworkGroupCount; ++g) {
        const GroupControls& c = kGroupControls[g];
        if (!checked(dialog, c.check)) {
            s.groups[g].onOtherDrive = false;
            continue;
        }
        int index = selectedIndex(dialog, c.drives);
        if (index == CB_ERR) continue;
        std::string drive = driveOfClassicDriveLabel(listEntry(dialog, c.drives, index));
        if (drive.size() != 2) continue;
        s.groups[g].onOtherDrive = true;
        s.groups[g].drive = drive;
    }
    for (int g = 0; g < kNetworkGroupCount; ++g)
        s.groups[g].noCopy =
            checked(dialog, kGroupControls[g].check) && checked(dialog, kGroupControls[g].noCopy);
    plat::EndDialog(dialog, 0);
}

// ---- Dialog 140 ----

void enableCommonControls(HWND dialog, bool on) {
    enable(dialog, IDC_COMMON_FOLDER, on);
    enable(dialog, IDC_COMMON_FIND, on);
    enable(dialog, IDC_COMMON_NOCOPY, on);
}

void startCommonFilesDialog(HWND dialog) {
    const InstallState& s = installState;
    if (s.commonElsewhere) {
        enableCommonControls(dialog, true);
        plat::SetDlgItemTextA(dialog, IDC_COMMON_FOLDER, s.commonFolderChoice.c_str());
        plat::CheckDlgButton(dialog, IDC_COMMON_ELSEWHERE, BST_CHECKED);
    } else {
        plat::SetDlgItemTextA(dialog, IDC_COMMON_FOLDER, s.commonFolder.c_str());
    }
    if (s.commonNoCopy) plat::CheckDlgButton(dialog, IDC_COMMON_NOCOPY, BST_CHECKED);
}

void findCommonFolder(HWND dialog) {
    std::string folder =
        dialogText(dialog, IDC_COMMON_FOLDER, static_cast<int>(limits::workBuffer));
    if (browseForFolder(dialog, folder, kBrowseFolderTitle, false))
        plat::SetDlgItemTextA(dialog, IDC_COMMON_FOLDER, folder.c_str());
}

// Tells the user that the typed folder cannot be used and leaves the field ready to be
// corrected.
void refuseCommonFolder(HWND dialog, const std::string& typed) {
    std::string text =
        dialogText(dialog, IDC_MSG_COMMON_FOLDER_INVALID, static_cast<int>(limits::message));
    if (text.empty()) text = kInvalidFolderFallback;
    if (!typed.empty()) text += "\r\n\r\n" + typed.substr(0, limits::path);
    const std::string& title = installState.windowTitle;
    messageBoxOwned(dialog, text, title.empty() ? kStartCaption : title,
                    MB_OK | MB_ICONEXCLAMATION);
    HWND field = plat::GetDlgItem(dialog, IDC_COMMON_FOLDER);
    plat::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
}

// A placement the layout would not take is never stored: the dialog stays open until the
// folder is usable or the box is cleared. Cleared, the text is kept for a later visit.
void closeCommonFilesDialog(HWND dialog) {
    InstallState& s = installState;
    bool elsewhere = checked(dialog, IDC_COMMON_ELSEWHERE);
    std::string typed;
    if (elsewhere) {
        typed = dialogText(dialog, IDC_COMMON_FOLDER, static_cast<int>(limits::workBuffer));
        if (commonFolderOfChoice(typed).empty()) {
            refuseCommonFolder(dialog, typed);
            return;
        }
        typed = commonFolderChoiceText(typed);
    } else {
        typed = dialogText(dialog, IDC_COMMON_FOLDER, static_cast<int>(limits::path) + 1);
    }
    s.commonElsewhere = elsewhere;
    // "They already exist" speaks of the other folder; without one, the copy would leave the
    // common files out altogether.
    s.commonNoCopy = elsewhere && checked(dialog, IDC_COMMON_NOCOPY);
    s.commonFolderChoice = typed;
    plat::EndDialog(dialog, 0);
}

}  // namespace

INT_PTR CALLBACK networkDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            startNetworkDialog(dialog);
            return TRUE;
        case WM_COMMAND: {
            int id = LOWORD(w);
            if (id == IDOK || id == IDCANCEL) {
                closeNetworkDialog(dialog);
                return TRUE;
            }
            if (id == IDC_HELP_BUTTON) {
                openInstallationHelp();
                return TRUE;
            }
            for (int g = 0; g < kNetworkGroupCount; ++g)
                if (id == kGroupControls[g].check && HIWORD(w) == BN_CLICKED) {
                    groupClicked(dialog, g);
                    return TRUE;
                }
            break;
        }
        case WM_DESTROY:
            if (driveListFont) plat::DeleteObject(driveListFont);
            driveListFont = nullptr;
            break;
    }
    return FALSE;
}

INT_PTR CALLBACK commonFilesDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            startCommonFilesDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                case IDCANCEL:
                    closeCommonFilesDialog(dialog);
                    return TRUE;
                case IDC_COMMON_ELSEWHERE:
                    if (HIWORD(w) == BN_CLICKED)
                        enableCommonControls(dialog, checked(dialog, IDC_COMMON_ELSEWHERE));
                    return TRUE;
                case IDC_COMMON_FIND:
                    findCommonFolder(dialog);
                    return TRUE;
                case IDC_HELP_BUTTON:
                    openInstallationHelp();
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

int showNetworkDialog(HWND owner) {
    if (installState.modernPaths)
        plat::DialogBoxParamA(installState.instance, IDD_NETWORK_MODERN, owner,
                              commonFilesDialogProc, 0);
    else
        plat::DialogBoxParamA(installState.instance, IDD_NETWORK, owner, networkDialogProc, 0);
    return 0;
}
