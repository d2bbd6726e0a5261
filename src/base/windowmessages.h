// Keeping the installer's windows alive on its one thread: while it copies, collects or waits
// for a program it started, the messages of its windows (paints, the progress bar, a button)
// are served, so that Windows never shows a half-drawn page marked "Not responding". Which
// input a page accepts meanwhile is the page's own business (the pages disable what must not
// start a second action).
#pragma once

#include <windows.h>

// Serves every window message that is waiting. A WM_QUIT is put back for the loop that waits
// for it, and ends the serving (false).
bool servePendingMessages();

// Waits until `object` is signalled or `milliseconds` have passed (INFINITE: no limit),
// serving window messages as they arrive. WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT, or
// WAIT_FAILED (an unusable handle; nothing was waited for then).
DWORD waitServingMessages(HANDLE object, DWORD milliseconds);
