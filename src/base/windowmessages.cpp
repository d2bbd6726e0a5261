#include "base/windowmessages.h"

#include "platform/platform.h"

bool servePendingMessages() {
    MSG message;
    while (plat::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            plat::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        plat::TranslateMessage(&message);
        plat::DispatchMessageA(&message);
    }
    return true;
}

DWORD waitServingMessages(HANDLE object, DWORD milliseconds) {
    DWORD start = plat::GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            DWORD spent = plat::GetTickCount() - start;
            left = spent >= milliseconds ? 0 : milliseconds - spent;
        }
        DWORD result = plat::MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1) return result;
        // With the quit message back in the queue every wait would wake at once: the rest of
        // the time is waited for without serving.
        if (!servePendingMessages()) return plat::WaitForSingleObject(object, left);
        // A message can arrive with the limit just reached: the object gets its last look.
        if (left == 0) return plat::WaitForSingleObject(object, 0);
    }
}
