// Start-up through the real entry function: switches, package folder, marker folders, TMP,
// the program name rule and every start-up message, with the real error page.
#include "base/exitcodes.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/entry.h"
#include "support/packages.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

using testenv::PageDriver;

namespace {

struct SwitchCase {
    // Every row also passes the quoted package folder first, so each row checks that the package
    // folder survives the switches.
    const char* arguments;  // after the package folder argument
    bool silent, update, complete, modern, classic, reloc, noreloc, noshowlog, targetGiven;
    const char* target;
};

// clang-format off
const SwitchCase kSwitchCases[] = {
    //  arguments                 sil    upd    comp   mod    cla    rel    norel  nolog  tgt    target
    {"",                          false, false, false, false, false, false, false, false, false, ""},
    {"/silent",                   true,  false, false, false, false, false, false, false, false, ""},
    {"/SILENT",                   true,  false, false, false, false, false, false, false, false, ""},
    {"/silently",                 true,  false, false, false, false, false, false, false, false, ""},
    {"/update /noshowlog",        false, true,  false, false, false, false, false, true,  false, ""},
    {"/complete /classic",        false, false, true,  false, true,  false, false, false, false, ""},
    {"/modern /reloc",            false, false, false, true,  false, true,  false, false, false, ""},
    {"/noreloc",                  false, false, false, false, false, false, true,  false, false, ""},
    {"/t:C:\\Quilno",             false, false, false, false, true,  false, false, false, true,  "C:\\Quilno"},
    {"/t:Quilno",                 false, false, false, true,  false, false, false, false, true,  "Quilno"},
    {"/T:Quilno\\23.0",           false, false, false, true,  false, false, false, false, true,  "Quilno\\23.0"},
    {"/t:X",                      false, false, false, false, false, false, false, false, false, ""},
    {"/t:",                       false, false, false, false, false, false, false, false, false, ""},
    {"/t:C:\\a/update",           false, true,  false, false, true,  false, false, false, true,  "C:\\a/update"},
    {"/whatever /t:X /x:y",       false, false, false, false, false, false, false, false, false, ""},
};
// clang-format on

class Switches : public ::testing::TestWithParam<SwitchCase> {};

}  // namespace

TEST_P(Switches, SetTheRunModes) {
    const SwitchCase& c = GetParam();
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package);
    // The package is quoted as the first argument, and every row must pass without a message box.
    testenv::runStartUpWith("\"" + package + "\" " + c.arguments);

    const InstallState& s = installState;
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_EQ(s.silent, c.silent);
    EXPECT_EQ(s.switchUpdate, c.update);
    EXPECT_EQ(s.switchComplete, c.complete);
    EXPECT_EQ(s.switchModern, c.modern);
    EXPECT_EQ(s.switchClassic, c.classic);
    EXPECT_EQ(s.switchReloc, c.reloc);
    EXPECT_EQ(s.switchNoReloc, c.noreloc);
    EXPECT_EQ(s.noShowLog, c.noshowlog);
    EXPECT_EQ(s.targetGiven, c.targetGiven);
    EXPECT_EQ(s.targetArgument, c.target);
    EXPECT_EQ(s.packageFolder, package);
}

INSTANTIATE_TEST_SUITE_P(Matrix, Switches, ::testing::ValuesIn(kSwitchCases));

namespace {

struct BadCombination {
    // The arguments that contradict each other, paired with the single message that must be shown.
    const char* arguments;
    const char* message;
};

const BadCombination kBadCombinations[] = {
    {"/update /complete", "Bad parameter list: update and complete mode!"},
    {"/classic /modern", "Bad parameter list: classic and modern mode!"},
    {"/t:C:\\Quilno /modern", "Bad parameter list: classic and modern mode!"},
    {"/reloc /noreloc", "Bad parameter list: reloc mode!"},
    // several contradictions: the first in the checking order is reported, and only it
    {"/reloc /noreloc /classic /modern /complete /update",
     "Bad parameter list: update and complete mode!"},
};

class BadCombinations : public ::testing::TestWithParam<BadCombination> {};

}  // namespace

TEST_P(BadCombinations, EndTheRunWithOneMessage) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package, nullptr);  // no disks.txt: reaching it would show more
    PageDriver driver;
    plat::scriptMessageBoxes({IDOK});

    // The run must end at the command-line check with kExitBadCommandLine. It shows one error box
    // with no owner and no page.
    int code = testenv::runStartUpWith("\"" + package + "\" " + GetParam().arguments);

    EXPECT_EQ(code, kExitBadCommandLine);
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    EXPECT_EQ(box.text, GetParam().message);
    EXPECT_EQ(box.caption, "QUILNO - Install");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_TRUE(driver.opened().empty());
}

INSTANTIATE_TEST_SUITE_P(Messages, BadCombinations, ::testing::ValuesIn(kBadCombinations));

TEST(PackageFolder, IsTheCurrentFolderWithoutArgument) {
    // Without any argument the current folder becomes the package folder, and the leading
    // "/silent" is still read as a switch.
    std::string package = testenv::scratch() + "current";
    testenv::makePackage(package);
    ASSERT_TRUE(SetCurrentDirectoryA(package.c_str()));

    testenv::runStartUpWith("/silent");

    EXPECT_EQ(installState.packageFolder, package);
    EXPECT_TRUE(installState.silent);
    // versionText keeps a trailing space after the version read from the package.
    EXPECT_EQ(installState.versionText, "23.0 ");
    // The current folder is restored so that later tests do not run inside the scratch folder.
    SetCurrentDirectoryA("C:\\");
}

TEST(PackageFolder, ArgumentLosesOneTrailingBackslashAndLastOneWins) {
    std::string first = testenv::scratch() + "first";
    std::string package = testenv::scratch('D') + "Pack";
    testenv::makePackage(package);

    // The first, quoted argument names a folder that does not exist. The unquoted second one on D:
    // replaces it and loses its trailing backslash.
    testenv::runStartUpWith("\"" + first + "\" " + package + "\\");

    EXPECT_EQ(installState.packageFolder, package);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

TEST(PackageFolder, MissingQuilnoFolderShowsMessageAndPackageErrorPage) {
    std::string package = testenv::scratch() + "empty";
    testenv::makeFolder(package);
    // The folder has a disks.txt but no Quilno folder, so the folder probe fails before the
    // package description is read.
    testenv::writeFile(package + "\\disks.txt", "x\r\n23.0\r\n");
    PageDriver driver;
    bool packageTextShown = false, copyTextHidden = false, cancelHidden = false;
    std::string caption;
    driver.on(IDD_ERROR, [&](HWND page) {
        packageTextShown = PageDriver::visible(page, IDC_ERROR_PACKAGE);
        copyTextHidden = !PageDriver::visible(page, IDC_ERROR_COPY);
        cancelHidden = !PageDriver::visible(page, IDCANCEL);
        caption = PageDriver::caption(page);
        // The error page is answered with OK, which ends the run with kExitBadPackage.
        PageDriver::press(page, IDOK);
    });
    plat::scriptMessageBoxes({IDOK});

    int code = testenv::runStartUpWith("\"" + package + "\"");

    EXPECT_EQ(code, kExitBadPackage);
    EXPECT_TRUE(testenv::shownOnly("QUILNO installation folder not found", "Error", MB_ICONERROR));
    ASSERT_EQ(driver.opened().size(), 1u);
    EXPECT_EQ(driver.opened()[0].id, IDD_ERROR);
    EXPECT_TRUE(packageTextShown);
    EXPECT_TRUE(copyTextHidden);
    EXPECT_TRUE(cancelHidden);
    EXPECT_EQ(caption, "QUILNO - Install");  // no window title exists yet
    // the run ended before the package description
    EXPECT_EQ(installState.sourcePattern, "");
}

TEST(PackageFolder, BareDriveRootIsNotProbed) {
    // D:\ has no Quilno folder; from its root the check is skipped and the run goes on to
    // disks.txt, which is missing there too.
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
    PageDriver driver;
    driver.on(IDD_ERROR, [](HWND page) { PageDriver::press(page, IDOK); });
    plat::scriptMessageBoxes({IDOK});

    testenv::runStartUpWith("");

    // The trailing backslash of "D:\" is removed, which leaves "D:".
    EXPECT_EQ(installState.packageFolder, "D:");
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_EQ(plat::messageBoxLog()[0].text, "DISKS.TXT not found");
    SetCurrentDirectoryA("C:\\");
}

TEST(PackageFolder, LongerThanItsFieldIsRefusedNotCut) {
    std::string base = testenv::scratch();
    // The base is padded with 'p' to exactly 257 and 256 characters, one over and exactly at the
    // 256-character field.
    std::string tooLong = base + std::string(257 - base.size(), 'p');
    std::string fits = base + std::string(256 - base.size(), 'p');
    ASSERT_EQ(tooLong.size(), 257u);
    PageDriver driver;
    plat::scriptMessageBoxes({IDOK});

    EXPECT_EQ(testenv::runStartUpWith("\"" + tooLong + "\" /noshowlog"), kExitBadCommandLine);

    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_NE(plat::messageBoxLog()[0].text.find("package folder is longer than 256"),
              std::string::npos);
    EXPECT_NE(plat::messageBoxLog()[0].text.find(tooLong), std::string::npos);
    EXPECT_EQ(plat::messageBoxLog()[0].caption, "QUILNO - Install");
    EXPECT_TRUE(driver.opened().empty());

    // 256 characters still fit: the run goes on to the (failing) folder probe
    resetRun();
    plat::scriptMessageBoxes({IDOK});
    // A handler for the error page is registered for the second run, because that run does reach
    // the error page.
    driver.on(IDD_ERROR, [](HWND page) { PageDriver::press(page, IDOK); });
    testenv::runStartUpWith("\"" + fits + "\"");
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_EQ(plat::messageBoxLog()[0].text, "QUILNO installation folder not found");
    EXPECT_EQ(installState.packageFolder, fits);
}

TEST(TargetArgument, LongerThanItsFieldIsRefusedNotCut) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package);
    // "C:\" plus 254 characters gives 257, one over the field.
    std::string target = "C:\\" + std::string(254, 't');  // 257 characters
    plat::scriptMessageBoxes({IDOK});

    testenv::runStartUpWith("\"" + package + "\" /t:" + target);

    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_NE(plat::messageBoxLog()[0].text.find("/t: target folder is longer than 256"),
              std::string::npos);
    // The target is refused instead of being cut short, and the empty sourcePattern shows that the
    // run stopped before reading the package.
    EXPECT_FALSE(installState.targetGiven);
    EXPECT_EQ(installState.sourcePattern, "");
}

TEST(CommandLine, SwitchesCountOnAVeryLongLine) {
    // A long package path must not make the installer overlook the switches after it.
    std::string base = testenv::scratch();
    // The package path is padded to 240 characters, and the /t: value adds 40 more after the
    // switches.
    std::string package = base + std::string(240 - base.size(), 'q');
    testenv::makePackage(package);

    testenv::runStartUpWith("\"" + package + "\" /update /noshowlog /silent /t:" +
                              std::string(40, 'x'));

    EXPECT_TRUE(installState.silent);
    EXPECT_TRUE(installState.switchUpdate);
    EXPECT_TRUE(installState.noShowLog);
    EXPECT_TRUE(installState.targetGiven);
}

namespace {

struct MarkerCase {
    // The names of marker folders created in the package, followed by the package kinds and window
    // title they should produce.
    std::vector<std::string> markers;
    bool update, addOn, photo, education, student;
    const char* title;
};

const MarkerCase kMarkerCases[] = {
    {{}, false, false, false, false, false, "QUILNO - Installation"},
    {{"update"}, true, false, false, false, false, "QUILNO - Update"},
    {{"updateks"}, true, true, false, false, false, "QUILNO - Installation (Add On)"},
    {{"update", "updateks"}, true, false, false, false, false, "QUILNO - Update"},
    {{"updatelmt"}, false, false, true, false, false, "QUILNO - Installation"},
    {{"educate"}, false, false, false, true, false, "QUILNO - Installation"},
    {{"student"}, false, false, false, false, true, "QUILNO - Installation"},
    {{"UPDATE", "Educate"}, true, false, false, true, false, "QUILNO - Update"},
};

class Markers : public ::testing::TestWithParam<MarkerCase> {};

}  // namespace

TEST_P(Markers, SetPackageKindAndTitle) {
    const MarkerCase& c = GetParam();
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package, "x\r\n23.0\r\n", c.markers);

    // /modern is passed in every case, so the education rows show that education overrides it.
    testenv::runStartUpWith("\"" + package + "\" /modern");

    const InstallState& s = installState;
    EXPECT_EQ(s.updatePackage, c.update);
    EXPECT_EQ(s.addOnPackage, c.addOn);
    EXPECT_EQ(s.photoUpdatePackage, c.photo);
    EXPECT_EQ(s.educationVersion, c.education);
    EXPECT_EQ(s.studentPackage, c.student);
    EXPECT_EQ(s.windowTitle, c.title);
    if (c.education) {
        // Education switches to the QuilnoE home and to "\quilnoE\" folders, and turns modern mode
        // off.
        EXPECT_EQ(s.homeName, "QuilnoE");
        EXPECT_EQ(s.systemFolder, "\\quilnoE\\");
        EXPECT_EQ(s.commonFolder, "\\quilnoE\\");
        EXPECT_EQ(s.machineFolder, "\\quilnoE\\");
        EXPECT_EQ(s.localFolder, "\\quilnoE\\");
        EXPECT_FALSE(s.switchModern);  // the education version always installs classic
    } else {
        EXPECT_EQ(s.homeName, "QUILNO");
        EXPECT_EQ(s.systemFolder, "\\quilno\\");
        EXPECT_TRUE(s.switchModern);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, Markers, ::testing::ValuesIn(kMarkerCases));

TEST(Markers, AFileIsNoMarkerFolder) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package);
    // A file named "update" in the package does not count as the update marker.
    testenv::writeFile(package + "\\update", "not a folder");

    testenv::runStartUpWith("\"" + package + "\"");

    EXPECT_FALSE(installState.updatePackage);
}

namespace {

struct ProgramNameCase {
    // The program's full path as Windows reports it, and whether this path should select a
    // per-user installation.
    const char* program;
    bool perUser;
};

const ProgramNameCase kProgramNames[] = {
    {"C:\\package\\install.exe", false},      {"C:\\package\\INSTALL.EXE", false},
    {"C:\\package\\setup.exe", false},        {"C:\\package\\install_me.exe", true},
    {"C:\\package\\Install2.exe", true},      {"C:\\package\\install.exe.old", false},
    {"install_me.exe", true},                 {"C:\\install_me\\install.exe", false},
};

class ProgramName : public ::testing::TestWithParam<ProgramNameCase> {};

}  // namespace

TEST_P(ProgramName, ChoosesPerUserOrAllUsers) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package);

    // The second argument sets the program path that the run sees.
    testenv::runStartUpWith("\"" + package + "\"", GetParam().program);

    EXPECT_EQ(installState.perUserInstall, GetParam().perUser);
    // All-users shortcuts are always the opposite of a per-user installation.
    EXPECT_EQ(installState.allUsersShortcuts, !GetParam().perUser);
}

INSTANTIATE_TEST_SUITE_P(Names, ProgramName, ::testing::ValuesIn(kProgramNames));

namespace {

struct TypedNameCase {
    // The first token of the command line and the module file that GetModuleFileName reports are
    // set independently, to show which of the two the code reads.
    const char* typed;        // argument 0 as the user typed it
    const char* programFile;  // the program's file as Windows knows it
    bool perUser;
};

const TypedNameCase kTypedNames[] = {
    // From a command prompt in the package folder: no extension, no folder.
    {"install_me", "C:\\package\\install_me.exe", true},
    {"INSTALL_ME", "C:\\package\\INSTALL_ME.EXE", true},
    {"install", "C:\\package\\install.exe", false},
    // What was typed does not decide, the file does.
    {"install_me.exe", "C:\\package\\install.exe", false},
    {"\"C:\\package\\install.exe\"", "C:\\package\\install_deploy.exe", true},
};

class TypedProgramName : public ::testing::TestWithParam<TypedNameCase> {};

}  // namespace

TEST_P(TypedProgramName, TheProgramFileDecides) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package);
    // This sets the module path that the installer reads, independently of what was typed.
    plat::setModuleFileName(GetParam().programFile);
    // This keeps the welcome page closed so the run does not block there.
    testenv::keepWelcomePageClosed();

    // runInstaller receives the typed name as the first token, followed by the quoted package
    // folder.
    runInstaller(GetModuleHandleA(nullptr), std::string(GetParam().typed) + " \"" + package + "\"");

    EXPECT_EQ(installState.perUserInstall, GetParam().perUser);
    EXPECT_EQ(installState.allUsersShortcuts, !GetParam().perUser);
    EXPECT_EQ(installState.packageFolder, package);
}

INSTANTIATE_TEST_SUITE_P(Names, TypedProgramName, ::testing::ValuesIn(kTypedNames));

TEST(TempFolder, TakesTmpAndTreatsOverlongValueAsUnset) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package);

    // TMP is taken as it is. Without TMP, or with 261 characters, tempFolder stays empty, while
    // 260 characters are still kept in full.
    testenv::setEnv("TMP", "C:\\temp\\x");
    testenv::runStartUpWith("\"" + package + "\"");
    EXPECT_EQ(installState.tempFolder, "C:\\temp\\x");

    testenv::setEnv("TMP", nullptr);
    testenv::runStartUpWith("\"" + package + "\"");
    EXPECT_EQ(installState.tempFolder, "");

    std::string longValue = "C:\\" + std::string(258, 'x');  // 261 characters
    testenv::setEnv("TMP", longValue.c_str());
    testenv::runStartUpWith("\"" + package + "\"");
    EXPECT_EQ(installState.tempFolder, "");

    std::string fits = "C:\\" + std::string(257, 'x');  // 260 characters
    testenv::setEnv("TMP", fits.c_str());
    testenv::runStartUpWith("\"" + package + "\"");
    EXPECT_EQ(installState.tempFolder, fits);
}

TEST(CommonControls, MissingLibraryIsReportedAndRunGoesOn) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package, "x\r\n24.1\r\n");
    // Loading COMCTL32 fails with module not found, which produces one exclamation box captioned
    // "QUILNO - Install".
    plat::injectFault("LoadLibraryA", ERROR_MOD_NOT_FOUND, "COMCTL32");
    plat::scriptMessageBoxes({IDOK});

    testenv::runStartUpWith("\"" + package + "\"");

    EXPECT_TRUE(testenv::shownOnly("COMCTL32.DLL not loaded!", "QUILNO - Install", MB_ICONEXCLAMATION));
    // The run continues past the failed load and reads version 24.1 from the package's disks.txt.
    EXPECT_EQ(installState.versionText, "24.1 ");
}
