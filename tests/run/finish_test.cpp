// The finishing actions on real installation folders: settings read back with the profile
// functions, the register and the uninstall entry read back past the installer's own code,
// shortcuts in scratch shell folders, the final notice, the configuration program, the error
// question and the end of the log, the removal of collected files, the reduced set after a
// cancelled or failed copy, and the exit code of the run.
#include "run/finish.h"

#include "base/exitcodes.h"
#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/entry.h"
#include "support/fixtures.h"
#include "support/pagedriver.h"
#include "support/regread.h"
#include "support/testenv.h"
#include "transfer/failures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kAppPaths =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WORDPAD.EXE";
const std::string kCurrentVersion =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char kMissing[] = "<missing>";

// A key of a settings file, read with the profile function itself.
std::string ini(const std::string& file, const char* section, const char* key) {
    char buffer[1100] = {};
    GetPrivateProfileStringA(section, key, kMissing, buffer, sizeof buffer, file.c_str());
    return buffer;
}

// The keys of a section as "KEY=value" lines.
std::vector<std::string> section(const std::string& file, const char* name) {
    char buffer[4096] = {};
    DWORD n = GetPrivateProfileSectionA(name, buffer, sizeof buffer, file.c_str());
    std::vector<std::string> lines;
    for (DWORD i = 0; i < n; i += static_cast<DWORD>(lines.back().size()) + 1)
        lines.emplace_back(buffer + i);
    return lines;
}

std::string fourDigitNumber(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", number);
    return text;
}

// What the progress page showed when it was destroyed.
struct PageAtEnd {
    bool destroyed = false;
    bool updatingShown = false;
    bool removingShown = false;
    int barPosition = -1;
};
PageAtEnd& pageAtEnd() {
    static PageAtEnd seen;
    return seen;
}

// A progress page of the test's own: its bar, its Cancel (which ends the page and the copy),
// and a record of its last state.
INT_PTR CALLBACK progressPageProc(HWND page, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 110));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDCANCEL) {
                DestroyWindow(page);
                installState.diskCount = 0;
            }
            return TRUE;
        case WM_DESTROY: {
            PageAtEnd& seen = pageAtEnd();
            seen.destroyed = true;
            seen.updatingShown = PageDriver::visible(page, IDC_STATUS_UPDATING);
            seen.removingShown = PageDriver::visible(page, IDC_STATUS_REMOVING);
            seen.barPosition =
                static_cast<int>(SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
            return FALSE;
        }
    }
    return FALSE;
}

class Finishing : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testenv::scratch();
        testenv::ShellFolders shell = testenv::useScratchShellFolders(root_);
        allPrograms_ = shell.allPrograms;
        allDesktop_ = shell.allDesktop;
        userPrograms_ = shell.userPrograms;
        userDesktop_ = shell.userDesktop;

        std::string publicFolder = root_ + "Public";
        testenv::makeFolder(publicFolder);
        testenv::setEnv("PUBLIC", publicFolder.c_str());
        testenv::setEnv("ProgramData", (root_ + "ProgramData").c_str());
        register_ = publicFolder + "\\quilnoinstall.ini";

        InstallState& s = installState;
        s.tempFolder = root_ + "Temp";
        testenv::makeFolder(s.tempFolder);
        ASSERT_TRUE(openInstallLog());
        plat::skipSleeps(true);

        s.versionText = "23.0 ";
        s.versionNumber = 23.0f;
        s.windowTitle = "QUILNO - Installation";
        s.languageCode = 440;
        s.x64Variant = true;
        // Associations write to the machine's classes, which every test of the run shares:
        // only the test of the associations asks for them.
        s.registerAssociations = false;
        layout(true, root_);
        driver_.on(IDD_PROGRESS, [](HWND) {});  // a modeless page: nothing to press
        pageAtEnd() = PageAtEnd();
    }

    void TearDown() override {
        for (int number : numbers_) {
            std::string key = kUninstall + "Quilno" + fourDigitNumber(number);
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
            RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
        }
        if (installState.progressWindow) DestroyWindow(installState.progressWindow);
        SetCurrentDirectoryA("C:\\");
    }

    // The folders of a modern or classic installation under base, as the copy left them.
    void layout(bool modern, const std::string& base) {
        InstallState& s = installState;
        s.modernPaths = modern;
        if (modern) {
            s.systemFolder = base + "Program Files\\Quilno\\";
            s.commonFolder = base + "Public\\Quilno\\";
            s.machineFolder = s.commonFolder;
            s.localFolder = base + "AppData\\Quilno\\";
        } else {
            s.homeName = "QUILNO";
            s.systemFolder = s.commonFolder = s.machineFolder = s.localFolder = base + "QUILNO\\";
        }
        for (const std::string& f : {s.systemFolder, s.commonFolder, s.localFolder})
            testenv::makeFolder(f);
        testenv::writeFile(s.systemFolder + "Quilno.exe", "MZ");
        testenv::writeFile(s.systemFolder + "Hilfen\\setup.exe", "setup program");
    }

    // The register lists the system folder under a number of this test, so that its uninstall
    // entry has a key no other test uses.
    void registerAt(int number) {
        numbers_.push_back(number);
        index_ += fourDigitNumber(number) + "=" + installState.systemFolder + "\r\n";
        testenv::writeFile(register_, "[INSTALLATIONS]\r\n" + index_);
    }

    std::string uninstallKey(int number) const {
        return kUninstall + "Quilno" + fourDigitNumber(number);
    }
    std::string machineIni() const { return installState.machineFolder + "quilno.ini"; }

    HWND openProgressPage() {
        HWND page = plat::CreateDialogParamA(GetModuleHandleA(nullptr), IDD_PROGRESS, nullptr,
                                             progressPageProc, 0);
        EXPECT_NE(page, nullptr);
        installState.progressWindow = page;
        return page;
    }

    // Program starts whose command line holds `part`.
    static std::vector<plat::LaunchRecord> launchesOf(const std::string& part) {
        std::vector<plat::LaunchRecord> found;
        for (const plat::LaunchRecord& r : plat::launchLog())
            if (r.commandLine.find(part) != std::string::npos) found.push_back(r);
        return found;
    }

    std::string root_, allPrograms_, allDesktop_, userPrograms_, userDesktop_, register_, index_;
    std::vector<int> numbers_;
    PageDriver driver_;
};

}  // namespace

TEST_F(Finishing, SilentNewInstallationWritesEverythingAndShowsNothing) {
    InstallState& s = installState;
    registerAt(8101);
    s.silent = true;
    std::string system = s.systemFolder.substr(0, s.systemFolder.size() - 1);
    openProgressPage();

    runFinishingActions();

    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_TRUE(launchesOf("QuilnoConfig").empty());
    EXPECT_TRUE(launchesOf("setpuser").empty());
    EXPECT_EQ(s.exitCode, kExitDone);

    // Settings of a modern installation; the system folder's file holds WORKMODENEW alone.
    EXPECT_EQ(ini(machineIni(), "PATH", "WORKMODENEW"), "1");
    EXPECT_EQ(ini(machineIni(), "PATH", "USENEWSTORAGE"), "1");
    EXPECT_EQ(ini(machineIni(), "PATH", "ALIAS__00"), "Home");
    EXPECT_EQ(ini(machineIni(), "PATH", "STORAGE00"), s.commonFolder);
    EXPECT_EQ(ini(machineIni(), "OPTIONS", "CONTEXTCURSORS"), "1");
    EXPECT_EQ(ini(machineIni(), "OPTIONS", "LANGUAGE"), "0440");
    EXPECT_NE(ini(machineIni(), "PATH", "WPADRUN"), kMissing);
    EXPECT_EQ(ini(machineIni(), "PATH", "DRIVES"), kMissing);
    EXPECT_EQ(section(s.systemFolder + "quilno.ini", "PATH"),
              std::vector<std::string>{"WORKMODENEW=1"});

    // Shortcuts for all users, and the links between the folders.
    EXPECT_TRUE(testenv::exists(allPrograms_ + "\\Quilno\\Quilno 23.0.lnk"));
    EXPECT_TRUE(testenv::exists(allPrograms_ + "\\Quilno\\Setup 23.0.lnk"));
    EXPECT_TRUE(testenv::exists(allDesktop_ + "\\Quilno 23.0.lnk"));
    EXPECT_TRUE(testenv::exists(s.commonFolder + "Go2SYS.lnk"));

    // The register entry and the uninstall entry under its number.
    EXPECT_EQ(ini(register_, "8101", "NAMSYS"), s.systemFolder);
    EXPECT_EQ(ini(register_, "8101", "PATHMODE"), "MODERN");
    EXPECT_EQ(testenv::readValue(HKEY_LOCAL_MACHINE, uninstallKey(8101), "DisplayName").text,
              "Quilno 23.0");
    EXPECT_EQ(testenv::readValue(HKEY_LOCAL_MACHINE, uninstallKey(8101), "InstallLocation").text,
              system);

    // The setup program in place of the missing configuration program; no errors, no log;
    // the progress page is gone.
    EXPECT_EQ(testenv::readFile(s.systemFolder + "Hilfen\\setpuser.exe"), "setup program");
    EXPECT_FALSE(s.configProgramPresent);
    EXPECT_FALSE(testenv::exists(s.logFileName));
    EXPECT_TRUE(pageAtEnd().destroyed);
    EXPECT_EQ(s.progressWindow, nullptr);
}

namespace {

struct KindCase {
    const char* name;
    bool modern, updateType, updatePackage, addOnPackage;
    const char* language;  // kMissing: not written
    const char* drives;
    const char* startupDrive;
    bool wordpad;
};

// clang-format off
const KindCase kKinds[] = {
    //  name                    modern update  updPkg addOn  LANGUAGE  DRIVES    STARTUP   WPADRUN
    {"classic new",             false, false,  false, false, "0440",   "C",      "1",      true},
    {"classic update",          false, true,   false, false, kMissing, kMissing, kMissing, true},
    {"classic update package",  false, true,   true,  false, kMissing, kMissing, kMissing, false},
    {"add-on package",          false, true,   true,  true,  kMissing, kMissing, kMissing, false},
    {"modern new",              true,  false,  false, false, "0440",   kMissing, kMissing, true},
    {"modern update",           true,  true,   false, false, kMissing, kMissing, kMissing, true},
};
// clang-format on

}  // namespace

TEST_F(Finishing, KeysByKindOfInstallation) {
    int number = 8111;
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        InstallState& s = installState;
        s.silent = true;
        s.updateType = c.updateType;
        s.updatePackage = c.updatePackage;
        s.addOnPackage = c.addOnPackage;
        layout(c.modern, root_ + std::to_string(number) + "\\");
        registerAt(number++);

        runFinishingActions();

        EXPECT_EQ(ini(machineIni(), "OPTIONS", "LANGUAGE"), c.language);
        EXPECT_EQ(ini(machineIni(), "PATH", "DRIVES"), c.drives);
        EXPECT_EQ(ini(machineIni(), "PATH", "STARTUPDRIVE"), c.startupDrive);
        EXPECT_EQ(ini(machineIni(), "PATH", "WPADRUN") != kMissing, c.wordpad);
        EXPECT_EQ(ini(machineIni(), "OPTIONS", "CONTEXTCURSORS"), "1");
        EXPECT_EQ(ini(machineIni(), "PATH", "WORKMODENEW"), c.modern ? "1" : kMissing);
        EXPECT_EQ(s.exitCode, kExitDone);
    }
}

// An update of an installation of the package's own version keeps the shortcuts the user
// renamed; any other update replaces the installation's old shortcuts.
TEST_F(Finishing, AnUpdateOfTheSameVersionKeepsRenamedShortcuts) {
    InstallState& s = installState;
    s.silent = true;
    s.updateType = true;
    int number = 8105;
    for (int installed : {2300, 2210}) {
        SCOPED_TRACE(installed);
        layout(true, root_ + std::to_string(number) + "\\");
        registerAt(number++);
        s.installedVersion = installed;
        std::string menu = allPrograms_ + "\\Quilno";
        testenv::removeTree(menu);
        testenv::makeFolder(menu);
        ASSERT_EQ(plat::createShellLink(s.systemFolder + "Quilno.exe", menu + "\\My Quilno.lnk",
                                        s.systemFolder, s.systemFolder + "Quilno.exe", 0),
                  S_OK);

        runFinishingActions();

        bool same = installed == 2300;
        EXPECT_EQ(s.sameVersionUpdate, same);
        EXPECT_EQ(testenv::exists(menu + "\\My Quilno.lnk"), same);
        EXPECT_EQ(testenv::exists(menu + "\\Quilno 23.0.lnk"), !same);
    }
}

TEST_F(Finishing, LanguageValueFollowsTheLanguageCode) {
    registerAt(8121);
    installState.silent = true;
    struct {
        int code;
        const char* value;
    } cases[] = {{490, "0"}, {410, "0"}, {440, "0440"}, {340, "0440"}, {330, "0330"}, {310, "0440"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        installState.languageCode = c.code;
        runFinishingActions();
        EXPECT_EQ(installState.languageValue, c.value);
        EXPECT_EQ(ini(machineIni(), "OPTIONS", "LANGUAGE"), c.value);
    }
}

TEST_F(Finishing, ClassicNewInstallationWritesTheFoldersOnOtherDrivesAndEducationDefaults) {
    InstallState& s = installState;
    layout(false, root_);
    registerAt(8125);
    s.silent = true;
    s.educationVersion = true;
    s.homeName = "QuilnoE";
    s.groups[kGroupTexts] = {true, "N:", false};
    s.groups[kGroupBasicBlocks] = {true, "D:", true};
    s.groups[kGroupShapes] = {false, "F:", false};  // not placed: no key
    s.groups[kGroupPlotter] = {true, "N:", false};  // no key of its own

    runFinishingActions();

    EXPECT_EQ(ini(machineIni(), "PATH", "PATHTEXT"), "N:\\QuilnoE\\TEXTE\\");
    EXPECT_EQ(ini(machineIni(), "PATH", "PATHPROG"), "D:\\QuilnoE\\PROG\\");
    EXPECT_EQ(ini(machineIni(), "PATH", "PATHFORM"), kMissing);
    EXPECT_EQ(ini(machineIni(), "PATH", "DEFAULTMSYS"), "SIZES_1");
    EXPECT_EQ(ini(machineIni(), "PATH", "DRIVES"), "C");
    EXPECT_EQ(testenv::readValue(HKEY_LOCAL_MACHINE, uninstallKey(8125), "DisplayName").text,
              "Quilno 23.0 Training");
}

namespace {

struct NoticeCase {
    const char* name;
    bool update;
    bool configProgram;       // Hilfen\QuilnoConfig.exe was installed
    bool ownSetpuser;         // a setpuser.exe is there already
    int noticeControl;
    const char* started;      // the program started, nullptr for none
};

const NoticeCase kNotices[] = {
    {"new, configuration program", false, true, false, IDC_MSG_COPY_FINISHED,
     "\\hilfen\\QuilnoConfig.exe"},
    {"new, setup program", false, false, false, IDC_MSG_COPY_FINISHED, "\\hilfen\\setpuser.exe"},
    {"new, setpuser.exe kept", false, false, true, IDC_MSG_COPY_FINISHED,
     "\\hilfen\\setpuser.exe"},
    {"update", true, false, false, IDC_MSG_UPDATE_FINISHED, nullptr},
};

}  // namespace

TEST_F(Finishing, FinalNoticeAndConfigurationProgram) {
    int number = 8131;
    for (const NoticeCase& c : kNotices) {
        SCOPED_TRACE(c.name);
        InstallState& s = installState;
        layout(true, root_ + std::to_string(number) + "\\");
        registerAt(number++);
        s.updateType = c.update;
        if (c.configProgram) testenv::writeFile(s.systemFolder + "Hilfen\\QuilnoConfig.exe", "MZ");
        if (c.ownSetpuser) testenv::writeFile(s.systemFolder + "Hilfen\\setpuser.exe", "mine");
        plat::recordLaunches(true);  // starts afresh
        plat::scriptMessageBoxes({IDOK});
        HWND page = openProgressPage();
        std::string notice = PageDriver::text(page, c.noticeControl);
        ASSERT_FALSE(notice.empty());
        std::string system = s.systemFolder.substr(0, s.systemFolder.size() - 1);

        runFinishingActions();

        ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
        const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
        EXPECT_EQ(box.text, notice);
        EXPECT_EQ(box.caption, s.windowTitle);
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK));
        EXPECT_EQ(box.owner, page);

        std::vector<plat::LaunchRecord> started = launchesOf("hilfen\\Q");
        for (const plat::LaunchRecord& r : launchesOf("setpuser")) started.push_back(r);
        if (!c.started) {
            EXPECT_TRUE(started.empty());
            continue;
        }
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].api, "CreateProcessA");
        EXPECT_EQ(started[0].commandLine, "\"" + system + c.started + "\"");
        EXPECT_EQ(started[0].workingFolder, "");
        EXPECT_EQ(started[0].showState, SW_SHOWNORMAL);
        EXPECT_TRUE(started[0].waited);
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof current, current);
        EXPECT_EQ(current, system);
        EXPECT_EQ(s.configProgramPresent, c.configProgram);
        if (!c.configProgram) {
            EXPECT_EQ(testenv::readFile(s.systemFolder + "Hilfen\\setpuser.exe"),
                      c.ownSetpuser ? "mine" : "setup program");
        }
    }
}

// "New / Complete with data transfer": the copy phase installed the collected files as an
// update; from the end of that on it is a new installation.
TEST_F(Finishing, ACollectionInstallEndsAsANewInstallationAndRemovesTheCollectedFiles) {
    InstallState& s = installState;
    registerAt(8141);
    std::string collect = root_ + "Temp\\QuilnoCollect";
    testenv::writeFile(collect + "\\quilno\\quilno.ini", "[PATH]\r\n");
    testenv::writeFile(collect + "\\quilno\\Prog\\a.prg", "a");
    s.collectFolder = collect;
    s.collectFromExisting = true;
    s.updateType = true;
    HWND page = openProgressPage();
    ShowWindow(GetDlgItem(page, IDC_STATUS_UPDATING), SW_SHOW);
    plat::scriptMessageBoxes({IDOK});

    runFinishingActions();

    EXPECT_FALSE(s.updateType);
    EXPECT_EQ(ini(machineIni(), "OPTIONS", "LANGUAGE"), "0440");
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_NE(plat::messageBoxLog()[0].text.find("The copy process has been finished"),
              std::string::npos);
    EXPECT_EQ(launchesOf("setpuser.exe").size(), 1u);
    EXPECT_FALSE(testenv::exists(collect));
    EXPECT_TRUE(testenv::exists(root_ + "Temp"));
    EXPECT_TRUE(pageAtEnd().destroyed);
    EXPECT_FALSE(pageAtEnd().updatingShown);
    EXPECT_TRUE(pageAtEnd().removingShown);
    EXPECT_EQ(pageAtEnd().barPosition, 100);
}

// A collection folder that names no folder below a root is never deleted: an empty one would
// otherwise name the root of the current drive.
TEST_F(Finishing, ACollectionFolderThatIsNoFolderBelowARootIsLeftAlone) {
    InstallState& s = installState;
    s.collectFromExisting = true;
    s.copyResult = 112;       // the reduced set: nothing but the end
    s.errorsSetAside = true;  // the log is kept: no file is deleted for it
    for (const char* folder : {"", " ", "C:", "C:\\", "\\", "\\\\server\\share", "\\\\server"}) {
        SCOPED_TRACE(folder);
        s.collectFolder = folder;
        plat::clearFaults();
        for (const char* api : {"FindFirstFileA", "DeleteFileA", "RemoveDirectoryA", "MoveFileExA"})
            plat::injectFault(api, ERROR_ACCESS_DENIED);
        runFinishingActions();
        for (const char* api : {"FindFirstFileA", "DeleteFileA", "RemoveDirectoryA", "MoveFileExA"})
            EXPECT_EQ(plat::faultHits(api), 0) << api;
    }
}

namespace {

struct ReducedCase {
    const char* name;
    int copyResult;
    bool pressCancel;    // the progress page's own Cancel
    bool laterMedium;    // Cancel at a later medium's prompt
    int exitCode;
};

const ReducedCase kReduced[] = {
    {"progress page Cancel", 0, true, false, kExitCancelled},
    {"later medium cancelled", 0, false, true, kExitCancelled},
    {"destination full", 112, false, false, kExitFailed},
    {"copy error, error page cancelled", 8, false, false, kExitFailed},
};

}  // namespace

TEST_F(Finishing, AfterACancelledOrFailedCopyOnlyTheFolderKeysAndTheEndAreDone) {
    int number = 8151;
    for (const ReducedCase& c : kReduced) {
        SCOPED_TRACE(c.name);
        InstallState& s = installState;
        s.diskCount = 1;
        s.copyResult = c.copyResult;
        s.copyCancelled = c.laterMedium;
        s.modernPaths = false;
        std::string base = root_ + std::to_string(number) + "\\";
        layout(false, base);
        registerAt(number);
        s.groups[kGroupTexts] = {true, "N:", false};
        HWND page = openProgressPage();
        if (c.pressCancel) {
            SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
            ASSERT_FALSE(IsWindow(page));
        }

        runFinishingActions();

        EXPECT_EQ(s.exitCode, c.exitCode);
        // The folder keys and the setup program in place.
        EXPECT_EQ(ini(machineIni(), "PATH", "PATHTEXT"), "N:\\QUILNO\\TEXTE\\");
        EXPECT_TRUE(testenv::exists(s.systemFolder + "Hilfen\\setpuser.exe"));
        // No further settings, shortcuts, register or uninstall entry, no notice.
        EXPECT_EQ(ini(machineIni(), "OPTIONS", "CONTEXTCURSORS"), kMissing);
        EXPECT_EQ(ini(machineIni(), "OPTIONS", "LANGUAGE"), kMissing);
        EXPECT_FALSE(testenv::exists(allPrograms_ + "\\Quilno"));
        EXPECT_FALSE(testenv::exists(allDesktop_ + "\\Quilno 23.0.lnk"));
        EXPECT_EQ(ini(register_, fourDigitNumber(number).c_str(), "NAMSYS"), kMissing);
        EXPECT_FALSE(testenv::keyExists(HKEY_LOCAL_MACHINE, uninstallKey(number)));
        EXPECT_FALSE(testenv::keyExists(HKEY_CURRENT_USER, uninstallKey(number)));
        EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
        EXPECT_EQ(s.progressWindow, nullptr);
        EXPECT_FALSE(IsWindow(page));
        ++number;
    }
}

namespace {

struct QuestionCase {
    const char* name;
    bool silent, noShowLog, errorsLogged, errorsSetAside;
    int answer;  // 0: not asked
    bool kept, notepad;
};

// clang-format off
const QuestionCase kQuestions[] = {
    // name                       silent noshow logged aside  answer  kept   notepad
    {"no errors",                 false, false, false, false, 0,      false, false},
    {"errors, Yes",               false, false, true,  false, IDYES,  true,  true},
    {"errors, Yes, /noshowlog",   false, true,  true,  false, IDYES,  true,  false},
    {"errors, No",                false, false, true,  false, IDNO,   false, false},
    {"errors and set aside, No",  false, false, true,  true,  IDNO,   true,  false},
    {"only set aside",            false, false, false, true,  0,      true,  false},
    {"silent, errors",            true,  false, true,  false, 0,      true,  true},
    {"silent, errors, /noshowlog",true,  true,  true,  false, 0,      true,  false},
};
// clang-format on

class ErrorQuestion : public Finishing, public ::testing::WithParamInterface<QuestionCase> {};

}  // namespace

TEST_P(ErrorQuestion, DecidesWhatBecomesOfTheLog) {
    const QuestionCase& c = GetParam();
    InstallState& s = installState;
    // The tempFolder has a blank, as a user folder may: Notepad must get the name whole.
    s.tempFolder = root_ + "Anna Berg\\Temp";
    testenv::makeFolder(s.tempFolder);
    ASSERT_TRUE(openInstallLog());
    s.silent = c.silent;
    s.noShowLog = c.noShowLog;
    s.copyResult = 112;  // a copy that failed: no final notice before the question
    writeLogLine("Not enough disk space.");
    s.errorsLogged = c.errorsLogged;
    s.errorsSetAside = c.errorsSetAside;
    HWND page = openProgressPage();
    std::string question = PageDriver::text(page, IDC_MSG_SHOW_ERRORS);
    plat::scriptMessageBoxes(c.answer ? std::vector<int>{c.answer} : std::vector<int>{});

    runFinishingActions();

    if (c.answer) {
        ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
        const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
        EXPECT_EQ(box.text, question);
        EXPECT_EQ(box.caption, "QUILNO - Installation");
        EXPECT_EQ(box.style, 0x24u);
        EXPECT_EQ(box.owner, nullptr);
    } else {
        EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    }
    EXPECT_EQ(testenv::exists(s.logFileName), c.kept);
    std::vector<plat::LaunchRecord> notepad = launchesOf("notepad");
    if (c.notepad) {
        ASSERT_EQ(notepad.size(), 1u);
        EXPECT_EQ(notepad[0].api, "WinExec");
        EXPECT_EQ(notepad[0].commandLine, "\"notepad.exe\" \"" + s.logFileName + "\"");
        EXPECT_EQ(notepad[0].showState, 10);
    } else {
        EXPECT_TRUE(notepad.empty());
    }
    EXPECT_EQ(s.exitCode, kExitFailed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorQuestion, ::testing::ValuesIn(kQuestions));

// A deployment's log (/log:) is kept and never shown: with errors there is nothing to ask.
TEST_F(Finishing, ADeploymentLogIsKeptAndNeverShown) {
    InstallState& s = installState;
    std::string file = root_ + "deploy.log";
    ASSERT_TRUE(openRunLog(file));
    s.copyResult = 112;
    writeLogLine("Not enough disk space.");
    s.errorsLogged = true;
    openProgressPage();

    runFinishingActions();

    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_TRUE(launchesOf("notepad").empty());
    EXPECT_EQ(endRun(), kExitFailed);
    EXPECT_EQ(testenv::readFile(file),
              "Not enough disk space.\r\nResult: the installation failed (exit code 1603)\r\n");
}

// Without administrative rights the machine's classes refuse the associations and the user's
// own classes take their place: the failures keep the log but raise no question.
TEST_F(Finishing, FailedFileAssociationsAreSetAside) {
    InstallState& s = installState;
    registerAt(8161);
    s.registerAssociations = true;
    testenv::writeFile(s.systemFolder + "QuilnoSB.exe", "MZ");
    // Every classes key refused, so that nothing is written to the classes the tests share.
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "\\Classes");
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, "\\Classes");
    plat::scriptMessageBoxes({IDOK});  // the final notice, and no question

    runFinishingActions();

    // Without a progress page the notice has its built-in text.
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_EQ(plat::messageBoxLog()[0].text,
              "The copy process has been finished. The program settings are opened "
              "automatically.");
    EXPECT_FALSE(s.errorsLogged);
    EXPECT_TRUE(s.errorsSetAside);
    std::string log = testenv::readFile(s.logFileName);
    for (const char* extension : {"\\.mdl", "\\.scb", "\\.pmd"})
        EXPECT_NE(log.find(extension), std::string::npos) << extension << "\n" << log;
    EXPECT_TRUE(launchesOf("notepad").empty());
    EXPECT_EQ(s.exitCode, kExitDone);
}

TEST_F(Finishing, TheEducationVersionAndAnUpdateRegisterNoAssociations) {
    InstallState& s = installState;
    s.silent = true;
    int number = 8165;
    for (bool education : {true, false}) {
        SCOPED_TRACE(education);
        layout(true, root_ + std::to_string(number) + "\\");
        registerAt(number++);
        s.educationVersion = education;
        s.registerAssociations = education;  // an update clears it on the destination page
        plat::clearFaults();
        plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "\\Classes");
        plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, "\\Classes");
        runFinishingActions();
        EXPECT_EQ(plat::faultHits("RegCreateKeyExA") + plat::faultHits("RegOpenKeyExA"), 0);
    }
}

// A standard user's installation: the machine's uninstall key is refused and the user's
// entry takes its place. Nothing failed: no question, no log left behind.
TEST_F(Finishing, AStandardUsersInstallationEndsWithoutErrors) {
    InstallState& s = installState;
    registerAt(8171);
    std::string machineRoot =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, machineRoot);
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, machineRoot);
    openProgressPage();
    plat::scriptMessageBoxes({IDOK});  // the final notice only

    runFinishingActions();

    EXPECT_GT(plat::faultHits("RegCreateKeyExA") + plat::faultHits("RegOpenKeyExA"), 0);
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_NE(plat::messageBoxLog()[0].text.find("The copy process has been finished"),
              std::string::npos);
    EXPECT_TRUE(s.perUserInstall);
    EXPECT_EQ(testenv::readValue(HKEY_CURRENT_USER, uninstallKey(8171), "DisplayName").text,
              "Quilno 23.0");
    EXPECT_FALSE(testenv::keyExists(HKEY_LOCAL_MACHINE, uninstallKey(8171)));
    EXPECT_FALSE(s.errorsLogged);
    EXPECT_FALSE(testenv::exists(s.logFileName));
    EXPECT_EQ(s.exitCode, kExitDone);
}

TEST_F(Finishing, WordpadFromItsAppPathsValueExpandedAndUnquoted) {
    // Wine has no such key; an empty one lets the test answer its value.
    const char* appPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WORDPAD.EXE";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, appPaths, 0, nullptr, 0, KEY_READ, nullptr, &key,
                              nullptr),
              0);
    RegCloseKey(key);
    char programFiles[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("ProgramFiles", programFiles, sizeof programFiles), 0u);
    plat::overrideRegistryText(kAppPaths, "",
                               "\"%ProgramFiles%\\Windows NT\\Accessories\\WORDPAD.EXE\"");
    std::string expected = std::string(programFiles) + "\\Windows NT\\Accessories\\WORDPAD.EXE";
    EXPECT_EQ(findWordpad(), expected);

    // The same value in a whole run, as WPADRUN.
    registerAt(8181);
    installState.silent = true;
    runFinishingActions();
    EXPECT_EQ(installState.wordpadPath, expected);
    EXPECT_EQ(ini(machineIni(), "PATH", "WPADRUN"), expected);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, appPaths);
}

TEST_F(Finishing, WordpadWithoutAppPathsValueIsLookedForUnderProgramFiles) {
    plat::injectFault("RegOpenKeyA", ERROR_FILE_NOT_FOUND, "App Paths\\WORDPAD.EXE");
    plat::overrideRegistryText(kCurrentVersion, "ProgramFilesDir", "D:\\Programme");
    plat::overrideRegistryText(kCurrentVersion, "PF_AccessoriesName", "Zubeh\xF6r");
    EXPECT_EQ(findWordpad(), "D:\\Programme\\Windows NT\\Zubeh\xF6r\\wordpad.exe");

    // Neither value readable: the usual places.
    plat::injectFault("RegQueryValueExA", ERROR_FILE_NOT_FOUND, ":ProgramFilesDir");
    plat::injectFault("RegQueryValueExA", ERROR_FILE_NOT_FOUND, ":PF_AccessoriesName");
    EXPECT_EQ(findWordpad(), "C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe");

    // An App Paths value that is empty counts as missing.
    plat::clearFaults();
    plat::overrideRegistryText(kAppPaths, "", "");
    EXPECT_EQ(findWordpad(), "D:\\Programme\\Windows NT\\Zubeh\xF6r\\wordpad.exe");
}

// A registry folder longer than the 260 characters it is read with is not used cut short.
TEST_F(Finishing, WordpadIsNotLookedForUnderACutProgramFilesFolder) {
    plat::injectFault("RegOpenKeyA", ERROR_FILE_NOT_FOUND, "App Paths\\WORDPAD.EXE");
    plat::overrideRegistryText(kCurrentVersion, "PF_AccessoriesName", "Accessories");
    // 261 characters, stored without a NUL, fill the whole read buffer.
    plat::overrideRegistryText(kCurrentVersion, "ProgramFilesDir",
                               "D:\\" + std::string(258, 'p'), false);
    EXPECT_EQ(findWordpad(), "C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe");
}

namespace {

struct ExitCase {
    const char* name;
    int copyResult, diskCount;
    bool cancelled, stoppedOnError;
    int failureStatus;  // 0: no file listed
    bool systemData;    // the listed file is a system data file (askBeforeOverwrite)
    int exitCode;
};

// clang-format off
const ExitCase kExits[] = {
    {"copied",                         0,   1, false, false, 0,                    false, kExitDone},
    {"a target folder not created",    267, 1, false, false, 0,                    false, kExitDone},
    {"changed system data kept",       0,   1, false, false, kFailureTargetExists, true,  kExitDone},
    {"a file without its backup kept", 0,   1, false, false, kFailureTargetExists, false, kExitFailed},
    {"a file in use left unwritten",   0,   1, false, false, kFailureNoAccess,     false, kExitFailed},
    {"an expansion failed",            0,   1, false, false, kFailureExpandWrite,  false, kExitFailed},
    {"error page, went on with OK",    0,   1, false, true,  0,                    false, kExitFailed},
    {"list limit, error page Cancel",  4,   1, false, false, 0,                    false, kExitFailed},
    {"destination full",               112, 1, false, false, 0,                    false, kExitFailed},
    {"progress page Cancel",           0,   0, false, false, 0,                    false, kExitCancelled},
    {"cancelled after a failure",      112, 0, false, false, kFailureNoAccess,     false, kExitCancelled},
    {"later medium cancelled",         0,   1, true,  false, 0,                    false, kExitCancelled},
};
// clang-format on

}  // namespace

TEST(CopyExitCode, TellsDeploymentToolsHowTheCopyEnded) {
    for (const ExitCase& c : kExits) {
        SCOPED_TRACE(c.name);
        resetRun();
        InstallState& s = installState;
        s.copyResult = c.copyResult;
        s.diskCount = c.diskCount;
        s.copyCancelled = c.cancelled;
        s.copyStoppedOnError = c.stoppedOnError;
        resetFailureList();
        CopyFlags flags;
        if (c.systemData) flags = CopyFlags{false, true, false, false};
        if (c.failureStatus)
            addFailure("C:\\package\\Quilno\\a.dat", "C:\\Quilno\\a.dat", c.failureStatus,
                       flags);
        EXPECT_EQ(copyExitCode(), c.exitCode);
        EXPECT_EQ(copyEndedNormally(), c.copyResult != 4 && c.copyResult != 112 &&
                                           c.diskCount > 0 && !c.cancelled);
    }
}
