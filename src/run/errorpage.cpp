#include "run/errorpage.h"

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

int showErrorPage(HWND owner, int form) {
    return static_cast<int>(
        plat::DialogBoxParamA(installState.instance, IDD_ERROR, owner, errorPageProc, form));
}
