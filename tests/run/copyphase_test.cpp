// The copy phase through the real entry function, the real pages and the real copy engine on
// the sample package: when the first confirmation is asked and who owns it, Cancel at it (the
// destination page again), Cancel on a later medium and on the progress page, a full drive,
// the copy-error page and its two answers, a folder that cannot be created, the FA program,
// the move from the other program variant and the install of collected data.
#include "run/copyphase.h"

#include "base/exitcodes.h"
#include "installrun.h"
#include "integration/uninstall.h"
#include "resources/resource.h"
#include "support/regread.h"
#include "transfer/failures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

const char kStartCopy[] = "Click OK to start installing files.";
const char kAborted[] =
    "QUILNO installation has been aborted. The software is not completely installed and cannot "
    "run. Please restart installation.";
const char kDestinationFull[] = "Not enough memory on destination drive.";
const char kCopyFinished[] =
    "The copy process has been finished. The program settings are opened automatically.";

void next(HWND page) { PageDriver::press(page, IDOK); }
void cancel(HWND page) { PageDriver::press(page, IDCANCEL); }
void nothing(HWND) {}

class CopyPhase : public ::testing::Test {
protected:
    void SetUp() override {
        m_ = installrun::useInstallMachine();
        driver_.on(IDD_PROGRESS, nothing);
        // A silent run shows these two pages, which confirm themselves.
        driver_.on(IDD_WELCOME, nothing);
        driver_.on(IDD_DESTINATION, nothing);
    }
    void TearDown() override { closeInstallLog(true); }

    // The pages of a new installation, each confirmed.
    void clickThrough() {
        for (int page : {IDD_WELCOME, IDD_LICENSE, IDD_MODE, IDD_DESTINATION}) driver_.on(page, next);
    }
    // A new installation with data transfer: what the update-source page would have
    // collected (a package-like quilno folder, returned with its trailing backslash, holding
    // one file of the user's) and the pages clicked through, the run made a collecting one
    // before the destination page is left.
    std::string clickThroughCollecting() {
        const std::string collected = m_.temp + "\\_collect\\quilno\\";
        testenv::writeFile(collected + "Eigene\\mine.txt", "collected file of the user");
        clickThrough();
        driver_.on(IDD_DESTINATION, [this](HWND page) {
            installState.collectFromExisting = true;
            installState.collectFolder = m_.temp + "\\_collect\\quilno";
            next(page);
        });
        return collected;
    }
    // A 32-bit installation in the 32-bit program-files folder (the register tells that folder
    // by the "86" in its name): its system folder, with its program in it.
    std::string otherVariantFolder() {
        const std::string programFiles32 = m_.root + "Program Files (x86)";
        testenv::makeFolder(programFiles32);
        testenv::setEnv("ProgramFiles(x86)", programFiles32.c_str());
        const std::string previous = programFiles32 + "\\Quilno\\";
        testenv::writeFile(previous + "Quilno.exe", "old program");
        return previous;
    }
    // Records that installation as a modern 32-bit one; its register number.
    static int recordOtherVariant(const std::string& previous) {
        InstallState saved = installState;
        installState.systemFolder = installState.commonFolder = installState.machineFolder =
            installState.localFolder = previous;
        installState.homeName = "Quilno";
        recordInstallation(true, false, false);
        installState = saved;
        const std::string folder = previous.substr(0, previous.size() - 1);
        return findInstallation(folder, static_cast<int>(folder.size()));
    }
    std::vector<int> pages() const {
        std::vector<int> ids;
        for (const testenv::OpenedPage& p : driver_.opened()) ids.push_back(p.id);
        return ids;
    }
    int countOf(int id) const {
        int n = 0;
        for (int page : pages()) n += page == id;
        return n;
    }
    std::string system() const { return m_.programFiles64 + "\\Quilno\\"; }
    bool installed() const { return testenv::exists(system() + "Quilno.exe"); }
    bool registered() const {
        std::string folder = system();
        folder.pop_back();
        return findInstallation(folder, static_cast<int>(folder.size())) > 0;
    }
    // Packages of several media are no longer made (disks.txt always gives one), but the
    // copy phase still handles them: the count is raised once the destination is settled.
    void twoMedia() {
        driver_.on(IDD_DESTINATION, [](HWND page) {
            installState.diskCount = 2;
            if (!installState.silent) next(page);
        });
    }
    std::string keptLog() const { return testenv::readFile(installState.logFileName); }
    const plat::MessageBoxRecord& box(size_t i) const { return plat::messageBoxLog().at(i); }

    installrun::Machine m_;
    PageDriver driver_;
};

}  // namespace

// ---- The first confirmation ------------------------------------------------------------------

TEST_F(CopyPhase, FirstConfirmationIsOwnedByTheProgressPageAndThenTheFilesAreCopied) {
    clickThrough();
    HWND progress = nullptr;
    driver_.on(IDD_PROGRESS, [&](HWND page) { progress = page; });
    plat::scriptMessageBoxes({IDOK, IDOK});
    EXPECT_EQ(installrun::run(installrun::kPackage, ""), kExitDone);

    ASSERT_EQ(plat::messageBoxLog().size(), 2u) << testenv::shownMessages();
    EXPECT_EQ(box(0).text, kStartCopy);
    EXPECT_EQ(box(0).style, static_cast<UINT>(MB_OKCANCEL));
    EXPECT_EQ(box(0).caption, installState.windowTitle);
    EXPECT_TRUE(progress);
    EXPECT_EQ(box(0).owner, progress);
    EXPECT_EQ(box(1).text, kCopyFinished);
    EXPECT_TRUE(installed());
    EXPECT_TRUE(registered());
    // The finishing actions close the page.
    EXPECT_FALSE(IsWindow(progress));
    EXPECT_EQ(installState.progressWindow, nullptr);
    EXPECT_EQ(countOf(IDD_PROGRESS), 1);
}

TEST_F(CopyPhase, SilentRunAsksNothingBeforeCopying) {
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno"), kExitDone);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_TRUE(installed());
    EXPECT_TRUE(registered());
    // A single medium: never the insert-disk prompt, and the disk count is untouched.
    EXPECT_EQ(installState.currentDisk, 2);
    EXPECT_EQ(installState.diskCount, 1);
}

TEST_F(CopyPhase, CancelAtTheFirstConfirmationLeadsBackToTheDestinationPage) {
    clickThrough();
    HWND first = nullptr;
    std::string firstLog;
    driver_.once(IDD_PROGRESS, [&](HWND page) { first = page; });
    // Back on the destination page: the log of the first pass was closed and kept.
    driver_.once(IDD_DESTINATION, next);
    driver_.once(IDD_DESTINATION, [&](HWND page) {
        firstLog = installState.logFileName;
        EXPECT_FALSE(installLogOpen());
        EXPECT_TRUE(testenv::exists(firstLog));
        EXPECT_FALSE(installed());
        EXPECT_FALSE(first && IsWindow(first));
        EXPECT_EQ(installState.progressWindow, nullptr);
        EXPECT_TRUE(plat::launchLog().empty());
        next(page);
    });
    plat::scriptMessageBoxes({IDCANCEL, IDOK, IDOK});
    EXPECT_EQ(installrun::run(installrun::kPackage, ""), kExitDone);

    EXPECT_EQ(countOf(IDD_DESTINATION), 2);
    EXPECT_EQ(countOf(IDD_WELCOME), 1);
    EXPECT_EQ(countOf(IDD_PROGRESS), 2);  // made again for the second pass
    ASSERT_EQ(plat::messageBoxLog().size(), 3u) << testenv::shownMessages();
    EXPECT_EQ(box(1).text, kStartCopy);  // asked again
    EXPECT_TRUE(installed());
    EXPECT_FALSE(firstLog.empty());
}

TEST_F(CopyPhase, CancelAtTheFirstConfirmationAndThenBackEndsTheRunCancelled) {
    clickThrough();
    driver_.once(IDD_DESTINATION, next);
    driver_.once(IDD_DESTINATION, cancel);  // Back: the mode page
    driver_.once(IDD_MODE, cancel);         // Back: the welcome page
    driver_.once(IDD_WELCOME, next);
    driver_.once(IDD_WELCOME, cancel);
    plat::scriptMessageBoxes({IDCANCEL});
    EXPECT_EQ(installrun::run(installrun::kPackage, ""), kExitCancelled);
    EXPECT_FALSE(installed());
    EXPECT_FALSE(registered());
    EXPECT_FALSE(installLogOpen());
}

// ---- Cancel during the copy, a full drive, copy errors ----------------------------------------

TEST_F(CopyPhase, CancelOnTheProgressPageStopsTheCopyAndEndsWithTheReducedFinishingActions) {
    clickThrough();
    HWND progress = nullptr;
    driver_.on(IDD_PROGRESS, [&](HWND page) {
        progress = page;
        cancel(page);  // handled once the copy engine lets the page run
    });
    plat::scriptMessageBoxes({IDOK, IDOK});
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitCancelled);

    ASSERT_EQ(plat::messageBoxLog().size(), 2u) << testenv::shownMessages();
    EXPECT_EQ(box(1).text, kAborted);
    EXPECT_EQ(box(1).style, static_cast<UINT>(MB_OK));
    EXPECT_EQ(box(1).owner, nullptr);  // the page is gone
    EXPECT_FALSE(IsWindow(progress));
    EXPECT_EQ(installState.diskCount, 0);
    // Reduced: no register entry, no shortcuts, no final notice, no configuration program.
    EXPECT_FALSE(registered());
    EXPECT_TRUE(installrun::linksIn(m_.allDesktop).empty());
    EXPECT_TRUE(plat::launchLog().empty() ||
                plat::launchLog().back().commandLine.find("QuilnoConfig") == std::string::npos);
}

TEST_F(CopyPhase, CancelAtALaterMediumIsLoggedAndEndsCancelled) {
    clickThrough();
    twoMedia();
    plat::scriptMessageBoxes({IDOK, IDCANCEL});
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitCancelled);

    ASSERT_GE(plat::messageBoxLog().size(), 2u) << testenv::shownMessages();
    EXPECT_EQ(box(1).text, "Please insert disk no. 02 and click OK to continue.");
    EXPECT_EQ(box(1).style, static_cast<UINT>(MB_OKCANCEL));
    EXPECT_TRUE(box(1).owner);
    EXPECT_TRUE(installState.copyCancelled);
    EXPECT_TRUE(installed());  // the first medium is in place
    EXPECT_FALSE(registered());
}

TEST_F(CopyPhase, SecondMediumIsCopiedAfterItsPrompt) {
    clickThrough();
    twoMedia();
    plat::scriptMessageBoxes({IDOK, IDOK, IDOK});  // start, the second medium, the final notice
    EXPECT_EQ(installrun::run(installrun::kPackage, ""), kExitDone);
    ASSERT_EQ(plat::messageBoxLog().size(), 3u) << testenv::shownMessages();
    EXPECT_EQ(box(1).text, "Please insert disk no. 02 and click OK to continue.");
    EXPECT_EQ(installState.currentDisk, 3);
    EXPECT_TRUE(registered());
}

// Nobody inserts a medium in a silent run: the prompt's default, OK, is taken and the prompt
// goes to the log.
TEST_F(CopyPhase, SilentRunTakesTheSecondMediumWithoutWaiting) {
    twoMedia();
    const std::string log = m_.root + "deploy.log";
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno /log:" + log), kExitDone);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_EQ(installState.currentDisk, 3);
    EXPECT_TRUE(registered());
    EXPECT_TRUE(installrun::hasLine(testenv::readFile(log),
                                    "Please insert disk no. 02 and click OK to continue."));
}

TEST_F(CopyPhase, FullDriveIsReportedLoggedAndFailsTheRunKeepingTheLog) {
    clickThrough();
    driver_.on(IDD_FAILURES, cancel);  // the file that did not fit is offered again: None
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "masscode.dat");
    plat::scriptMessageBoxes({IDOK, IDOK, IDYES});  // start, the notice, "show details?"
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitFailed);

    ASSERT_GE(plat::messageBoxLog().size(), 2u) << testenv::shownMessages();
    EXPECT_EQ(box(1).text, kDestinationFull);
    EXPECT_EQ(box(1).style, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(box(1).owner);
    EXPECT_EQ(installState.copyResult, 112);
    EXPECT_FALSE(registered());
    ASSERT_TRUE(testenv::exists(installState.logFileName));
    EXPECT_TRUE(installrun::hasLine(keptLog(), "Not enough disk space.")) << keptLog();
}

// An unattended run has nobody to answer a notice: it must end, and its code and log tell.
TEST_F(CopyPhase, SilentRunWithAFullDriveEndsWithoutANotice) {
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "masscode.dat");
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /noshowlog /t:Quilno"), kExitFailed);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_EQ(installState.copyResult, 112);
    EXPECT_FALSE(registered());
    ASSERT_TRUE(testenv::exists(installState.logFileName));
    EXPECT_TRUE(installrun::hasLine(keptLog(), "Not enough disk space.")) << keptLog();
}

TEST_F(CopyPhase, CopyErrorShowsTheErrorPageWhoseCancelEndsWithTheReducedFinishingActions) {
    clickThrough();
    // A compressed text of no expanded kind is copied as it is: refused, it fails the copy.
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "Liesmich.TX_");
    HWND owner = nullptr;
    driver_.on(IDD_ERROR, [&](HWND page) {
        owner = GetWindow(page, GW_OWNER);
        EXPECT_TRUE(PageDriver::visible(page, IDCANCEL));
        cancel(page);
    });
    plat::scriptMessageBoxes({IDOK, IDNO});  // start; "show details?" if errors were logged
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitFailed);
    EXPECT_EQ(countOf(IDD_ERROR), 1);
    EXPECT_TRUE(owner);
    EXPECT_EQ(installState.copyResult, 266);
    EXPECT_TRUE(installState.copyStoppedOnError);
    EXPECT_TRUE(installed());
    EXPECT_FALSE(registered());
}

TEST_F(CopyPhase, CopyErrorAnsweredWithOkGoesOnButTheRunStillFails) {
    clickThrough();
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "Liesmich.TX_");
    driver_.on(IDD_ERROR, next);
    plat::scriptMessageBoxes({IDOK, IDOK, IDNO});  // start, the final notice, "show details?"
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitFailed);
    EXPECT_EQ(countOf(IDD_ERROR), 1);
    EXPECT_EQ(installState.copyResult, 0);
    EXPECT_TRUE(registered());  // the full finishing actions
}

// Nobody answers the error page in a silent run: its default, OK, is taken. The installation
// is recorded and registered, so that it can be repaired or removed, the log says which file
// is missing, and the run still fails.
TEST_F(CopyPhase, SilentRunTakesTheErrorPagesDefaultAndLogsTheFile) {
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "Liesmich.TX_");
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /noshowlog /t:Quilno"), kExitFailed);
    EXPECT_EQ(countOf(IDD_ERROR), 0);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_TRUE(installState.copyStoppedOnError);
    EXPECT_TRUE(registered());  // the full finishing actions
    EXPECT_TRUE(installState.errorsLogged);
    ASSERT_TRUE(testenv::exists(installState.logFileName));
    const std::string log = keptLog();
    EXPECT_NE(log.find("Texte\\Liesmich.TX_"), std::string::npos) << log;
    EXPECT_NE(log.find("An error occured during the copying process."), std::string::npos) << log;
    EXPECT_TRUE(installrun::hasLine(log, "Result: the installation failed (exit code 1603)")) << log;
}

// The engine treats the folder as done, but its two files were not installed: a deployment
// tool must hear that the installation failed.
TEST_F(CopyPhase, FolderThatCannotBeCreatedShowsNoErrorPageButItsFilesFailTheRun) {
    plat::injectFault("CreateDirectoryA", ERROR_ACCESS_DENIED, "\\Quilno\\News");
    int code = installrun::run(installrun::kPackage, "/silent /noshowlog /t:Quilno");
    EXPECT_EQ(code, kExitFailed);
    EXPECT_EQ(unwrittenFailureCount(), 2);  // News\News23.pdf and News\news.txt
    EXPECT_EQ(installState.copyResult, 267);
    EXPECT_EQ(countOf(IDD_ERROR), 0);
    EXPECT_TRUE(registered());
}

// ---- The FA program ---------------------------------------------------------------------------

TEST_F(CopyPhase, FaProgramStartsFromThePackageBeforeTheCopyWithItsSettingsInTheHelpFolder) {
    EXPECT_EQ(installrun::run(installrun::kFaPackage, "/silent /t:Quilno"), kExitDone);
    const std::string help = system() + "Hilfen";
    ASSERT_FALSE(plat::launchLog().empty());
    const plat::LaunchRecord& fa = plat::launchLog().front();
    EXPECT_EQ(fa.commandLine, "\"" + installrun::kFaPackage + "\\Quilno\\Hilfen\\QuilnoFA.exe\"");
    EXPECT_EQ(fa.workingFolder, help);
    EXPECT_EQ(fa.showState, SW_SHOWNOACTIVATE);
    EXPECT_FALSE(fa.waited);
    EXPECT_TRUE(installrun::sameBytes(help + "\\QuilnoFA.ini",
                                      installrun::kFaPackage + "\\Quilno\\Hilfen\\QuilnoFA.ini"));
}

TEST_F(CopyPhase, FaProgramIsNotStartedWithoutItsOption) {
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno"), kExitDone);
    for (const plat::LaunchRecord& l : plat::launchLog())
        EXPECT_EQ(l.commandLine.find("QuilnoFA"), std::string::npos) << l.commandLine;
}

TEST_F(CopyPhase, FaProgramIsNotStartedForTheEducationVersion) {
    std::string education = installrun::copyOfPackage(m_, installrun::kFaPackage, "edu");
    testenv::makeFolder(education + "\\educate");
    EXPECT_EQ(installrun::run(education, "/silent"), kExitDone);
    EXPECT_TRUE(installState.educationVersion);
    EXPECT_TRUE(installState.runFaProgram);
    EXPECT_TRUE(testenv::exists(installState.systemFolder + "Quilno.exe"))
        << installState.systemFolder;
    for (const plat::LaunchRecord& l : plat::launchLog())
        EXPECT_EQ(l.commandLine.find("QuilnoFA"), std::string::npos) << l.commandLine;
}

// ---- The other program variant -----------------------------------------------------------------

TEST_F(CopyPhase, InstallationOfTheOtherVariantIsMovedAndItsRegisterEntryBlanked) {
    const std::string previous = otherVariantFolder();
    testenv::writeFile(previous + "Eigene\\mine.txt", "the user's own file");
    const std::string previousFolder = previous.substr(0, previous.size() - 1);
    const int previousNumber = recordOtherVariant(previous);
    ASSERT_GT(previousNumber, 0);

    // A silent run updates it: the destination page offers it as "Quilno (32b)", and the
    // 64-bit package moves it into the 64-bit program-files folder.
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent"), kExitDone);
    ASSERT_TRUE(installState.movedFromOtherVariant)
        << installState.targetFolder << "|" << installState.systemFolder << "|"
        << installState.updateType << installState.registeredInstallationFound << "|"
        << testenv::readFile(m_.publicFolder + "\\quilnoinstall.ini");
    EXPECT_EQ(testenv::readFile(system() + "Eigene\\mine.txt"), "the user's own file");
    EXPECT_FALSE(testenv::exists(previous + "Eigene\\mine.txt"));
    EXPECT_EQ(findInstallation(previousFolder, static_cast<int>(previousFolder.size())), -1);
    EXPECT_TRUE(registered());
}

// The other variant's tree cannot be moved (here its listing gets no memory): its files stay
// where they are, and so must its register entry, or nothing would record them any more.
TEST_F(CopyPhase, InstallationOfTheOtherVariantThatCannotBeMovedKeepsItsRegisterEntry) {
    const std::string previous = otherVariantFolder();
    testenv::writeFile(previous + "Eigene\\mine.txt", "the user's own file");
    const std::string previousFolder = previous.substr(0, previous.size() - 1);
    const int previousNumber = recordOtherVariant(previous);
    ASSERT_GT(previousNumber, 0);
    plat::injectFault("allocate", ERROR_NOT_ENOUGH_MEMORY, "FtnMoveTree");

    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent"), kExitDone);
    ASSERT_TRUE(installState.movedFromOtherVariant);
    EXPECT_EQ(testenv::readFile(previous + "Eigene\\mine.txt"), "the user's own file");
    EXPECT_EQ(findInstallation(previousFolder, static_cast<int>(previousFolder.size())),
              previousNumber);
    EXPECT_TRUE(registered());
}

// The replaced installation had its own entry in the Windows list of installed programs,
// named after its register number. When the moved installation is recorded under another
// number (an earlier one fell free), that old entry would list it a second time, with an
// uninstaller in a folder that is gone.
TEST_F(CopyPhase, TheUninstallEntryOfTheMovedVariantGoesWithItsRegisterEntry) {
    const std::string previous = otherVariantFolder();

    // Numbers 1 to 60 are taken by installations the installer never lists, so that this
    // test's uninstall keys are its own.
    installrun::takeRegisterNumbersBelow(m_, 61);

    // The 32-bit installation as entry 0061 with its uninstall entry; then 0060 falls free.
    ASSERT_EQ(recordOtherVariant(previous), 61);
    WriteUninstallEntry(previous, static_cast<int>(previous.size()), 2200);
    blankInstallation(60);
    const std::string oldKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilno0061";
    const std::string newKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilno0060";
    ASSERT_TRUE(testenv::keyExists(HKEY_LOCAL_MACHINE, oldKey));

    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent"), kExitDone);
    const bool moved = installState.movedFromOtherVariant;
    const std::string folder = system().substr(0, system().size() - 1);
    const int number = findInstallation(folder, static_cast<int>(folder.size()));
    const bool oldEntryLeft = testenv::keyExists(HKEY_LOCAL_MACHINE, oldKey);
    const bool newEntryMade = testenv::keyExists(HKEY_LOCAL_MACHINE, newKey);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        RegDeleteTreeA(root, oldKey.c_str());
        RegDeleteTreeA(root, newKey.c_str());
    }

    ASSERT_TRUE(moved);
    EXPECT_EQ(number, 60);
    EXPECT_TRUE(newEntryMade);
    EXPECT_FALSE(oldEntryLeft);
}

// The copy ends early after the other variant's tree was moved into the new folder: the
// moved installation must still be recorded where its files now are, in the register and in
// the list of installed programs, and the other installations on the machine stay recorded.
struct EarlyEnd {
    const char* name;
    bool cancel;  // the progress page's Cancel; else a full drive
    int exitCode;
};
void PrintTo(const EarlyEnd& e, std::ostream* os) { *os << e.name; }

class TakeOverThenEarlyEnd : public CopyPhase, public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(TakeOverThenEarlyEnd, LeavesEveryInstallationRecordedWhereItsFilesAre) {
    const EarlyEnd& e = GetParam();
    const std::string previous = otherVariantFolder();
    testenv::writeFile(previous + "Eigene\\mine.txt", "the user's own file");
    const std::string previousFolder = previous.substr(0, previous.size() - 1);
    // Numbers 1 to 70 are taken by installations the installer never lists, so that this
    // test's uninstall keys are its own.
    installrun::takeRegisterNumbersBelow(m_, 71);
    ASSERT_EQ(recordOtherVariant(previous), 71);
    WriteUninstallEntry(previous, static_cast<int>(previous.size()), 2200);
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilno0071";

    if (e.cancel) {
        driver_.on(IDD_PROGRESS, cancel);  // handled once the copy engine lets the page run
        plat::scriptMessageBoxes({IDOK});
    } else {
        plat::injectFault("CopyFileA", ERROR_DISK_FULL, "masscode.dat");
    }
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /noshowlog"), e.exitCode);
    const bool moved = installState.movedFromOtherVariant;
    const std::string folder = system().substr(0, system().size() - 1);
    const int number = findInstallation(folder, static_cast<int>(folder.size()));
    const int atPrevious = findInstallation(previousFolder, static_cast<int>(previousFolder.size()));
    const std::string taken = m_.root + "taken\\1";
    const int otherNumber = findInstallation(taken, static_cast<int>(taken.size()));
    const testenv::RegValue location = testenv::readValue(HKEY_LOCAL_MACHINE, key, "InstallLocation");
    const testenv::RegValue version = testenv::readValue(HKEY_LOCAL_MACHINE, key, "DisplayVersion");
    const testenv::RegValue uninstaller =
        testenv::readValue(HKEY_LOCAL_MACHINE, key, "UninstallString");
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteTreeA(root, key.c_str());

    ASSERT_TRUE(moved);
    EXPECT_EQ(testenv::readFile(system() + "Eigene\\mine.txt"), "the user's own file");
    EXPECT_EQ(number, 71);
    EXPECT_EQ(atPrevious, -1);
    EXPECT_EQ(otherNumber, 1);
    EXPECT_EQ(location.text, folder);
    EXPECT_EQ(version.text, "22.0  |  " + folder);
    EXPECT_EQ(uninstaller.text, system() + "Hilfen\\Uninstall.exe /fix");
}

INSTANTIATE_TEST_SUITE_P(Ends, TakeOverThenEarlyEnd,
                         ::testing::Values(EarlyEnd{"Cancelled", true, kExitCancelled},
                                           EarlyEnd{"DriveFull", false, kExitFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Collected data ------------------------------------------------------------------------------

TEST_F(CopyPhase, CollectedDataAreInstalledFirstAfterTheirOwnConfirmation) {
    // What the update-source page would have collected: a package-like quilno folder.
    installState.tempFolder = m_.temp;
    const std::string collected = clickThroughCollecting();
    testenv::writeFile(collected + "Texte\\text01.ftx", "the user's text");
    HWND progress = nullptr;
    bool collectingShown = false;
    driver_.on(IDD_PROGRESS, [&](HWND page) {
        progress = page;
        collectingShown = PageDriver::visible(page, IDC_STATUS_COLLECTING);
    });
    plat::scriptMessageBoxes({IDOK, IDOK});
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitDone);
    EXPECT_FALSE(collectingShown);  // shown once the question is answered

    // One question (the first medium is not asked again), owned by the page.
    ASSERT_EQ(plat::messageBoxLog().size(), 2u) << testenv::shownMessages();
    EXPECT_EQ(box(0).text, kStartCopy);
    EXPECT_EQ(box(0).owner, progress);
    // The collected files went where the package's would; the package came over them
    // afterwards as an update, keeping the user's text in a backup.
    const std::string common = m_.publicFolder + "\\Quilno\\";
    EXPECT_EQ(testenv::readFile(common + "Eigene\\mine.txt"), "collected file of the user");
    EXPECT_EQ(testenv::readFile(common + "Texte\\text01.bk0"), "the user's text");
    EXPECT_TRUE(installed());
    // The package folder is the package's again after the collected files.
    EXPECT_EQ(installState.packageFolder, installrun::kPackage);
    // A new installation in the end: LANGUAGE written, the configuration program started.
    EXPECT_FALSE(installState.updateType);
}

// The collected data could not be copied (the engine got no list for them): the package is
// still installed, but the user's data are not in it, and the run must not say "installed".
TEST_F(CopyPhase, CollectedDataThatCouldNotBeCopiedFailTheRun) {
    installState.tempFolder = m_.temp;
    clickThroughCollecting();
    plat::injectFault("allocate", ERROR_NOT_ENOUGH_MEMORY, "directoryStack", 1);
    plat::scriptMessageBoxes({IDOK, IDOK, IDNO});  // start, the final notice, "show details?"
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitFailed);
    EXPECT_EQ(plat::faultHits("allocate"), 1);
    EXPECT_TRUE(installed());  // the package itself was copied
    EXPECT_FALSE(testenv::exists(m_.publicFolder + "\\Quilno\\Eigene\\mine.txt"));
}

TEST_F(CopyPhase, CancelWhileTheCollectedDataAreCopiedIsReportedAndSkipsThePackage) {
    clickThroughCollecting();
    driver_.on(IDD_PROGRESS, cancel);  // handled once the copy engine lets the page run
    plat::scriptMessageBoxes({IDOK, IDOK});
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitCancelled);
    ASSERT_EQ(plat::messageBoxLog().size(), 2u) << testenv::shownMessages();
    EXPECT_EQ(box(1).text, kAborted);
    EXPECT_EQ(box(1).owner, nullptr);
    EXPECT_FALSE(installed());  // the package was not copied
    EXPECT_FALSE(registered());
}

// A collected file of the user that cannot be installed (here a name too long for its
// folder) must not end in a successful run: the collection is removed at the end.
TEST_F(CopyPhase, CollectedFileThatCannotBeInstalledFailsTheRun) {
    const std::string collected = clickThroughCollecting();
    const std::string longPath = collected + "Eigene\\" + std::string(250, 'n') + ".txt";
    const std::wstring wide = L"\\\\?\\" + std::wstring(longPath.begin(), longPath.end());
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    plat::scriptMessageBoxes({IDOK, IDOK, IDNO});  // start, the final notice, "show details?"
    const int code = installrun::run(installrun::kPackage, "/noshowlog");
    DeleteFileW(wide.c_str());
    EXPECT_EQ(code, kExitFailed);
    EXPECT_EQ(testenv::readFile(m_.publicFolder + "\\Quilno\\Eigene\\mine.txt"),
              "collected file of the user");
    EXPECT_TRUE(installed());
}
