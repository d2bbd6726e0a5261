// The install log on real files: its name in TMP and the fallbacks, locked names, whole
// lines with CR LF in the ANSI code page.
#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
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

// Holds a file open with no sharing, as another program that has it open would.
struct Lock {
    HANDLE handle;
    explicit Lock(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {
        EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
    }
    ~Lock() { CloseHandle(handle); }
};

}  // namespace

TEST(InstallLog, WritesWholeLinesWithCrLfInTheTmpFolder) {
    installState.tempFolder = tempFolder();
    ASSERT_TRUE(openInstallLog());
    EXPECT_EQ(installState.logFileName, installState.tempFolder + "\\qlnoinst.log");

    writeLogLine("Installation cancelled by user.");
    writeLogLine("Expand-Fehler Datei:", "C:\\Quilno\\B\xFC" "cher\\a.dat");
    writeLogLine("Fehler beim Kopieren: ", "C:\\Quilno\\x.dat", 32, 6);
    writeLogLine("Zu viele Dateien f\xFCrs Kopieren: ", "", 300000, 6);
    writeLogLine(std::string("cut at the NUL\0garbage", 22));
    closeInstallLog(true);

    EXPECT_EQ(testenv::readFile(installState.logFileName),
              "Installation cancelled by user.\r\n"
              "Expand-Fehler Datei:C:\\Quilno\\B\xFC" "cher\\a.dat\r\n"
              "Fehler beim Kopieren: C:\\Quilno\\x.dat    32\r\n"
              "Zu viele Dateien f\xFCrs Kopieren: 300000\r\n"
              "cut at the NUL\r\n");
}

TEST(InstallLog, AnEarlierLogIsWrittenFromItsBeginning) {
    installState.tempFolder = tempFolder();
    std::string name = installState.tempFolder + "\\qlnoinst.log";
    testenv::writeFile(name, "a long line left from an earlier run\r\nand another\r\n");
    ASSERT_TRUE(openInstallLog());
    writeLogLine("new");
    // Leaving the destination page again creates the log once more, under the same name.
    ASSERT_TRUE(openInstallLog());
    EXPECT_EQ(installState.logFileName, name);
    writeLogLine("newer");
    closeInstallLog(true);
    EXPECT_EQ(testenv::readFile(name), "newer\r\n");
}

TEST(InstallLog, LockedNamesGiveNumberedLogsInTheSameFolder) {
    installState.tempFolder = tempFolder();
    std::string folder = installState.tempFolder + "\\";
    {
        Lock first(folder + "qlnoinst.log");
        ASSERT_TRUE(openInstallLog());
        EXPECT_EQ(installState.logFileName, folder + "qlnoin01.log");
        writeLogLine("to the first free name");
        closeInstallLog(true);
        EXPECT_EQ(testenv::readFile(folder + "qlnoin01.log"), "to the first free name\r\n");

        Lock second(folder + "qlnoin01.log");
        ASSERT_TRUE(openInstallLog());
        EXPECT_EQ(installState.logFileName, folder + "qlnoin02.log");
        closeInstallLog(false);
    }
    EXPECT_FALSE(testenv::exists(folder + "qlnoin02.log"));
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

TEST(InstallLog, TheHundredthNameIsTheLastTried) {
    installState.tempFolder = tempFolder();
    // qlnoinst.log and qlnoin01..98.log cannot be opened: qlnoin99.log still can.
    plat::injectFault("CreateFileA", ERROR_SHARING_VIOLATION, "\\qlnoin", 99);
    ASSERT_TRUE(openInstallLog());
    EXPECT_EQ(installState.logFileName, installState.tempFolder + "\\qlnoin99.log");
    closeInstallLog(false);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

// The name without TMP, with a TMP too long for the 80 characters of the name, and with a
// relative TMP: a log beside the folder the installer was started from (often a read-only
// medium) could not be made, and after the finishing actions change the current folder it
// would be deleted or shown under a name that names another file. Only this test uses
// c:\qlnoinst.log, so that tests running side by side do not meet there.
TEST(InstallLog, NameFallsBackToDriveCWithoutAUsableTmp) {
    std::string base = testenv::scratch();
    // Folders of exactly 67 and 68 characters.
    std::string fits = base + std::string(67 - base.size(), 'f');
    std::string tooLong = base + std::string(68 - base.size(), 'g');
    testenv::makeFolder(fits);
    testenv::makeFolder(tooLong);
    testenv::makeFolder(base + "Temp");
    ASSERT_TRUE(SetCurrentDirectoryA(base.c_str()));

    struct Case {
        std::string tmp, expected;
    } cases[] = {
        {"", "c:\\qlnoinst.log"},
        {fits, fits + "\\qlnoinst.log"},
        {fits + "\\", fits + "\\qlnoinst.log"},
        {tooLong, "c:\\qlnoinst.log"},
        {"Temp", "c:\\qlnoinst.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmp);
        installState.tempFolder = c.tmp;
        ASSERT_TRUE(openInstallLog());
        EXPECT_EQ(installState.logFileName, c.expected);
        EXPECT_LE(installState.logFileName.size(), 80u);
        writeLogLine("x");
        closeInstallLog(false);
        EXPECT_FALSE(testenv::exists(c.expected));
    }
    EXPECT_TRUE(testenv::readFile(fits + "\\qlnoinst.log").empty());
    EXPECT_FALSE(testenv::exists(base + "Temp\\qlnoinst.log"));
    SetCurrentDirectoryA("C:\\");
}

TEST(LogNumbers, AreRightAlignedAndNeverCut) {
    EXPECT_EQ(rightAligned(5, 9), "        5");
    EXPECT_EQ(rightAligned(-2, 6), "    -2");
    EXPECT_EQ(rightAligned(1234567890, 9), "1234567890");
    EXPECT_EQ(rightAligned(7, 0), "7");
}

// ---- Lines before the log, and the end of a run --------------------------------------------

TEST(InstallLog, LinesWrittenBeforeItExistsStartIt) {
    installState.tempFolder = tempFolder();
    writeLogLine("Command line: ", "/silent /t:Quilno");
    writeNoticeLine("QUILNO may have limited\r\nfunctionality.");
    ASSERT_TRUE(openInstallLog());
    writeLogLine("Not enough disk space.");
    closeInstallLog(true);
    EXPECT_EQ(testenv::readFile(installState.logFileName),
              "Command line: /silent /t:Quilno\r\n"
              "QUILNO may have limited  functionality.\r\n"
              "Not enough disk space.\r\n");
}

namespace {

struct EndCase {
    const char* name;
    bool silent;
    int exitCode;
    bool logKept;  // a log is made at the end, with the lines and the outcome
};

const EndCase kEnds[] = {
    {"silent, refused Windows", true, 1633, true},
    {"silent, no installation to update", true, 1605, true},
    {"silent, refused destination", true, 1603, true},
    {"silent, installed", true, 0, false},
    // An interactive run told the user with a box.
    {"interactive, refused Windows", false, 1633, false},
    {"interactive, cancelled", false, 1602, false},
};

}  // namespace

// A run that ends before its log exists makes it, when silent and not installed.
TEST(InstallLog, LateLogWhenSilentAndNotInstalled) {
    for (const EndCase& c : kEnds) {
        resetInstallState();
        resetInstallLog();
        installState.tempFolder = tempFolder();
        const std::string name = installState.tempFolder + "\\qlnoinst.log";
        DeleteFileA(name.c_str());
        installState.silent = c.silent;
        installState.exitCode = c.exitCode;
        writeLogLine("Command line: ", "/silent");
        writeNoticeLine("the reason");
        EXPECT_EQ(endRun(), c.exitCode) << c.name;
        EXPECT_FALSE(installLogOpen()) << c.name;
        if (!c.logKept) {
            EXPECT_FALSE(testenv::exists(name)) << c.name;
            continue;
        }
        EXPECT_EQ(testenv::readFile(name),
                  "Command line: /silent\r\nthe reason\r\nResult: " + outcomeText(c.exitCode) +
                      " (exit code " + std::to_string(c.exitCode) + ")\r\n")
            << c.name;
    }
}

// A TMP whose folder is gone cannot take the log; the reason must still reach the disk, at
// the fallback place. (Refused here, so that the test leaves nothing on C:.)
TEST(InstallLog, ALateLogGoesToDriveCWhenTmpCannotTakeIt) {
    installState.silent = true;
    installState.tempFolder = testenv::scratch() + "no such folder";
    installState.exitCode = 1603;
    plat::injectFault("CreateFileA", ERROR_ACCESS_DENIED, "c:\\qlnoin");
    writeNoticeLine("Error: Could not create log file!");
    EXPECT_EQ(endRun(), 1603);
    EXPECT_EQ(plat::faultHits("CreateFileA"), 100);  // qlnoinst.log, qlnoin01.log ... qlnoin99.log
}
