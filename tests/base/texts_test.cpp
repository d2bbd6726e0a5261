// Texts taken from the real templates: language code, window title, welcome messages, the
// disk prompt and the progress page's texts after the page is gone.
#include "base/texts.h"

#include "base/messages.h"

#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using testenv::PageDriver;

namespace {

// A dialog procedure that only ends the dialog on OK or Cancel, with the button's id as the
// dialog's result, so the tests see nothing but the template's own controls.
INT_PTR CALLBACK plainPage(HWND page, UINT message, WPARAM w, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
        plat::EndDialog(page, LOWORD(w));
        return TRUE;
    }
    return FALSE;
}

// Opens a template with a procedure that does nothing and runs `work` on it.
void withPage(int id, const std::function<void(HWND)>& work) {
    // The driver runs the work once the page with this template id is up and then presses Cancel,
    // so DialogBoxParamA must return IDCANCEL.
    PageDriver driver;
    driver.on(id, [&](HWND page) {
        work(page);
        PageDriver::press(page, IDCANCEL);
    });
    ASSERT_EQ(plat::DialogBoxParamA(GetModuleHandleA(nullptr), id, nullptr, plainPage, 0), IDCANCEL);
}

}  // namespace

namespace {

struct TitleCase {
    const char* caption;
    const char* title;
};

// Trailing blanks and capital V's are cut from the end in any mix, so "23.V " ends as "23." and "V
// V  VV " is cut to nothing and gives the default title; a small v and blanks inside the caption
// stay.
const TitleCase kTitles[] = {
    {"Installation QUILNO CAD 23.0 ", "Installation QUILNO CAD 23.0"},
    {"Installation QUILNO CAD 23.V ", "Installation QUILNO CAD 23."},
    {"Installation QUILNO CAD 23.0  Education Version", "Installation QUILNO CAD 23.0  Education Version"},
    {"V V  VV ", "Install QUILNO CAD"},
    {"", "Install QUILNO CAD"},
    {"ends in small v", "ends in small v"},
};

class WindowTitle : public ::testing::TestWithParam<TitleCase> {};

}  // namespace

TEST_P(WindowTitle, DropsTrailingBlanksAndCapitalV) {
    EXPECT_EQ(windowTitleFromCaption(GetParam().caption), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Rule, WindowTitle, ::testing::ValuesIn(kTitles));

// 79 letters, two blanks and "bcd" are 84 characters; cutting to 80 leaves the letters and one
// blank, and dropping that blank leaves the 79 letters.
TEST(WindowTitle, IsAtMost80Characters) {
    std::string title = windowTitleFromCaption(std::string(79, 'a') + "  bcd");
    EXPECT_EQ(title, std::string(79, 'a'));
}

// The page's caption keeps the blank after the version text while the stored title drops it; the
// language code 440 comes from the English template.
TEST(WelcomeTexts, EnglishTemplateGivesCodeTitleAndMessages) {
    installState.versionText = "23.0 ";
    std::string shownCaption;
    withPage(IDD_WELCOME, [&](HWND page) {
        readLanguageCode(page);
        buildWelcomeTitle(page);
        shownCaption = PageDriver::caption(page);
        readWelcomeMessages(page);
    });
    const InstallState& s = installState;
    EXPECT_EQ(s.languageCode, 440);
    EXPECT_EQ(shownCaption, "Installation QUILNO CAD 23.0 ");
    EXPECT_EQ(s.windowTitle, "Installation QUILNO CAD 23.0");
    EXPECT_EQ(s.msgVersionUndetected,
              "The version of your operating system could not be detected correctly.");
    EXPECT_EQ(s.msgWindowsTooOld, "Your windows version is not compatible with QUILNO. You need "
                                  "at least MS Windows 10.");
    EXPECT_EQ(s.msgWindowsLimited, "Your windows version is not compatible with QUILNO. You need "
                                   "at least MS Windows 10. QUILNO may have limited functionality "
                                   "on your Windows.");
    EXPECT_EQ(s.msgUpdateWithoutInstallation.substr(0, 54),
              "This version is prepared to be installed as update but");
}

// With the education flag set, the label read from the page follows the version in the title, with
// two blanks between them.
TEST(WelcomeTexts, EducationPackageAddsItsLabel) {
    installState.versionText = "23.1 ";
    installState.educationVersion = true;
    withPage(IDD_WELCOME, [&](HWND page) {
        readEducationLabel(page);
        buildWelcomeTitle(page);
    });
    EXPECT_EQ(installState.educationLabel, "Education Version");
    EXPECT_EQ(installState.windowTitle, "Installation QUILNO CAD 23.1  Education Version");
}

// Empty controls fall back: the education label to "Education Version" and the language code to
// 440; with an empty too-old text, the limited-functionality message is the text of its own
// control alone, read here into workText for comparison.
TEST(WelcomeTexts, EmptyControlsGiveDefaultsAndNoDoubledWarning) {
    withPage(IDD_WELCOME, [&](HWND page) {
        SetDlgItemTextA(page, IDC_WELCOME_EDUCATION, "");
        SetDlgItemTextA(page, IDC_MSG_WINDOWS_TOO_OLD, "");
        SetDlgItemTextA(page, IDC_WELCOME_LANGUAGE, "");
        readEducationLabel(page);
        readWelcomeMessages(page);
        readLanguageCode(page);
        installState.workText = dialogText(page, IDC_MSG_WINDOWS_LIMITED, 512);
    });
    EXPECT_EQ(installState.educationLabel, "Education Version");
    EXPECT_EQ(installState.msgWindowsTooOld, "");
    EXPECT_EQ(installState.msgWindowsLimited, installState.workText);  // the 1024 text alone
    EXPECT_EQ(installState.languageCode, 440);
}

// Zero, a negative number or text that is no number give 440, while a leading zero is accepted, so
// "0490" gives 490.
TEST(WelcomeTexts, LanguageCodeThatIsNoPositiveNumberGives440) {
    for (const char* text : {"0", "abc", "-490", "0490"}) {
        withPage(IDD_WELCOME, [&](HWND page) {
            SetDlgItemTextA(page, IDC_WELCOME_LANGUAGE, text);
            readLanguageCode(page);
        });
        EXPECT_EQ(installState.languageCode, std::string(text) == "0490" ? 490 : 440) << text;
    }
}

// Run once per user-interface language (CTest sets the language of the process).
TEST(Languages, LanguageCodeOfTheWelcomePage) {
    // Only the German, Spanish and French templates carry their own code; every other language
    // expects 440.
    const std::map<std::string, int> expected = {
        {"de", 490}, {"es", 340}, {"fr", 330}, {"en", 440}, {"hu", 440},
        {"nl", 440}, {"pl", 440}, {"ru", 440}, {"zh", 440}};
    // The -1 makes sure the checked code was written by this read and not left over from an
    // earlier test.
    installState.languageCode = -1;
    withPage(IDD_WELCOME, [&](HWND page) { readLanguageCode(page); });
    EXPECT_EQ(installState.languageCode, expected.at(testenv::language()));
}

// Only the first "##" is replaced, by the number with two digits; a text without the mark, or with
// a single "#", comes back unchanged.
TEST(DiskPrompt, ReplacesTheMarkWithTwoDigits) {
    EXPECT_EQ(diskPrompt("Please insert disk no. ## and click OK to continue.", 2),
              "Please insert disk no. 02 and click OK to continue.");
    EXPECT_EQ(diskPrompt("Disk ## of ##", 12), "Disk 12 of ##");
    EXPECT_EQ(diskPrompt("Insert the next disk.", 3), "Insert the next disk.");
    EXPECT_EQ(diskPrompt("#", 3), "#");
}

// keepProgressTexts copies the texts while the page exists, so progressText still answers after
// DestroyWindow, and reading a text also leaves it in workText.
TEST(ProgressTexts, StayReadableAfterThePageIsGone) {
    PageDriver driver;
    driver.on(IDD_PROGRESS, [](HWND) {});  // a modeless page: nothing to press
    HWND page = plat::CreateDialogParamA(GetModuleHandleA(nullptr), IDD_PROGRESS, nullptr,
                                         plainPage, 0);
    ASSERT_NE(page, nullptr);
    installState.progressWindow = page;
    keepProgressTexts(page);
    std::string live = progressText(IDC_MSG_ABORTED);
    std::string prompt = progressText(IDC_MSG_INSERT_DISK);
    ASSERT_FALSE(live.empty());
    // The disk prompt is kept with its "##" mark still unfilled.
    EXPECT_NE(prompt.find("##"), std::string::npos);

    plat::DestroyWindow(page);  // what the page's Cancel does
    EXPECT_EQ(progressText(IDC_MSG_ABORTED), live);
    EXPECT_EQ(installState.workText, live);
    EXPECT_EQ(progressText(IDC_MSG_INSERT_DISK), prompt);
    EXPECT_EQ(live, "QUILNO installation has been aborted. The software is not completely "
                    "installed and cannot run. Please restart installation.");
    EXPECT_EQ(progressText(IDC_MSG_RELOCATE),
              "Via QUILNO.INI some paths are pointing to other drives (#:). Copy all update "
              "files into these drives?");
}

// infoBox and infoBoxLength show without an owner under the caption "Infobox", infoBoxLength's box
// with style MB_OK and only its first 9 of 17 characters; messageBoxOwned passes owner, caption
// and style on unchanged. The three scripted answers cover the three boxes.
TEST(MessageBoxes, CaptionsStylesAndOwners) {
    plat::scriptMessageBoxes({IDOK, IDOK, IDYES});
    HWND owner = reinterpret_cast<HWND>(0x42);
    infoBox("Could not determine public folder!!!", MB_ICONERROR);
    infoBoxLength(std::string("Disk full\0garbage", 17), 9);
    messageBoxOwned(owner, "Delete the folder?", "QUILNO - Update", MB_YESNO | MB_ICONQUESTION);

    const auto& shown = plat::messageBoxLog();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "Infobox");
    EXPECT_EQ(shown[0].style, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[1].text, "Disk full");  // only the used length is shown
    EXPECT_EQ(shown[1].caption, "Infobox");
    EXPECT_EQ(shown[1].style, static_cast<UINT>(MB_OK));
    EXPECT_EQ(shown[2].owner, owner);
    EXPECT_EQ(shown[2].caption, "QUILNO - Update");
    EXPECT_EQ(shown[2].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}
