#include "run/errorpage.h"

#include "base/installlog.h"
#include "base/messages.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"

INT_PTR CALLBACK errorPageProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_INITDIALOG:
            // A damaged package is found before the window title exists; the page then
            // carries the caption of the other start-up messages.
            plat::SetWindowTextA(dialog, installState.windowTitle.empty()
                                             ? kStartCaption
                                             : installState.windowTitle.c_str());
            if (l == kPackageError) {
                plat::ShowWindow(plat::GetDlgItem(dialog, IDC_ERROR_COPY), SW_HIDE);
                plat::ShowWindow(plat::GetDlgItem(dialog, IDCANCEL), SW_HIDE);
            } else {
                plat::ShowWindow(plat::GetDlgItem(dialog, IDC_ERROR_PACKAGE), SW_HIDE);
            }
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    plat::EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL:
                    plat::EndDialog(dialog, 2);
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

namespace {

constexpr const char* kPackageErrorText =
    "The installation package is possibly not complete or corrupted.";
constexpr const char* kCopyErrorText =
    "An error occured during the copying process. There may be read-only or open files on the "
    "destination drive or you have do not have write permission on the network. Also, check "
    "disks for possible errors. Click OK to continue installation.";

}  // namespace

int showErrorPage(HWND owner, int form) {
    // Nobody answers the page in a silent run: its text goes to the log, and OK, its default
    // (go on after a copy error), is taken.
    if (installState.silent) {
        writeNoticeLine(form == kPackageError ? kPackageErrorText : kCopyErrorText);
        return 1;
    }
    return static_cast<int>(
        plat::DialogBoxParamA(installState.instance, IDD_ERROR, owner, errorPageProc, form));
}
