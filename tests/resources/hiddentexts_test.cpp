// The hidden texts of the templates in the user-interface language (run once per language,
// see tests/CMakeLists.txt): every text that the code reads from a template the user gets is
// there, is not empty, stays hidden, fits the buffer it is read into and keeps the
// placeholders that the code replaces ("##" disk number, "#:" drive, "00.0" version, "#N" and
// "#F" the megabytes needed and free); the language code is that of the template's language.
#include "platform/platform.h"
#include "resources/resource.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

const int kDialogIds[] = {IDD_ERROR,    IDD_TYPE,          IDD_WELCOME, IDD_DESTINATION,
                          IDD_PROGRESS, IDD_NETWORK,       IDD_FAILURES, IDD_MODE,
                          IDD_NETWORK_MODERN, IDD_LICENSE, IDD_UPDATE_SOURCE};

// The texts the code reads from the templates. Every other hidden static of an English
// template is checked as well.
const std::set<std::pair<int, int>> kCatalogue = {
    // error page: the page hides the one of the two it does not need
    {IDD_ERROR, IDC_ERROR_PACKAGE}, {IDD_ERROR, IDC_ERROR_COPY},
    // welcome page: the visible line whose "00.0" becomes the version, and the messages
    {IDD_WELCOME, IDC_WELCOME_VERSION}, {IDD_WELCOME, IDC_WELCOME_LANGUAGE},
    {IDD_WELCOME, IDC_WELCOME_EDUCATION}, {IDD_WELCOME, IDC_MSG_WINDOWS_TOO_OLD},
    {IDD_WELCOME, IDC_MSG_VERSION_UNDETECTED}, {IDD_WELCOME, IDC_MSG_WINDOWS_LIMITED},
    {IDD_WELCOME, IDC_MSG_UPDATE_WITHOUT_INSTALLATION},
    // destination page
    {IDD_DESTINATION, IDC_MSG_NO_ADMIN}, {IDD_DESTINATION, IDC_MSG_VERSION_MISMATCH},
    {IDD_DESTINATION, IDC_MSG_TARGET_UNUSABLE}, {IDD_DESTINATION, IDC_MSG_NO_SPACE},
    // progress page: status lines and messages
    {IDD_PROGRESS, IDC_STATUS_COLLECTING}, {IDD_PROGRESS, IDC_STATUS_UPDATING},
    {IDD_PROGRESS, IDC_STATUS_REMOVING}, {IDD_PROGRESS, IDC_MSG_INSERT_DISK},
    {IDD_PROGRESS, IDC_MSG_START_COPY}, {IDD_PROGRESS, IDC_MSG_ABORTED},
    {IDD_PROGRESS, IDC_MSG_OVERWRITE}, {IDD_PROGRESS, IDC_MSG_COPY_FINISHED},
    {IDD_PROGRESS, IDC_MSG_UPDATE_FINISHED}, {IDD_PROGRESS, IDC_MSG_SHOW_ERRORS},
    {IDD_PROGRESS, IDC_MSG_DESTINATION_FULL}, {IDD_PROGRESS, IDC_MSG_RELOCATE},
    // failure review: column headers and the status texts
    {IDD_FAILURES, IDC_HEADER_NAME}, {IDD_FAILURES, IDC_HEADER_STATUS},
    {IDD_FAILURES, IDC_STATUS_EXISTS}, {IDD_FAILURES, IDC_STATUS_READ_ONLY},
    {IDD_FAILURES, IDC_STATUS_NO_ACCESS}, {IDD_FAILURES, IDC_STATUS_DRIVE_FULL},
    {IDD_FAILURES, IDC_STATUS_NOT_COPIED}, {IDD_FAILURES, IDC_STATUS_NOT_EXTRACTED},
    {IDD_FAILURES, IDC_STATUS_STILL_RUNNING},
    // network installation, modern
    {IDD_NETWORK_MODERN, IDC_MSG_COMMON_FOLDER_INVALID},
    // update source
    {IDD_UPDATE_SOURCE, IDC_COLLECT_STATUS}, {IDD_UPDATE_SOURCE, IDC_MSG_SOURCE_FOLDER_INVALID},
    {IDD_UPDATE_SOURCE, IDC_MSG_COLLECT_FAILED},
};

// The language codes of the installed application's own languages.
const std::map<WORD, std::string> kLanguageCodes = {
    {LANG_GERMAN, "0490"}, {LANG_SPANISH, "0340"}, {LANG_FRENCH, "0330"}, {LANG_ENGLISH, "0440"}};

const char* const kPlaceholders[] = {"##", "#:", "00.0", "#N", "#F"};

// Hidden texts are read into buffers of 512 characters at the least.
constexpr size_t kLongestText = 511;

struct StaticText {
    std::string text;
    bool hidden = false;
};

INT_PTR CALLBACK inert(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The static controls (with an id) of one template in one language, by control id.
std::map<int, StaticText> staticTexts(int dialogId, LANGID language) {
    HMODULE module = GetModuleHandleA(nullptr);
    std::map<int, StaticText> texts;
    HRSRC found = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(dialogId), language);
    if (!found) return texts;
    auto dialog = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
    HWND window = CreateDialogIndirectParamA(module, dialog, nullptr, inert, 0);
    if (!window) return texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        char className[32] = {};
        GetClassNameA(child, className, sizeof className);
        if (id == IDC_STATIC_LABEL || id == 0xFFFF || lstrcmpiA(className, "Static") != 0)
            continue;
        char buffer[2048] = {};
        GetWindowTextA(child, buffer, sizeof buffer);
        texts[id] = {buffer, (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) == 0};
    }
    DestroyWindow(window);
    return texts;
}

size_t occurrences(const std::string& text, const std::string& pattern) {
    size_t count = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1))
        ++count;
    return count;
}

// The welcome page carries the language code only where the installed application has a
// language of its own; elsewhere the code falls back on English (440).
bool mayBeMissing(int dialogId, int controlId) {
    return dialogId == IDD_WELCOME && controlId == IDC_WELCOME_LANGUAGE;
}

}  // namespace

TEST(LanguagesHiddenTexts, ArePresentAndKeepTheirPlaceholders) {
    LoadLibraryA("RICHED20.DLL");  // the licence page's text control
    testenv::PageDriver driver;
    driver.on(0, [](HWND) {});  // templates created here, past the installer's pages
    HMODULE module = GetModuleHandleA(nullptr);
    std::ostringstream problems;

    for (int dialogId : kDialogIds) {
        LANGID language = plat::dialogLanguage(module, dialogId);
        std::map<int, StaticText> english = staticTexts(dialogId, kEnglish);
        std::map<int, StaticText> shown = staticTexts(dialogId, language);
        std::set<int> checked;
        for (const auto& [controlId, master] : english)
            if (master.hidden) checked.insert(controlId);
        for (const auto& [catalogueDialog, controlId] : kCatalogue)
            if (catalogueDialog == dialogId) checked.insert(controlId);

        for (int controlId : checked) {
            std::ostringstream where;
            where << "dialog " << dialogId << " control " << controlId << " (language 0x"
                  << std::hex << language << std::dec << "): ";
            auto master = english.find(controlId);
            if (master == english.end() || master->second.text.empty()) {
                problems << where.str() << "missing or empty in the English template\n";
                continue;
            }
            auto it = shown.find(controlId);
            if (it == shown.end()) {
                if (!mayBeMissing(dialogId, controlId)) problems << where.str() << "missing\n";
                continue;
            }
            const StaticText& t = it->second;
            if (t.text.empty()) problems << where.str() << "empty\n";
            if (t.hidden != master->second.hidden)
                problems << where.str() << (t.hidden ? "hidden\n" : "shown on the page\n");
            if (t.text.size() > kLongestText)
                problems << where.str() << "longer than " << kLongestText << " characters\n";
            for (const char* placeholder : kPlaceholders)
                if (occurrences(t.text, placeholder) != occurrences(master->second.text, placeholder))
                    problems << where.str() << "placeholder \"" << placeholder
                             << "\" not kept: " << t.text << "\n";
        }
        // The language code, where there is one, is the number of the template's language.
        if (dialogId == IDD_WELCOME && shown.count(IDC_WELCOME_LANGUAGE)) {
            const std::string& code = shown[IDC_WELCOME_LANGUAGE].text;
            auto expected = kLanguageCodes.find(PRIMARYLANGID(language));
            if (expected == kLanguageCodes.end() || code != expected->second)
                problems << "dialog 121 control 1118 (language 0x" << std::hex << language
                         << std::dec << "): language code \"" << code << "\"\n";
        }
    }

    EXPECT_EQ(problems.str(), "") << "language " << testenv::language();
}
