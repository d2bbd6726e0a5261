// Whole installations through the real entry function on the sample package (programs are the
// stub program), read back past the installer: the files on disk, the register, quilno.ini,
// the uninstall entry in the registry and the shortcuts through the shell's own link object.
// Each test installs on a machine of its own (installrun.h) and under a register number of its
// own, so that its uninstall key is its own too.
#include "base/exitcodes.h"
#include "installrun.h"
#include "resources/resource.h"
#include "support/regread.h"
#include "transfer/failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilno";

void next(HWND page) { PageDriver::press(page, IDOK); }

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           _stricmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

class Installation : public installrun::NumberedInstallation {
protected:
    void clickThrough() {
        for (int page : {IDD_WELCOME, IDD_LICENSE, IDD_MODE, IDD_DESTINATION}) driver_.on(page, next);
    }

    std::string common() const { return m_.publicFolder + "\\Quilno\\"; }
    std::string local() const { return m_.userFolder + "\\Quilno\\"; }
    std::string registerFile() const { return m_.publicFolder + "\\quilnoinstall.ini"; }
    std::string entry(const char* name) const {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", number_);
        return installrun::profileText(registerFile(), digits, name);
    }
    std::string setting(const char* section, const char* name) const {
        return installrun::profileText(common() + "quilno.ini", section, name);
    }
    std::string logText() const { return testenv::readFile(installState.logFileName); }

    // The program files are the package's, expanded where they were compressed: none of the
    // expanded kinds is left under its package name.
    void expectProgramsInPlace() const {
        const std::string stub = installrun::kPackage + "\\Quilno\\QuilnoLP.exe";
        EXPECT_TRUE(installrun::sameBytes(system() + "Quilno.exe", stub));
        EXPECT_TRUE(installrun::sameBytes(system() + "QuilnoSB.exe", stub));
        EXPECT_TRUE(installrun::sameBytes(system() + "Hilfen\\QuilnoConfig.exe", stub));
        for (const std::string& folder : {system(), common(), local()})
            for (const std::string& file : testenv::treeBelow(folder))
                for (const char* kind : {".ex_", ".dl_", ".pd_", ".md_", ".bm_"})
                    EXPECT_FALSE(endsWith(file, kind)) << folder << file;
    }

};

}  // namespace

TEST_F(Installation, SilentNewModernInstallation) {
    prepare(2);
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno"), kExitDone);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    expectProgramsInPlace();

    EXPECT_EQ(entry("NAMSYS"), system());
    EXPECT_EQ(entry("NAMCOM"), common());
    EXPECT_EQ(entry("NAMLOC"), local());
    EXPECT_EQ(entry("PATHMODE"), "MODERN");
    EXPECT_EQ(entry("X64"), "1");

    EXPECT_EQ(setting("PATH", "WORKMODENEW"), "1");
    EXPECT_EQ(setting("PATH", "USENEWSTORAGE"), "1");
    EXPECT_EQ(setting("PATH", "STORAGE00"), common());
    EXPECT_EQ(setting("OPTIONS", "LANGUAGE"), "0440");
    EXPECT_EQ(setting("OPTIONS", "CONTEXTCURSORS"), "1");

    testenv::RegValue location = testenv::readValue(HKEY_LOCAL_MACHINE, key(), "InstallLocation");
    EXPECT_TRUE(location.present) << key();
    EXPECT_EQ(location.text, system().substr(0, system().size() - 1));
    EXPECT_EQ(testenv::readValue(HKEY_LOCAL_MACHINE, key(), "UninstallString").text,
              system() + "Hilfen\\Uninstall.exe /fix");
    EXPECT_FALSE(testenv::keyExists(HKEY_CURRENT_USER, key()));

    EXPECT_EQ(installrun::linkTarget(m_.allDesktop + "\\Quilno 23.0.lnk"), system() + "Quilno.exe");
    EXPECT_EQ(installrun::linkTarget(m_.allPrograms + "\\Quilno\\Quilno 23.0.lnk"),
              system() + "Quilno.exe");
    EXPECT_TRUE(installrun::linksIn(m_.userDesktop).empty());

    // No final notice, no configuration program; a run without errors leaves no log.
    for (const plat::LaunchRecord& l : plat::launchLog())
        EXPECT_EQ(l.commandLine.find("QuilnoConfig"), std::string::npos) << l.commandLine;
    EXPECT_FALSE(testenv::exists(installState.logFileName)) << logText();
}

TEST_F(Installation, ClickThroughStartsTheConfigurationProgramAfterTheFinalNotice) {
    prepare(3);
    clickThrough();
    plat::scriptMessageBoxes({IDOK, IDOK});
    // The programs really start (the stub ends at once): the run waits for the
    // configuration program and goes on.
    plat::recordLaunches(false);
    EXPECT_EQ(installrun::run(installrun::kPackage, ""), kExitDone);
    EXPECT_EQ(plat::messageBoxLog().size(), 2u) << testenv::shownMessages();
    expectProgramsInPlace();
    EXPECT_EQ(entry("NAMSYS"), system());
}

// The installation in the user-interface language of the test process (run once in English
// and once in German by CTest): LANGUAGE and the localised shortcut names.
TEST_F(Installation, InTheUserInterfaceLanguage) {
    prepare(4);
    clickThrough();
    plat::scriptMessageBoxes({IDOK, IDOK});
    EXPECT_EQ(installrun::run(installrun::kPackage, ""), kExitDone);
    const bool german = testenv::language() == "de";
    EXPECT_EQ(installState.languageCode, german ? 490 : 440);
    EXPECT_EQ(setting("OPTIONS", "LANGUAGE"), german ? "0" : "0440");
    const std::string marker = german ? "Quilno-Schnittbild 23.0.lnk" : "Quilno-Marker 23.0.lnk";
    EXPECT_EQ(installrun::linkTarget(m_.allDesktop + "\\" + marker), system() + "QuilnoSB.exe");
    EXPECT_EQ(installrun::linkTarget(m_.allPrograms + "\\Quilno\\" + marker),
              system() + "QuilnoSB.exe");
}

TEST_F(Installation, PerUserSetupWritesPerUserShortcutsAndUninstallEntry) {
    prepare(5);
    // A program file name of 11 or more characters makes a per-user setup.
    EXPECT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno", "install_me.exe"),
              kExitDone);
    EXPECT_TRUE(installState.perUserInstall);
    expectProgramsInPlace();
    EXPECT_TRUE(testenv::readValue(HKEY_CURRENT_USER, key(), "InstallLocation").present);
    EXPECT_FALSE(testenv::keyExists(HKEY_LOCAL_MACHINE, key()));
    EXPECT_EQ(installrun::linkTarget(m_.userDesktop + "\\Quilno 23.0.lnk"), system() + "Quilno.exe");
    EXPECT_EQ(installrun::linkTarget(m_.userPrograms + "\\Quilno\\Quilno 23.0.lnk"),
              system() + "Quilno.exe");
    EXPECT_TRUE(installrun::linksIn(m_.allDesktop).empty());
}

TEST_F(Installation, RefusedMachineKeysAndAllUsersLinksEndInPerUserOnesWithoutAnErrorQuestion) {
    prepare(6);
    clickThrough();
    // A standard user: no key of the machine can be created, and the existing ones that the
    // installer writes below cannot be opened for writing.
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "HKEY_LOCAL_MACHINE");
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED,
                      "HKEY_LOCAL_MACHINE\\" + kUninstall.substr(0, kUninstall.size() - 7));
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, "HKEY_LOCAL_MACHINE\\Software\\Classes");
    plat::injectFault("ShellLink", ERROR_ACCESS_DENIED, m_.allDesktop);
    plat::injectFault("ShellLink", ERROR_ACCESS_DENIED, m_.allPrograms);
    // The first confirmation and the final notice; no question about errors.
    plat::scriptMessageBoxes({IDOK, IDOK});
    EXPECT_EQ(installrun::run(installrun::kPackage, "/noshowlog"), kExitDone);
    EXPECT_EQ(plat::messageBoxLog().size(), 2u) << testenv::shownMessages() << logText();

    EXPECT_TRUE(testenv::readValue(HKEY_CURRENT_USER, key(), "InstallLocation").present);
    EXPECT_FALSE(testenv::keyExists(HKEY_LOCAL_MACHINE, key()));
    EXPECT_EQ(installrun::linkTarget(m_.userDesktop + "\\Quilno 23.0.lnk"), system() + "Quilno.exe");
    EXPECT_EQ(installrun::linkTarget(m_.userPrograms + "\\Quilno\\Quilno 23.0.lnk"),
              system() + "Quilno.exe");
    EXPECT_TRUE(installrun::linksIn(m_.allDesktop).empty());
    EXPECT_EQ(entry("NAMSYS"), system());
}

TEST_F(Installation, UpdateKeepsTheUsersSettingsPlotterAndSymbolFiles) {
    prepare(7);
    ASSERT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno"), kExitDone);

    // The user's own changes.
    const std::string ini = common() + "quilno.ini";
    WritePrivateProfileStringA("OPTIONS", "MYPRINTER", "Studio 2", ini.c_str());
    const std::string plotter = common() + "Plotter\\PLOTTER.PLT";
    ASSERT_TRUE(testenv::exists(plotter));
    const std::string userSection = "[Studio Plotter]\r\nPORT=COM2\r\nSPEED=10\r\nPEN=3\r\n";
    testenv::writeFile(plotter, testenv::readFile(plotter) + userSection);
    const std::string symbols = system() + "Symbole\\SYMBOLE.SYS";
    ASSERT_TRUE(testenv::exists(symbols));
    testenv::writeFile(symbols, "SYMBOLE.SYS edited by the user\r\n");

    // The same package again, as an update.
    resetFailureState();
    plat::scriptMessageBoxes({});
    EXPECT_NE(installrun::run(installrun::kPackage, "/silent /noshowlog"), kExitFailed)
        << testenv::shownMessages();
    EXPECT_TRUE(installState.updateType);

    EXPECT_EQ(installrun::profileText(ini, "OPTIONS", "MYPRINTER"), "Studio 2");
    // The user's plotter is kept, switched off, in the merged file; the file as the user left
    // it is the backup beside it.
    EXPECT_NE(testenv::readFile(plotter).find("{Studio Plotter}\r\nPORT=COM2"), std::string::npos)
        << testenv::readFile(plotter);
    EXPECT_NE(testenv::readFile(common() + "Plotter\\PLOTTER.bk0").find(userSection),
              std::string::npos);
    EXPECT_NE(testenv::readFile(plotter).find("[HP DesignJet]"), std::string::npos);
    // The edited symbol table is the user's, whatever the update did with it: in place, or
    // in a backup beside it.
    bool symbolsKept = testenv::readFile(symbols) == "SYMBOLE.SYS edited by the user\r\n";
    for (const std::string& file : testenv::treeBelow(system() + "Symbole\\"))
        if (testenv::readFile(system() + "Symbole\\" + file) == "SYMBOLE.SYS edited by the user\r\n")
            symbolsKept = true;
    EXPECT_TRUE(symbolsKept);
    // The conflicts are in the kept log.
    ASSERT_TRUE(testenv::exists(installState.logFileName));
    EXPECT_NE(logText().find("SYMBOLE.SYS"), std::string::npos) << logText();
}

// An update over an installation the user has worked in: his library lists (both lists of
// one library) and a plotter file whose own lines stand inside factory sections. Whatever the
// update makes of them, every file as he left it is found afterwards, byte for byte: in place
// or as its named backup beside it.
TEST_F(Installation, UpdateKeepsACopyOfEveryFileItMerges) {
    prepare(8);
    ASSERT_EQ(installrun::run(installrun::kPackage, "/silent /t:Quilno"), kExitDone);

    const std::string prog = common() + "Prog\\";
    const std::string plotterFolder = common() + "Plotter\\";
    const std::string list = prog + "Quilno-Hosen.grl";
    const std::string pictures = prog + "Quilno-Hosen.grv";
    const std::string plotter = plotterFolder + "PLOTTER.PLT";
    ASSERT_TRUE(testenv::exists(list));
    ASSERT_TRUE(testenv::exists(pictures));
    ASSERT_TRUE(testenv::exists(plotter));
    struct Edited {
        std::string path, content, backup;
    };
    std::vector<Edited> edited = {
        {list, "#1 Hosen\r\nMeine Hose 1.grl\r\n#2 pictures\r\n#3 end\r\n", prog + "Quilno-Hosen.bk0"},
        {pictures, "#1 Hosen\r\nMeine Hose 1.grl|Meine.bmp\r\n#2 pictures\r\n#3 end\r\n",
         prog + "Quilno-Hosen.grv.bk0"},
        // Only factory sections, one with the user's port and speed.
        {plotter,
         "#01 QUILNO plotter definitions\r\n#05 ---\r\n[HP DesignJet]\r\nPORT=COM7\r\nSPEED=10\r\n"
         "PEN=1\r\n[Generic HPGL]\r\nPORT=LPT1\r\nSPEED=30\r\nPEN=1\r\n",
         plotterFolder + "PLOTTER.bk0"},
    };
    for (const Edited& e : edited) testenv::writeFile(e.path, e.content);

    resetFailureState();
    plat::scriptMessageBoxes({});
    EXPECT_NE(installrun::run(installrun::kPackage, "/silent /noshowlog"), kExitFailed)
        << testenv::shownMessages();
    ASSERT_TRUE(installState.updateType);

    for (const Edited& e : edited) {
        EXPECT_EQ(testenv::readFile(e.backup), e.content) << e.backup;
        // The update did do its work on the file itself.
        EXPECT_NE(testenv::readFile(e.path), e.content) << e.path;
    }
    EXPECT_NE(testenv::readFile(list).find("Meine Hose 1.grl"), std::string::npos);
    EXPECT_NE(testenv::readFile(plotter).find("[HP DesignJet]\r\nPORT=LPT1"), std::string::npos);
}

// ---- Exit codes -------------------------------------------------------------------------------

struct ExitCase {
    const char* name;
    int expected;
    std::function<std::string(const installrun::Machine&, PageDriver&)> prepare;  // switches
};

class ExitCodes : public Installation, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodes, OfARun) {
    prepare(8);
    const ExitCase& c = GetParam();
    std::string package = installrun::kPackage;
    std::string switches = c.prepare(m_, driver_);
    if (switches.rfind("pkg:", 0) == 0) {
        size_t end = switches.find(' ');
        package = switches.substr(4, end - 4);
        switches = end == std::string::npos ? "" : switches.substr(end + 1);
    }
    EXPECT_EQ(installrun::run(package, switches), c.expected) << testenv::shownMessages();
    EXPECT_EQ(installState.exitCode, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitCodes,
    ::testing::Values(
        ExitCase{"Installed", kExitDone,
                 [](const installrun::Machine&, PageDriver&) { return std::string("/silent /t:Quilno"); }},
        ExitCase{"CancelledOnTheWelcomePage", kExitCancelled,
                 [](const installrun::Machine&, PageDriver& d) {
                     d.on(IDD_WELCOME, [](HWND p) { PageDriver::press(p, IDCANCEL); });
                     return std::string();
                 }},
        ExitCase{"CancelledOnTheProgressPage", kExitCancelled,
                 [](const installrun::Machine&, PageDriver& d) {
                     d.on(IDD_PROGRESS, [](HWND p) { PageDriver::press(p, IDCANCEL); });
                     plat::scriptMessageBoxes({IDOK});
                     return std::string("/silent /noshowlog /t:Quilno");
                 }},
        ExitCase{"DiskFull", kExitFailed,
                 [](const installrun::Machine&, PageDriver&) {
                     plat::injectFault("CopyFileA", ERROR_DISK_FULL, "masscode.dat");
                     plat::scriptMessageBoxes({IDOK});
                     return std::string("/silent /noshowlog /t:Quilno");
                 }},
        ExitCase{"FileLeftUnwritten", kExitFailed,
                 [](const installrun::Machine&, PageDriver&) {
                     plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "mittlung.txt");
                     return std::string("/silent /noshowlog /t:Quilno");
                 }},
        ExitCase{"UpdatePackageWithoutInstallation", kExitNoInstallation,
                 [](const installrun::Machine& m, PageDriver&) {
                     std::string copy = m.root + "update";
                     testenv::makePackage(copy, "      00000001\r\n23.0 \r\nX64\r\n", {"update"});
                     plat::scriptMessageBoxes({IDOK});
                     return "pkg:" + copy + " /silent";
                 }},
        ExitCase{"PackageWithoutDisksTxt", kExitBadPackage,
                 [](const installrun::Machine& m, PageDriver& d) {
                     std::string copy = m.root + "nodisks";
                     testenv::makePackage(copy, nullptr);
                     d.on(IDD_ERROR, [](HWND p) { PageDriver::press(p, IDOK); });
                     plat::scriptMessageBoxes({IDOK});
                     return "pkg:" + copy + " /silent";
                 }},
        ExitCase{"WindowsRefused", kExitWindowsRefused,
                 [](const installrun::Machine&, PageDriver&) {
                     // Windows 7, by what it reports and by its registry facts.
                     const std::string facts =
                         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
                     plat::overrideRegistryText(facts, "CurrentVersion", "6.1");
                     plat::overrideRegistryText(facts, "ProductName", "Windows 7 Professional");
                     plat::overrideRegistryText(facts, "CurrentBuildNumber", "7601");
                     plat::setVersionAnswer(6, 1, 7601);
                     plat::scriptMessageBoxes({IDOK});
                     return std::string("/silent /t:Quilno");
                 }},
        ExitCase{"ContradictingSwitches", kExitBadCommandLine,
                 [](const installrun::Machine&, PageDriver&) {
                     plat::scriptMessageBoxes({IDOK});
                     return std::string("/silent /classic /modern");
                 }}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });
