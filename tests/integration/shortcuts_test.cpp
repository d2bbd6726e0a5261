// Shortcuts of an installation, made on real files under Wine. The shell folders (start menu
// and desktop, of all users and of the user) point into the test's scratch folder; every
// shortcut made is read back through the shell's own link object, not through the
// installer's reader.
#include "integration/shortcuts.h"

#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/linkread.h"
#include "support/regread.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Registry key under HKEY_CURRENT_USER where the photo tool test reads its value. Each case
// deletes the key's parent tree first, so a missing value means this case wrote none.
const char kPhotoToolKey[] = "Software\\Lumetta Works\\Lumetta\\LumettaIni";

// The shortcut files of a folder, name -> target read back by the shell; "?" for a file the
// shell cannot load.
using Links = std::map<std::string, std::string>;

// Lists the folder's *.lnk files by bare name and loads each one through the shell. A missing
// folder or no match gives INVALID_HANDLE_VALUE and an empty map, so a removed folder compares
// equal to Links{}. std::map sorts the names, so comparisons do not depend on the order Find
// returns them in.
Links linksIn(const std::string& folder) {
    Links links;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*.lnk").c_str(), &data);
    // No handle was opened here, so there is nothing to pass to FindClose.
    if (h == INVALID_HANDLE_VALUE) return links;
    do {
        testenv::ShellLinkFields f = testenv::loadShellLink(folder + "\\" + data.cFileName);
        // A file the shell cannot load is still listed, so a plain-text file such as the kept
        // RestoreMDL.lnk in EducationNames shows up as "?" rather than vanishing from the
        // comparison.
        links[data.cFileName] = f.loaded ? f.target : "?";
    } while (FindNextFileA(h, &data));
    // The loop ends when FindNextFileA returns false; only then is the search handle closed.
    FindClose(h);
    return links;
}

// The shortcut starts the target in the target's folder and shows the target's first icon.
::testing::AssertionResult startsProgram(const std::string& link, const std::string& target) {
    // Returns an AssertionResult so EXPECT_TRUE prints the read fields on failure. All five
    // conditions must hold: loaded, the same target, the target's parent as working folder, the
    // target as icon path, and icon index 0.
    testenv::ShellLinkFields f = testenv::loadShellLink(link);
    // For sys_ + "hilfen\\setpuser.exe" this gives sys_ + "hilfen". For a folder target such as
    // Go2COM's, it gives the folder's parent. A target with no backslash yields npos, and the
    // whole target is kept.
    std::string folder = target.substr(0, target.rfind('\\'));
    if (f.loaded && f.target == target && f.workingFolder == folder && f.iconPath == target &&
        f.iconIndex == 0)
        return ::testing::AssertionSuccess();
    // When the link did not load, "(not loaded)" marks that the printed fields are not from a real
    // shortcut.
    return ::testing::AssertionFailure()
           << link << (f.loaded ? "" : " (not loaded)") << ": target \"" << f.target
           << "\", working folder \"" << f.workingFolder << "\", icon \"" << f.iconPath << "\","
           << f.iconIndex << "; expected \"" << target << "\" in \"" << folder << "\"";
}

// Each test gets a fresh scratch root with the shell folders pointed into it, a global
// installState set to a default new installation, and three program files that the shortcuts can
// target.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        // Later paths are appended to root_ with no separator added, such as root_ + "Temp".
        root_ = testenv::scratch();
        // The user's desktop as the registry may hold it, with a trailing backslash.
        testenv::ShellFolders shell = testenv::useScratchShellFolders(root_, "\\");
        allPrograms_ = shell.allPrograms;
        allDesktop_ = shell.allDesktop;
        userPrograms_ = shell.userPrograms;
        userDesktop_ = shell.userDesktop;

        // The temp folder must exist before the install log is opened. ASSERT_TRUE ends the test
        // at once if the log cannot open.
        installState.tempFolder = root_ + "Temp";
        testenv::makeFolder(installState.tempFolder);
        ASSERT_TRUE(openInstallLog());
        // Sleeps requested by the code under test are not waited for; tests read their total
        // through plat::sleptMilliseconds.
        plat::skipSleeps(true);

        // sys_ keeps its trailing backslash. Tests that pass it to linksIn strip it, because
        // linksIn adds its own.
        sys_ = root_ + "Program Files\\Quilno\\";
        installState.systemFolder = sys_;
        installState.commonFolder = root_ + "Public\\Quilno\\";
        // Common and machine folders are the same here, so the default installation is not
        // relocated.
        installState.machineFolder = installState.commonFolder;
        installState.localFolder = root_ + "AppData\\Quilno\\";
        // The trailing space in the version text never reaches the expected link names, such as
        // "Quilno 23.0.lnk".
        installState.versionText = "23.0 ";
        installState.languageCode = 440;
        // The main program, the marker program and the setup helper. Only their existence matters,
        // since the content is just "MZ".
        program("Quilno.exe");
        program("QuilnoSB.exe");
        program("hilfen\\setpuser.exe");
    }

    // The name may include a subfolder, such as hilfen. The folder is taken to exist or be made by
    // writeFile, because nothing here creates it.
    std::string program(const std::string& name) {
        testenv::writeFile(sys_ + name, "MZ");
        return sys_ + name;
    }
    // Closes the install log before reading it, so the text is complete. Nothing reopens the log
    // afterwards in this test.
    std::string log() {
        closeInstallLog(true);
        return testenv::readFile(installState.logFileName);
    }
    // The installation's own subfolder of each programs folder. allPrograms_ itself stays outside
    // it, which OldShortcuts relies on.
    std::string allMenu() const { return allPrograms_ + "\\Quilno"; }
    std::string userMenu() const { return userPrograms_ + "\\Quilno"; }

    std::string root_, sys_, allPrograms_, allDesktop_, userPrograms_, userDesktop_;
};

}  // namespace

// The marker shortcut's name depends on the language code: 490 gives the Schnittbild name, while
// 440 and 340 give the Marker name.
TEST_F(Shortcuts, ProgramShortcutsOfANewInstallationInEachLanguage) {
    struct Case {
        int languageCode;
        const char* marker;
    } cases[] = {{490, "Quilno-Schnittbild 23.0.lnk"},
                 {440, "Quilno-Marker 23.0.lnk"},
                 {340, "Quilno-Marker 23.0.lnk"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageCode);
        // Each case starts as a new installation. The all-users desktop is remade because
        // removeTree deletes the folder itself, and the expected listing needs it to exist.
        testenv::removeTree(allMenu());
        for (const std::string& f : {allDesktop_, userDesktop_, userMenu()}) testenv::removeTree(f);
        testenv::makeFolder(allDesktop_);
        installState.languageCode = c.languageCode;
        plat::skipSleeps(true);

        // This runs with installState.allUsersShortcuts as the fixture left it; the checks below
        // expect it to end true.
        makeShortcuts();

        EXPECT_EQ(linksIn(allMenu()), (Links{{"Quilno 23.0.lnk", sys_ + "Quilno.exe"},
                                             {c.marker, sys_ + "QuilnoSB.exe"},
                                             {"Setup 23.0.lnk", sys_ + "hilfen\\setpuser.exe"}}));
        EXPECT_EQ(linksIn(allDesktop_), (Links{{"Quilno 23.0.lnk", sys_ + "Quilno.exe"},
                                               {c.marker, sys_ + "QuilnoSB.exe"}}));
        EXPECT_TRUE(startsProgram(allMenu() + "\\" + c.marker, sys_ + "QuilnoSB.exe"));
        EXPECT_TRUE(startsProgram(allMenu() + "\\Quilno 23.0.lnk", sys_ + "Quilno.exe"));
        EXPECT_TRUE(startsProgram(allMenu() + "\\Setup 23.0.lnk", sys_ + "hilfen\\setpuser.exe"));
        EXPECT_TRUE(startsProgram(allDesktop_ + "\\" + c.marker, sys_ + "QuilnoSB.exe"));
        EXPECT_TRUE(startsProgram(allDesktop_ + "\\Quilno 23.0.lnk", sys_ + "Quilno.exe"));
        // nothing for the user alone, a second apart on the desktop
        EXPECT_TRUE(linksIn(userMenu()).empty());
        EXPECT_TRUE(linksIn(userDesktop_).empty());
        // Two desktop shortcuts give 2000. One gives 1000 in ProgramsThatAreNotInstalled, and none
        // gives 0 in the update test.
        EXPECT_EQ(plat::sleptMilliseconds(), 2000u);
        EXPECT_EQ(installState.startMenuFolder, allMenu());
        EXPECT_EQ(installState.desktopFolder, allDesktop_);
        EXPECT_FALSE(installState.linkMissing);
        EXPECT_TRUE(installState.allUsersShortcuts);
    }
    // Checked once after all three cases, so no case may log an error or leave a log line.
    EXPECT_FALSE(installState.errorsLogged);
    EXPECT_FALSE(installState.errorsSetAside);
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(plat::messageBoxLog().empty());
}

TEST_F(Shortcuts, SetupAndDownloadToolShortcuts) {
    // The configuration program when there is one; the download tool when it was installed;
    // an old RestoreMDL shortcut goes.
    installState.configProgramPresent = true;
    // When configProgramPresent is true, this program replaces setpuser.exe as the target of
    // "Setup 23.0.lnk".
    std::string config = program("hilfen\\QuilnoConfig.exe");
    std::string download = program("hilfen\\Quilno-Download.exe");
    testenv::writeFile(allMenu() + "\\RestoreMDL.lnk", "old");
    makeShortcuts();
    Links menu = linksIn(allMenu());
    EXPECT_EQ(menu["Setup 23.0.lnk"], config);
    EXPECT_TRUE(startsProgram(allMenu() + "\\Quilno-Download-Tool.lnk", download));
    EXPECT_FALSE(testenv::exists(allMenu() + "\\RestoreMDL.lnk"));
    // Four entries: main, marker, Setup and the download tool. The old RestoreMDL.lnk is gone.
    EXPECT_EQ(menu.size(), 4u);
}

TEST_F(Shortcuts, ProgramsThatAreNotInstalledGetNoShortcutButTheMainProgramAlways) {
    // The main program is deleted too, yet its shortcuts are still expected. One desktop shortcut
    // gives 1000 ms.
    for (const char* name : {"QuilnoSB.exe", "hilfen\\setpuser.exe", "Quilno.exe"})
        DeleteFileA((sys_ + name).c_str());
    makeShortcuts();
    EXPECT_EQ(linksIn(allMenu()), (Links{{"Quilno 23.0.lnk", sys_ + "Quilno.exe"}}));
    EXPECT_EQ(linksIn(allDesktop_), (Links{{"Quilno 23.0.lnk", sys_ + "Quilno.exe"}}));
    EXPECT_TRUE(startsProgram(allDesktop_ + "\\Quilno 23.0.lnk", sys_ + "Quilno.exe"));
    EXPECT_EQ(plat::sleptMilliseconds(), 1000u);
}

// Education names: the menu folder gets "(Edu)", Setup loses its version, and desktop names end in
// "(Education)". Unlike SetupAndDownloadToolShortcuts, RestoreMDL.lnk stays, and no download-tool
// shortcut is expected.
TEST_F(Shortcuts, EducationNames) {
    installState.educationVersion = true;
    installState.languageCode = 490;
    program("hilfen\\Quilno-Download.exe");
    const std::string menu = allPrograms_ + "\\Quilno (Edu)";
    testenv::writeFile(menu + "\\RestoreMDL.lnk", "kept");
    makeShortcuts();
    EXPECT_EQ(installState.startMenuFolder, menu);
    EXPECT_EQ(linksIn(menu), (Links{{"Quilno (Education).lnk", sys_ + "Quilno.exe"},
                                    {"Quilno-Schnittbild 23.0.lnk", sys_ + "QuilnoSB.exe"},
                                    {"RestoreMDL.lnk", "?"},
                                    {"Setup.lnk", sys_ + "hilfen\\setpuser.exe"}}));
    EXPECT_EQ(linksIn(allDesktop_),
              (Links{{"Quilno (Education).lnk", sys_ + "Quilno.exe"},
                     {"Quilno-Schnittbild (Education).lnk", sys_ + "QuilnoSB.exe"}}));
    EXPECT_FALSE(testenv::exists(allMenu()));

    // The desktop is emptied so that only the 440 name can match. The menu is left as it is.
    installState.languageCode = 440;
    testenv::removeTree(allDesktop_);
    testenv::makeFolder(allDesktop_);
    makeShortcuts();
    EXPECT_EQ(linksIn(allDesktop_)["Quilno-Marker (Education).lnk"], sys_ + "QuilnoSB.exe");
}

TEST_F(Shortcuts, AShortcutOfAnotherInstallationKeepsItsNameAndTheNewOneIsNumbered) {
    // An existing shortcut at the main program's desktop name targets another installation. It
    // keeps its name, and the new one gets the numbered name with " (2)".
    testenv::makeFolder(root_ + "D\\Quilno");
    ASSERT_EQ(plat::createShellLink("D:\\Quilno\\Quilno.exe", allDesktop_ + "\\Quilno 23.0.lnk",
                                    "D:\\Quilno", "D:\\Quilno\\Quilno.exe", 0),
              S_OK);
    // an old shortcut of this installation goes instead
    ASSERT_EQ(plat::createShellLink(sys_ + "QuilnoSB.exe", allDesktop_ + "\\Quilno-Marker 23.0.lnk",
                                    sys_, sys_ + "QuilnoSB.exe", 0),
              S_OK);
    makeShortcuts();
    EXPECT_EQ(linksIn(allDesktop_), (Links{{"Quilno 23.0.lnk", "D:\\Quilno\\Quilno.exe"},
                                           {"Quilno 23.0 (2).lnk", sys_ + "Quilno.exe"},
                                           {"Quilno-Marker 23.0.lnk", sys_ + "QuilnoSB.exe"}}));
    EXPECT_TRUE(startsProgram(allDesktop_ + "\\Quilno 23.0 (2).lnk", sys_ + "Quilno.exe"));
}

// uniqueLinkName rewrites its argument in place. The folder name "v23.0" holds a dot, which the
// last case uses to check that the number goes after the file name, not before that dot.
TEST_F(Shortcuts, UniqueLinkNames) {
    std::string folder = root_ + "v23.0\\";
    std::string link = folder + "Quilno 23.0.lnk";
    std::string name = link;
    uniqueLinkName(name);
    EXPECT_EQ(name, link);  // folder missing: nothing exists

    testenv::writeFile(link, "x");
    for (int n = 2; n <= 9; ++n)
        testenv::writeFile(folder + "Quilno 23.0 (" + std::to_string(n) + ").lnk", "x");
    // The name still equals link here. Names (2) to (9) are taken, so the first free number is 10.
    uniqueLinkName(name);
    EXPECT_EQ(name, folder + "Quilno 23.0 (10).lnk");
    // With (2) to (99) all taken, no numbered name is free, and the name comes back unchanged.
    for (int n = 10; n <= 99; ++n)
        testenv::writeFile(folder + "Quilno 23.0 (" + std::to_string(n) + ").lnk", "x");
    name = link;
    uniqueLinkName(name);
    EXPECT_EQ(name, link);  // all taken: the name stays

    // Without an extension the number goes at the end, not into the folder name.
    std::string bare = folder + "Setup";
    testenv::writeFile(bare, "x");
    name = bare;
    uniqueLinkName(name);
    EXPECT_EQ(name, folder + "Setup (2)");
}

TEST_F(Shortcuts, PackagesThatUpdateMakeNoDesktopShortcuts) {
    // Runs once as an update package and once as an add-on package. The flag of the other kind is
    // cleared each time.
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "update package" : "add-on package");
        testenv::removeTree(allMenu());
        installState.updatePackage = kind == 0;
        installState.addOnPackage = kind == 1;
        // The viewer file is never written in this test, yet the update case expects its shortcut.
        // Requested shortcuts are thus made without the target existing.
        installState.shortcutRequests = {
            {sys_ + "TeamViewerQUILNO.exe", "TeamViewerQUILNO.lnk", false, true}};
        plat::skipSleeps(true);
        makeShortcuts();
        Links menu = linksIn(allMenu());
        EXPECT_EQ(menu.count("Quilno 23.0.lnk"), 1u);
        EXPECT_EQ(menu.count("Quilno-Marker 23.0.lnk"), 1u);
        EXPECT_EQ(menu.count("Setup 23.0.lnk"), 1u);
        // an add-on package makes no requested shortcuts either
        EXPECT_EQ(menu.count("TeamViewerQUILNO.lnk"), kind == 0 ? 1u : 0u);
        EXPECT_TRUE(linksIn(allDesktop_).empty());
        // No desktop shortcuts means no sleeps at all.
        EXPECT_EQ(plat::sleptMilliseconds(), 0u);
    }
    // ... unless it also updates the photo tool
    installState.photoUpdatePackage = true;
    // After the loop, addOnPackage is still true. This therefore checks an add-on package that
    // also updates the photo tool.
    makeShortcuts();
    EXPECT_EQ(linksIn(allMenu()).count("TeamViewerQUILNO.lnk"), 1u);
}

TEST_F(Shortcuts, RequestedShortcutsGoWhereTheyAreAskedFor) {
    std::string viewer = program("TeamViewerQUILNO.exe");
    std::string lp = program("QuilnoLP.exe");
    // The request with true in its third field is the one also expected on the desktop; the one
    // with false appears only in the menu.
    installState.shortcutRequests = {{viewer, "TeamViewerQUILNO.lnk", false, true},
                                     {lp, "QuilnoLP.lnk", true, true}};
    makeShortcuts();
    EXPECT_TRUE(startsProgram(allMenu() + "\\TeamViewerQUILNO.lnk", viewer));
    EXPECT_FALSE(testenv::exists(allDesktop_ + "\\TeamViewerQUILNO.lnk"));
    EXPECT_TRUE(startsProgram(allMenu() + "\\QuilnoLP.lnk", lp));
    EXPECT_TRUE(startsProgram(allDesktop_ + "\\QuilnoLP.lnk", lp));
    EXPECT_EQ(log(), "");
}

TEST_F(Shortcuts, ThePhotoToolSpeaksTheLanguageOfTheInstallation) {
    std::string tool = program("Lumetta\\Lumetta.exe");
    const std::string ini = installState.commonFolder + "quilno.ini";
    const std::string languageIni = installState.commonFolder + "language.ini";
    struct Case {
        const char* quilnoIni;    // content of the common folder's quilno.ini
        const char* languageIni;  // content of its language.ini
        bool education;
        DWORD expected;  // 0: no value written
    } cases[] = {
        {"[OPTIONS]\r\nLANGUAGE=0440\r\n", "[LANGUAGE]\r\nLANGCODE=0490\r\n", false, 1},
        {"[OPTIONS]\r\nLANGUAGE=0\r\n", "[LANGUAGE]\r\nLANGCODE=0490\r\n", false, 2},
        {"", "[LANGUAGE]\r\nLANGCODE=310\r\n", false, 3},
        {"[OPTIONS]\r\nLANGUAGE=0330\r\n", "", false, 1},
        {"", "", false, 1},
        {"[OPTIONS]\r\nLANGUAGE=490\r\n", "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quilnoIni) + c.languageIni);
        // Deleting the parent tree also removes values from earlier cases, so the presence check
        // below can fail.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Lumetta Works");
        testenv::writeFile(ini, c.quilnoIni);
        testenv::writeFile(languageIni, c.languageIni);
        installState.educationVersion = c.education;
        installState.shortcutRequests = {{tool, "Lumetta.lnk", true, true}};
        makeShortcuts();
        testenv::RegValue v = testenv::readValue(HKEY_CURRENT_USER, kPhotoToolKey, "bTaal");
        EXPECT_EQ(v.present, c.expected != 0);
        if (c.expected) {
            EXPECT_EQ(v.type, static_cast<DWORD>(REG_DWORD));
            EXPECT_EQ(v.number, c.expected);
        }
        // The request asks for a desktop shortcut, and desktopFolder holds wherever that folder
        // ended up.
        EXPECT_TRUE(startsProgram(installState.desktopFolder + "\\Lumetta.lnk", tool));
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Lumetta Works");
}

TEST_F(Shortcuts, RefusedAllUsersShortcutsAreMadeForTheUserAndOnlyKeepTheLog) {
    // The fault covers every path under root_ + "All\\". The empty all-users listings below
    // require both all-users folders to be there, so every all-users shortcut is refused.
    plat::injectFault("ShellLink", ERROR_ACCESS_DENIED, root_ + "All\\");
    std::string viewer = program("TeamViewerQUILNO.exe");
    installState.shortcutRequests = {{viewer, "TeamViewerQUILNO.lnk", false, true}};
    makeShortcuts();

    // The refusals are set aside rather than logged as errors, and the whole set, the requested
    // viewer included, is made in the user's folders.
    EXPECT_FALSE(installState.allUsersShortcuts);
    EXPECT_TRUE(installState.errorsSetAside);
    EXPECT_FALSE(installState.errorsLogged);
    EXPECT_TRUE(linksIn(allMenu()).empty());
    EXPECT_TRUE(linksIn(allDesktop_).empty());
    EXPECT_EQ(linksIn(userMenu()), (Links{{"Quilno 23.0.lnk", sys_ + "Quilno.exe"},
                                          {"Quilno-Marker 23.0.lnk", sys_ + "QuilnoSB.exe"},
                                          {"Setup 23.0.lnk", sys_ + "hilfen\\setpuser.exe"},
                                          {"TeamViewerQUILNO.lnk", viewer}}));
    EXPECT_EQ(linksIn(userDesktop_), (Links{{"Quilno 23.0.lnk", sys_ + "Quilno.exe"},
                                            {"Quilno-Marker 23.0.lnk", sys_ + "QuilnoSB.exe"}}));
    EXPECT_TRUE(startsProgram(userDesktop_ + "\\Quilno 23.0.lnk", sys_ + "Quilno.exe"));
    EXPECT_EQ(installState.startMenuFolder, userMenu());
    EXPECT_EQ(installState.desktopFolder, userDesktop_);
    // The all-users failures are in the log, in the order they were attempted.
    std::string text = log();
    // Position 0: the log starts with the Setup shortcut, the first all-users one attempted.
    EXPECT_EQ(text.find("Could not create shortcut icon:\r\n" + allMenu() + "\\Setup 23.0.lnk\r\n"),
              0u)
        << text;
    // The other refused links only need to appear somewhere in the log.
    for (const std::string& link :
         {allMenu() + "\\Quilno-Marker 23.0.lnk", allMenu() + "\\Quilno 23.0.lnk",
          allDesktop_ + "\\Quilno 23.0.lnk", allDesktop_ + "\\Quilno-Marker 23.0.lnk",
          allMenu() + "\\TeamViewerQUILNO.lnk"})
        EXPECT_NE(text.find("Could not create shortcut icon:\r\n" + link + "\r\n"),
                  std::string::npos)
            << link;
    // The user's shortcuts succeeded, so no user path may appear in the log.
    EXPECT_EQ(text.find(root_ + "User\\"), std::string::npos);
}

TEST_F(Shortcuts, OneMissingAllUsersShortcutRepeatsThePassForTheUser) {
    // Earlier errors stay where they were; only the desktop's main shortcut is refused.
    installState.errorsLogged = true;
    plat::injectFault("ShellLink", ERROR_ACCESS_DENIED, allDesktop_ + "\\Quilno 23.0.lnk");
    makeShortcuts();
    EXPECT_TRUE(installState.errorsLogged);
    EXPECT_TRUE(installState.errorsSetAside);
    // Only one link failed, yet all three menu shortcuts and both desktop ones are also made for
    // the user.
    EXPECT_EQ(linksIn(allMenu()).size(), 3u);
    EXPECT_EQ(linksIn(allDesktop_), (Links{{"Quilno-Marker 23.0.lnk", sys_ + "QuilnoSB.exe"}}));
    EXPECT_EQ(linksIn(userMenu()).size(), 3u);
    EXPECT_EQ(linksIn(userDesktop_).size(), 2u);
    // An exact match: the one refused link is the only line in the log.
    EXPECT_EQ(log(), "Could not create shortcut icon:\r\n" + allDesktop_ + "\\Quilno 23.0.lnk\r\n");
}

TEST_F(Shortcuts, AFailedShortcutForTheUserIsLoggedAsAnError) {
    // The user's folders are used from the start, so a failure has no fallback and counts as an
    // error.
    installState.allUsersShortcuts = false;
    plat::injectFault("ShellLink", ERROR_DISK_FULL, userDesktop_ + "\\Quilno-Marker 23.0.lnk");
    makeShortcuts();
    EXPECT_TRUE(installState.errorsLogged);
    EXPECT_FALSE(installState.errorsSetAside);
    // linkMissing stays false even though a shortcut failed, and no message box is shown.
    EXPECT_FALSE(installState.linkMissing);
    EXPECT_EQ(linksIn(userDesktop_).size(), 1u);
    EXPECT_TRUE(linksIn(allMenu()).empty());
    EXPECT_EQ(log(), "Could not create shortcut icon:\r\n" + userDesktop_ +
                         "\\Quilno-Marker 23.0.lnk\r\n");
    EXPECT_TRUE(plat::messageBoxLog().empty());
}

TEST_F(Shortcuts, OldShortcutsIntoTheInstallationGoFirst) {
    // From both start-menu folders and both desktops; shortcuts elsewhere, or to other
    // programs, stay.
    struct Old {
        std::string link, target;
        bool goes;
    } old[] = {
        {allMenu() + "\\Quilno 22.1.lnk", sys_ + "Quilno.exe", true},
        {userMenu() + "\\Setup 22.1.lnk", sys_ + "hilfen\\setpuser.exe", true},
        {allDesktop_ + "\\Quilno-Marker 22.1.lnk", sys_ + "QuilnoSB.exe", true},
        {userDesktop_ + "\\My data.lnk", sys_ + "Daten\\mine.mdl", true},
        {userDesktop_ + "\\Other.lnk", root_ + "Program Files\\QuilnoSB\\QuilnoSB.exe", false},
        {allPrograms_ + "\\Quilno 22.1.lnk", sys_ + "Quilno.exe", false},
    };
    for (const Old& o : old) {
        testenv::makeFolder(o.link.substr(0, o.link.rfind('\\')));
        ASSERT_EQ(plat::createShellLink(o.target, o.link, sys_, o.target, 0), S_OK) << o.link;
    }
    makeShortcuts();
    for (const Old& o : old) EXPECT_EQ(testenv::exists(o.link), !o.goes) << o.link;
    EXPECT_EQ(linksIn(allMenu()).size(), 3u);
    // The old Setup link was removed and nothing new is made for the user.
    EXPECT_EQ(linksIn(userMenu()).size(), 0u);
}

TEST_F(Shortcuts, AnUpdateOfTheSameVersionKeepsTheNamesTheUserGave) {
    installState.sameVersionUpdate = true;
    const std::string main = sys_ + "Quilno.exe";
    testenv::makeFolder(allMenu());
    for (const std::string& link :
         {allMenu() + "\\My Quilno.lnk", allMenu() + "\\Quilno CAD for me.lnk",
          allDesktop_ + "\\CAD.lnk", allMenu() + "\\Old helper.lnk"})
        ASSERT_EQ(plat::createShellLink(
                      link.find("helper") != std::string::npos ? sys_ + "hilfen\\old.exe" : main,
                      link, "C:\\", "C:\\x.ico", 3),
                  S_OK);
    makeShortcuts();
    // Of the two menu shortcuts to the main program, only "My Quilno.lnk" is expected afterwards.
    // No new "Quilno 23.0.lnk" is made in the menu, and none is made on the desktop.
    EXPECT_EQ(linksIn(allMenu()),
              (Links{{"My Quilno.lnk", main},
                     {"Old helper.lnk", sys_ + "hilfen\\old.exe"},  // no removal on such an update
                     {"Quilno-Marker 23.0.lnk", sys_ + "QuilnoSB.exe"},
                     {"Setup 23.0.lnk", sys_ + "hilfen\\setpuser.exe"}}));
    EXPECT_EQ(linksIn(allDesktop_),
              (Links{{"CAD.lnk", main}, {"Quilno-Marker 23.0.lnk", sys_ + "QuilnoSB.exe"}}));
    // made anew, not merely left
    EXPECT_TRUE(startsProgram(allMenu() + "\\My Quilno.lnk", main));
    EXPECT_TRUE(startsProgram(allDesktop_ + "\\CAD.lnk", main));
}

TEST_F(Shortcuts, AClassicInstallationGetsNoFolderShortcuts) {
    // All folders are sys_, and modernPaths is false.
    installState.modernPaths = false;
    installState.systemFolder = installState.commonFolder = installState.machineFolder =
        installState.localFolder = sys_;
    makeShortcuts();
    std::vector<std::string> go2;
    // rfind with position 0 tests the prefix "Go2". The trailing backslash is stripped because
    // linksIn adds its own.
    for (const auto& [name, target] : linksIn(sys_.substr(0, sys_.size() - 1)))
        if (name.rfind("Go2", 0) == 0) go2.push_back(name);
    EXPECT_TRUE(go2.empty());
}

TEST_F(Shortcuts, FolderShortcutsOfAModernInstallation) {
    installState.modernPaths = true;
    const std::string sys = sys_.substr(0, sys_.size() - 1);
    const std::string local = root_ + "AppData\\Quilno";
    const std::string machine = root_ + "Public\\Quilno";
    // When not relocated, common equals machine, so the folder loop below clears and fills that
    // folder twice.
    for (bool relocated : {false, true}) {
        SCOPED_TRACE(relocated ? "relocated" : "not relocated");
        const std::string common = relocated ? root_ + "Share\\Quilno" : machine;
        installState.relocatedCommon = relocated;
        installState.commonFolder = common + "\\";
        installState.machineFolder = machine + "\\";
        installState.localFolder = local + "\\";
        // Stale links in every folder; the ones left alone keep their old target.
        const std::string stale = root_ + "stale.exe";
        for (const std::string& f : {sys, common, machine, local}) {
            testenv::removeTree(f);
            testenv::makeFolder(f);
            for (const char* name : {"Go2SYS.lnk", "Go2COM.lnk", "Go2LOC.lnk", "Go2MCH.lnk"})
                ASSERT_EQ(plat::createShellLink(stale, f + "\\" + name, root_, stale, 0), S_OK);
        }
        // removeTree(sys) deleted the programs, so they are written again for each pass.
        program("Quilno.exe");
        program("QuilnoSB.exe");
        program("hilfen\\setpuser.exe");

        makeShortcuts();

        // No Go2COM is expected in the common folder, and no Go2MCH in the machine folder. Go2MCH
        // appears elsewhere only when relocated. The local and system folders instead keep their
        // own link with its stale target.
        Links inCommon =
            relocated ? Links{{"Go2SYS.lnk", sys}, {"Go2LOC.lnk", local}, {"Go2MCH.lnk", machine}}
                      : Links{{"Go2SYS.lnk", sys}, {"Go2LOC.lnk", local}};
        EXPECT_EQ(linksIn(common), inCommon);
        if (relocated) {
            EXPECT_EQ(linksIn(machine),
                      (Links{{"Go2SYS.lnk", sys}, {"Go2COM.lnk", common}, {"Go2LOC.lnk", local}}));
        }
        Links inLocal{{"Go2SYS.lnk", sys}, {"Go2COM.lnk", common}, {"Go2LOC.lnk", stale}};
        if (relocated) inLocal["Go2MCH.lnk"] = machine;
        EXPECT_EQ(linksIn(local), inLocal);
        Links inSystem{{"Go2SYS.lnk", stale}, {"Go2COM.lnk", common}, {"Go2LOC.lnk", local}};
        if (relocated) inSystem["Go2MCH.lnk"] = machine;
        EXPECT_EQ(linksIn(sys), inSystem);
        // For a folder target, startsProgram expects the working folder to be that folder's parent
        // and the icon path to be the folder itself.
        EXPECT_TRUE(startsProgram(sys + "\\Go2COM.lnk", common));
        EXPECT_TRUE(startsProgram(common + "\\Go2LOC.lnk", local));
    }
    EXPECT_EQ(log(), "");
}

TEST_F(Shortcuts, CreateShortcutKeepsToItsContract) {
    // Texts end at their NUL; a target without a folder has no working folder.
    std::string link = root_ + "a.lnk";
    std::string target = sys_ + "Quilno.exe";
    // Both strings have text after an embedded NUL. The check below passes only if each is cut at
    // its NUL.
    EXPECT_TRUE(
        createShortcut(target + std::string(1, '\0') + "xx", link + std::string(1, '\0') + "yy"));
    EXPECT_TRUE(startsProgram(link, target));
    // The target has no backslash. startsProgram would expect the whole name as working folder, so
    // the fields are read directly here.
    EXPECT_TRUE(createShortcut("notepad.exe", root_ + "b.lnk"));
    testenv::ShellLinkFields f = testenv::loadShellLink(root_ + "b.lnk");
    EXPECT_EQ(f.workingFolder, "");
    EXPECT_EQ(f.iconPath, "notepad.exe");
    // A folder that does not exist: the shortcut cannot be written.
    EXPECT_FALSE(createShortcut(target, root_ + "missing\\c.lnk"));
    EXPECT_TRUE(installState.errorsLogged);
    EXPECT_EQ(log(), "Could not create shortcut icon:\r\n" + root_ + "missing\\c.lnk\r\n");
}
