// The dialog templates built into the program: which languages each dialog exists in, which
// controls each has in every language, and which template the user-interface language gets.
#include "platform/platform.h"
#include "resources/resource.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

const LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_NEUTRAL);
const LANGID kSpanish = MAKELANGID(LANG_SPANISH, SUBLANG_NEUTRAL);
const LANGID kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_NEUTRAL);
const LANGID kHungarian = MAKELANGID(LANG_HUNGARIAN, SUBLANG_NEUTRAL);
const LANGID kDutch = MAKELANGID(LANG_DUTCH, SUBLANG_NEUTRAL);
const LANGID kPolish = MAKELANGID(LANG_POLISH, SUBLANG_NEUTRAL);
const LANGID kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_NEUTRAL);
const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const LANGID kChinese = MAKELANGID(LANG_CHINESE, SUBLANG_NEUTRAL);
const LANGID kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

const std::set<LANGID> kNine = {kGerman, kSpanish, kFrench,  kHungarian, kDutch,
                                kPolish, kRussian, kEnglish, kChinese};

struct DialogCase {
    int id;
    std::set<LANGID> languages;
    std::set<int> controls;  // in English; labels without an id are not listed
};

const DialogCase kDialogs[] = {
    {IDD_ERROR, kNine, {1000, 1001, IDOK, IDCANCEL}},
    {IDD_TYPE, kNine, {1115, 1120, 1113, 1117, IDCANCEL, IDOK}},
    {IDD_WELCOME, kNine, {1000, 1001, 1002, 1105, 1118, 1119, 1021, 1022, 1024, 1027, IDCANCEL, IDOK}},
    {IDD_DESTINATION, kNine, {1003, 1005, 1028, 1109, 1111, 1117, 1126, 1128, IDCANCEL, IDOK}},
    {IDD_PROGRESS, kNine,
     {1121, 1122, 1123, 1031, 1006, 1008, 1009, 1010, 1012, 1014, 1015, 1016, 1020, 1030, IDCANCEL}},
    {IDD_NETWORK, kNine,
     {1061, 1062, 1063, 1064, 1065, 1066, 1003, 1004, 1007, 1023, 1026, 1029, 1081, 1082, 1083,
      1084, 1085, 1086, 1117, IDOK}},
    {IDD_FAILURES, kNine,
     {1102, IDOK, 1028, 1032, IDCANCEL, 1103, 1104, 1106, 1107, 1108, 1110, 1112, 1114, 1116}},
    {IDD_MODE, {kGerman, kSpanish, kFrench, kPolish, kEnglish}, {1113, 1115, 1117, IDCANCEL, IDOK}},
    {IDD_NETWORK_MODERN, {kGerman, kSpanish, kFrench, kEnglish}, {1061, 1005, 1028, 1081, 1117, 1125, IDOK}},
    {IDD_LICENSE, {kGerman, kPolish, kEnglish, kNeutral}, {1005, IDCANCEL, IDOK}},
    {IDD_UPDATE_SOURCE, {kGerman, kEnglish}, {1003, 1005, 1006, 1105, 1117, 1126, 1127, IDCANCEL, IDOK}},
};

INT_PTR CALLBACK inert(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The ids of the controls of one template in one language (direct children only).
std::set<int> controlsOf(int id, LANGID language) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(id), language);
    if (!found) return {};
    const DLGTEMPLATE* dialog = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
    HWND window = CreateDialogIndirectParamA(module, dialog, nullptr, inert, 0);
    std::set<int> ids;
    if (!window) return ids;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int control = GetDlgCtrlID(child);
        if (control != IDC_STATIC_LABEL && control != 0xFFFF) ids.insert(control);
    }
    DestroyWindow(window);
    return ids;
}

class Templates : public ::testing::TestWithParam<DialogCase> {};

}  // namespace

TEST_P(Templates, ExistInTheirLanguagesWithTheirControls) {
    LoadLibraryA("RICHED20.DLL");  // the licence page's text control
    testenv::PageDriver driver;
    driver.on(0, [](HWND) {});  // the templates are created here, past the installer's pages
    const DialogCase& c = GetParam();
    std::vector<LANGID> found = plat::dialogLanguages(GetModuleHandleA(nullptr), c.id);
    EXPECT_EQ(std::set<LANGID>(found.begin(), found.end()), c.languages) << "dialog " << c.id;
    for (LANGID language : c.languages) {
        std::set<int> expected = c.controls;
        // The welcome page carries the language code only where the installed application
        // has a language of its own.
        if (c.id == IDD_WELCOME && !(language == kGerman || language == kSpanish ||
                                     language == kFrench || language == kEnglish))
            expected.erase(IDC_WELCOME_LANGUAGE);
        EXPECT_EQ(controlsOf(c.id, language), expected)
            << "dialog " << c.id << " language 0x" << std::hex << language;
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Templates, ::testing::ValuesIn(kDialogs));

// Run once per user-interface language: each page comes in that language where it exists,
// else in US English.
TEST(Languages, EveryPageInTheUserInterfaceLanguage) {
    const std::map<std::string, LANGID> languages = {
        {"de", kGerman}, {"es", kSpanish}, {"fr", kFrench},  {"hu", kHungarian}, {"nl", kDutch},
        {"pl", kPolish}, {"ru", kRussian}, {"en", kEnglish}, {"zh", kChinese}};
    LANGID user = languages.at(testenv::language());
    for (const DialogCase& c : kDialogs) {
        LANGID expected = c.languages.count(user) ? user : kEnglish;
        EXPECT_EQ(plat::dialogLanguage(GetModuleHandleA(nullptr), c.id), expected)
            << "dialog " << c.id;
    }
}
