// Drives the installer's real dialogs in-process: a hook on the test thread sees every page
// open (after its WM_INITDIALOG) and runs the action the test registered for that dialog id.
// The innermost driver acts. A page without an action is counted as unexpected and closed
// with Cancel, so that a test can never hang in a modal loop; every test runs inside a
// fallback driver that has no actions at all.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testenv {

struct OpenedPage {
    int id;
    std::string caption;
};

class PageDriver {
public:
    using Action = std::function<void(HWND page)>;

    PageDriver();
    ~PageDriver();
    PageDriver(const PageDriver&) = delete;
    PageDriver& operator=(const PageDriver&) = delete;

    // The action for every opening of the dialog (later calls replace it).
    void on(int dialogId, Action action);
    // An action for the next opening only; queued before the `on` action.
    void once(int dialogId, Action action);

    const std::vector<OpenedPage>& opened() const { return opened_; }
    int unexpected() const { return unexpected_; }
    // Unexpected pages of all drivers since the last reset.
    static int unexpectedTotal() { return unexpectedTotal_; }
    static void resetUnexpectedTotal() { unexpectedTotal_ = 0; }

    // Helpers for actions.
    static std::string text(HWND page, int controlId);
    static bool visible(HWND page, int controlId);
    static bool enabled(HWND page, int controlId);
    static std::string caption(HWND page);
    // Posts a button press (WM_COMMAND with the id), handled once the page runs its loop.
    static void press(HWND page, int controlId);
    // Runs `action` once the page runs its own message loop: Windows has shown the page and
    // put the keyboard focus where the page left it.
    static void whenShown(HWND page, Action action);
    // The id of the control that has the keyboard focus (of the combo box whose edit field
    // has it); 0 when no control of the page has it.
    static int focusedControl(HWND page);
    // The id of the push button drawn as the default button (BS_DEFPUSHBUTTON); 0 when none.
    static int defaultButton(HWND page);

private:
    static LRESULT CALLBACK hook(int code, WPARAM w, LPARAM l);
    static void CALLBACK timerFired(HWND page, UINT message, UINT_PTR id, DWORD time);
    static std::map<UINT_PTR, Action> shownActions_;
    void pageOpened(HWND page);

    std::map<int, Action> always_;
    std::map<int, std::vector<Action>> queued_;
    std::vector<OpenedPage> opened_;
    int unexpected_ = 0;
    PageDriver* outer_ = nullptr;
    static PageDriver* active_;
    static HHOOK hook_;
    static int unexpectedTotal_;
};

}  // namespace testenv
