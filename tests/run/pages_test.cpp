// The pages of the wizard's start through their real templates: welcome (texts, font,
// silent confirmation, the searches for installations), licence terms, installation type and
// mode, and the progress page of the copy phase.
#include "run/pages.h"

#include "base/state.h"
#include "base/texts.h"
#include "integration/launcher.h"
#include "machine.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/destpage.h"
#include "run/sourcepage.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <string>

using testenv::PageDriver;

namespace {

// True only for BST_CHECKED; an indeterminate third state counts as unchecked, so the preselection
// tests count only buttons the page really checked.
bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// BM_CLICK makes the button act as under a mouse click, including the notification its page
// receives, so the page stores the choice through its own handling rather than seeing a check
// state set behind its back.
void click(HWND page, int id) {
    // As the user does it: the radio button is checked, then the page reads it.
    SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0);
}

// The static control that shows a bitmap, and the size of that bitmap.
HWND bannerOf(HWND page) {
    // Walks only the page's direct children in Z order and returns the first whose static type is
    // SS_BITMAP; a page without such a control yields null, which the callers treat as having no
    // banner.
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) return child;
    return nullptr;
}
// Asks the static control for its current bitmap with STM_GETIMAGE and reads the dimensions
// through GetObjectA; with no bitmap set, or a handle that cannot be read, it returns 0 x 0, which
// never equals a real page width.
SIZE bitmapSize(HWND banner) {
    BITMAP facts{};
    HGDIOBJ bitmap = reinterpret_cast<HGDIOBJ>(SendMessageA(banner, STM_GETIMAGE, IMAGE_BITMAP, 0));
    if (!bitmap || !GetObjectA(bitmap, sizeof facts, &facts)) return SIZE{0, 0};
    return SIZE{facts.bmWidth, facts.bmHeight};
}
// The client width, without frame or caption, is the width the banner is expected to fill.
int clientWidth(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r.right - r.left;
}

// Scans the recorded launches for a command line naming the installation help page and returns the
// first match whole, so callers can look for its language path; an empty result means no such
// launch, and their find then gives npos.
std::string helpAddressOpened() {
    for (const plat::LaunchRecord& r : plat::launchLog())
        if (r.commandLine.find("Quilno_installieren_und_einrichten.htm") != std::string::npos)
            return r.commandLine;
    return "";
}

}  // namespace

// ---- Welcome page --------------------------------------------------------------------

TEST(WelcomePage, ShowsTheVersionBuildsTheTitleAndSetsIconAndHeadlineFont) {
    // The welcome page runs its installation searches while it opens, so the test points them at
    // the scratch machine first.
    machine::useScratchMachine();
    // The version text is a five-character field with a trailing blank; the blank reappears in the
    // version line and the caption below, while the stored window title comes out trimmed.
    installState.versionText = "23.1 ";
    // A title set beforehand is replaced: the page builds its own from the version, as the
    // expectation below shows.
    installState.windowTitle = "QUILNO - Installation";
    std::string versionLine, caption;
    HFONT headlineFont = nullptr;
    bool iconSet = false;
    PageDriver driver;
    // The handler runs while the page is open, so it reads the controls then and leaves with
    // Cancel; once showWelcomePage returns the window no longer exists.
    driver.on(IDD_WELCOME, [&](HWND page) {
        versionLine = PageDriver::text(page, IDC_WELCOME_VERSION);
        caption = PageDriver::caption(page);
        headlineFont = reinterpret_cast<HFONT>(
            SendDlgItemMessageA(page, IDC_WELCOME_HEADLINE, WM_GETFONT, 0, 0));
        // A non-zero GCL_HICON means the page's window class carries an icon.
        iconSet = GetClassLongA(page, GCL_HICON) != 0;
        PageDriver::press(page, IDCANCEL);
    });
    // Cancel ends the page with 0, the value that means Back on the later pages too.
    EXPECT_EQ(showWelcomePage(), 0);

    EXPECT_EQ(versionLine,
              "This program will guide you through the installation of QUILNO CAD 23.1 ");
    EXPECT_EQ(caption, "Installation QUILNO CAD 23.1 ");
    EXPECT_EQ(installState.windowTitle, "Installation QUILNO CAD 23.1");
    // The page sets the language code itself; here it comes out 440, one of the codes the licence
    // test maps to the English terms.
    EXPECT_EQ(installState.languageCode, 440);
    EXPECT_TRUE(iconSet);
    ASSERT_NE(installState.welcomeFont, nullptr);
    EXPECT_EQ(headlineFont, installState.welcomeFont);
    LOGFONTA font{};
    ASSERT_NE(GetObjectA(installState.welcomeFont, sizeof font, &font), 0);
    // lfHeight 22 is positive, so GDI takes it as a cell height rather than a character height;
    // lfWeight 0 asks for the default weight.
    EXPECT_EQ(font.lfHeight, 22);
    EXPECT_EQ(font.lfWeight, 0);
    EXPECT_EQ(font.lfQuality, PROOF_QUALITY);
    EXPECT_EQ(font.lfPitchAndFamily, FF_SWISS);
    EXPECT_STREQ(font.lfFaceName, "Segoe UI");

    // Shown again (after a Back), the page keeps the one font; the end of the run deletes it.
    HFONT first = installState.welcomeFont;
    // A fresh handler replaces the first one for the second showing, which only cancels.
    driver.on(IDD_WELCOME, [](HWND page) { PageDriver::press(page, IDCANCEL); });
    showWelcomePage();
    EXPECT_EQ(installState.welcomeFont, first);
    // deleteWelcomeFont frees the handle and clears the field; GetObjectType giving 0 for the old
    // handle shows the GDI object is gone.
    deleteWelcomeFont();
    EXPECT_EQ(installState.welcomeFont, nullptr);
    EXPECT_EQ(GetObjectType(first), 0u);
}

// The test never sets educationLabel, yet the line shows "Education Version", so the page supplies
// the label from its own texts.
TEST(WelcomePage, EducationPackageNamesItsLabelAfterTheVersion) {
    machine::useScratchMachine();
    installState.educationVersion = true;
    installState.versionText = "23.0 ";
    std::string versionLine;
    PageDriver driver;
    driver.on(IDD_WELCOME, [&](HWND page) {
        versionLine = PageDriver::text(page, IDC_WELCOME_VERSION);
        PageDriver::press(page, IDCANCEL);
    });
    showWelcomePage();
    // The label follows the version's trailing blank with one more blank and ends in a blank of
    // its own: "23.0 " + " Education Version " gives the two blanks between "23.0" and
    // "Education".
    EXPECT_EQ(versionLine, "This program will guide you through the installation of QUILNO CAD "
                           "23.0  Education Version ");
    // Only the final blank of the title is trimmed; the double blank inside stays.
    EXPECT_EQ(installState.windowTitle, "Installation QUILNO CAD 23.0  Education Version");
}

// welcomeVersionText puts the version where "00.0." stands: "CAD 00.0. More text" becomes "CAD
// 24.1  More text", the blank already after the dot giving the double blank. With education the
// insert is "24.1 " + " Lehrversion ", so "00.0.!" ends as "24.1  Lehrversion !".
TEST(WelcomePage, VersionTextPlaceholderRules) {
    installState.versionText = "24.1 ";
    EXPECT_EQ(welcomeVersionText("CAD 00.0. More text"), "CAD 24.1  More text");
    EXPECT_EQ(welcomeVersionText("CAD 00.0"), "CAD 24.1 ");  // nothing after the placeholder
    EXPECT_EQ(welcomeVersionText("No placeholder"), "No placeholder");
    installState.educationVersion = true;
    installState.educationLabel = "Lehrversion";
    EXPECT_EQ(welcomeVersionText("CAD 00.0.!"), "CAD 24.1  Lehrversion !");
    // The control takes 256 characters with its NUL.
    installState.educationLabel = std::string(63, 'L');
    // Worked: 240 x's plus "24.1 " (5), a blank, 63 L's and a blank make 310 characters; the
    // result is cut to 255 so that the text and its NUL fit the control's 256.
    EXPECT_EQ(welcomeVersionText(std::string(240, 'x') + "00.0.").size(), 255u);
}

// A silent run returns 1 (Next) without any button being pressed, and by then the messages for the
// later checks are loaded; on the empty scratch machine neither search finds an installation.
TEST(WelcomePage, SilentRunConfirmsItselfAndNextReadsTheMessages) {
    machine::useScratchMachine();
    installState.silent = true;
    PageDriver driver;
    driver.on(IDD_WELCOME, [](HWND) {});  // nobody presses anything
    EXPECT_EQ(showWelcomePage(), 1);
    EXPECT_EQ(installState.msgUpdateWithoutInstallation,
              "This version is prepared to be installed as update but there was no existing "
              "QUILNO version on your PC. Please install your complete QUILNO version first and "
              "try again.");
    EXPECT_EQ(installState.msgVersionUndetected,
              "The version of your operating system could not be detected correctly.");
    EXPECT_EQ(installState.msgWindowsLimited,
              "Your windows version is not compatible with QUILNO. You need at least MS Windows "
              "10. QUILNO may have limited functionality on your Windows.");
    EXPECT_FALSE(installState.classicInstallationFound);
    EXPECT_FALSE(installState.registeredInstallationFound);
}

// When CreateFontA fails the page opens anyway with welcomeFont left null, and the headline keeps
// the template's font; the sentinel 1 only proves that the handler ran and overwrote it.
TEST(WelcomePage, AFailingFontLeavesTheTemplateFont) {
    machine::useScratchMachine();
    // The fault is set before the page opens, so it hits the font the page creates while it
    // initialises.
    plat::injectFault("CreateFontA", ERROR_NOT_ENOUGH_MEMORY);
    HFONT headlineFont = reinterpret_cast<HFONT>(1);
    PageDriver driver;
    driver.on(IDD_WELCOME, [&](HWND page) {
        headlineFont = reinterpret_cast<HFONT>(
            SendDlgItemMessageA(page, IDC_WELCOME_HEADLINE, WM_GETFONT, 0, 0));
        PageDriver::press(page, IDOK);
    });
    EXPECT_EQ(showWelcomePage(), 1);
    EXPECT_EQ(installState.welcomeFont, nullptr);
    EXPECT_NE(headlineFont, reinterpret_cast<HFONT>(1));
}

namespace {

// One drive type and whether the classic search must report an installation found on a drive of
// that type.
struct DriveCase {
    const char* name;
    UINT type;
    bool found;
};

// Per the table only fixed and network drives count; removable, CD, RAM disk, unknown and missing
// roots are skipped.
const DriveCase kDriveCases[] = {
    {"Fixed", DRIVE_FIXED, true},          {"Network", DRIVE_REMOTE, true},
    {"Removable", DRIVE_REMOVABLE, false}, {"CdRom", DRIVE_CDROM, false},
    {"RamDisk", DRIVE_RAMDISK, false},     {"Unknown", DRIVE_UNKNOWN, false},
    {"NoRoot", DRIVE_NO_ROOT_DIR, false},
};

class ClassicSearch : public ::testing::TestWithParam<DriveCase> {};

}  // namespace

TEST_P(ClassicSearch, LooksOnFixedAndNetworkDrivesOnly) {
    machine::useScratchMachine();
    // answerClassicDrive sets the type reported by the drive that holds the classic folder.
    machine::answerClassicDrive(GetParam().type);
    PageDriver driver;
    driver.on(IDD_WELCOME, [](HWND page) { PageDriver::press(page, IDOK); });
    // The flag starts at the opposite of the expected value, so the check passes only if the
    // page's search actually wrote it.
    installState.classicInstallationFound = !GetParam().found;
    EXPECT_EQ(showWelcomePage(), 1);
    EXPECT_EQ(installState.classicInstallationFound, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(DriveTypes, ClassicSearch, ::testing::ValuesIn(kDriveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder alone does not count as an installation; once the drive is answered as fixed, the
// same search reports one.
TEST(ClassicSearchFolder, AnEmptyQuilnoFolderIsNoInstallation) {
    machine::useScratchMachine();
    testenv::makeFolder("E:\\quilno");  // E: answered as a fixed drive without the program
    EXPECT_FALSE(classicInstallationPresent());
    machine::answerClassicDrive(DRIVE_FIXED);
    EXPECT_TRUE(classicInstallationPresent());
}

TEST(ClassicSearchFolder, APackageStartedFromADriveRootIsNoInstallation) {
    machine::useScratchMachine();
    machine::answerClassicDrive(DRIVE_FIXED);
    // With "A:" as the package folder, A:\quilno is the package's own copy and must be skipped;
    // moving the package into a subfolder makes the drive's classic folder count again.
    installState.packageFolder = "A:";  // A:\quilno is then the package's own folder
    EXPECT_FALSE(classicInstallationPresent());
    installState.packageFolder = "A:\\pack";
    EXPECT_TRUE(classicInstallationPresent());
}

// A registration made with false does not count and leaves homeName untouched; a registration made
// with true sets found and replaces homeName with the registered name.
TEST(RegisterScan, FindsAModernInstallationAndTakesItsHomeName) {
    machine::Folders f = machine::useScratchMachine();
    machine::registerInstallation(f, false, "QUILNO");
    installState.homeName = "QUILNO";
    EXPECT_FALSE(registeredInstallationPresent());  // a classic entry does not count
    EXPECT_EQ(installState.homeName, "QUILNO");

    machine::registerInstallation(f, true, "Quilno 23");
    EXPECT_TRUE(registeredInstallationPresent());
    EXPECT_EQ(installState.homeName, "Quilno 23");
}

// With educationVersion set the page neither sets the found flag nor touches homeName, although a
// modern installation is registered; on the same machine, with education off, the scan finds it
// and takes the name "Quilno".
TEST(RegisterScan, EducationVersionDoesNotLookAtTheRegister) {
    machine::Folders f = machine::useScratchMachine();
    machine::registerInstallation(f, true);
    installState.educationVersion = true;
    installState.homeName = "QuilnoE";
    installState.registeredInstallationFound = false;
    PageDriver driver;
    driver.on(IDD_WELCOME, [](HWND page) { PageDriver::press(page, IDOK); });
    EXPECT_EQ(showWelcomePage(), 1);
    EXPECT_FALSE(installState.registeredInstallationFound);
    EXPECT_EQ(installState.homeName, "QuilnoE");

    installState.educationVersion = false;
    // The handler registered above stays in force, so the page is shown and accepted once more.
    EXPECT_EQ(showWelcomePage(), 1);
    EXPECT_TRUE(installState.registeredInstallationFound);
    EXPECT_EQ(installState.homeName, "Quilno");
}

// ---- Licence terms -------------------------------------------------------------------

namespace {

// The rich-edit library is loaded before any page opens, since loading it registers the control
// class the licence template uses; each test gets an empty Quilno folder inside a scratch package.
class LicencePage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
        package_ = testenv::scratch() + "pack";
        installState.packageFolder = package_;
        testenv::makeFolder(package_ + "\\Quilno");
    }
    // The text the control shows, and the page's result after `button`.
    std::string show(int button, INT_PTR* result = nullptr) {
        // Captures the control's text and the page's caption while the page is open, then presses
        // the button; the page's result reaches the caller only when a pointer is given.
        std::string shown;
        PageDriver driver;
        driver.on(IDD_LICENSE, [&](HWND page) {
            shown = PageDriver::text(page, IDC_LICENSE_TEXT);
            caption_ = PageDriver::caption(page);
            PageDriver::press(page, button);
        });
        INT_PTR r = showLicencePage();
        if (result) *result = r;
        return shown;
    }
    std::string package_;
    std::string caption_;
};

}  // namespace

// The terms sit in the package's Quilno folder under a language prefix; per the cases below, codes
// 440, 340 and 330 load the EN file and 490, 410 and 430 the DE file.
TEST_F(LicencePage, LoadsTheTermsOfTheLanguageAndAcceptReturnsNext) {
    testenv::writeFile(package_ + "\\Quilno\\EN_LicenseTerms.rtf",
                       "{\\rtf1\\ansi English terms   \r\n\\par Second line}\r\n");
    testenv::writeFile(package_ + "\\Quilno\\DE_LicenseTerms.rtf",
                       "{\\rtf1\\ansi Deutsche Bedingungen\\par}\r\n");
    installState.windowTitle = "Installation QUILNO CAD 23.0";
    struct Case {
        int code;
        const char* expected;
    };
    for (Case c : {Case{440, "English terms"}, Case{340, "English terms"},
                   Case{330, "English terms"}, Case{490, "Deutsche Bedingungen"},
                   Case{410, "Deutsche Bedingungen"}, Case{430, "Deutsche Bedingungen"}}) {
        installState.languageCode = c.code;
        INT_PTR result = -2;
        std::string shown = show(IDOK, &result);
        EXPECT_EQ(result, 1) << c.code;
        EXPECT_NE(shown.find(c.expected), std::string::npos) << c.code << ": " << shown;
        // The control must show the rendered words, not the RTF source; a file loaded as plain
        // text would show "{\rtf1".
        EXPECT_EQ(shown.find("\\rtf"), std::string::npos) << "the control shows RTF as text";
    }
    EXPECT_EQ(caption_, "Installation QUILNO CAD 23.0");
}

// With code 490 and no DE file the control stays empty rather than falling back to English; Back
// still gives 0 and Accept 1.
TEST_F(LicencePage, MissingFileLeavesTheControlEmptyAndBackReturnsZero) {
    installState.languageCode = 490;
    testenv::writeFile(package_ + "\\Quilno\\EN_LicenseTerms.rtf", "{\\rtf1 English}\r\n");
    INT_PTR result = -2;
    EXPECT_EQ(show(IDCANCEL, &result), "");  // no German file: not the English one either
    EXPECT_EQ(result, 0);
    EXPECT_EQ(show(IDOK, &result), "");
    EXPECT_EQ(result, 1);
}

// Worked: a line of "word0 " to "word299 " has 10 x 6 + 90 x 7 + 200 x 8 = 2290 characters, beyond
// 1024; 30 such lines make 68700, beyond 32767.
TEST_F(LicencePage, LongTermsAndLongLinesAreShownWhole) {
    // Longer than a line of 1024 characters and than a rich-edit control's usual 32767.
    std::string words;
    for (int i = 0; i < 300; ++i) words += "word" + std::to_string(i) + " ";
    std::string rtf = "{\\rtf1\\ansi\r\n";
    for (int line = 0; line < 30; ++line) rtf += words + "\\par\r\n";
    rtf += "The last sentence.}\r\n";
    testenv::writeFile(package_ + "\\Quilno\\EN_LicenseTerms.rtf", rtf);
    installState.languageCode = 440;
    std::string shown;
    PageDriver driver;
    driver.on(IDD_LICENSE, [&](HWND page) {
        // The buffer is sized from the control's own text length, so this read cuts nothing off.
        int length = GetWindowTextLengthA(GetDlgItem(page, IDC_LICENSE_TEXT));
        shown.assign(static_cast<size_t>(length) + 1, '\0');
        GetDlgItemTextA(page, IDC_LICENSE_TEXT, shown.data(), length + 1);
        PageDriver::press(page, IDOK);
    });
    EXPECT_EQ(showLicencePage(), 1);
    // 68700 characters from the words alone must arrive, so neither the line reading nor the
    // control's default limit may shorten the text.
    EXPECT_GT(shown.size(), 32767u);
    EXPECT_NE(shown.find("word299 "), std::string::npos);
    EXPECT_NE(shown.find("The last sentence."), std::string::npos);
}

// ---- Installation type ---------------------------------------------------------------

namespace {

// The page's inputs, whether this is the first visit and the two stored flags, and the one button
// expected to be checked.
struct TypeCase {
    const char* name;
    bool firstVisit, collect, update;
    int preselected;
};

// A first visit preselects Update whatever the flags say; later, collectFromExisting selects
// Transfer even when updateType is set too, and otherwise updateType picks Update or Complete.
const TypeCase kTypeCases[] = {
    {"FirstVisitIsUpdate", true, true, false, IDC_TYPE_UPDATE},
    {"FirstVisitEvenForNew", true, false, false, IDC_TYPE_UPDATE},
    {"LaterTransfer", false, true, true, IDC_TYPE_TRANSFER},
    {"LaterUpdate", false, false, true, IDC_TYPE_UPDATE},
    {"LaterNew", false, false, false, IDC_TYPE_COMPLETE},
};

class TypePreselection : public ::testing::TestWithParam<TypeCase> {};

}  // namespace

TEST_P(TypePreselection, ChecksExactlyOneButton) {
    const TypeCase& c = GetParam();
    installState.typePageFirstVisit = c.firstVisit;
    installState.collectFromExisting = c.collect;
    installState.updateType = c.update;
    // The -1 marks a handler that never ran, distinct from a page with no button checked.
    int checkedCount = -1, checkedId = 0;
    PageDriver driver;
    driver.on(IDD_TYPE, [&](HWND page) {
        checkedCount = 0;
        for (int id : {IDC_TYPE_UPDATE, IDC_TYPE_TRANSFER, IDC_TYPE_COMPLETE})
            if (checked(page, id)) {
                ++checkedCount;
                checkedId = id;
            }
        PageDriver::press(page, IDCANCEL);
    });
    // Back gives 0 and must leave all three flags as they were.
    EXPECT_EQ(showTypePage(), 0);
    EXPECT_EQ(checkedCount, 1);
    EXPECT_EQ(checkedId, c.preselected);
    // Back changes nothing.
    EXPECT_EQ(installState.typePageFirstVisit, c.firstVisit);
    EXPECT_EQ(installState.collectFromExisting, c.collect);
    EXPECT_EQ(installState.updateType, c.update);
}

INSTANTIATE_TEST_SUITE_P(Visits, TypePreselection, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For each button the first showing clicks it and accepts, the second records what it preselects:
// Transfer stores collect only, Complete neither flag, Update stores update only.
TEST(TypePage, NextStoresTheChoiceAndTheNextVisitShowsIt) {
    struct Choice {
        int button;
        bool update, collect;
    };
    for (Choice c : {Choice{IDC_TYPE_TRANSFER, false, true}, Choice{IDC_TYPE_COMPLETE, false, false},
                     Choice{IDC_TYPE_UPDATE, true, false}}) {
        int shownNext = 0;
        PageDriver driver;
        // The two once-handlers serve the two showings in turn, the first for the call below and
        // the second for the later one.
        driver.once(IDD_TYPE, [&](HWND page) {
            click(page, c.button);
            PageDriver::press(page, IDOK);
        });
        driver.once(IDD_TYPE, [&](HWND page) {
            for (int id : {IDC_TYPE_UPDATE, IDC_TYPE_TRANSFER, IDC_TYPE_COMPLETE})
                if (checked(page, id)) shownNext = id;
            PageDriver::press(page, IDOK);
        });
        EXPECT_EQ(showTypePage(), 1);
        EXPECT_EQ(installState.updateType, c.update);
        EXPECT_EQ(installState.collectFromExisting, c.collect);
        // After Next the page no longer counts as a first visit, so the second showing takes the
        // stored choice instead of Update.
        EXPECT_FALSE(installState.typePageFirstVisit);
        EXPECT_EQ(showTypePage(), 1);
        EXPECT_EQ(shownNext, c.button);
    }
}

// Help opens the help page through a launch and does not end the page; the Next that follows ends
// it with 1, and the page was opened only once.
TEST(TypePage, HelpOpensTheHelpPageAndTheTypePageStaysOpen) {
    installState.languageCode = 440;
    int opened = 0;
    PageDriver driver;
    driver.on(IDD_TYPE, [&](HWND page) {
        ++opened;
        PageDriver::press(page, IDC_HELP_BUTTON);
        PageDriver::press(page, IDOK);  // handled after Help: the page was still open
    });
    EXPECT_EQ(showTypePage(), 1);
    EXPECT_EQ(opened, 1);
    // With code 440 the help address goes to the en-gb part.
    EXPECT_NE(helpAddressOpened().find("/en-gb/Content/Quilno-Installation/"), std::string::npos)
        << helpAddressOpened();
}

// ---- Installation mode ---------------------------------------------------------------

TEST(ModePage, AlwaysPreselectsModernAndNextStoresTheChoice) {
    // Modern is preselected whether modernPaths was true or false before; clicking Classic and
    // accepting stores false, and accepting afterwards without a click stores true again.
    for (bool before : {true, false}) {
        installState.modernPaths = before;
        bool modernChecked = false, classicChecked = true;
        PageDriver driver;
        driver.on(IDD_MODE, [&](HWND page) {
            modernChecked = checked(page, IDC_MODE_MODERN);
            classicChecked = checked(page, IDC_MODE_CLASSIC);
            click(page, IDC_MODE_CLASSIC);
            PageDriver::press(page, IDOK);
        });
        EXPECT_EQ(showModePage(), 1);
        EXPECT_TRUE(modernChecked) << "before: " << before;
        EXPECT_FALSE(classicChecked);
        EXPECT_FALSE(installState.modernPaths);
    }
    PageDriver driver;
    driver.on(IDD_MODE, [](HWND page) { PageDriver::press(page, IDOK); });
    EXPECT_EQ(showModePage(), 1);
    EXPECT_TRUE(installState.modernPaths);
}

// Back (0) leaves modernPaths false although the page preselects Modern; Help with code 490 opens
// the de-de path.
TEST(ModePage, BackKeepsTheModeAndHelpOpensTheGermanPageForGerman) {
    installState.modernPaths = false;
    installState.languageCode = 490;
    PageDriver driver;
    driver.on(IDD_MODE, [](HWND page) {
        PageDriver::press(page, IDC_HELP_BUTTON);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(showModePage(), 0);
    EXPECT_FALSE(installState.modernPaths);
    EXPECT_NE(helpAddressOpened().find("/de-de/Content/Quilno-Installation/"), std::string::npos)
        << helpAddressOpened();
}

// ---- Progress page -------------------------------------------------------------------

namespace {

// Dispatches every message already queued for this thread and returns once the queue is empty; it
// does not wait for new ones.
void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

// The page is modeless: createProgressPage returns the window and records it in
// installState.progressWindow, and the test destroys it itself.
TEST(ProgressPage, RangeFollowsTheDiskCountAndCommand1006MovesTheBar) {
    installState.windowTitle = "QUILNO - Update";
    installState.diskCount = 3;
    PageDriver driver;
    driver.on(IDD_PROGRESS, [](HWND) {});
    HWND page = createProgressPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(installState.progressWindow, page);
    EXPECT_EQ(PageDriver::caption(page), "QUILNO - Update");
    EXPECT_NE(GetClassLongA(page, GCL_HICON), 0u);
    PBRANGE range{};
    SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_GETRANGE, FALSE,
                        reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    // With three disks the bar's range runs from 0 to 310.
    EXPECT_EQ(range.iHigh, 310);
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0), 0);

    // A WM_COMMAND whose id is the bar's carries the new position in lParam; 150 lies inside
    // 0..310 and is taken as it is.
    SendMessageA(page, WM_COMMAND, IDC_PROGRESS_BAR, 150);
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0), 150);
    DestroyWindow(page);
}

TEST(ProgressPage, CancelClosesThePageSetsDiskCountZeroAndKeepsTheTexts) {
    PageDriver driver;
    driver.on(IDD_PROGRESS, [](HWND) {});
    HWND page = createProgressPage();
    ASSERT_NE(page, nullptr);
    // Read while the page is still up, to compare with what progressText returns after the window
    // is gone.
    const std::string aborted = PageDriver::text(page, IDC_MSG_ABORTED);
    ASSERT_FALSE(aborted.empty());

    PageDriver::press(page, IDCANCEL);
    pump();  // the copy engine dispatches the page's messages between files
    // Cancel destroys the page, sets diskCount to 0 and clears progressWindow.
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(installState.diskCount, 0);
    EXPECT_EQ(installState.progressWindow, nullptr);
    // progressText still returns the texts read from the page after the window is gone.
    EXPECT_EQ(progressText(IDC_MSG_ABORTED), aborted);
    EXPECT_EQ(progressText(IDC_MSG_START_COPY), "Click OK to start installing files.");
}

// ---- Waiting for a started program --------------------------------------------------------

namespace {

// Counters shared by the subclass procedure, the timer callback and the test; they are global
// because both callbacks are plain functions without a context argument. pageProcedure holds the
// page's original window procedure.
struct WaitWatch {
    WNDPROC pageProcedure = nullptr;
    int paints = 0;
    int ticks = 0;
    int ticksWithCancelEnabled = 0;
};
// Reset to a fresh WaitWatch at the start of the test that uses it.
WaitWatch watch;

// Counts each WM_PAINT and hands every message on to the original procedure, so the page behaves
// as it did before.
LRESULT CALLBACK countingProcedure(HWND page, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_PAINT) ++watch.paints;
    return CallWindowProcA(watch.pageProcedure, page, message, w, l);
}

// As Windows does when another window has covered the page: it must be drawn again.
void CALLBACK coverPage(HWND page, UINT, UINT_PTR, DWORD) {
    // Invalidating the whole page with erase queues a WM_PAINT, so paints grow only if messages
    // are dispatched during the wait; ticks with Cancel enabled count separately.
    ++watch.ticks;
    if (IsWindowEnabled(GetDlgItem(page, IDCANCEL))) ++watch.ticksWithCancelEnabled;
    InvalidateRect(page, nullptr, TRUE);
}

}  // namespace

// While the installer waits for a program it started (the runtime installer, the
// configuration program), the progress page keeps being painted, and its Cancel, which could
// not stop that program, is disabled until the program has ended.
TEST(ProgressPage, IsPaintedWhileAStartedProgramRunsAndItsCancelWaits) {
    // The wait below needs a real process, so the launch is not merely recorded.
    plat::recordLaunches(false);
    watch = WaitWatch();
    PageDriver driver;
    driver.on(IDD_PROGRESS, [](HWND) {});
    HWND page = createProgressPage();
    ASSERT_NE(page, nullptr);
    // SetWindowLongPtrA returns the previous procedure, which countingProcedure forwards to.
    watch.pageProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProcedure)));
    // The program started is the test executable itself, which with "--wait-then-end 3000" runs
    // about three seconds and then ends with 0.
    char self[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A 100 ms timer ticks about 30 times in three seconds; the bound of 10 below leaves room for
    // a slow machine. Timer callbacks run only when messages are dispatched, so the ticks prove
    // that the wait pumps the page's messages.
    SetTimer(page, 1, 100, &coverPage);

    DWORD start = GetTickCount();
    // runProgramAndWait returns the started program's exit code.
    EXPECT_EQ(runProgramAndWait(programCommand(self, "--wait-then-end 3000")), 0u);
    DWORD waited = GetTickCount() - start;
    KillTimer(page, 1);

    // 2500 rather than 3000 allows for the coarse resolution of GetTickCount.
    EXPECT_GE(waited, 2500u);
    EXPECT_GE(watch.ticks, 10) << "the page's timer did not run while the program ran";
    EXPECT_GE(watch.paints, 10) << "the page was not painted while the program ran";
    // Zero means Cancel was disabled at every tick; after the wait it must be enabled again.
    EXPECT_EQ(watch.ticksWithCancelEnabled, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDCANCEL)));

    // The window's close box asks for Cancel too: not while a program is waited for.
    EnableWindow(GetDlgItem(page, IDCANCEL), FALSE);
    // With Cancel disabled the command is ignored: the window stays and diskCount is not set to 0
    // as a Cancel would set it.
    SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(page));
    EXPECT_EQ(installState.diskCount, 1);
    DestroyWindow(page);
}

// ---- Every language: licence terms and help follow the template's language code -------

TEST(LanguagesPages, LicenceAndHelpFollowTheLanguageCode) {
    // The language here comes from the environment the test runs in; the welcome page sets the
    // code from it, and the licence and help pages follow.
    machine::useScratchMachine();
    ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
    std::string package = testenv::scratch() + "pack";
    installState.packageFolder = package;
    testenv::writeFile(package + "\\Quilno\\EN_LicenseTerms.rtf", "{\\rtf1 English terms}\r\n");
    testenv::writeFile(package + "\\Quilno\\DE_LicenseTerms.rtf", "{\\rtf1 Deutsche Terms}\r\n");
    std::string shown;
    PageDriver driver;
    driver.on(IDD_WELCOME, [](HWND page) { PageDriver::press(page, IDOK); });
    driver.on(IDD_LICENSE, [&](HWND page) {
        shown = PageDriver::text(page, IDC_LICENSE_TEXT);
        PageDriver::press(page, IDOK);
    });
    driver.on(IDD_TYPE, [](HWND page) {
        PageDriver::press(page, IDC_HELP_BUTTON);
        PageDriver::press(page, IDOK);
    });
    // The order matters: the welcome page sets languageCode, which the licence and type pages
    // read.
    ASSERT_EQ(showWelcomePage(), 1);
    ASSERT_EQ(showLicencePage(), 1);
    ASSERT_EQ(showTypePage(), 1);

    // A German run must give 490, the DE terms and the de-de help; any other language the EN terms
    // and en-gb.
    bool german = testenv::language() == "de";
    EXPECT_EQ(installState.languageCode == 490, german);
    EXPECT_NE(shown.find(german ? "Deutsche" : "English"), std::string::npos) << shown;
    EXPECT_NE(helpAddressOpened().find(german ? "/de-de/" : "/en-gb/"), std::string::npos)
        << helpAddressOpened();
}

// ---- Every language: where the keyboard starts on each page -----------------------------

namespace {

// One page: its template id, the function that shows it, and the control expected to hold the
// focus.
struct FocusCase {
    const char* name;
    int dialog;
    INT_PTR (*show)();
    int focused;  // the control a user meets first: the default button or the first choice
};

// Per the table, pages with a list start on the list, the licence page on its text, the others on
// OK.
const FocusCase kFocusCases[] = {
    {"Welcome", IDD_WELCOME, showWelcomePage, IDOK},
    {"LicenceTerms", IDD_LICENSE, showLicencePage, IDC_LICENSE_TEXT},
    {"Type", IDD_TYPE, showTypePage, IDOK},
    {"Mode", IDD_MODE, showModePage, IDOK},
    {"Destination", IDD_DESTINATION, showDestinationPage, IDC_TARGET_LIST},
    {"UpdateSource", IDD_UPDATE_SOURCE, showUpdateSourcePage, IDC_SOURCE_LIST},
};

}  // namespace

// Space or Enter right after a page opens must lead on, never end the installer: the focus
// is on Next (Accept) or on the list the user fills in first, Next stays the default button,
// and the licence terms are not all selected.
TEST(LanguagesPages, EveryPageOpensWithTheFocusWhereTheUserStarts) {
    machine::Folders folders = machine::useScratchMachine();
    machine::answerClassicDrive(DRIVE_FIXED);  // a candidate on the update-source page
    ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
    std::string package = folders.root + "pack";
    installState.packageFolder = package;
    testenv::writeFile(package + "\\Quilno\\EN_LicenseTerms.rtf",
                       "{\\rtf1 English terms\\par second line}\r\n");
    testenv::writeFile(package + "\\Quilno\\DE_LicenseTerms.rtf",
                       "{\\rtf1 Deutsche Terms\\par zweite Zeile}\r\n");
    installState.modernPaths = true;
    for (const FocusCase& c : kFocusCases) {
        SCOPED_TRACE(c.name);
        // The sentinels fail the checks if the handler never runs; the licence selection must come
        // back as 0..0, a caret at the start with nothing selected.
        int focused = -1, defaultButton = -1, defaultId = -1, pageWidth = 0, bannerWidth = 0;
        DWORD selectionStart = 1, selectionEnd = 1;
        PageDriver driver;
        driver.on(c.dialog, [&](HWND page) {
            // The readings wait until the page is shown, when its initial focus is final.
            PageDriver::whenShown(page, [&](HWND shown) {
                pageWidth = clientWidth(shown);
                if (HWND banner = bannerOf(shown)) bannerWidth = bitmapSize(banner).cx;
                focused = PageDriver::focusedControl(shown);
                defaultButton = PageDriver::defaultButton(shown);
                // Two views of the default, the button the page marks as default and the dialog's
                // own DM_GETDEFID, must both be OK; LOWORD drops the DC_HASDEFID flag in the high
                // word.
                defaultId = LOWORD(SendMessageA(shown, DM_GETDEFID, 0, 0));
                // On pages without the licence control the message reaches no window and the 1..1
                // values stay; they are checked only for the licence page.
                SendDlgItemMessageA(shown, IDC_LICENSE_TEXT, EM_GETSEL,
                                    reinterpret_cast<WPARAM>(&selectionStart),
                                    reinterpret_cast<LPARAM>(&selectionEnd));
                PageDriver::press(shown, IDCANCEL);
            });
        });
        c.show();
        EXPECT_EQ(focused, c.focused);
        EXPECT_EQ(defaultButton, IDOK);
        EXPECT_EQ(defaultId, IDOK);
        if (c.dialog == IDD_LICENSE) {
            EXPECT_EQ(selectionStart, 0u);
            EXPECT_EQ(selectionEnd, 0u);
        } else {
            // A page without a banner leaves bannerWidth at 0, which fails this check just like a
            // banner of the wrong width.
            EXPECT_EQ(bannerWidth, pageWidth) << "the banner does not span the page";
        }
    }
}

// The banner is drawn for one font size; wherever the dialog units come out wider (a larger
// font, a higher DPI) or narrower, it is drawn anew to the page's width, in proportion.
TEST(Banner, SpansThePageAtEveryWidth) {
    machine::useScratchMachine();
    // The page is widened by 80 and 200 pixels and narrowed by 60, so the banner must both grow
    // and shrink.
    for (int change : {80, 200, -60}) {
        SCOPED_TRACE(change);
        SIZE original{}, fitted{};
        RECT place{};
        int width = 0;
        PageDriver driver;
        driver.on(IDD_WELCOME, [&](HWND page) {
            HWND banner = bannerOf(page);
            ASSERT_NE(banner, nullptr);
            RECT window{};
            GetWindowRect(page, &window);
            // Only the size changes; SWP_NOMOVE and SWP_NOZORDER keep the position and Z order.
            SetWindowPos(page, nullptr, 0, 0, window.right - window.left + change,
                         window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
            width = clientWidth(page);
            original = bitmapSize(banner);
            // original is the size before fitting; it must differ from the new width, or the check
            // on fitted would prove nothing.
            fitBanner(page);
            fitted = bitmapSize(banner);
            GetWindowRect(banner, &place);
            // MapWindowPoints with a count of 2 treats the RECT as two POINTs and turns the
            // banner's screen rectangle into page client coordinates.
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
            PageDriver::press(page, IDCANCEL);
        });
        showWelcomePage();
        EXPECT_NE(original.cx, width) << "the page's width did not change";
        EXPECT_EQ(fitted.cx, width);
        // Adding 250, half of 500, rounds to the nearest pixel: a width of 580 gives (34800 + 250)
        // / 500 = 70.
        EXPECT_EQ(fitted.cy, (60 * width + 250) / 500);  // the artwork is 500 x 60
        EXPECT_EQ(place.left, 0);
        EXPECT_EQ(place.top, 0);
        EXPECT_EQ(place.right, width);
        EXPECT_EQ(place.bottom, fitted.cy);
    }
}
