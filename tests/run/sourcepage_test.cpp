// The update-source page through its real template: the classic and registered modern
// installations it offers and selects, the folders and inspection of a selection, the
// collection folder, Next (the collection with progress on the page), Back, Help, and the
// refusal of an installation whose folders cannot be used.
#include "base/state.h"
#include "integration/launcher.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/sourcepage.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

// Collects the labels of the IDC_SOURCE_LIST combo box in list order, so tests can compare both
// the content and the order of what the page offers. An empty list gives an empty vector, because
// CB_GETCOUNT returns 0 and the loop never runs.
std::vector<std::string> entries(HWND page) {
    std::vector<std::string> out;
    int count = static_cast<int>(SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char buffer[300] = {};
        SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_GETLBTEXT, i,
                            reinterpret_cast<LPARAM>(buffer));
        out.push_back(buffer);
    }
    return out;
}

std::string selected(HWND page) {
    // CB_GETCURSEL returns CB_ERR when nothing is selected, and that case becomes an empty string.
    // Any other index is looked up in a fresh read of the whole list.
    int index = static_cast<int>(SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_GETCURSEL, 0, 0));
    return index == CB_ERR ? std::string() : entries(page).at(static_cast<size_t>(index));
}

// A selection as the user makes it: the list changes and the page is told.
void select(HWND page, const std::string& label) {
    // With -1 as the start index, CB_FINDSTRINGEXACT searches the list from its first entry. If
    // the label is missing, ASSERT_NE leaves this function early, so no selection is made and no
    // notification is sent.
    LRESULT index = SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_FINDSTRINGEXACT,
                                        static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(label.c_str()));
    ASSERT_NE(index, CB_ERR) << label;
    SendDlgItemMessageA(page, IDC_SOURCE_LIST, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL does not raise CBN_SELCHANGE by itself, so the page gets the WM_COMMAND
    // directly. This lets it update its selection state just as it does after a choice made with
    // the mouse.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SOURCE_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_SOURCE_LIST)));
}

// ---- Progress bar of the page --------------------------------------------------------------

struct BarRecord {
    // Taken at each PBM_SETPOS: the new bar position, whether Next (IDOK), Back (IDCANCEL) and the
    // list are enabled, and whether the status text is visible at that moment.
    int position;
    bool nextEnabled, backEnabled, listEnabled, statusShown;
};
std::vector<BarRecord>& barRecords() {
    // This is a function-local static because the plain subclass procedure cannot carry captured
    // state. recordPageBar empties it before each recording.
    static std::vector<BarRecord> list;
    return list;
}
// Holds the bar's previous window procedure, so every message, recorded or not, still reaches the
// real control.
WNDPROC pageBarProc = nullptr;

LRESULT CALLBACK recordingPageBar(HWND bar, UINT message, WPARAM w, LPARAM l) {
    // For PBM_SETPOS the wParam is the new position. The page is the bar's parent, so the page's
    // buttons are read through it at the exact moment the bar moves.
    if (message == PBM_SETPOS) {
        HWND page = GetParent(bar);
        barRecords().push_back({static_cast<int>(w), PageDriver::enabled(page, IDOK),
                                PageDriver::enabled(page, IDCANCEL),
                                PageDriver::enabled(page, IDC_SOURCE_LIST),
                                PageDriver::visible(page, IDC_COLLECT_STATUS)});
    }
    return CallWindowProcA(pageBarProc, bar, message, w, l);
}

// Subclasses the page's IDC_COLLECT_PROGRESS bar. It must run inside the page callback, after the
// page exists and before Next is pressed; otherwise the updates made during collection are not
// seen.
void recordPageBar(HWND page) {
    barRecords().clear();
    pageBarProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(GetDlgItem(page, IDC_COLLECT_PROGRESS), GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(recordingPageBar)));
}

// Every test has its own public, user, program-files and temporary folders; the register is
// the real file in the public folder. Classic installations on the drive roots of the test
// prefix are hidden unless a test makes one of its own.
class SourcePage : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment variables point the installer's public, user, program-data and
        // program-files lookups at this test's scratch folders. That way the register and the
        // installation search see only what the test writes.
        plat::skipSleeps(true);
        root = testenv::scratch();
        public_ = root + "Public";
        appData = root + "AppData";
        programFiles64 = root + "Program Files";
        programFiles32 = root + "Program Files (x86)";
        for (const std::string* folder : {&public_, &appData, &programFiles64, &programFiles32})
            testenv::makeFolder(*folder);
        testenv::makeFolder(root + "ProgramData");
        testenv::makeFolder(root + "Temp");
        testenv::setEnv("PUBLIC", public_.c_str());
        testenv::setEnv("APPDATA", appData.c_str());
        testenv::setEnv("ProgramData", (root + "ProgramData").c_str());
        testenv::setEnv("ProgramW6432", programFiles64.c_str());
        testenv::setEnv("ProgramFiles(x86)", programFiles32.c_str());
        // With this temporary folder the collection folder becomes root + "Temp\_collect\quilno",
        // which collection() mirrors with a trailing backslash.
        installState.tempFolder = root + "Temp";
        installState.windowTitle = "Installation QUILNO CAD 23.0";
        // Drive 0 matches none of the letters, so all four classic locations start hidden.
        hideClassicInstallationsBut(0);
    }
    void TearDown() override {
        // D:\Quilno is removed only by a test that created it. The mutex is released afterwards,
        // so the next waiting test can take the drive.
        if (madeClassic) testenv::removeTree("D:\\Quilno");
        if (driveLock) {
            ReleaseMutex(driveLock);
            CloseHandle(driveLock);
        }
    }

    // Classic installations of other tests on the drives of the prefix stay out of sight.
    static void hideClassicInstallationsBut(char drive) {
        // Clearing the faults first also drops any fault a test injected earlier. For that reason
        // classicOnD has to come before a test's own injectFault calls, as in the collect-failure
        // test.
        plat::clearFaults();
        for (char letter : {'C', 'D', 'N', 'Z'})
            if (letter != drive)
                plat::injectFault("GetFileAttributesA", ERROR_FILE_NOT_FOUND,
                                  std::string(1, letter) + ":\\Quilno\\");
    }

    // A classic installation in D:\Quilno. The tests that make one take turns: CTest runs
    // tests side by side in the same prefix.
    void classicOnD() {
        // The named mutex is shared by every test process in the prefix. WaitForSingleObject waits
        // up to 120000 ms, and any result other than WAIT_TIMEOUT counts as holding the drive,
        // including WAIT_ABANDONED when an earlier holder ended without releasing it.
        driveLock = CreateMutexA(nullptr, FALSE, "quilno-tests-D-Quilno");
        ASSERT_NE(driveLock, nullptr);
        ASSERT_NE(WaitForSingleObject(driveLock, 120000), WAIT_TIMEOUT);
        hideClassicInstallationsBut('D');
        madeClassic = true;
        // The two files make D:\Quilno look like a classic installation. The content of
        // classic.txt is read back from the collection and from the source, to show that the
        // source stays as it was.
        testenv::writeFile("D:\\Quilno\\Quilno.exe", "MZ");
        testenv::writeFile("D:\\Quilno\\classic.txt", "classic");
    }

    // A registered modern installation of the given variant, with its common and local
    // folders; its settings.ini records the version.
    void registerModern(const std::string& home, bool x64, const std::string& lastVersion) {
        // The system folder goes under the 64-bit or the 32-bit program-files folder. Its
        // system.txt holds the home name so the collection can be traced back to it, and the
        // common data sits under public\home\data.
        std::string folder = (x64 ? programFiles64 : programFiles32) + "\\" + home;
        testenv::writeFile(folder + "\\Quilno.exe", "MZ");
        testenv::writeFile(folder + "\\system.txt", home);
        testenv::writeFile(public_ + "\\" + home + "\\data\\common.txt", home);
        // The settings file carries the version that the page reports: for example "2210" becomes
        // installedVersion 2210.
        testenv::writeFile(appData + "\\" + home + "\\settings.ini",
                           "[SHELL]\r\nLASTVERSION=" + lastVersion + "\r\n");
        const std::string file = public_ + "\\quilnoinstall.ini";
        // Entries are numbered from 1, so the first one is section "0001". The refusal test relies
        // on this when it rewrites NAMHOM in that section.
        const std::string number = "000" + std::to_string(++registered);
        // Each installation is listed under INSTALLATIONS and also gets its own section with
        // system folder, home name, path mode and architecture.
        WritePrivateProfileStringA("INSTALLATIONS", number.c_str(), folder.c_str(), file.c_str());
        WritePrivateProfileStringA(number.c_str(), "NAMSYS", folder.c_str(), file.c_str());
        WritePrivateProfileStringA(number.c_str(), "NAMHOM", home.c_str(), file.c_str());
        WritePrivateProfileStringA(number.c_str(), "PATHMODE", "MODERN", file.c_str());
        WritePrivateProfileStringA(number.c_str(), "X64", x64 ? "1" : "0", file.c_str());
    }

    // Keeps the trailing backslash, while the folder field on the page shows the same path without
    // it.
    std::string collection() const { return root + "Temp\\_collect\\quilno\\"; }

    std::string root, public_, appData, programFiles64, programFiles32;
    // Counts the calls to registerModern and feeds the section numbers.
    int registered = 0;
    bool madeClassic = false;
    HANDLE driveLock = nullptr;
};

}  // namespace

TEST_F(SourcePage, OffersClassicAndModernInstallationsAndInspectsTheSelection) {
    classicOnD();
    registerModern("Quilno", true, "2210");
    PageDriver driver;
    std::vector<std::string> listed;
    std::string first, collectText, caption;
    bool firstModern = true, nextEnabled = false, statusShown = true;
    std::string firstSystem, secondSystem, secondCommon, secondLocal;
    int secondVersion = 0;
    bool secondModern = false, second64 = false;
    // The callback runs while the page is open. Every value is read before Back is pressed,
    // because pressing Back ends the page.
    driver.on(IDD_UPDATE_SOURCE, [&](HWND page) {
        listed = entries(page);
        first = selected(page);
        firstModern = installState.listedIsModern;
        firstSystem = installState.systemFolder;
        collectText = PageDriver::text(page, IDC_COLLECT_FOLDER);
        caption = PageDriver::caption(page);
        nextEnabled = PageDriver::enabled(page, IDOK);
        statusShown = PageDriver::visible(page, IDC_COLLECT_STATUS);
        // The selection goes through select(), so installState reflects how the page handles a
        // user's change of choice, not only its initial pick.
        select(page, "<program 64b> Quilno");
        secondModern = installState.listedIsModern;
        second64 = installState.listedIs64;
        secondSystem = installState.systemFolder;
        secondCommon = installState.commonFolder;
        secondLocal = installState.localFolder;
        secondVersion = installState.installedVersion;
        PageDriver::press(page, IDCANCEL);
    });
    // The page returns 0 when it is left with Back and 1 after a successful Next.
    EXPECT_EQ(showUpdateSourcePage(), 0);

    // The classic entry comes first and shows its folder in upper case, while systemFolder keeps
    // the written case with a trailing backslash.
    EXPECT_EQ(listed, (std::vector<std::string>{"<classic> D:\\QUILNO", "<program 64b> Quilno"}));
    EXPECT_EQ(first, "<classic> D:\\QUILNO");
    EXPECT_FALSE(firstModern);
    EXPECT_EQ(firstSystem, "D:\\Quilno\\");
    EXPECT_EQ(collectText, root + "Temp\\_collect\\quilno");
    EXPECT_EQ(caption, "Installation QUILNO CAD 23.0");
    EXPECT_TRUE(nextEnabled);
    EXPECT_FALSE(statusShown);

    EXPECT_TRUE(secondModern);
    EXPECT_TRUE(second64);
    EXPECT_EQ(secondSystem, programFiles64 + "\\Quilno\\");
    EXPECT_EQ(secondCommon, public_ + "\\Quilno\\");
    EXPECT_EQ(secondLocal, appData + "\\Quilno\\");
    EXPECT_EQ(secondVersion, 2210);
    EXPECT_EQ(installState.packageVersionCode, 2300);
    // Back collects nothing.
    EXPECT_FALSE(testenv::exists(root + "Temp\\_collect"));
}

TEST_F(SourcePage, WithOnlyModernInstallationsTheFirstIsSelected) {
    // The 32-bit "Quilno" is registered first, and it is also the entry that gets selected, with
    // LASTVERSION 2300 read as 2300.
    registerModern("Quilno", false, "2300");
    registerModern("Quilno 22", true, "2200");
    PageDriver driver;
    std::vector<std::string> listed;
    std::string first;
    bool modern = false, x64 = true;
    std::string system;
    int version = 0;
    driver.on(IDD_UPDATE_SOURCE, [&](HWND page) {
        listed = entries(page);
        first = selected(page);
        modern = installState.listedIsModern;
        x64 = installState.listedIs64;
        system = installState.systemFolder;
        version = installState.installedVersion;
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(showUpdateSourcePage(), 0);
    EXPECT_EQ(listed,
              (std::vector<std::string>{"<program 32b> Quilno", "<program 64b> Quilno 22"}));
    EXPECT_EQ(first, "<program 32b> Quilno");
    EXPECT_TRUE(modern);
    EXPECT_FALSE(x64);
    EXPECT_EQ(system, programFiles32 + "\\Quilno\\");
    EXPECT_EQ(version, 2300);
}

TEST_F(SourcePage, TheCommandLineNarrowsTheCandidates) {
    classicOnD();
    registerModern("Quilno", true, "2210");
    registerModern("Quilno 22", true, "2200");
    struct Case {
        const char* what;
        // A captureless lambda converts to this plain function pointer. Each case therefore
        // adjusts the shared installState without capturing anything.
        void (*set)();
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"no switches", [] {},
         {"<classic> D:\\QUILNO", "<program 64b> Quilno", "<program 64b> Quilno 22"}},
        {"package in the root of D:", [] { installState.packageFolder = "d:\\"; },
         {"<program 64b> Quilno", "<program 64b> Quilno 22"}},
        {"classic target on N:",
         [] {
             installState.targetGiven = installState.switchClassic = true;
             installState.targetArgument = "N:\\Quilno";
         },
         {"<program 64b> Quilno", "<program 64b> Quilno 22"}},
        {"classic target on D:",
         [] {
             installState.targetGiven = installState.switchClassic = true;
             installState.targetArgument = "D:\\Quilno";
         },
         {"<classic> D:\\QUILNO", "<program 64b> Quilno", "<program 64b> Quilno 22"}},
        {"modern target",
         [] {
             installState.targetGiven = installState.switchModern = true;
             installState.targetArgument = "quilno 22";
         },
         {"<classic> D:\\QUILNO", "<program 64b> Quilno 22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The package folder and the switches are reset on every pass, so no case inherits what
        // the previous one set.
        installState.packageFolder = "C:\\Package";
        installState.targetGiven = installState.switchClassic = installState.switchModern = false;
        c.set();
        // Each pass gets a fresh driver and a fresh page.
        PageDriver driver;
        std::vector<std::string> listed;
        driver.on(IDD_UPDATE_SOURCE, [&](HWND page) {
            listed = entries(page);
            PageDriver::press(page, IDCANCEL);
        });
        EXPECT_EQ(showUpdateSourcePage(), 0);
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_F(SourcePage, WithoutTmpAndWithoutInstallationsOnlyBackLeadsOn) {
    // Without a temporary folder the collection folder falls back to C:\_collect\quilno. With
    // nothing listed, Next starts disabled while Back stays usable.
    installState.tempFolder.clear();
    PageDriver driver;
    std::string collectText;
    bool nextEnabled = true, backEnabled = false;
    size_t count = 1;
    driver.on(IDD_UPDATE_SOURCE, [&](HWND page) {
        collectText = PageDriver::text(page, IDC_COLLECT_FOLDER);
        nextEnabled = PageDriver::enabled(page, IDOK);
        backEnabled = PageDriver::enabled(page, IDCANCEL);
        count = entries(page).size();
        PageDriver::press(page, IDOK);  // disabled; a stray command has nothing to collect
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(showUpdateSourcePage(), 0);
    // Pressing the disabled Next must not raise any message box.
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_EQ(collectText, "C:\\_collect\\quilno");
    EXPECT_EQ(installState.collectFolder, "C:\\_collect\\quilno");
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(nextEnabled);
    EXPECT_TRUE(backEnabled);
    // After Back, targetFolder holds two spaces.
    EXPECT_EQ(installState.targetFolder, "  ");
}

TEST_F(SourcePage, NextCollectsTheSelectedInstallationWithProgressOnThePage) {
    registerModern("Quilno", true, "2210");
    PageDriver driver;
    driver.on(IDD_UPDATE_SOURCE, [&](HWND page) {
        // Recording begins before Next, so the bar's first update (position 0) is captured as
        // well.
        recordPageBar(page);
        PageDriver::press(page, IDOK);
        PageDriver::press(page, IDCANCEL);  // queued behind Next: not acted on
    });
    const std::string common = public_ + "\\Quilno\\";
    // A return of 1 shows that Next completed and that the Back queued behind it had no effect.
    EXPECT_EQ(showUpdateSourcePage(), 1);

    // The system folder's content lands directly in the collection, the common folder's content
    // under data\, and settings.ini from the local folder at the collection's root.
    EXPECT_EQ(testenv::readFile(collection() + "system.txt"), "Quilno");
    EXPECT_EQ(testenv::readFile(collection() + "data\\common.txt"), "Quilno");
    EXPECT_TRUE(testenv::exists(collection() + "settings.ini"));
    // After collecting, the target is the collection folder, and both the machine and the common
    // folder point at the installation's public folder.
    EXPECT_EQ(installState.targetFolder, root + "Temp\\_collect\\quilno\\");
    EXPECT_EQ(installState.machineFolder, common);
    EXPECT_EQ(installState.commonFolder, common);

    const std::vector<BarRecord>& records = barRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().position, 0);
    EXPECT_EQ(records.back().position, 100);
    // During every bar update, Next, Back and the list are disabled and the status text is
    // visible. Positions never go down, running from 0 to 100.
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_GE(records[i].position, records[i - 1].position);
        }
        EXPECT_FALSE(records[i].nextEnabled);
        EXPECT_FALSE(records[i].backEnabled);
        EXPECT_FALSE(records[i].listEnabled);
        EXPECT_TRUE(records[i].statusShown);
    }
}

TEST_F(SourcePage, NextCollectsAClassicInstallation) {
    classicOnD();
    PageDriver driver;
    // A single Next is enough: the classic installation is the only entry and is selected when the
    // page opens.
    driver.on(IDD_UPDATE_SOURCE, [&](HWND page) { PageDriver::press(page, IDOK); });
    EXPECT_EQ(showUpdateSourcePage(), 1);
    EXPECT_EQ(testenv::readFile(collection() + "classic.txt"), "classic");
    EXPECT_EQ(installState.machineFolder, "D:\\Quilno\\");
    // The installation itself is left as it was.
    EXPECT_EQ(testenv::readFile("D:\\Quilno\\classic.txt"), "classic");
}

TEST_F(SourcePage, AnInstallationWithoutUsableFoldersIsNotCollected) {
    // A register entry whose name would lead out of the program-files folder.
    registerModern("Quilno", true, "2210");
    const std::string file = public_ + "\\quilnoinstall.ini";
    // Overwrites the home name of entry "0001" with a path that climbs out of the program-files
    // folder. The list shows this name as it is written.
    WritePrivateProfileStringA("0001", "NAMHOM", "..\\..\\Windows", file.c_str());
    // Answers the single refusal box with OK.
    plat::scriptMessageBoxes({IDOK});
    PageDriver driver;
    std::string hidden, listed;
    bool stillOpen = false;
    driver.on(IDD_UPDATE_SOURCE, [&](HWND page) {
        // The expected message is taken from the page's own IDC_MSG_SOURCE_FOLDER_INVALID control
        // instead of being written into the test.
        hidden = PageDriver::text(page, IDC_MSG_SOURCE_FOLDER_INVALID);
        listed = selected(page);
        PageDriver::press(page, IDOK);
        PageDriver::press(page, IDC_HELP_BUTTON);  // still answers after the refusal
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(showUpdateSourcePage(), 0);
    EXPECT_EQ(listed, "<program 64b> ..\\..\\Windows");
    ASSERT_FALSE(hidden.empty());
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    // The box joins that text, a blank line and the selected label. It is owned by the page and
    // carries an exclamation icon.
    EXPECT_EQ(box.text, hidden + "\r\n\r\n" + listed);
    EXPECT_EQ(box.caption, "Installation QUILNO CAD 23.0");
    EXPECT_NE(box.owner, nullptr);
    EXPECT_EQ(box.style & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    // A recorded launch shows that Help was still handled after the refusal.
    stillOpen = !plat::launchLog().empty();
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(testenv::exists(root + "Temp\\_collect"));
    // The rejected entry leaves systemFolder empty, and no collection folder is created.
    EXPECT_TRUE(installState.systemFolder.empty());
}

// What the page shows once it has told the user: read by a timer that waits for the message
// (the page dispatches waiting messages, timers too, while it collects).
struct AfterRefusal {
    // The defaults are the opposite of what the test expects, so if the timer never reads the page
    // the checks fail instead of passing by chance. seen guards this with an ASSERT.
    bool seen = false, nextEnabled = false, backEnabled = false, listEnabled = false,
         statusShown = true;
};
AfterRefusal& afterRefusal() {
    // A static because the timer procedure is a plain function and cannot capture anything.
    static AfterRefusal state;
    return state;
}
void CALLBACK readPageThenCancel(HWND page, UINT, UINT_PTR id, DWORD) {
    // The timer fires every 10 ms and returns until the refusal box has been logged. It then stops
    // itself, so the page is read just once.
    if (plat::messageBoxLog().empty()) return;
    KillTimer(page, id);
    AfterRefusal& a = afterRefusal();
    a.seen = true;
    a.nextEnabled = PageDriver::enabled(page, IDOK);
    a.backEnabled = PageDriver::enabled(page, IDCANCEL);
    a.listEnabled = PageDriver::enabled(page, IDC_SOURCE_LIST);
    a.statusShown = PageDriver::visible(page, IDC_COLLECT_STATUS);
    // Back closes the page after the snapshot, which ends showUpdateSourcePage with 0.
    PageDriver::press(page, IDCANCEL);
}

// A new installation must not go on without the data the user asked to take over.
TEST_F(SourcePage, AnInstallationThatCannotBeCollectedKeepsThePageOpenWithAMessage) {
    // classicOnD clears all injected faults, so the FindFirstFileA fault has to be injected after
    // it to stay in effect.
    classicOnD();
    // Listing D:\Quilno fails with access denied, so collecting that installation fails.
    plat::injectFault("FindFirstFileA", ERROR_ACCESS_DENIED, "D:\\Quilno\\*.*");
    plat::scriptMessageBoxes({IDOK});
    PageDriver driver;
    std::string hidden, listed;
    driver.on(IDD_UPDATE_SOURCE, [&](HWND page) {
        hidden = PageDriver::text(page, IDC_MSG_COLLECT_FAILED);
        listed = selected(page);
        PageDriver::press(page, IDOK);
        // The timer is started in the same callback, after Next has been pressed, and reads the
        // page once the refusal has been shown.
        SetTimer(page, 1, 10, readPageThenCancel);
    });
    EXPECT_EQ(showUpdateSourcePage(), 0);
    ASSERT_FALSE(hidden.empty());
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    EXPECT_EQ(plat::messageBoxLog()[0].text, hidden + "\r\n\r\n" + listed);
    EXPECT_EQ(plat::messageBoxLog()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    const AfterRefusal& a = afterRefusal();
    ASSERT_TRUE(a.seen);
    // After the refusal the page is usable again: Next, Back and the list are enabled, and the
    // collection status is hidden.
    EXPECT_TRUE(a.nextEnabled);
    EXPECT_TRUE(a.backEnabled);
    EXPECT_TRUE(a.listEnabled);
    EXPECT_FALSE(a.statusShown);
    // The installation itself is left as it was.
    EXPECT_EQ(testenv::readFile("D:\\Quilno\\classic.txt"), "classic");
}

TEST_F(SourcePage, HelpOpensTheInstallationHelpAndThePageStays) {
    // The help launch is expected to contain installationHelpAddress for this language code.
    installState.languageCode = 490;
    PageDriver driver;
    driver.on(IDD_UPDATE_SOURCE, [&](HWND page) {
        PageDriver::press(page, IDC_HELP_BUTTON);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(showUpdateSourcePage(), 0);
    // Pressing Help leads to exactly one launch, and the page stays open until Back.
    ASSERT_EQ(plat::launchLog().size(), 1u);
    EXPECT_NE(plat::launchLog()[0].commandLine.find(installationHelpAddress(490)),
              std::string::npos)
        << plat::launchLog()[0].commandLine;
}

TEST_F(SourcePage, TheEducationVersionNeverShowsThePage) {
    // The education flag keeps the page closed even with a registered installation:
    // showUpdateSourcePage returns 0, opens no page and creates no collection.
    installState.educationVersion = true;
    registerModern("Quilno", true, "2210");
    PageDriver driver;
    EXPECT_EQ(showUpdateSourcePage(), 0);
    EXPECT_TRUE(driver.opened().empty());
    EXPECT_FALSE(testenv::exists(root + "Temp\\_collect"));
}
