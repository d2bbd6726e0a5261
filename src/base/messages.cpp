/*
 * Every box of the installer goes through messageBox, which shows it or, in a silent run, writes
 * its text to the log and returns an answer worked out from the style alone. The three wrappers
 * only fix the caption, owner or style before passing on.
 */
#include "base/messages.h"

#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"

// Rows follow the MB_TYPEMASK values 0 to 6 and columns the default button. For example, MB_YESNO
// | MB_DEFBUTTON2 gives set 4 and position 1, so the answer is IDNO.
int defaultAnswer(UINT style) {
    static const int kButtons[][3] = {
        {IDOK, IDOK, IDOK},                  // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},          // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},        // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},             // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},                 // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},       // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
    };
    UINT set = style & MB_TYPEMASK;
    // A button set beyond the table is answered with IDOK.
    if (set >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
    UINT position = (style & MB_DEFMASK) >> 8;
    // MB_DEFBUTTON4 (position 3) has no column here and falls back to the first button.
    if (position > 2) position = 0;
    return kButtons[set][position];
}

int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT style,
               int silentAnswer) {
    if (installState.silent) {
        writeNoticeLine(text);
        return silentAnswer ? silentAnswer : defaultAnswer(style);
    }
    return plat::MessageBoxA(owner, text.c_str(), caption.c_str(), style);
}

int infoBox(const std::string& text, UINT style) {
    return messageBox(nullptr, text, "Infobox", style);
}

int infoBoxLength(const std::string& text, size_t length) {
    return messageBox(nullptr, text.substr(0, length), "Infobox", MB_OK);
}

int messageBoxOwned(HWND owner, const std::string& text, const std::string& caption, UINT style) {
    return messageBox(owner, text, caption, style);
}
