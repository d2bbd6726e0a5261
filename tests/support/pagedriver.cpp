/*
 * Drivers form a stack: each constructor pushes itself on active_ and remembers the outer one. The
 * first driver installs a thread-wide WH_CALLWNDPROCRET hook that stays for the life of the
 * process. That hook hands each returned WM_INITDIALOG to the innermost driver, which runs a
 * queued action, then a standing one, or else counts the page and posts Cancel. The static helpers
 * read or press controls, and whenShown defers an action through a timer.
 */
#include "support/pagedriver.h"

#include "platform/platform.h"

namespace testenv {

PageDriver* PageDriver::active_ = nullptr;
HHOOK PageDriver::hook_ = nullptr;
int PageDriver::unexpectedTotal_ = 0;
std::map<UINT_PTR, PageDriver::Action> PageDriver::shownActions_;

// Drivers must end in reverse order of creation; the destructor restores outer_ only while this
// driver is still the innermost.
PageDriver::PageDriver() : outer_(active_) {
    active_ = this;
    // Only the first driver installs the hook, for the current thread only; later drivers reuse
    // it.
    if (!hook_)
        hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, &PageDriver::hook, nullptr,
                                  GetCurrentThreadId());
}

PageDriver::~PageDriver() {
    if (active_ == this) active_ = outer_;
}

void PageDriver::on(int dialogId, Action action) { always_[dialogId] = std::move(action); }

void PageDriver::once(int dialogId, Action action) {
    queued_[dialogId].push_back(std::move(action));
}

// WH_CALLWNDPROCRET runs after the dialog procedure returns, so the page's own WM_INITDIALOG setup
// is done before any action sees it. A negative code must be passed on untouched.
LRESULT CALLBACK PageDriver::hook(int code, WPARAM w, LPARAM l) {
    if (code >= 0 && active_) {
        const CWPRETSTRUCT* msg = reinterpret_cast<const CWPRETSTRUCT*>(l);
        if (msg->message == WM_INITDIALOG) active_->pageOpened(msg->hwnd);
    }
    return CallNextHookEx(nullptr, code, w, l);
}

void PageDriver::pageOpened(HWND page) {
    // The id comes from the platform layer rather than from the window handle.
    int id = plat::currentDialogId();
    opened_.push_back({id, caption(page)});
    auto q = queued_.find(id);
    // Queued actions run first, oldest first. Each is removed before it runs, so an action that
    // opens the same dialog again gets the next one in the queue.
    if (q != queued_.end() && !q->second.empty()) {
        Action action = std::move(q->second.front());
        q->second.erase(q->second.begin());
        action(page);
        return;
    }
    auto a = always_.find(id);
    if (a != always_.end()) {
        a->second(page);
        return;
    }
    ++unexpected_;
    ++unexpectedTotal_;
    // Cancel is posted, not sent, so it is handled once the page's message loop runs instead of
    // inside WM_INITDIALOG.
    press(page, IDCANCEL);
}

std::string PageDriver::text(HWND page, int controlId) {
    // Texts longer than 4095 characters are cut off.
    char buffer[4096] = {};
    GetDlgItemTextA(page, controlId, buffer, sizeof buffer);
    return buffer;
}

bool PageDriver::visible(HWND page, int controlId) {
    HWND control = GetDlgItem(page, controlId);
    // Tests the control's own WS_VISIBLE bit, so a control counts as visible even while its page
    // is hidden.
    return control && (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE);
}

bool PageDriver::enabled(HWND page, int controlId) {
    HWND control = GetDlgItem(page, controlId);
    return control && IsWindowEnabled(control);
}

std::string PageDriver::caption(HWND page) {
    char buffer[512] = {};
    GetWindowTextA(page, buffer, sizeof buffer);
    return buffer;
}

void PageDriver::press(HWND page, int controlId) {
    // lParam carries the control's handle, as a real click does; it is null when the page has no
    // such control.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(controlId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, controlId)));
}

void PageDriver::whenShown(HWND page, Action action) {
    // Ids start at 0x5101 and grow with each call across all pages, so pending actions never share
    // a key.
    static UINT_PTR nextId = 0x5100;
    UINT_PTR id = ++nextId;
    shownActions_[id] = std::move(action);
    // WM_TIMER is dispatched only by a running message loop, so the action waits until the page is
    // shown and pumping.
    SetTimer(page, id, 1, &PageDriver::timerFired);
}

void CALLBACK PageDriver::timerFired(HWND page, UINT, UINT_PTR id, DWORD) {
    // Killed first so the timer fires once; the entry is erased before the action runs, so the
    // action may register new ones.
    KillTimer(page, id);
    auto it = shownActions_.find(id);
    if (it == shownActions_.end()) return;
    Action action = std::move(it->second);
    shownActions_.erase(it);
    action(page);
}

int PageDriver::focusedControl(HWND page) {
    HWND focus = GetFocus();
    if (!focus || (focus != page && !IsChild(page, focus))) {
        // A window of a test running beside this one may have taken the activation: the page
        // gets it back and, as a dialog does, puts the focus where it had it.
        SetActiveWindow(page);
        focus = GetFocus();
    }
    // The edit field of a combo box is a child of the combo box.
    while (focus && GetParent(focus) != page) {
        focus = GetParent(focus);
        if (focus == page || !IsChild(page, focus)) return 0;
    }
    return focus ? GetDlgCtrlID(focus) : 0;
}

int PageDriver::defaultButton(HWND page) {
    // Only direct children are searched, in z-order, and the first default push button wins.
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[16] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Button") == 0 &&
            (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return GetDlgCtrlID(child);
    }
    return 0;
}

}  // namespace testenv
