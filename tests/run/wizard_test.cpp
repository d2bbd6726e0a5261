// The wizard through the real entry function and the real pages: which pages appear in which
// order, where each Back leads, the quiet decisions of /silent, /update, /complete and of the
// package kinds, the checks between the pages, the log and the final folders after the
// destination page, and the exit code of each ending.
#include "run/wizard.h"

#include "base/exitcodes.h"
#include "base/installlog.h"
#include "base/state.h"
#include "machine.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/copyphase.h"
#include "run/entry.h"
#include "support/packages.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

const char* const kNoInstallationText =
    "This version is prepared to be installed as update but there was no existing QUILNO "
    "version on your PC. Please install your complete QUILNO version first and try again.";

void next(HWND page) { PageDriver::press(page, IDOK); }
void back(HWND page) { PageDriver::press(page, IDCANCEL); }
void click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }
void nothing(HWND) {}

class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        folders_ = machine::useScratchMachine();
        package_ = folders_.root + "pack";
        // The run ends where the wizard hands over: the copy phase has tests of its own.
        setCopyPhaseStandIn([] { return CopyPhaseEnd::finished; });
    }
    void TearDown() override {
        setCopyPhaseStandIn(nullptr);
        closeInstallLog(false);
    }

    // A package of the given kind, with English and German licence terms.
    void package(const std::vector<std::string>& markers = {}) {
        testenv::makePackage(package_, "      00000001\r\n23.0 \r\nX64\r\n", markers);
        testenv::writeFile(package_ + "\\Quilno\\EN_LicenseTerms.rtf", "{\\rtf1 Terms}\r\n");
        testenv::writeFile(package_ + "\\Quilno\\DE_LicenseTerms.rtf", "{\\rtf1 Terms}\r\n");
    }
    int run(const std::string& switches = "") {
        if (!testenv::exists(package_)) package();
        return testenv::runInstallerWith("\"" + package_ + "\" " + switches);
    }
    std::vector<int> pages() const {
        std::vector<int> ids;
        for (const testenv::OpenedPage& p : driver_.opened()) ids.push_back(p.id);
        return ids;
    }
    void classicInstallation() { machine::answerClassicDrive(DRIVE_FIXED); }
    void registeredInstallation() { machine::registerInstallation(folders_, true); }

    machine::Folders folders_;
    std::string package_;
    PageDriver driver_;
};

const int W = IDD_WELCOME, L = IDD_LICENSE, T = IDD_TYPE, S = IDD_UPDATE_SOURCE, M = IDD_MODE,
          D = IDD_DESTINATION;
using Pages = std::vector<int>;

}  // namespace

// ---- The way through -----------------------------------------------------------------

TEST_F(Wizard, NewInstallationOnAnEmptyMachineAsksLicenceModeAndDestination) {
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(M, next);
    driver_.on(D, next);
    EXPECT_EQ(run(), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, L, M, D}));
    const InstallState& s = installState;
    EXPECT_FALSE(s.updateType);
    EXPECT_TRUE(s.modernPaths);
    EXPECT_TRUE(testenv::exists(s.logFileName)) << s.logFileName;
    EXPECT_EQ(s.systemFolder, folders_.programFiles64 + "\\Quilno\\");
    EXPECT_TRUE(testenv::exists(s.localFolder));
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_EQ(s.welcomeFont, nullptr);  // deleted at the end of the run
}

TEST_F(Wizard, CancelOnTheWelcomePageEndsTheRun) {
    driver_.on(W, back);
    EXPECT_EQ(run(), kExitCancelled);
    EXPECT_EQ(pages(), (Pages{W}));
    EXPECT_FALSE(installLogOpen());
}

TEST_F(Wizard, ClassicChosenOnTheModePageInstallsInQuilnoOnTheDrive) {
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(M, [](HWND page) {
        click(page, IDC_MODE_CLASSIC);
        next(page);
    });
    driver_.on(D, next);
    EXPECT_EQ(run(), kExitDone);
    EXPECT_FALSE(installState.modernPaths);
    EXPECT_STRCASEEQ(installState.systemFolder.c_str(), "E:\\Quilno\\");
}

// ---- Back from each page -------------------------------------------------------------

namespace wizardcases {

// What the user does on a page: its Next or Back, or a choice of the type page and Next.
enum Act { kNext, kBack, kComplete, kTransfer };
// Which installation the machine has: none, a classic one, or a classic and a registered one.
enum Found { kNone, kClassic, kBoth };

struct BackCase {
    const char* name;
    Found found;
    std::vector<std::string> markers;  // the package's kind
    // The pages in the order they must open, each with what the user does there; the walk
    // always ends with Back on the welcome page.
    std::vector<std::pair<int, Act>> walk;
    const char* switches = "";
};

const BackCase kBackCases[] = {
    {"LicenceShowsTheWelcomePageWhoseNextStartsAgain", kNone, {},
     {{W, kNext}, {L, kBack}, {W, kNext}, {L, kBack}, {W, kBack}}},
    {"TypeShowsTheWelcomePage", kClassic, {}, {{W, kNext}, {L, kNext}, {T, kBack}, {W, kBack}}},
    // No installation: no type page, so the welcome page.
    {"ModeWithoutAnInstallationShowsTheWelcomePage", kNone, {},
     {{W, kNext}, {L, kNext}, {M, kBack}, {W, kBack}}},
    {"ModeOfANewInstallationBesideAnotherShowsTheTypePage", kClassic, {},
     {{W, kNext}, {L, kNext}, {T, kComplete}, {M, kBack}, {T, kBack}, {W, kBack}}},
    {"UpdateSourceShowsTheTypePage", kClassic, {},
     {{W, kNext}, {L, kNext}, {T, kTransfer}, {S, kBack}, {T, kBack}, {W, kBack}}},
    {"DestinationOfANewInstallationShowsTheModePage", kNone, {},
     {{W, kNext}, {L, kNext}, {M, kNext}, {D, kBack}, {M, kBack}, {W, kBack}}},
    // Update is preselected on the type page's first visit.
    {"DestinationOfAnUpdateOfOneKindShowsTheTypePage", kClassic, {},
     {{W, kNext}, {L, kNext}, {T, kNext}, {D, kBack}, {T, kBack}, {W, kBack}}},
    // The mode page's Back leads to the type page, since it could appear.
    {"DestinationOfAnUpdateWithBothKindsShowsTheModePage", kBoth, {},
     {{W, kNext}, {L, kNext}, {T, kNext}, {M, kNext}, {D, kBack}, {M, kBack}, {T, kBack},
      {W, kBack}}},
    {"DestinationOfAnUpdatePackageShowsTheWelcomePage", kClassic, {"update"},
     {{W, kNext}, {L, kNext}, {D, kBack}, {W, kBack}}},
    {"DestinationOfTheEducationVersionGoesToTheTypeStep", kClassic, {"educate"},
     {{W, kNext}, {L, kNext}, {T, kComplete}, {D, kBack}, {T, kBack}, {W, kBack}}},
    // A step decided without its page is passed over: Back leads to the page seen before,
    // never to the destination page again.
    {"DestinationWithTheModeOfASwitchShowsTheWelcomePage", kNone, {},
     {{W, kNext}, {L, kNext}, {D, kBack}, {W, kBack}}, "/modern"},
    {"DestinationWithTheClassicSwitchShowsTheWelcomePage", kNone, {},
     {{W, kNext}, {L, kNext}, {D, kBack}, {W, kBack}}, "/classic"},
    {"DestinationWithATargetNameShowsTheWelcomePage", kNone, {},
     {{W, kNext}, {L, kNext}, {D, kBack}, {W, kBack}}, "/t:Quilno"},
    {"DestinationWithATargetDriveShowsTheWelcomePage", kNone, {},
     {{W, kNext}, {L, kNext}, {D, kBack}, {W, kBack}}, "/t:C:\\Quilno"},
    {"DestinationOfTheEducationVersionWithoutAnInstallationShowsTheWelcomePage", kNone,
     {"educate"}, {{W, kNext}, {L, kNext}, {D, kBack}, {W, kBack}}},
    {"DestinationWithTheModeOfASwitchBesideAnotherShowsTheTypePage", kClassic, {},
     {{W, kNext}, {L, kNext}, {T, kComplete}, {D, kBack}, {T, kBack}, {W, kBack}}, "/modern"},
    {"DestinationWithTheModeOfASwitchAfterCollectingShowsTheUpdateSourcePage", kClassic, {},
     {{W, kNext}, {L, kNext}, {T, kTransfer}, {S, kNext}, {D, kBack}, {S, kBack}, {T, kBack},
      {W, kBack}},
     "/classic"},
};

}  // namespace wizardcases

using wizardcases::BackCase;
using wizardcases::kBackCases;

class BackFrom : public Wizard, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackFrom, LeadsToThePageBefore) {
    using namespace wizardcases;
    const BackCase& c = GetParam();
    if (!c.markers.empty()) package(c.markers);
    if (c.found != kNone) classicInstallation();
    if (c.found == kBoth) registeredInstallation();
    Pages expected;
    for (const auto& [page, act] : c.walk) {
        expected.push_back(page);
        switch (act) {
            case kNext: driver_.once(page, next); break;
            case kBack: driver_.once(page, back); break;
            case kComplete:
                driver_.once(page, [](HWND p) {
                    click(p, IDC_TYPE_COMPLETE);
                    next(p);
                });
                break;
            case kTransfer:
                driver_.once(page, [](HWND p) {
                    click(p, IDC_TYPE_TRANSFER);
                    next(p);
                });
                break;
        }
    }
    EXPECT_EQ(run(c.switches), kExitCancelled);
    EXPECT_EQ(pages(), expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, BackFrom, ::testing::ValuesIn(kBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wizard, BackOnTheDestinationPageOfAnUpdateKeepsTheUpdateOfTheInstallationFound) {
    classicInstallation();
    driver_.once(W, next);
    driver_.once(L, next);
    driver_.once(T, next);
    driver_.once(D, back);
    driver_.once(T, back);
    driver_.once(W, back);
    EXPECT_EQ(run(), kExitCancelled);
    EXPECT_TRUE(installState.updateType);
    EXPECT_FALSE(installState.modernPaths);
}

TEST_F(Wizard, NewInstallationWithDataTransferCollectsThenAsksModeAndDestination) {
    classicInstallation();
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(T, [](HWND page) {
        click(page, IDC_TYPE_TRANSFER);
        next(page);
    });
    driver_.on(S, next);
    driver_.on(M, next);
    driver_.on(D, next);
    EXPECT_EQ(run(), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, L, T, S, M, D}));
    EXPECT_TRUE(installState.collectFromExisting);
    EXPECT_FALSE(installState.updateType);
    EXPECT_TRUE(installState.modernPaths);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

// ---- Quiet decisions -----------------------------------------------------------------

TEST_F(Wizard, SilentWithoutAnInstallationShowsOnlyTheWelcomeAndDestinationPages) {
    driver_.on(W, nothing);  // confirms itself
    driver_.on(D, next);     // five suggested names: the first is taken (Next changes nothing)
    EXPECT_EQ(run("/silent"), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, D}));
    EXPECT_FALSE(installState.updateType);
    EXPECT_TRUE(installState.modernPaths);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

TEST_F(Wizard, SilentWithOneCandidateRunsWithoutAnyInput) {
    driver_.on(W, nothing);
    driver_.on(D, nothing);  // one candidate: the page confirms itself
    EXPECT_EQ(run("/silent /t:Quilno"), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, D}));
    EXPECT_EQ(installState.systemFolder, folders_.programFiles64 + "\\Quilno\\");
    EXPECT_TRUE(testenv::exists(installState.logFileName)) << installState.logFileName;
}

TEST_F(Wizard, SilentWithAnInstallationUpdatesItWithoutAsking) {
    classicInstallation();
    driver_.on(W, nothing);
    driver_.on(D, nothing);  // the one drive with the installation
    EXPECT_EQ(run("/silent"), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, D}));
    EXPECT_TRUE(installState.updateType);
    EXPECT_FALSE(installState.modernPaths);
    EXPECT_STRCASEEQ(installState.systemFolder.c_str(), "A:\\Quilno\\");
}

// Several names are suggested for a new installation: nobody picks one, the preselected first
// is taken.
TEST_F(Wizard, SilentWithSeveralCandidatesTakesThePreselectedOne) {
    driver_.on(W, nothing);
    driver_.on(D, nothing);
    EXPECT_EQ(run("/silent"), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, D}));
    EXPECT_TRUE(installState.modernPaths);
    EXPECT_EQ(installState.systemFolder, folders_.programFiles64 + "\\Quilno\\");
}

TEST_F(Wizard, CompleteWithAnInstallationIsANewInstallationWithoutTheTypePage) {
    classicInstallation();
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(M, next);
    driver_.on(D, next);
    EXPECT_EQ(run("/complete"), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, L, M, D}));
    EXPECT_FALSE(installState.updateType);
}

TEST_F(Wizard, UpdateSwitchWithAnInstallationUpdatesWithoutTheTypePage) {
    classicInstallation();
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(D, next);
    EXPECT_EQ(run("/update"), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, L, D}));
    EXPECT_TRUE(installState.updateType);
    EXPECT_FALSE(installState.modernPaths);
}

// ---- Update packages -----------------------------------------------------------------

TEST_F(Wizard, UpdatePackageWithoutAnInstallationEndsWithItsMessage) {
    package({"update"});
    driver_.on(W, next);
    driver_.on(L, next);
    plat::scriptMessageBoxes({IDOK});
    EXPECT_EQ(run(), kExitNoInstallation);
    EXPECT_EQ(pages(), (Pages{W, L}));
    EXPECT_TRUE(testenv::shownOnly(kNoInstallationText, "Installation QUILNO CAD 23.0",
                                   MB_ICONERROR));
}

namespace wizardcases {

struct FoundCase {
    const char* name;
    bool classic, registered;
    bool modePage, modern;
};

const FoundCase kFoundCases[] = {
    {"OnlyClassic", true, false, false, false},
    {"OnlyRegistered", false, true, false, true},
    {"Both", true, true, true, true},
};

}  // namespace wizardcases

using wizardcases::FoundCase;
using wizardcases::kFoundCases;

class UpdatePackage : public Wizard, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(UpdatePackage, TheInstallationFoundDecidesTheMode) {
    const FoundCase& c = GetParam();
    package({"update"});
    if (c.classic) classicInstallation();
    if (c.registered) registeredInstallation();
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(M, next);
    driver_.on(D, next);
    EXPECT_EQ(run(), kExitDone);
    EXPECT_EQ(pages(), c.modePage ? (Pages{W, L, M, D}) : (Pages{W, L, D}));
    EXPECT_TRUE(installState.updateType);
    EXPECT_EQ(installState.modernPaths, c.modern);
    EXPECT_EQ(installState.classicInstallationFound, c.classic);
    EXPECT_EQ(installState.registeredInstallationFound, c.registered);
}

INSTANTIATE_TEST_SUITE_P(Found, UpdatePackage, ::testing::ValuesIn(kFoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wizard, EducationVersionNeverShowsTheModePageAndInstallsClassic) {
    package({"educate"});
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(D, next);
    EXPECT_EQ(run("/modern"), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, L, D}));
    EXPECT_FALSE(installState.modernPaths);
    EXPECT_EQ(installState.homeName, "QuilnoE");
    EXPECT_STRCASEEQ(installState.systemFolder.c_str(), "E:\\QuilnoE\\");
}

// ---- Checks between the pages --------------------------------------------------------

TEST_F(Wizard, RefusedWindowsEndsTheRunAfterTheWelcomePage) {
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    plat::setVersionAnswer(6, 1, 7601);
    plat::overrideRegistryText(key, "CurrentVersion", "6.1");
    plat::overrideRegistryText(key, "ProductName", "Windows 7 Professional");
    plat::overrideRegistryText(key, "CurrentBuildNumber", "7601");
    plat::scriptMessageBoxes({IDOK});
    driver_.on(W, next);
    EXPECT_EQ(run(), kExitWindowsRefused);
    EXPECT_EQ(pages(), (Pages{W}));
    EXPECT_TRUE(testenv::shownOnly(
        "Your windows version is not compatible with QUILNO. You need at least MS Windows 10.",
        "Installation QUILNO CAD 23.0", MB_ICONERROR));
    plat::clearVersionAnswer();
    plat::clearRegistryOverrides();
}

TEST_F(Wizard, UndetectableVersionAtTheSecondCheckEndsTheRun) {
    plat::injectFault("GetVersionExA", ERROR_ACCESS_DENIED, "", -1, 1);
    plat::scriptMessageBoxes({IDOK});
    driver_.on(W, next);
    driver_.on(L, next);
    EXPECT_EQ(run(), kExitWindowsRefused);
    EXPECT_EQ(pages(), (Pages{W, L}));
    EXPECT_TRUE(testenv::shownOnly(
        "The version of your operating system could not be detected correctly.",
        "Installation QUILNO CAD 23.0", MB_ICONERROR));
}

// A notice that ends an unattended run goes to the deployment log: a box nobody sees would
// keep the run, and its exit code, from ever ending.
namespace wizardcases {

struct SilentEnd {
    const char* name;
    bool updatePackage;  // else a Windows the installer refuses
    int exitCode;
    const char* logged;
};

const SilentEnd kSilentEnds[] = {
    {"UpdatePackageWithoutAnInstallation", true, kExitNoInstallation,
     "This version is prepared to be installed as update but there was no existing QUILNO "
     "version on your PC."},
    {"RefusedWindows", false, kExitWindowsRefused,
     "Your windows version is not compatible with QUILNO. You need at least MS Windows 10."},
};

}  // namespace wizardcases

class SilentEnds : public Wizard,
                   public ::testing::WithParamInterface<wizardcases::SilentEnd> {};

TEST_P(SilentEnds, AreLoggedInsteadOfShown) {
    const wizardcases::SilentEnd& c = GetParam();
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    if (c.updatePackage) {
        package({"update"});
    } else {
        plat::setVersionAnswer(6, 1, 7601);
        plat::overrideRegistryText(key, "CurrentVersion", "6.1");
        plat::overrideRegistryText(key, "ProductName", "Windows 7 Professional");
        plat::overrideRegistryText(key, "CurrentBuildNumber", "7601");
    }
    plat::scriptMessageBoxes({});
    driver_.on(W, nothing);  // confirms itself in a silent run
    const std::string log = folders_.root + "deploy.log";
    EXPECT_EQ(run("/silent /log:" + log), c.exitCode);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    std::string text = testenv::readFile(log);
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    EXPECT_NE(text.find("(exit code " + std::to_string(c.exitCode) + ")"), std::string::npos)
        << text;
    plat::clearVersionAnswer();
    plat::clearRegistryOverrides();
}

INSTANTIATE_TEST_SUITE_P(Notices, SilentEnds, ::testing::ValuesIn(wizardcases::kSilentEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A page that Windows cannot create: nobody cancelled, so the run fails (1603) instead of
// telling a deployment tool that the user did, and the log names the page.
struct UnshownPage {
    const char* name;
    const char* switches;
    int page;
};

class PageNotShown : public Wizard, public ::testing::WithParamInterface<UnshownPage> {};

TEST_P(PageNotShown, EndsTheRunAsFailedAndLogsThePage) {
    const UnshownPage& c = GetParam();
    plat::injectFault("DialogBoxParamA", ERROR_NOT_ENOUGH_MEMORY, std::to_string(c.page));
    driver_.on(W, nothing);  // a silent welcome page confirms itself
    EXPECT_EQ(run(c.switches), kExitFailed);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    if (std::string(c.switches).find("/silent") == std::string::npos) return;
    // A silent run that fails keeps its log, made at its end when no page made it.
    ASSERT_TRUE(testenv::exists(installState.logFileName)) << installState.logFileName;
    std::string log = testenv::readFile(installState.logFileName);
    EXPECT_NE(log.find("Page could not be shown: " + std::to_string(c.page) + " (error 8)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("(exit code 1603)"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Pages, PageNotShown,
                         ::testing::Values(UnshownPage{"Welcome", "", IDD_WELCOME},
                                           UnshownPage{"SilentWelcome", "/silent", IDD_WELCOME},
                                           UnshownPage{"SilentDestination", "/silent /t:Quilno",
                                                       IDD_DESTINATION}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wizard, MissingRichEditLibraryIsReported) {
    plat::injectFault("LoadLibraryA", ERROR_MOD_NOT_FOUND, "RICHED20");
    plat::scriptMessageBoxes({IDOK});
    driver_.once(W, next);
    driver_.once(W, back);
    driver_.on(L, back);  // if the library was loaded anyway, the page still appears
    EXPECT_EQ(run(), kExitCancelled);
    ASSERT_FALSE(plat::messageBoxLog().empty());
    EXPECT_EQ(plat::messageBoxLog()[0].text, "RICHED20.DLL not loaded!!!");
    EXPECT_EQ(plat::messageBoxLog()[0].caption, "Installation QUILNO CAD 23.0");
    EXPECT_EQ(plat::messageBoxLog()[0].style, static_cast<UINT>(MB_ICONEXCLAMATION));
}

// ---- After the destination page ------------------------------------------------------

TEST_F(Wizard, LogThatCannotBeCreatedLeadsBackToTheDestinationPage) {
    plat::injectFault("CreateFileA", ERROR_ACCESS_DENIED, "qlnoin", 100);
    plat::scriptMessageBoxes({IDOK});
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(M, next);
    driver_.on(D, next);
    EXPECT_EQ(run(), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, L, M, D, D}));
    EXPECT_TRUE(testenv::exists(installState.logFileName)) << installState.logFileName;
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_EQ(plat::messageBoxLog()[0].text, "Error: Could not create log file!");
}

TEST_F(Wizard, SilentRunWithoutALogEndsInsteadOfLooping) {
    plat::injectFault("CreateFileA", ERROR_ACCESS_DENIED, "qlnoin");
    plat::scriptMessageBoxes({IDOK});
    driver_.on(W, nothing);
    driver_.on(D, nothing);
    EXPECT_EQ(run("/silent /t:Quilno"), kExitFailed);
    EXPECT_EQ(pages(), (Pages{W, D}));
    EXPECT_FALSE(installLogOpen());
}

TEST_F(Wizard, RefusedFinalFoldersLeadBackToTheDestinationPageWithAMessage) {
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(M, [](HWND page) {
        click(page, IDC_MODE_CLASSIC);
        next(page);
    });
    driver_.once(D, [](HWND page) {
        // A folder text that cannot be used: no drive.
        installState.systemFolder = "\\QUILNO\\";
        next(page);
    });
    driver_.once(D, next);
    plat::scriptMessageBoxes({IDOK});
    EXPECT_EQ(run(), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, L, M, D, D}));
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_NE(plat::messageBoxLog()[0].text.find("cannot be used"), std::string::npos);
    EXPECT_EQ(plat::messageBoxLog()[0].style, static_cast<UINT>(MB_ICONERROR));
    EXPECT_STRCASEEQ(installState.systemFolder.c_str(), "E:\\Quilno\\");
    EXPECT_TRUE(testenv::exists(installState.logFileName)) << installState.logFileName;
}

TEST_F(Wizard, ResumedAtTheDestinationPageKeepsEveryChoice) {
    driver_.once(W, next);
    driver_.on(L, next);
    driver_.on(M, [](HWND page) {
        click(page, IDC_MODE_CLASSIC);
        next(page);
    });
    driver_.once(D, next);
    driver_.once(D, next);
    ASSERT_EQ(run(), kExitDone);

    // The copy phase sent the user back: the destination page, then on as before.
    EXPECT_EQ(runWizard(WizardStart::destination), WizardEnd::destination);
    EXPECT_EQ(pages(), (Pages{W, L, M, D, D}));
    EXPECT_FALSE(installState.modernPaths);
    EXPECT_TRUE(installLogOpen());

    // Back from there follows the same rules: a new installation goes to the mode page.
    driver_.once(D, back);
    driver_.once(M, back);
    driver_.once(W, back);
    EXPECT_EQ(runWizard(WizardStart::destination), WizardEnd::runOver);
    EXPECT_EQ(installState.exitCode, kExitCancelled);
    EXPECT_FALSE(installLogOpen());  // the first attempt's log is not left open
}

// Sent back by the copy phase (Cancel at the first confirmation), the user finds the folder
// he typed, not the suggestion: Next installs where he asked.
TEST_F(Wizard, ResumedAtTheDestinationPageShowsTheTypedFolder) {
    driver_.once(W, next);
    driver_.on(L, next);
    driver_.on(M, next);
    driver_.once(D, [](HWND page) {
        SetDlgItemTextA(page, IDC_TARGET_LIST, "Quilno\\Eigene");
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TARGET_LIST, CBN_EDITCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_TARGET_LIST)));
        next(page);
    });
    ASSERT_EQ(run(), kExitDone);

    std::string shown;
    driver_.once(D, [&](HWND page) {
        shown = PageDriver::text(page, IDC_TARGET_LIST);
        next(page);
    });
    EXPECT_EQ(runWizard(WizardStart::destination), WizardEnd::destination);
    EXPECT_EQ(shown, "Quilno\\Eigene");
    EXPECT_EQ(installState.systemFolder, folders_.programFiles64 + "\\Quilno\\Eigene\\");
}

// ---- Measurement systems of a classic update -----------------------------------------

namespace {

class MeasurementSystems : public ::testing::Test {
protected:
    void SetUp() override {
        target_ = testenv::scratch() + "QUILNO";
        installState.targetFolder = target_;
        installState.windowTitle = "QUILNO - Update";
    }
    void system(const char* folder) {
        testenv::writeFile(target_ + "\\" + folder + "\\quilno_s.kon", "kon");
    }
    std::string target_;
};

}  // namespace

TEST_F(MeasurementSystems, TwoSystemsRenameTheFinnishFolders) {
    system("kt&pa_m");
    system("kt&pa_n");
    plat::scriptMessageBoxes({IDOK});
    renameMeasurementSystems();
    EXPECT_TRUE(installState.severalMeasurementSystems);
    EXPECT_TRUE(testenv::exists(target_ + "\\KT&PA_H\\quilno_s.kon"));
    EXPECT_TRUE(testenv::exists(target_ + "\\KT&PA_D\\quilno_s.kon"));
    EXPECT_FALSE(testenv::exists(target_ + "\\kt&pa_m"));
    EXPECT_TRUE(testenv::shownOnly("Finnish measurement systems renamed.", "QUILNO - Update",
                                   MB_ICONINFORMATION));

    // Back at the same target later in the run, the systems are still several.
    installState.severalMeasurementSystems = false;
    renameMeasurementSystems();
    EXPECT_TRUE(installState.severalMeasurementSystems);
    EXPECT_EQ(plat::messageBoxLog().size(), 1u);
}

// An unattended run must not stop on a notice: the renaming is noted for the install log.
TEST_F(MeasurementSystems, SilentRunRenamesWithoutANotice) {
    installState.silent = true;
    system("kt&pa_m");
    system("kt&pa_n");
    renameMeasurementSystems();
    EXPECT_TRUE(testenv::exists(target_ + "\\KT&PA_H\\quilno_s.kon"));
    EXPECT_TRUE(plat::messageBoxLog().empty());
    EXPECT_TRUE(installState.measurementSystemsRenamedNote);
}

TEST_F(MeasurementSystems, OneSystemRenamesNothing) {
    system("kt&pa_m");
    renameMeasurementSystems();
    EXPECT_FALSE(installState.severalMeasurementSystems);
    EXPECT_TRUE(testenv::exists(target_ + "\\kt&pa_m\\quilno_s.kon"));
    EXPECT_TRUE(plat::messageBoxLog().empty());
}

TEST_F(MeasurementSystems, OtherSystemsCountButRenameNothingAndSayNothing) {
    system("Finla_1");
    system("Lapst_1");
    renameMeasurementSystems();
    EXPECT_TRUE(installState.severalMeasurementSystems);
    EXPECT_TRUE(plat::messageBoxLog().empty());
}

// A whole classic update of the education version (its own folder A:\QuilnoE, which no other
// test touches) renames the folders between the destination page and the log.
TEST_F(Wizard, ClassicUpdateRenamesTheMeasurementSystemFolders) {
    package({"educate"});
    classicInstallation();
    const std::string target = "A:\\QuilnoE";
    testenv::removeTree(target);
    testenv::writeFile(target + "\\Quilno.exe", "program");
    testenv::writeFile(target + "\\kt&pa_m\\quilno_s.kon", "kon");
    testenv::writeFile(target + "\\kt&pa_n\\quilno_s.kon", "kon");
    driver_.on(W, next);
    driver_.on(L, next);
    driver_.on(T, next);  // Update
    driver_.on(D, next);
    plat::scriptMessageBoxes({IDOK});
    EXPECT_EQ(run(), kExitDone);
    EXPECT_EQ(pages(), (Pages{W, L, T, D}));
    EXPECT_TRUE(installState.severalMeasurementSystems);
    EXPECT_TRUE(testenv::exists(target + "\\KT&PA_H\\quilno_s.kon"));
    EXPECT_TRUE(testenv::exists(target + "\\KT&PA_D\\quilno_s.kon"));
    EXPECT_TRUE(testenv::shownOnly("Finnish measurement systems renamed.",
                                   installState.windowTitle, MB_ICONINFORMATION));
    closeInstallLog(false);
    testenv::removeTree(target);
}
