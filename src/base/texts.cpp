/*
 * Reads the texts kept in captions and hidden controls of the dialog templates into installState.
 * The welcome page gives the language code, the education label, the title and the messages.
 * keepProgressTexts copies the progress page's texts into a function-static map when the page is
 * created. progressText reads the live page while it exists and the copy afterwards, so
 * keepProgressTexts must have run first; either way the result lands in workText.
 */
#include "base/texts.h"

#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"

#include <map>
#include <vector>

namespace {

std::map<int, std::string>& keptProgressTexts() {
    static std::map<int, std::string> texts;
    return texts;
}

const int kProgressTextIds[] = {
    IDC_MSG_INSERT_DISK,     IDC_MSG_START_COPY,    IDC_MSG_ABORTED,
    IDC_MSG_OVERWRITE,       IDC_MSG_COPY_FINISHED, IDC_MSG_UPDATE_FINISHED,
    IDC_MSG_SHOW_ERRORS,     IDC_MSG_DESTINATION_FULL, IDC_MSG_RELOCATE,
    IDC_STATUS_COLLECTING,   IDC_STATUS_UPDATING,   IDC_STATUS_REMOVING,
};

}  // namespace

std::string dialogText(HWND dialog, int controlId, int capacity) {
    // Windows returns the count of characters copied, so the string is built from that count; a
    // capacity of 4 gives at most 3 characters.
    std::vector<char> buffer(static_cast<size_t>(capacity) + 1, '\0');
    UINT n = plat::GetDlgItemTextA(dialog, controlId, buffer.data(), capacity);
    return std::string(buffer.data(), n);
}

void readLanguageCode(HWND welcome) {
    BOOL translated = FALSE;
    UINT code = plat::GetDlgItemInt(welcome, IDC_WELCOME_LANGUAGE, &translated, FALSE);
    int value = static_cast<int>(code);  // a text such as "-490" comes back as a huge number
    // "490" gives 490; an empty or non-numeric text fails translation, and "0" is not positive, so
    // both give 440.
    installState.languageCode = (translated && value > 0) ? value : 440;
}

void readEducationLabel(HWND welcome) {
    std::string label = dialogText(welcome, IDC_WELCOME_EDUCATION,
                                   static_cast<int>(limits::educationLabel));
    installState.educationLabel = label.empty() ? "Education Version" : label;
}

std::string windowTitleFromCaption(const std::string& caption) {
    // Trailing blanks and capital V's are stripped in any mix after the cut to 80, so "Install
    // QUILNO CAD 23.0 " becomes "Install QUILNO CAD 23.0".
    std::string title = caption.substr(0, limits::windowTitle);
    while (!title.empty() && (title.back() == ' ' || title.back() == 'V')) title.pop_back();
    return title.empty() ? "Install QUILNO CAD" : title;
}

void buildWelcomeTitle(HWND welcome) {
    const InstallState& s = installState;
    char buffer[256] = {};
    plat::GetWindowTextA(welcome, buffer, sizeof buffer);
    // A template caption "Install" with version "23.0 " gives "Install QUILNO CAD 23.0 ".
    std::string caption = std::string(buffer) + " QUILNO CAD " + s.versionText;
    if (s.educationVersion) caption += " " + s.educationLabel;
    plat::SetWindowTextA(welcome, caption.c_str());
    installState.windowTitle = windowTitleFromCaption(caption);
}

void readWelcomeMessages(HWND welcome) {
    InstallState& s = installState;
    const int capacity = static_cast<int>(limits::message);
    s.msgVersionUndetected = dialogText(welcome, IDC_MSG_VERSION_UNDETECTED, capacity);
    s.msgWindowsTooOld = dialogText(welcome, IDC_MSG_WINDOWS_TOO_OLD, capacity);
    s.msgWindowsLimited = dialogText(welcome, IDC_MSG_WINDOWS_LIMITED, capacity);
    s.msgUpdateWithoutInstallation =
        dialogText(welcome, IDC_MSG_UPDATE_WITHOUT_INSTALLATION, capacity);
    // The warning for Windows 8 says both: not compatible, and what that means.
    if (!s.msgWindowsTooOld.empty())
        s.msgWindowsLimited =
            (s.msgWindowsTooOld + " " + s.msgWindowsLimited).substr(0, limits::message - 1);
}

std::string diskPrompt(std::string prompt, int disk) {
    int at = nsuche(prompt, "##");
    // nsuche is 1-based, hence at - 1; only the first "##" is replaced, so "Disk ##" with disk 3
    // gives "Disk 03".
    if (at > 0) prompt.replace(static_cast<size_t>(at) - 1, 2, twoDigits(static_cast<int16_t>(disk)));
    return prompt;
}

void keepProgressTexts(HWND progress) {
    for (int id : kProgressTextIds)
        keptProgressTexts()[id] = dialogText(progress, id, static_cast<int>(limits::workBuffer));
}

const std::string& progressText(int controlId) {
    HWND page = installState.progressWindow;
    // IsWindow guards a handle that may still be stored after the page was destroyed; an id that
    // was never kept gives an empty text from the map.
    if (page && plat::IsWindow(page))
        installState.workText = dialogText(page, controlId, static_cast<int>(limits::workBuffer));
    else
        installState.workText = keptProgressTexts()[controlId];
    // The reference stays valid only until the next call overwrites workText.
    return installState.workText;
}
