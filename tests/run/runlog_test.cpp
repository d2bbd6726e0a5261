// The log of a deployment (/log:<file>) and the exit codes of runs that end before the
// wizard: the switch on the command line, the file kept whole through the run, and its last
// line with the outcome and the exit code.
#include "base/exitcodes.h"
#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/entry.h"
#include "run/finish.h"
#include "support/packages.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

// Splits the file's text at each CRLF into lines without their ends. For example, "a\r\nb" gives
// {"a", "b<no line end>"}, and an empty file gives an empty vector.
std::vector<std::string> lines(const std::string& file) {
    std::string text = testenv::readFile(file);
    std::vector<std::string> result;
    size_t start = 0;
    // start moves past both characters of each CRLF, so a bare LF stays inside its line.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        result.push_back(text.substr(start, end - start));
    // A tail with no CRLF is kept with "<no line end>" appended, so a last line written without
    // its line end makes the comparison fail visibly.
    if (start < text.size()) result.push_back(text.substr(start) + "<no line end>");
    return result;
}

}  // namespace

// The install log is opened and closed twice, as the wizard does, while the run log is active. The
// run log must stay the one file throughout. Lines written after finishInstallLog still land in
// it, and only endRun appends the result line and closes it.
TEST(RunLog, IsOneFileForTheWholeRunNeverCutClosedOrShown) {
    std::string root = testenv::scratch();
    std::string file = root + "deploy.log";
    // This old content is absent from the final expectation, which shows that openRunLog starts
    // the file afresh rather than appending.
    testenv::writeFile(file, "a run of yesterday\r\n");
    installState.tempFolder = root + "Temp";
    testenv::makeFolder(installState.tempFolder);

    // openRunLog comes first, so that openInstallLog takes the file it names, as the check of
    // logFileName asserts.
    ASSERT_TRUE(openRunLog(file));
    writeLogLine("from the start");
    // Leaving the destination page creates the log, once more after going back to it.
    ASSERT_TRUE(openInstallLog());
    EXPECT_EQ(installState.logFileName, file);
    writeLogLine("Installation cancelled by user.");
    // The line written before this close is still in the final file, so reopening afterwards does
    // not cut it.
    closeInstallLog(true);  // the first confirmation cancelled
    ASSERT_TRUE(openInstallLog());
    writeLogLine("Could not create shortcut icon:");
    closeInstallLog(false);
    // Even after closeInstallLog(false), the log is still reported open while the run log is
    // active.
    EXPECT_TRUE(installLogOpen());
    // Errors are marked as logged so that the launchLog check covers such a run: even then no log
    // is launched.
    installState.errorsLogged = true;
    finishInstallLog();
    writeLogLine("after the end of the log");

    EXPECT_TRUE(plat::launchLog().empty());
    EXPECT_FALSE(testenv::exists(installState.tempFolder + "\\qlnoinst.log"));
    // endRun returns installState.exitCode and writes its outcome; 1603 in the last line is how it
    // prints kExitFailed.
    installState.exitCode = kExitFailed;
    EXPECT_EQ(endRun(), kExitFailed);
    EXPECT_FALSE(runLogActive());
    EXPECT_FALSE(installLogOpen());
    EXPECT_EQ(lines(file), (std::vector<std::string>{
                               "from the start",
                               "Installation cancelled by user.",
                               "Could not create shortcut icon:",
                               "after the end of the log",
                               "Result: the installation failed (exit code 1603)",
                           }));
}

// Pins the text that outcomeText gives each exit code. The closing line embeds it as "Result:
// <text> (exit code N)".
TEST(RunLog, OutcomeOfEveryExitCode) {
    EXPECT_EQ(outcomeText(kExitDone), "installed");
    EXPECT_EQ(outcomeText(kExitCancelled), "cancelled by the user");
    EXPECT_EQ(outcomeText(kExitFailed), "the installation failed");
    EXPECT_EQ(outcomeText(kExitNoInstallation), "no installation to update was found");
    EXPECT_EQ(outcomeText(kExitBadPackage), "the package cannot be used");
    EXPECT_EQ(outcomeText(kExitWindowsRefused), "this Windows version is refused");
    EXPECT_EQ(outcomeText(kExitBadCommandLine), "the command line is refused");
}

// With no run log, an install log opened in the temp folder is still finished by endRun. The
// expected text shows the default exit code is kExitDone, printed as 0, and that it is appended
// after the logged line.
TEST(RunLog, WithoutTheSwitchEndRunEndsAndClosesAnOpenLog) {
    installState.tempFolder = testenv::scratch() + "Temp";
    testenv::makeFolder(installState.tempFolder);
    ASSERT_TRUE(openInstallLog());
    writeLogLine("Installation cancelled by user.");
    EXPECT_EQ(endRun(), kExitDone);
    EXPECT_FALSE(installLogOpen());
    EXPECT_EQ(testenv::readFile(installState.logFileName),
              "Installation cancelled by user.\r\nResult: installed (exit code 0)\r\n");
}

namespace {

// The package has no disks.txt, so every run here ends after start-up, at the package
// description, with exit code 1619.
struct LogArgumentCase {
    const char* name;
    // The %LOG% mark is replaced only once, so each argument holds one.
    std::string arguments;  // %LOG% stands for the log file
    std::string logName;    // below the scratch folder
};

class LogArgument : public ::testing::TestWithParam<LogArgumentCase> {};

// Each form differs in the case of the switch or in its quoting. The names with a blank sit in a
// "My Logs" subfolder, so the quotes must keep the name whole for the run to use it.
const LogArgumentCase kLogArguments[] = {
    {"plain", "/log:%LOG%", "deploy.log"},
    {"upper case", "/LOG:%LOG%", "Deploy.LOG"},
    {"quoted whole", "\"/log:%LOG%\"", "My Logs\\deploy.log"},
    {"quoted name", "/Log:\"%LOG%\"", "My Logs\\deploy.log"},
    {"before the switches", "/log:%LOG% /silent /noshowlog", "deploy.log"},
};

// Replaces only the first occurrence of mark; text without the mark comes back unchanged.
std::string replaced(std::string text, const std::string& mark, const std::string& by) {
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), by);
    return text;
}

}  // namespace

// makePackage with nullptr leaves out disks.txt, so start-up ends with kExitBadPackage. The log
// must be kept under the name as typed, and the /log: argument must not be taken as the package
// folder.
TEST_P(LogArgument, NamesTheLogAsTyped) {
    const LogArgumentCase& c = GetParam();
    std::string root = testenv::scratch();
    std::string package = root + "pack";
    testenv::makePackage(package, nullptr);
    std::string file = root + c.logName;
    // Creates the folder part of the log path, up to its last backslash, because a missing folder
    // makes the log refused.
    testenv::makeFolder(file.substr(0, file.rfind('\\')));
    PageDriver driver;
    // Error pages and message boxes are answered with OK, so a run that shows them does not wait.
    driver.on(IDD_ERROR, [](HWND page) { PageDriver::press(page, IDOK); });
    plat::scriptMessageBoxes({IDOK});

    int code = testenv::runInstallerWith("\"" + package + "\" " +
                                         replaced(c.arguments, "%LOG%", file));

    EXPECT_EQ(code, kExitBadPackage);
    EXPECT_EQ(installState.runLogFile, file);
    EXPECT_EQ(installState.packageFolder, package);  // the /log: argument is no package folder
    std::vector<std::string> logged = lines(file);
    // A silent run shows neither the box nor the error page: their texts are in the log.
    std::vector<std::string> shown;
    if (c.arguments.find("/silent") != std::string::npos)
        shown = {"DISKS.TXT not found",
                 "The installation package is possibly not complete or corrupted."};
    // Every form logs three lines: the command line, the DISKS.TXT line and the result. Silent
    // runs add the two shown texts between them. On failure, the whole file is printed.
    ASSERT_EQ(logged.size(), 3u + shown.size()) << testenv::readFile(file);
    // rfind(..., 0) == 0 is a starts-with test; the rest of the command line follows the package.
    EXPECT_EQ(logged[0].rfind("Command line: \"" + package + "\" ", 0), 0u) << logged[0];
    EXPECT_EQ(logged[1], "DISKS.TXT not found: " + package + "\\disks.txt");
    // The lines between the first two and the result must equal shown exactly, which is empty for
    // the runs that are not silent.
    EXPECT_EQ(std::vector<std::string>(logged.begin() + 2, logged.end() - 1), shown);
    EXPECT_EQ(logged.back(), "Result: the package cannot be used (exit code 1619)");
    EXPECT_TRUE(plat::launchLog().empty());
}

// Each character that is not a letter or digit becomes '_', so "upper case" names the test
// upper_case. The cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Forms, LogArgument, ::testing::ValuesIn(kLogArguments),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The first pass finds switches anywhere in the command line, but not in the log's name.
TEST(LogArgument, ItsFileNameSwitchesNothing) {
    std::string root = testenv::scratch();
    std::string package = root + "pack";
    testenv::makePackage(package, nullptr);
    // Each folder carries the name of a switch, as the log file itself does with noshowlog.
    std::string folders = "logs\\update\\complete\\classic\\modern\\reloc\\noreloc\\silent";
    testenv::makeFolder(root + folders);
    // The path uses forward slashes, while the existence check below uses backslashes. Both name
    // the same file.
    std::string file = root + "logs/update/complete/classic/modern/reloc/noreloc/silent/noshowlog.log";
    PageDriver driver;
    driver.on(IDD_ERROR, [](HWND page) { PageDriver::press(page, IDOK); });
    plat::scriptMessageBoxes({IDOK});

    int code = testenv::runInstallerWith("\"" + package + "\" /log:" + file);

    // Contradicting switches would end with kExitBadCommandLine, as the EarlyEnd cases show.
    EXPECT_EQ(code, kExitBadPackage);  // not refused as contradicting switches
    const InstallState& s = installState;
    EXPECT_FALSE(s.silent || s.switchUpdate || s.switchComplete || s.switchModern ||
                 s.switchClassic || s.switchReloc || s.switchNoReloc || s.noShowLog);
    EXPECT_FALSE(s.targetGiven);
    EXPECT_TRUE(testenv::exists(root + folders + "\\noshowlog.log"));
    // A switch beside it still counts.
    resetRun();
    plat::scriptMessageBoxes({IDOK});
    // Only the switch flags are checked for this run, not its exit code.
    testenv::runInstallerWith("\"" + package + "\" /log:" + file + " /silent");
    EXPECT_TRUE(installState.silent);
    EXPECT_FALSE(installState.switchUpdate);
}

namespace {

struct RefusedCase {
    const char* name;
    std::string argument;  // after "/log:"; %ROOT% stands for the scratch folder
    // This is a prefix, compared with rfind(..., 0).
    std::string message;   // the start of the message
};

class RefusedLog : public ::testing::TestWithParam<RefusedCase> {};

// "C:\\" plus 254 letters makes 257 characters, one over the limit in the message. A missing
// folder must be refused without being created.
const RefusedCase kRefused[] = {
    {"empty", "", "Bad parameter list: /log: without a file name!"},
    {"blanks", "\"   \"", "Bad parameter list: /log: without a file name!"},
    {"overlong", "C:\\" + std::string(254, 'l'),
     "Bad parameter list: the /log: file name is longer than 256 characters!\nC:\\lll"},
    {"folder missing", "%ROOT%missing\\deploy.log",
     "Error: Could not create log file!\n%ROOT%missing\\deploy.log"},
};

}  // namespace

// Each refused /log: argument ends start-up with kExitBadCommandLine before any page opens. The
// reason is shown in a box, and a silent run writes it to qlnoinst.log in TMP instead.
TEST_P(RefusedLog, EndsTheRunWithTheCommandLineCode) {
    const RefusedCase& c = GetParam();
    std::string root = testenv::scratch();
    std::string package = root + "pack";
    testenv::makePackage(package);
    PageDriver driver;
    plat::scriptMessageBoxes({IDOK});

    // Short, so that the log's name fits its 80 characters in TMP.
    const std::string temp = "C:\\t\\refused-log";
    testenv::makeFolder(temp);
    // Removes a file left by an earlier run, so the absence check and the later read see only this
    // test's output.
    DeleteFileA((temp + "\\qlnoinst.log").c_str());
    testenv::setEnv("TMP", temp.c_str());
    const std::string log = "/log:" + replaced(c.argument, "%ROOT%", root);
    const std::string message = replaced(c.message, "%ROOT%", root);

    int code = testenv::runInstallerWith("\"" + package + "\" " + log);

    EXPECT_EQ(code, kExitBadCommandLine);
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    EXPECT_EQ(box.text.rfind(message, 0), 0u) << box.text;
    EXPECT_EQ(box.caption, "QUILNO - Install");
    // The style must be exactly MB_ICONERROR; since MB_OK is 0, the box has a single OK button.
    EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(driver.opened().empty());
    // The refused log must not have created its missing folder.
    EXPECT_FALSE(testenv::exists(root + "missing"));
    EXPECT_EQ(installState.sourcePattern, "");  // the run ended in start-up
    EXPECT_FALSE(testenv::exists(temp + "\\qlnoinst.log"));  // the user saw why

    // Nobody would answer the box in a silent run: the reason goes to the log in TMP.
    resetRun();
    // No answers are scripted, and the emptiness check below shows that no box was shown.
    plat::scriptMessageBoxes({});
    EXPECT_EQ(testenv::runInstallerWith("\"" + package + "\" /silent " + log), kExitBadCommandLine);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    const std::string kept = testenv::readFile(temp + "\\qlnoinst.log");
    // The line breaks of the box text become blanks in the one-line form written to the log.
    std::string oneLine = message;
    for (char& ch : oneLine)
        if (ch == '\n') ch = ' ';
    EXPECT_EQ(kept.rfind(oneLine, 0), 0u) << kept;
    std::vector<std::string> keptLines = lines(temp + "\\qlnoinst.log");
    ASSERT_FALSE(keptLines.empty());
    // The result line is last even in the log kept in TMP, with the command line's code 1639.
    EXPECT_EQ(keptLines.back(), "Result: the command line is refused (exit code 1639)");
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedLog, ::testing::ValuesIn(kRefused),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

namespace {

struct EarlyEndCase {
    const char* name;
    std::string arguments;  // after the package folder
    // These flags decide which parts of the package the test builds by hand.
    bool disks, quilno;     // the package has disks.txt, a Quilno folder
    int exitCode;
    std::string message;    // the line logged for it
};

class EarlyEnd : public ::testing::TestWithParam<EarlyEndCase> {};

// A /t: target next to /modern is refused as classic and modern. "/t:C:\\" plus 254 letters is 257
// characters, over the 256 limit. The last two cases end with kExitBadPackage, each with the
// package part it lacks.
const EarlyEndCase kEarlyEnds[] = {
    {"update and complete", "/update /complete", true, true, kExitBadCommandLine,
     "Bad parameter list: update and complete mode!"},
    {"classic and modern", "/t:C:\\Quilno /modern", true, true, kExitBadCommandLine,
     "Bad parameter list: classic and modern mode!"},
    {"reloc and noreloc", "/reloc /noreloc", true, true, kExitBadCommandLine,
     "Bad parameter list: reloc mode!"},
    {"overlong target", "/t:C:\\" + std::string(254, 't'), true, true, kExitBadCommandLine,
     "Bad parameter list: the /t: target folder is longer than 256 characters!"},
    {"no Quilno folder", "", true, false, kExitBadPackage,
     "QUILNO installation folder not found: "},
    {"no disks.txt", "", false, true, kExitBadPackage, "DISKS.TXT not found: "},
};

}  // namespace

TEST_P(EarlyEnd, ReturnsItsCodeAndLogsWhy) {
    const EarlyEndCase& c = GetParam();
    std::string root = testenv::scratch();
    std::string package = root + "pack";
    testenv::makeFolder(package);
    if (c.quilno) testenv::makeFolder(package + "\\Quilno");
    if (c.disks) testenv::writeFile(package + "\\disks.txt", "x\r\n23.0\r\n");
    std::string file = root + "deploy.log";
    PageDriver driver;
    driver.on(IDD_ERROR, [](HWND page) { PageDriver::press(page, IDOK); });
    plat::scriptMessageBoxes({IDOK});

    // The log switch comes before the case's arguments; with empty arguments, a trailing blank
    // remains.
    int code = testenv::runInstallerWith("\"" + package + "\" /log:" + file + " " + c.arguments);

    EXPECT_EQ(code, c.exitCode);
    // The code returned and the code held in installState must agree.
    EXPECT_EQ(installState.exitCode, c.exitCode);
    std::vector<std::string> logged = lines(file);
    // The three lines are the command line, the reason and the result.
    ASSERT_EQ(logged.size(), 3u) << testenv::readFile(file);
    EXPECT_EQ(logged[1].rfind(c.message, 0), 0u) << logged[1];
    // The expected result is built with outcomeText in the same format as endRun, so it follows
    // any change to the texts.
    EXPECT_EQ(logged[2], "Result: " + outcomeText(c.exitCode) + " (exit code " +
                             std::to_string(c.exitCode) + ")");

    // The same run without the switch returns the same code and writes no log anywhere.
    resetRun();
    plat::scriptMessageBoxes({IDOK});
    EXPECT_EQ(testenv::runInstallerWith("\"" + package + "\" " + c.arguments), c.exitCode);
    // An empty logFileName shows that no install log was opened either.
    EXPECT_EQ(installState.logFileName, "");
}

// Test names are made the same way as for the other suites.
INSTANTIATE_TEST_SUITE_P(Runs, EarlyEnd, ::testing::ValuesIn(kEarlyEnds),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });
