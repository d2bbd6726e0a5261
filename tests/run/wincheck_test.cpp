// The Windows version: what GetVersionExA says, corrected by the registry facts, and what the
// wizard does with it; the runtime library step.
//
// The registry facts of the test prefix (Windows 10, build 18362) are shared by every test of
// the run, and the tests run side by side, so no test changes them: the table below makes
// RegQueryValueExA read other texts for this process (plat::overrideRegistryText), or makes a
// value missing (injected ERROR_FILE_NOT_FOUND), and GetVersionExA answer for another Windows
// (plat::setVersionAnswer). One test reads the prefix's own facts.
#include "base/state.h"
#include "platform/platform.h"
#include "run/wincheck.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The registry key whose CurrentVersion, ProductName and CurrentBuildNumber values the tests
// change; overrides and injected faults act only for this process, so the shared prefix keeps its
// own facts.
const std::string kVersionKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// SetUp copies these texts into installState so that shownOnly can match each box by its exact
// text and caption; EmptyTemplateTextsFallBackToEnglish clears the three message texts to reach
// the built-in English ones.
const char* const kTitle = "Installation QUILNO CAD 23.0";
const char* const kTooOld = "Too old: you need at least MS Windows 10.";
const char* const kLimited = "Too old: you need at least MS Windows 10. Limited functionality.";
const char* const kUndetected = "Version not detected.";

// SetUp fills the title and message texts, and TearDown drops the version answer and every
// registry override, so the Windows one test pretends to be does not carry over into the next test
// of the same process.
class VersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        installState.windowTitle = kTitle;
        installState.msgWindowsTooOld = kTooOld;
        installState.msgWindowsLimited = kLimited;
        installState.msgVersionUndetected = kUndetected;
    }
    void TearDown() override {
        plat::clearVersionAnswer();
        plat::clearRegistryOverrides();
    }
    // A registry fact as the table gives it: nullptr makes the value missing.
    static void fact(const char* name, const char* text) {
        // A missing value is made by failing the read, not by an empty override, because the table
        // keeps the two apart: Build21999Unnamed has an empty ProductName and Build22000Unnamed a
        // missing one.
        if (text)
            plat::overrideRegistryText(kVersionKey, name, text);
        else
            plat::injectFault("RegQueryValueExA", ERROR_FILE_NOT_FOUND,
                              std::string("CurrentVersion:") + name);
    }
};

// What checkWindowsAfterWelcome may show; each of the last three must be the only box of the case,
// with its own text, the title and the icon checked in the switch below.
enum Shown { kNothing, kTooOldError, kLimitedWarning, kUndetectedWarning };

struct VersionCase {
    const char* name;
    // When false, GetVersionExA fails, the reported numbers are not used, and detected and
    // platformNt are both expected false.
    bool answers;  // GetVersionExA succeeds
    DWORD reportedMajor, reportedMinor;
    const char* currentVersion;  // registry facts; nullptr: the value is missing
    const char* productName;
    const char* buildNumber;
    // Worked rows: Win11NamedWindows10 reports 6.2 and is named Windows 10, yet build 22000 gives
    // 11.0; Build21999Unnamed stays 10.0 while Win11ByName, the same build, becomes 11.0 by its
    // name; Build9999LeavesReported keeps the reported 6.2.
    int major, minor;  // classification
    Shown shown;       // after the welcome page
    // Only the too-old rows end the run; UndetectedOldGoesOn shows that at this first check a
    // version that cannot be read only warns, even when the facts describe Windows 7.
    WizardStep step;
};

// clang-format off
const VersionCase kVersionCases[] = {
    // name                        ans    reported  CurrentVersion ProductName                       build     class   shown               step
    {"Win11NamedWindows10",        true,  6, 2,     "6.3",  "Windows 10 Pro",                        "22000",  11, 0,  kNothing,          WizardStep::goOn},
    {"Win11WithManifest",          true,  10, 0,    "6.3",  "Windows 10 Enterprise",                 "22631",  11, 0,  kNothing,          WizardStep::goOn},
    {"Win11ByName",                true,  6, 2,     "6.3",  "Windows 11 Pro",                        "21999",  11, 0,  kNothing,          WizardStep::goOn},
    {"Build21999Unnamed",          true,  6, 2,     "6.3",  "",                                      "21999",  10, 0,  kNothing,          WizardStep::goOn},
    {"Build22000Unnamed",          true,  6, 2,     "6.3",  nullptr,                                 "22000",  11, 0,  kNothing,          WizardStep::goOn},
    {"Win10Build19045Reports62",   true,  6, 2,     "6.3",  "Windows 10 Pro",                        "19045",  10, 0,  kNothing,          WizardStep::goOn},
    {"Win10ByBuildAlone",          true,  6, 2,     nullptr, nullptr,                                "19045",  10, 0,  kNothing,          WizardStep::goOn},
    {"ServerByBuild",              true,  6, 2,     "6.3",  "Windows Server 2019 Standard",          "17763",  10, 0,  kNothing,          WizardStep::goOn},
    {"Win81Reports62",             true,  6, 2,     "6.3",  "Windows 8.1 Pro",                       "9600",   6, 3,   kLimitedWarning,   WizardStep::goOn},
    {"Win81ByCurrentVersion",      true,  6, 2,     "6.3",  nullptr,                                 "9600",   6, 3,   kLimitedWarning,   WizardStep::goOn},
    {"Win81ByNameAlone",           true,  6, 2,     nullptr, "Windows 8.1 Enterprise",               nullptr,  6, 3,   kLimitedWarning,   WizardStep::goOn},
    {"Win8",                       true,  6, 2,     "6.2",  "Windows 8 Pro",                         "9200",   6, 2,   kLimitedWarning,   WizardStep::goOn},
    {"Win7Refused",                true,  6, 1,     "6.1",  "Windows 7 Professional",                "7601",   6, 1,   kTooOldError,      WizardStep::end},
    {"VistaRefused",               true,  6, 0,     "6.0",  "Windows Vista (TM) Business",           "6002",   6, 0,   kTooOldError,      WizardStep::end},
    {"XpRefused",                  true,  5, 1,     "5.1",  "Microsoft Windows XP",                  "2600",   5, 1,   kTooOldError,      WizardStep::end},
    {"Build9999LeavesReported",    true,  6, 2,     "6.2",  "Windows Server 2012",                   "9999",   6, 2,   kLimitedWarning,   WizardStep::goOn},
    {"Build9999Win7Refused",       true,  6, 1,     "6.1",  nullptr,                                 "9999",   6, 1,   kTooOldError,      WizardStep::end},
    {"Build10000IsWindows10",      true,  6, 2,     "6.3",  nullptr,                                 "10000",  10, 0,  kNothing,          WizardStep::goOn},
    {"Preview64",                  true,  6, 4,     "6.4",  "Windows Technical Preview",             "9841",   6, 4,   kNothing,          WizardStep::goOn},
    {"NoRegistryFacts",            true,  10, 0,    nullptr, nullptr,                                nullptr,  10, 0,  kNothing,          WizardStep::goOn},
    {"VersionTextNoNumber",        true,  6, 2,     "six",  "Windows 8",                             "nine",   6, 2,   kLimitedWarning,   WizardStep::goOn},
    {"UndetectedGoesOn",           false, 0, 0,     "6.3",  "Windows 10 Pro",                        "19045",  10, 0,  kUndetectedWarning, WizardStep::goOn},
    {"UndetectedOldGoesOn",        false, 0, 0,     "6.1",  "Windows 7 Professional",                "7601",   0, 0,   kUndetectedWarning, WizardStep::goOn},
};
// clang-format on

class Versions : public VersionTest, public ::testing::WithParamInterface<VersionCase> {};

}  // namespace

TEST_P(Versions, ClassifyAndDecide) {
    const VersionCase& c = GetParam();
    // The build passed here is the same for every row, so rows differ in their build only through
    // the CurrentBuildNumber fact.
    if (c.answers)
        plat::setVersionAnswer(c.reportedMajor, c.reportedMinor, 1234);
    else
        plat::injectFault("GetVersionExA", ERROR_INVALID_PARAMETER);
    // All three facts are set for every row, so no row reads the prefix's own values; a nullptr
    // becomes a missing value.
    fact("CurrentVersion", c.currentVersion);
    fact("ProductName", c.productName);
    fact("CurrentBuildNumber", c.buildNumber);

    WindowsVersion v = classifyWindows();
    EXPECT_EQ(v.detected, c.answers);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    // platformNt follows answers exactly: true whenever GetVersionExA answers, false when it
    // fails.
    EXPECT_EQ(v.platformNt, c.answers);

    // One OK is queued for the box a row may show; a kNothing row must still leave the box log
    // empty.
    plat::scriptMessageBoxes({IDOK});
    EXPECT_EQ(checkWindowsAfterWelcome(), c.step);
    switch (c.shown) {
        case kNothing: EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages(); break;
        case kTooOldError: EXPECT_TRUE(testenv::shownOnly(kTooOld, kTitle, MB_ICONERROR)); break;
        case kLimitedWarning:
            EXPECT_TRUE(testenv::shownOnly(kLimited, kTitle, MB_ICONEXCLAMATION));
            break;
        case kUndetectedWarning:
            EXPECT_TRUE(testenv::shownOnly(kUndetected, kTitle, MB_ICONEXCLAMATION));
            break;
    }
}
// Each row's name becomes the test's name, so a failing row is named in the output.
INSTANTIATE_TEST_SUITE_P(Table, Versions, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionTest, RegistryFactsAreReadOncePerRun) {
    // The reported 6.2 is corrected to minor 3 by the facts; a trailing space in "9600 " still
    // gives build 9600, and "Windows 8.1 Pro" gives product class 81.
    plat::setVersionAnswer(6, 2, 9200);
    fact("CurrentVersion", "6.25");
    fact("ProductName", "Windows 8.1 Pro");
    fact("CurrentBuildNumber", "9600 ");

    EXPECT_EQ(classifyWindows().minor, 3);
    // The facts are kept in installState once read; the second classification below uses them, not
    // the changed registry texts.
    EXPECT_TRUE(installState.osFactsRead);
    EXPECT_EQ(installState.osCurrentVersion, 63);  // 62.5 rounded
    EXPECT_EQ(installState.osProductClass, 81);
    EXPECT_EQ(installState.osBuild, 9600);

    // The machine does not change during a run: later classifications keep the facts.
    plat::overrideRegistryText(kVersionKey, "ProductName", "Windows 11 Pro");
    plat::overrideRegistryText(kVersionKey, "CurrentBuildNumber", "22631");
    // Read again, build 22631 and a Windows 11 name would give 11.0; the expected 6.3 proves the
    // first reading is kept.
    WindowsVersion again = classifyWindows();
    EXPECT_EQ(again.major, 6);
    EXPECT_EQ(again.minor, 3);
}

// Some programs store registry texts without their NUL; the facts are then read whole, not
// one character short (build 22631 read as 2263 would hide Windows 11).
TEST_F(VersionTest, FactsStoredWithoutTheirNulAreReadWhole) {
    plat::setVersionAnswer(6, 2, 9200);
    // The last argument false stores the text without its terminating NUL.
    plat::overrideRegistryText(kVersionKey, "CurrentVersion", "6.3", false);
    plat::overrideRegistryText(kVersionKey, "ProductName", "Windows Server", false);
    plat::overrideRegistryText(kVersionKey, "CurrentBuildNumber", "22631", false);

    WindowsVersion v = classifyWindows();
    EXPECT_EQ(installState.osCurrentVersion, 63);
    EXPECT_EQ(installState.osBuild, 22631);
    // Build 22631 under a name that gives no Windows number still classifies as 11.0, so here the
    // build alone decides.
    EXPECT_EQ(v.major, 11);
    EXPECT_EQ(v.minor, 0);
}

// What a 32-bit process reads in the test prefix (made with winecfg -v win10).
TEST_F(VersionTest, PrefixFactsGiveWindows10) {
    // Nothing is overridden: GetVersionExA and the registry answer with the prefix's values, so
    // the build is only checked against a range.
    WindowsVersion v = classifyWindows();
    EXPECT_TRUE(v.detected);
    EXPECT_EQ(v.major, 10);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(installState.osCurrentVersion, 100);  // Wine stores "10.0"
    EXPECT_EQ(installState.osProductClass, 100);    // "Microsoft Windows 10"
    // The range is the one the table treats as Windows 10: from 10000 up to, but not including,
    // 22000.
    EXPECT_GE(installState.osBuild, 10000);
    EXPECT_LT(installState.osBuild, 22000);
}

TEST_F(VersionTest, EmptyTemplateTextsFallBackToEnglish) {
    installState.msgWindowsTooOld.clear();
    installState.msgWindowsLimited.clear();
    installState.msgVersionUndetected.clear();
    // Facts of 8.1 over a reported 6.2 lead to the limited warning; with its template text empty,
    // the English text is shown.
    fact("CurrentVersion", "6.3");
    fact("ProductName", "Windows 8.1");
    fact("CurrentBuildNumber", "9600");
    plat::setVersionAnswer(6, 2, 9200);
    plat::scriptMessageBoxes({IDOK});
    EXPECT_EQ(checkWindowsAfterWelcome(), WizardStep::goOn);
    EXPECT_TRUE(testenv::shownOnly(
        "Your windows version is not compatible with QUILNO. You need at least MS Windows 10. "
        "QUILNO may have limited functionality on your Windows.",
        kTitle, MB_ICONEXCLAMATION));

    // GetVersionExA now fails: the undetected warning appears, again in English, and the run still
    // goes on after the welcome page.
    plat::injectFault("GetVersionExA", ERROR_INVALID_PARAMETER);
    plat::scriptMessageBoxes({IDOK});
    EXPECT_EQ(checkWindowsAfterWelcome(), WizardStep::goOn);
    EXPECT_TRUE(testenv::shownOnly(
        "The version of your operating system could not be detected correctly.", kTitle,
        MB_ICONEXCLAMATION));
}

// checkWindowsAfterLicence stores the classification in installState.osMajor and osMinor; build
// 22621 under a Windows 10 name gives 11.0 without any box.
TEST_F(VersionTest, SecondCheckKeepsTheVersion) {
    plat::setVersionAnswer(6, 2, 9200);
    fact("CurrentVersion", "6.3");
    fact("ProductName", "Windows 10 Pro");
    fact("CurrentBuildNumber", "22621");

    EXPECT_EQ(checkWindowsAfterLicence(), WizardStep::goOn);

    EXPECT_EQ(installState.osMajor, 11);
    EXPECT_EQ(installState.osMinor, 0);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

// Unlike the check after the welcome page, this one ends the run when the version cannot be read,
// and shows the undetected text as an error, not as a warning.
TEST_F(VersionTest, SecondCheckEndsWhenTheVersionCannotBeRead) {
    plat::injectFault("GetVersionExA", ERROR_INVALID_PARAMETER);
    plat::scriptMessageBoxes({IDOK});

    EXPECT_EQ(checkWindowsAfterLicence(), WizardStep::end);

    EXPECT_TRUE(testenv::shownOnly(kUndetected, kTitle, MB_ICONERROR));
}

// ---- Runtime library -----------------------------------------------------------------------

namespace {

// Each redistributable is started from the hilfen folder below installState.systemFolder, which
// every runtime test sets to this same path, with /install /passive /norestart.
const char* const kX64 =
    "\"C:\\Program Files\\Quilno\\hilfen\\vc_redist(14ff).x64.exe\" /install /passive /norestart";
const char* const kX86 =
    "\"C:\\Program Files\\Quilno\\hilfen\\vc_redist(14ff).x86.exe\" /install /passive /norestart";

struct RuntimeCase {
    const char* name;
    // x64 selects the variant; photo marks a photo update package, which may need both
    // redistributables, as PhotoX64NeedsBoth shows.
    bool x64, photo;
    int nativeMissing;    // probes of \Sysnative\vcomp140.dll that find nothing (-1: all)
    // With 1 only the first System32 probe fails: PhotoX86InstalledOnce expects one x86 start,
    // while PhotoX86StillMissing, where every probe fails, expects two, so after the first start
    // the file is probed again.
    int system32Missing;  // probes of \System32\vcomp140.dll that find nothing (-1: all)
    // The expected command lines in launch order.
    std::vector<std::string> started;
};

// The prefix has vcomp140.dll in both system folders; a missing one is injected.
// clang-format off
const RuntimeCase kRuntimeCases[] = {
    {"X64Present",                 true,  false, 0,  0,  {}},
    {"X64Missing",                 true,  false, -1, 0,  {kX64}},
    {"X64MissingX86Irrelevant",    true,  false, 0,  -1, {}},
    {"X86Present",                 false, false, 0,  0,  {}},
    {"X86Missing",                 false, false, 0,  -1, {kX86}},
    {"PhotoX64BothPresent",        true,  true,  0,  0,  {}},
    {"PhotoX64NeedsX86",           true,  true,  0,  -1, {kX86}},
    {"PhotoX64NeedsBoth",          true,  true,  -1, -1, {kX64, kX86}},
    {"PhotoX86InstalledOnce",      false, true,  0,  1,  {kX86}},
    {"PhotoX86StillMissing",       false, true,  0,  -1, {kX86, kX86}},
};
// clang-format on

class Runtime : public ::testing::TestWithParam<RuntimeCase> {};

}  // namespace

TEST_P(Runtime, InstallsTheMissingRedistributables) {
    const RuntimeCase& c = GetParam();
    installState.x64Variant = c.x64;
    installState.photoUpdatePackage = c.photo;
    installState.systemFolder = "C:\\Program Files\\Quilno\\";
    // A count of 0 injects nothing; the path filter decides whether the Sysnative or the System32
    // probe fails.
    if (c.nativeMissing)
        plat::injectFault("GetFileAttributesA", ERROR_FILE_NOT_FOUND,
                          "\\windows\\Sysnative\\vcomp140.dll", c.nativeMissing);
    if (c.system32Missing)
        plat::injectFault("GetFileAttributesA", ERROR_FILE_NOT_FOUND,
                          "\\windows\\System32\\vcomp140.dll", c.system32Missing);

    installRuntimeLibrary();

    // Every launch must use CreateProcessA with no working folder, be shown normally and be waited
    // for; the command lines are then compared as one list, so order and repeats count.
    std::vector<std::string> started;
    for (const plat::LaunchRecord& r : plat::launchLog()) {
        started.push_back(r.commandLine);
        EXPECT_EQ(r.api, "CreateProcessA");
        EXPECT_EQ(r.workingFolder, "");
        EXPECT_EQ(r.showState, SW_SHOWNORMAL);
        EXPECT_TRUE(r.waited) << r.commandLine;
    }
    EXPECT_EQ(started, c.started);
    // No box appears in any row, whether a redistributable was started or not.
    EXPECT_TRUE(plat::messageBoxLog().empty());
}
INSTANTIATE_TEST_SUITE_P(Packages, Runtime, ::testing::ValuesIn(kRuntimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every vcomp140.dll probe fails, so both redistributables are wanted; the x64 start fails and
// leaves no launch record, the x86 one still runs, and no box reports the failure.
TEST(RuntimeStart, FailureIsNotReportedAndTheNextRuntimeStillRuns) {
    installState.x64Variant = true;
    installState.photoUpdatePackage = true;
    installState.systemFolder = "C:\\Program Files\\Quilno\\";
    plat::injectFault("GetFileAttributesA", ERROR_FILE_NOT_FOUND, "\\vcomp140.dll");
    plat::injectFault("CreateProcessA", ERROR_FILE_NOT_FOUND, ".x64.exe");

    installRuntimeLibrary();

    ASSERT_EQ(plat::launchLog().size(), 1u);
    EXPECT_EQ(plat::launchLog()[0].commandLine, kX86);
    EXPECT_TRUE(plat::messageBoxLog().empty());
}
