// Runs that nobody attends (/silent) through the real entry function on the sample package:
// no box and no page waits, a page with several candidates takes its preselected entry, a
// finishing step that fails ends the run as failed, and a drive too small for the package is
// found before anything is written - in a silent run and, for comparison, with a person at
// the screen.
#include "base/exitcodes.h"
#include "installrun.h"
#include "resources/resource.h"
#include "run/spacecheck.h"
#include "transfer/expansion.h"
#include "support/regread.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

void next(HWND page) { PageDriver::press(page, IDOK); }
void back(HWND page) { PageDriver::press(page, IDCANCEL); }

class Unattended : public installrun::NumberedInstallation {
protected:
    bool registered() const {
        std::string folder = system();
        folder.pop_back();
        return findInstallation(folder, static_cast<int>(folder.size())) > 0;
    }
    std::string log() const { return testenv::readFile(installState.logFileName); }
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
    std::string lastLine() const {
        std::vector<std::string> lines = installrun::linesOf(log());
        return lines.empty() ? std::string() : lines.back();
    }
};

}  // namespace

// Five names are suggested for a new installation: the first, preselected one is taken.
TEST_F(Unattended, NewInstallationTakesThePreselectedNameWithoutAsking) {
    prepare(40);
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent"), kExitDone);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_TRUE(testenv::exists(system() + "Quilno.exe"));
    EXPECT_TRUE(registered());
    EXPECT_FALSE(testenv::exists(installState.logFileName));  // a clean run keeps no log
}

// ---- A finishing step that fails -----------------------------------------------------------

namespace {

struct StepCase {
    const char* name;
    std::function<void()> fault;
    const char* logged;  // a line of the kept log begins with it
};

const StepCase kSteps[] = {
    {"UninstallEntry",
     [] { plat::injectFault("RegSetValueExA", ERROR_ACCESS_DENIED, ":UninstallString"); },
     "Could not write the uninstall entry: "},
    {"SettingsKey",
     [] { plat::injectFault("WritePrivateProfileStringA", ERROR_ACCESS_DENIED, "Quilno\\quilno.ini"); },
     "Could not write setting "},
    {"Register",
     [] { plat::injectFault("WritePrivateProfileStringA", ERROR_ACCESS_DENIED, "quilnoinstall.ini"); },
     "Could not record the installation in the installations register: "},
    {"Shortcuts", [] { plat::injectFault("ShellLink", ERROR_ACCESS_DENIED, ".lnk"); },
     "Could not create shortcut icon:"},
};

class FailedStep : public Unattended, public ::testing::WithParamInterface<StepCase> {};

}  // namespace

TEST_P(FailedStep, EndsTheRunAsFailedWithTheStepInTheKeptLog) {
    prepare(41);
    GetParam().fault();
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /noshowlog /t:Quilno"), kExitFailed);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    ASSERT_TRUE(testenv::exists(installState.logFileName));
    bool found = false;
    for (const std::string& line : installrun::linesOf(log()))
        found = found || line.rfind(GetParam().logged, 0) == 0;
    EXPECT_TRUE(found) << log();
    EXPECT_EQ(lastLine(), "Result: the installation failed (exit code 1603)");
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Free space ---------------------------------------------------------------------------

TEST_F(Unattended, SilentRunOnADriveTooSmallEndsBeforeWritingAnything) {
    prepare(43);
    plat::setFreeSpaceAnswer('C', 512 * 1024);
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno"), kExitFailed);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_FALSE(testenv::exists(system())) << "the target was made";
    EXPECT_FALSE(registered());
    ASSERT_TRUE(testenv::exists(installState.logFileName));
    EXPECT_TRUE(logHas("Not enough free space on drive C: for the installation: ")) << log();
    EXPECT_TRUE(logHas(" MB are needed, 0 MB are free.")) << log();
    EXPECT_EQ(lastLine(), "Result: the installation failed (exit code 1603)");
}

// With a person at the screen the destination page tells it and stays open: Back leads away.
TEST_F(Unattended, InteractiveRunOnADriveTooSmallKeepsTheDestinationPageOpen) {
    prepare(44);
    plat::setFreeSpaceAnswer('C', 1024 * 1024 + 1000);
    HWND destination = nullptr;
    driver_.once(IDD_WELCOME, next);
    driver_.on(IDD_WELCOME, back);
    driver_.on(IDD_LICENSE, next);
    driver_.once(IDD_MODE, next);
    driver_.on(IDD_MODE, back);
    driver_.on(IDD_DESTINATION, [&](HWND page) {
        destination = page;
        next(page);  // refused with the message; the page stays
        back(page);
    });
    plat::scriptMessageBoxes({IDOK});
    EXPECT_EQ(installrun::run(installrun::kPackage, ""), kExitCancelled);
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    EXPECT_EQ(box.owner, destination);
    EXPECT_EQ(box.text.rfind("Not enough free space on drive C: for the installation: ", 0), 0u)
        << box.text;
    EXPECT_NE(box.text.find(" MB are needed, 1 MB are free."), std::string::npos) << box.text;
    EXPECT_FALSE(testenv::exists(system() + "Quilno.exe"));
}

// ---- What the package needs -----------------------------------------------------------------

TEST(SpaceCheck, ExpandedSizeComesFromTheLzHeader) {
    const std::string folder = testenv::scratch();
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
        ULONGLONG size;
    };
    const Case cases[] = {
        {"szdd", std::string("SZDD\x88\xF0\x27\x33" "A\0", 10) + std::string("\x10\x27\x01\x00", 4) + "xyz",
         true, 0x012710},
        {"cut header", std::string("SZDD\x88\xF0\x27\x33" "A\0\x10", 11), false, 0},
        {"plain text", "Liesmich: not compressed at all\r\n", false, 0},
    };
    for (const Case& c : cases) {
        testenv::writeFile(folder + c.name, c.bytes);
        uint32_t size = 0;
        EXPECT_EQ(expandedLengthOf(folder + c.name, size), c.read) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
}

// An update adds only what its files grow by: over an installation of the same package it
// needs far less than a new installation, and on a drive of that size it is not refused.
TEST_F(Unattended, AnUpdateNeedsOnlyWhatItAdds) {
    prepare(45);
    installState.packageFolder = installrun::kPackage;
    installState.targetFolder = system();
    SpaceShortage fresh;
    plat::setFreeSpaceAnswer('C', 0);
    ASSERT_TRUE(destinationTooSmall(fresh));
    EXPECT_EQ(fresh.drive, "C:");
    // Every file at least one cluster: a few hundred files need more than a megabyte.
    EXPECT_GT(fresh.needed, 1024u * 1024u);

    plat::clearFreeSpaceAnswer();
    ASSERT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno"), kExitDone);
    resetRun();
    installState.packageFolder = installrun::kPackage;
    installState.targetFolder = system();
    installState.updateType = true;
    SpaceShortage update;
    plat::setFreeSpaceAnswer('C', fresh.needed / 2);
    EXPECT_FALSE(destinationTooSmall(update)) << update.needed;
    EXPECT_LT(update.needed, fresh.needed / 2);
}
