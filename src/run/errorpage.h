// The error page (dialog 113): a short notice that the package is damaged (form 1, OK only)
// or that copying failed (form 2, OK and Cancel).
#pragma once

#include <windows.h>

enum ErrorPageForm { kPackageError = 1, kCopyError = 2 };

INT_PTR CALLBACK errorPageProc(HWND dialog, UINT message, WPARAM w, LPARAM l);

// Shows the page modally; 1 for OK, 2 for Cancel.
int showErrorPage(HWND owner, int form);
