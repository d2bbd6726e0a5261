// What becomes of the install log at the end of a run: kept, shown in Notepad or deleted,
// and a log that could not be made at all.
#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "run/finish.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A folder of the test without its trailing backslash, as TMP holds it.
std::string tempFolder() {
    std::string folder = testenv::scratch() + "Temp";
    testenv::makeFolder(folder);
    return folder;
}

}  // namespace

TEST(InstallLog, NoNameAfterAHundredAttemptsIsReported) {
    // TMP names a folder that is not there: no name can be created.
    installState.tempFolder = testenv::scratch() + "missing";
    plat::scriptMessageBoxes({IDOK});
    EXPECT_FALSE(openInstallLog());
    EXPECT_FALSE(installLogOpen());
    EXPECT_TRUE(testenv::shownOnly("Error: Could not create log file!", "QUILNO - Install", MB_ICONERROR));
    // Writing and closing without a log do no harm.
    writeLogLine("nowhere");
    closeInstallLog(false);
    finishInstallLog();
    EXPECT_TRUE(plat::launchLog().empty());
}

namespace {

struct EndCase {
    bool errorsLogged, errorsSetAside, noShowLog;
    bool kept, shown;
};

class LogEnd : public ::testing::TestWithParam<EndCase> {};

// clang-format off
const EndCase kEndCases[] = {
    // logged  aside  noshow   kept   shown
    {false,    false, false,   false, false},
    {true,     false, false,   true,  true},
    {true,     true,  false,   true,  true},
    {true,     false, true,    true,  false},
    {false,    true,  false,   true,  false},
    {false,    true,  true,    true,  false},
};
// clang-format on

}  // namespace

TEST_P(LogEnd, KeepsShowsOrDeletesTheLog) {
    const EndCase& c = GetParam();
    plat::recordLaunches(true);
    installState.tempFolder = tempFolder();
    ASSERT_TRUE(openInstallLog());
    writeLogLine("a line");
    installState.errorsLogged = c.errorsLogged;
    installState.errorsSetAside = c.errorsSetAside;
    installState.noShowLog = c.noShowLog;

    finishInstallLog();

    EXPECT_FALSE(installLogOpen());
    EXPECT_EQ(testenv::exists(installState.logFileName), c.kept);
    if (c.shown) {
        ASSERT_EQ(plat::launchLog().size(), 1u);
        EXPECT_EQ(plat::launchLog()[0].api, "WinExec");
        EXPECT_EQ(plat::launchLog()[0].commandLine,
                  "\"notepad.exe\" \"" + installState.logFileName + "\"");
        EXPECT_EQ(plat::launchLog()[0].showState, 10);
    } else {
        EXPECT_TRUE(plat::launchLog().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, LogEnd, ::testing::ValuesIn(kEndCases));

// A TMP with a blank (a user folder such as "Anna Berg"): Notepad gets the whole name as one
// argument, and no "...\Anna.exe" can be started in its place.
TEST(LogDisplay, NotepadGetsALogNameWithBlanksWhole) {
    plat::recordLaunches(true);
    std::string temp = testenv::scratch() + "Anna Berg\\Temp";
    testenv::makeFolder(temp);
    installState.tempFolder = temp;
    ASSERT_TRUE(openInstallLog());
    installState.errorsLogged = true;

    finishInstallLog();

    ASSERT_EQ(plat::launchLog().size(), 1u);
    const std::string& command = plat::launchLog()[0].commandLine;
    EXPECT_EQ(command, "\"notepad.exe\" \"" + temp + "\\qlnoinst.log\"");
    std::vector<std::string> args = plat::CommandLineToArgvA(command);
    ASSERT_EQ(args.size(), 2u) << command;
    EXPECT_EQ(args[0], "notepad.exe");
    EXPECT_EQ(args[1], temp + "\\qlnoinst.log");
    EXPECT_TRUE(testenv::exists(args[1]));
}
