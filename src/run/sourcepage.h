// The update-source page (dialog 144): for a new installation with data transfer the user
// picks the earlier installation whose data are carried over, and on Next the page has that
// installation collected into the collection folder (settings/collect.h), with progress on
// the page.
//
// The list offers classic installations found on the fixed and network drives
// ("<classic> D:\QUILNO") and the modern installations of the register
// ("<program 64b> Quilno"). Every selection sets the folders of the picked installation and
// inspects it (installedVersion). An installation whose folders the layout refuses (a
// registered name that is no usable folder) is never collected: Next tells the user and the
// page stays open.
#pragma once

#include <windows.h>

INT_PTR CALLBACK updateSourcePageProc(HWND page, UINT message, WPARAM w, LPARAM l);

// Shows the page, modal and without owner: 1 after Next (the collection has run), 0 after
// Back. The education version never shows it and gets 0 at once.
INT_PTR showUpdateSourcePage();
