// Drive mapping of shared data on the real drives of the test prefix (D: fixed, N: network):
// groups placed on other drives in a new classic installation, [PATH] keys and measurement
// systems of an installation being updated, the relocation question, and the rewriting of a
// measurement-system file for another drive.
#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "support/fixtures.h"
#include "support/pagedriver.h"
#include "support/testenv.h"
#include "transfer/drivemap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

// A package in C:\t\<test>\Quilno, the installation being updated in D:\t\<test>\QUILNO\ and
// the network place N:\t\<test>\QUILNO\. The home name is the test's folder below the root
// followed by QUILNO, so that every folder the mapping makes lies inside the test's folders.
struct Places {
    // Kept without a trailing backslash; sourceOf adds the rest.
    std::string package;    // packageFolder
    std::string installed;  // the installation's folders, with a trailing backslash
    std::string network;    // the same home below N:, with a trailing backslash
    std::string networkRoot;  // the test's own folder on N:
};

// Builds a fresh case: empty mapping table, package folder on C:, installation on D:, classic
// layout, all four folders on the installation. The home name drops the drive from the scratch
// folder, so "C:\t\X\" gives "t\X\QUILNO".
Places setup(bool update) {
    // The table lives for a run; the cases of one test program share a process.
    resetDriveMapping();
    std::string c = testenv::scratch('C');
    Places s;
    // Drops the scratch folder's trailing backslash.
    s.package = c.substr(0, c.size() - 1);
    s.installed = testenv::scratch('D') + "QUILNO\\";
    s.networkRoot = testenv::scratch('N');
    s.network = s.networkRoot + "QUILNO\\";
    testenv::makeFolder(s.package + "\\Quilno");
    testenv::makeFolder(s.installed);
    InstallState& st = installState;
    st.homeName = c.substr(3) + "QUILNO";
    st.packageFolder = s.package;
    st.systemFolder = st.commonFolder = st.machineFolder = st.localFolder = s.installed;
    st.updateType = update;
    st.modernPaths = false;
    return s;
}

std::string sourceOf(const Places& s, const std::string& relative) {
    return s.package + "\\Quilno\\" + relative;
}

// Replaces quilno.ini in the installation with a [PATH] section holding only these keys, one per
// CRLF line, in the given order.
void writeSettings(const Places& s, const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string content = "[PATH]\r\n";
    for (const auto& [key, value] : keys) content += key + "=" + value + "\r\n";
    testenv::writeFile(s.installed + "quilno.ini", content);
}

// A file of the package: its target after the mapping, and the skip flag.
struct Mapped {
    std::string target;
    bool skip;
};

// The target starts as the unmapped installation path. driveMapping may rewrite it in place and
// returns whether the item is skipped.
Mapped mapFile(const Places& s, const std::string& relative) {
    Mapped m{s.installed + relative, false};
    m.skip = driveMapping(false, m.target, sourceOf(s, relative));
    return m;
}

// Folders are mapped without a source path.
Mapped mapFolder(std::string target) {
    Mapped m{std::move(target), false};
    m.skip = driveMapping(true, m.target);
    return m;
}

using ProgressPage = testenv::QuietProgressPage;

// The style the relocation question is expected to use.
const UINT kQuestionStyle = MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND;

std::string questionFor(const std::string& place) {
    return "Via QUILNO.INI some paths are pointing to other drives (" + place +
           "). Copy all update files into these drives?";
}

}  // namespace

// ---- New classic installation ------------------------------------------------------------

TEST(NewInstallation, BasicBlocksGoToTheirDriveWithTheFoldersMadeFirst) {
    // The plain home name maps to the root of N:, so N:\QUILNO is removed before and after to
    // leave no trace there.
    resetDriveMapping();
    testenv::removeTree("N:\\QUILNO");
    std::string package = testenv::scratch() + "pkg";
    installState.homeName = "QUILNO";
    installState.packageFolder = package;
    installState.groups[kGroupBasicBlocks] = {true, "N:", false};
    // Set by hand here, since no engine run sets it.
    installState.relocationAnswer = 1;  // as the engine sets it for groups on other drives

    std::string target = "C:\\QUILNO\\PROG\\a.grl";
    // The file is not skipped. Its folder is renamed to "Prog" on N: and made before driveMapping
    // returns.
    EXPECT_FALSE(driveMapping(false, target, package + "\\Quilno\\PROG\\a.grl"));
    EXPECT_EQ(target, "N:\\QUILNO\\Prog\\a.grl");
    EXPECT_TRUE(testenv::exists("N:\\QUILNO\\Prog"));

    Mapped folder = mapFolder("C:\\QUILNO\\PROG\\Sub");
    EXPECT_FALSE(folder.skip);
    EXPECT_EQ(folder.target, "N:\\QUILNO\\Prog\\Sub");
    EXPECT_TRUE(testenv::exists("N:\\QUILNO\\Prog\\Sub"));
    // A trailing backslash on the item stays on the mapped folder.
    EXPECT_EQ(mapFolder("C:\\QUILNO\\PROG\\Sub\\").target, "N:\\QUILNO\\Prog\\Sub\\");
    // Other groups stay where they are.
    EXPECT_EQ(mapFolder("C:\\QUILNO\\TEXTE").target, "C:\\QUILNO\\TEXTE");
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    testenv::removeTree("N:\\QUILNO");
}

TEST(NewInstallation, DoNotCopySkipsTheGroupWithoutMakingItsFolders) {
    Places s = setup(false);
    // Basic blocks are on N: with their copy switched off.
    installState.groups[kGroupBasicBlocks] = {true, "N:", true};
    // Stored without a drive (checked in the dialog while no drive could be selected): the
    // claim that the files exist elsewhere has no place to refer to.
    installState.groups[kGroupShapes] = {false, "", true};
    installState.relocationAnswer = 1;

    Mapped folder = mapFolder(s.installed + "PROG");
    // A skipped group's folder is not made on its drive.
    EXPECT_TRUE(folder.skip);
    EXPECT_FALSE(testenv::exists(s.network + "Prog"));
    EXPECT_TRUE(mapFile(s, "PROG\\a.grl").skip);

    // Forms are not skipped, because their group has no drive to point to.
    Mapped forms = mapFile(s, "FORMS\\f.frm");
    EXPECT_FALSE(forms.skip);
    EXPECT_EQ(forms.target, s.installed + "FORMS\\f.frm");
}

class NothingElsewhere : public ::testing::TestWithParam<int> {};

// Whatever the engine's answer, no group on another drive means no mapping and no question.
TEST_P(NothingElsewhere, LeavesEveryItemInPlace) {
    Places s = setup(false);
    installState.relocationAnswer = GetParam();
    // One item for each group folder, plus the menu file.
    for (const char* relative : {"PROG\\a.grl", "FORMS\\f.frm", "PLOTTER\\p.plt", "SYMBOLE\\s.sys",
                                 "TEXTE\\t.ftx", "MATERIAL\\m.mat", "menu.dat"}) {
        Mapped m = mapFile(s, relative);
        EXPECT_FALSE(m.skip) << relative;
        EXPECT_EQ(m.target, s.installed + relative);
    }
    EXPECT_EQ(mapFolder(s.installed + "PROG").target, s.installed + "PROG");
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

INSTANTIATE_TEST_SUITE_P(Answers, NothingElsewhere, ::testing::Values(-1, 0, 1));

// ---- Update: [PATH] keys and the relocation question ---------------------------------------

TEST(Update, RelocationQuestionIsAskedOnceAndYesRedirectsLaterItems) {
    // An update with PATHTEXT on a share, and no answer yet (0), so the first text item asks.
    Places s = setup(true);
    writeSettings(s, {{"PATHTEXT", "\\\\srv\\data\\texte"}});
    ProgressPage progress;
    installState.relocationAnswer = 0;
    plat::scriptMessageBoxes({IDYES});

    // Two items, one question: the answer is kept for the second.
    Mapped first = mapFile(s, "TEXTE\\a.ftx");
    Mapped second = mapFile(s, "TEXTE\\Sub\\b.ftx");

    EXPECT_EQ(first.target, "\\\\srv\\data\\texte\\a.ftx");
    EXPECT_EQ(second.target, "\\\\srv\\data\\texte\\Sub\\b.ftx");
    EXPECT_FALSE(first.skip || second.skip);
    EXPECT_EQ(installState.relocationAnswer, 1);
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    // The question names only the server and share, not the key's whole folder.
    EXPECT_EQ(box.text, questionFor("\\\\srv\\data"));
    EXPECT_EQ(box.caption, "QUILNO - Installation");
    EXPECT_EQ(box.style, kQuestionStyle);
    EXPECT_EQ(box.owner, installState.progressWindow);
}

TEST(Update, NoStopsAllMappingForTheCopyRun) {
    Places s = setup(true);
    // The text key uses a lower-case drive letter; the box shows it upper-cased.
    writeSettings(s, {{"PATHTEXT", "n:\\" + s.networkRoot.substr(3) + "texte"},
                      {"PATHPROG", s.networkRoot + "prog"}});
    installState.relocationAnswer = 0;
    plat::scriptMessageBoxes({IDNO});

    EXPECT_EQ(mapFile(s, "TEXTE\\a.ftx").target, s.installed + "TEXTE\\a.ftx");
    EXPECT_EQ(mapFile(s, "PROG\\a.grl").target, s.installed + "PROG\\a.grl");
    EXPECT_EQ(mapFolder(s.installed + "PROG").target, s.installed + "PROG");

    // No is stored as -1, and no later item is mapped or asks again.
    EXPECT_EQ(installState.relocationAnswer, -1);
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    // Without the progress page and its kept texts the built-in text is asked; the drive is
    // shown upper-cased.
    EXPECT_EQ(plat::messageBoxLog()[0].text, "xxxx (N:)");
    // The redirected folder is never made.
    EXPECT_FALSE(testenv::exists(s.networkRoot + "texte"));
}

namespace {

struct SwitchCase {
    const char* name;
    bool noReloc, reloc, silent;
    bool mapped;
};

// The no-relocation switch wins, even with silent set. Both the relocation switch and silent
// answer Yes without a box.
const SwitchCase kSwitches[] = {
    {"NoReloc", true, false, false, false},
    {"Reloc", false, true, false, true},
    {"Silent", false, false, true, true},
    {"SilentWithNoReloc", true, false, true, false},
};

class Switches : public ::testing::TestWithParam<SwitchCase> {};

}  // namespace

TEST_P(Switches, AnswerTheQuestionWithoutABox) {
    const SwitchCase& c = GetParam();
    Places s = setup(true);
    // The value ends in a backslash, and the mapped target still gets one separator only.
    writeSettings(s, {{"PATHTEXT", s.networkRoot + "texte\\"}});
    installState.switchNoReloc = c.noReloc;
    installState.switchReloc = c.reloc;
    installState.silent = c.silent;
    installState.relocationAnswer = 0;

    Mapped m = mapFile(s, "TEXTE\\a.ftx");

    EXPECT_EQ(m.target, c.mapped ? s.networkRoot + "texte\\a.ftx" : s.installed + "TEXTE\\a.ftx");
    // The switches store 1 or -1 just as an answer to the box would.
    EXPECT_EQ(installState.relocationAnswer, c.mapped ? 1 : -1);
    // The folder on N: is made only when the item is mapped.
    EXPECT_EQ(testenv::exists(s.networkRoot + "texte"), c.mapped);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Switches, ::testing::ValuesIn(kSwitches),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct PathValueCase {
    const char* name;
    const char* key;
    // A std::string so the over-long value can be built.
    std::string value;
    const char* item;
};

// Values that name no usable absolute folder: relative, empty, drive only, drive-relative, too
// long to read. None moves its item.
const PathValueCase kUnusableValues[] = {
    {"Relative", "PATHPROG", "Prog", "PROG\\a.grl"},
    {"Empty", "PATHTEXT", "", "TEXTE\\a.ftx"},
    {"DriveWithoutFolder", "PATHFORM", "N:", "FORMS\\f.frm"},
    {"DriveRelative", "PATHPLOT", "N:plotter", "PLOTTER\\p.plt"},
    {"TooLongToRead", "PATHSYMB", "N:\\" + std::string(300, 's'), "SYMBOLE\\s.sys"},
};

class UnusableValue : public ::testing::TestWithParam<PathValueCase> {};

}  // namespace

TEST_P(UnusableValue, LeavesTheItemWhereItIsWithoutAQuestion) {
    const PathValueCase& c = GetParam();
    Places s = setup(true);
    writeSettings(s, {{c.key, c.value}});
    installState.relocationAnswer = 0;

    Mapped m = mapFile(s, c.item);

    EXPECT_EQ(m.target, s.installed + c.item);
    EXPECT_FALSE(m.skip);
    // The answer stays 0: an unusable key does not count as pointing elsewhere, so nobody is
    // asked.
    EXPECT_EQ(installState.relocationAnswer, 0);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

INSTANTIATE_TEST_SUITE_P(PathKeys, UnusableValue, ::testing::ValuesIn(kUnusableValues),
                         [](const auto& info) { return std::string(info.param.name); });

// PATHPROG and PATHMENU are set and the answer is Yes, yet the measurement-system file, the help
// folders and the help menu file stay. An ordinary program file still moves.
TEST(Update, HelpAndMeasurementSystemFilesAreNeverRedirected) {
    Places s = setup(true);
    writeSettings(s, {{"PATHPROG", s.networkRoot + "prog"}, {"PATHMENU", s.networkRoot + "menu"}});
    installState.relocationAnswer = 1;

    for (const char* relative : {"PROG\\quilno_s.kon", "PROG\\Hilfen\\a.grl", "Hilfen\\menu.dat"}) {
        EXPECT_EQ(mapFile(s, relative).target, s.installed + relative) << relative;
    }
    EXPECT_EQ(mapFolder(s.installed + "PROG\\Hilfen").target, s.installed + "PROG\\Hilfen");
    EXPECT_EQ(mapFile(s, "PROG\\a.grl").target, s.networkRoot + "prog\\a.grl");
}

// A [PATH] key naming the installation's own folder moves nothing, so nobody is asked.
TEST(Update, KeyNamingTheInstallationsOwnFolderAsksNothing) {
    Places s = setup(true);
    writeSettings(s, {{"PATHPROG", s.installed + "PROG"}, {"PATHTEXT", s.networkRoot + "texte"}});
    installState.relocationAnswer = 0;
    // No is scripted in case a box appears where none should.
    plat::scriptMessageBoxes({IDNO});

    EXPECT_EQ(mapFolder(s.installed + "PROG").target, s.installed + "PROG");
    EXPECT_EQ(mapFolder(s.installed + "PROG\\Sub").target, s.installed + "PROG\\Sub");
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    // Still 0, since neither folder asked.
    EXPECT_EQ(installState.relocationAnswer, 0);
    // A key that does move something still asks.
    mapFolder(s.installed + "TEXTE");
    // Only the TEXTE folder, whose key points elsewhere, asks.
    EXPECT_EQ(plat::messageBoxLog().size(), 1u);
}

// The material and menu fragments replace whole folders only: a file keeps its name, and
// a fragment that ends inside a name moves nothing.
TEST(Update, MaterialAndMenuKeysMoveWholeFoldersOnly) {
    Places s = setup(true);
    // PATHMENU has no trailing backslash and PATHMASK has one; the separator in the result comes
    // from the item.
    writeSettings(s, {{"PATHMENU", s.networkRoot + "menu"}, {"PATHMASK", s.networkRoot + "mask\\"}});
    installState.relocationAnswer = 1;
    for (const char* relative : {"menu.dat", "MATERIAL.DAT", "Materialien\\m.mat"}) {
        Mapped m = mapFile(s, relative);
        EXPECT_EQ(m.target, s.installed + relative);
        EXPECT_FALSE(m.skip);
    }
    EXPECT_EQ(mapFile(s, "Material\\Leder\\m.mat").target, s.networkRoot + "mask\\Leder\\m.mat");
    // The Material folder itself becomes the key's folder, without a backslash since the item has
    // none.
    EXPECT_EQ(mapFolder(s.installed + "Material").target, s.networkRoot + "mask");
    EXPECT_EQ(mapFolder(s.installed + "Material\\Leder\\").target, s.networkRoot + "mask\\Leder\\");
    // An item whose name ends in ".DAT" as a folder is replaced by the menu key's folder as a
    // whole.
    EXPECT_EQ(mapFolder(s.installed + "Menu.dat").target, s.networkRoot + "menu");
}

TEST(Update, ModernLayoutPassesOverSymbolsMaterialAndMenuKeys) {
    Places s = setup(true);
    // With the modern layout, PATHSYMB, PATHMASK and PATHMENU are passed over, while PATHPROG is
    // still used.
    installState.modernPaths = true;
    writeSettings(s, {{"PATHSYMB", s.networkRoot + "symbole"},
                      {"PATHMASK", s.networkRoot + "material"},
                      {"PATHMENU", s.networkRoot + "menu"},
                      {"PATHPROG", s.networkRoot + "prog"}});
    installState.relocationAnswer = 1;

    EXPECT_EQ(mapFolder(s.installed + "SYMBOLE").target, s.installed + "SYMBOLE");
    EXPECT_EQ(mapFolder(s.installed + "MATERIAL").target, s.installed + "MATERIAL");
    EXPECT_EQ(mapFolder(s.installed + "MENU.DAT").target, s.installed + "MENU.DAT");
    EXPECT_EQ(mapFolder(s.installed + "PROG").target, s.networkRoot + "prog");
}

// ---- Measurement systems ----------------------------------------------------------------------

namespace {

// Every line, the last included, ends in CRLF.
std::string konLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace

TEST(Update, MeasurementSystemScanTakesTheMarkedAbsoluteFolders) {
    Places s = setup(true);
    for (const char* folder : {"kt&pa_m", "Finla_1", "Lapst_1", "Other"})
        testenv::makeFolder(s.package + "\\Quilno\\" + folder);
    const std::string n = s.networkRoot;
    testenv::writeFile(s.installed + "kt&pa_m\\quilno_s.kon",
                       konLines({"KT&PA M", "1", "2", "#3", n + "sys\\mas", "\\\\srv\\sys\\prog\\",
                                 "relative\\st", "", n + "sys\\xwert   ", n + "sys\\mask",
                                 n + "sys\\swert", "C:\\twelve"}));
    testenv::writeFile(s.installed + "Finla_1\\quilno_s.kon",
                       konLines({"FINLA", "1", "2", "3", n + "finla\\mas"}));
    // Damaged: binary bytes, a control character in a folder, too few lines.
    testenv::writeFile(s.installed + "Lapst_1\\quilno_s.kon",
                       std::string("\x01\x02\0\r\n\r\n\r\n#\0\r\nN:\\bad\x01name\r\n\xff\xfe", 28));
    testenv::writeFile(s.installed + "Other\\quilno_s.kon",
                       konLines({"O", "1", "2", "#", n + "other\\mas"}));
    installState.relocationAnswer = 0;

    // The first folder examined below the home folder runs the scan.
    EXPECT_EQ(mapFolder(s.installed + "PROG").target, s.installed + "PROG");

    const auto& table = driveMappingTable();
    // The seven fixed entries, then the five absolute folders of kt&pa_m.
    ASSERT_EQ(table.size(), 7u + 5u);
    // Patterns are upper-cased: the home name, then the system folder.
    std::string prefix = "\\" + installState.homeName + "\\KT&PA_M\\";
    for (char& c : prefix) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The XWERT line loses its trailing blanks, and every replacement ends in a backslash.
    const std::pair<std::string, std::string> expected[] = {
        {prefix + "MAS\\", n + "sys\\mas\\"},      {prefix + "PROG\\", "\\\\srv\\sys\\prog\\"},
        {prefix + "XWERT\\", n + "sys\\xwert\\"},  {prefix + "MASK\\", n + "sys\\mask\\"},
        {prefix + "SWERT\\", n + "sys\\swert\\"},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(table[7 + i].pattern, expected[i].first);
        EXPECT_EQ(table[7 + i].replacement, expected[i].second);
        EXPECT_TRUE(table[7 + i].resolved);
    }

    // A measurement-system file of the package is then asked about and redirected.
    plat::scriptMessageBoxes({IDYES});
    Mapped m = mapFile(s, "kt&pa_m\\MAS\\x.mas");
    EXPECT_EQ(m.target, n + "sys\\mas\\x.mas");
    EXPECT_TRUE(testenv::exists(n + "sys\\mas"));
    ASSERT_EQ(plat::messageBoxLog().size(), 1u);
    EXPECT_EQ(plat::messageBoxLog()[0].text, "xxxx (N:)");
    // quilno_s.kon itself stays.
    EXPECT_EQ(mapFile(s, "kt&pa_m\\quilno_s.kon").target, s.installed + "kt&pa_m\\quilno_s.kon");
}

// A new installation with the measurement-system group on N:. Both system folders get seven
// entries each, fourteen in all.
TEST(NewInstallation, MeasurementSystemsOnOtherDriveMapEverySystemFolder) {
    Places s = setup(false);
    for (const char* folder : {"kt&pa_m", "Finla_1"})
        testenv::makeFolder(s.package + "\\Quilno\\" + folder);
    installState.groups[kGroupMeasurementSystems] = {true, "N:", false};
    installState.relocationAnswer = 1;

    Mapped m = mapFile(s, "kt&pa_m\\MAS\\x.mas");

    EXPECT_EQ(driveMappingTable().size(), 7u + 14u);
    std::string home = installState.homeName;
    for (char& c : home) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The target on N: uses the upper-cased home and system folder names, and its folder is made.
    EXPECT_EQ(m.target, "N:\\" + home + "\\KT&PA_M\\MAS\\x.mas");
    EXPECT_FALSE(m.skip);
    EXPECT_TRUE(testenv::exists("N:\\" + home + "\\KT&PA_M\\MAS"));
    EXPECT_EQ(mapFile(s, "Finla_1\\SWERT\\y").target, "N:\\" + home + "\\FINLA_1\\SWERT\\y");
    EXPECT_EQ(mapFile(s, "kt&pa_m\\quilno_s.kon").target, s.installed + "kt&pa_m\\quilno_s.kon");

    // noCopy is switched on after the table is built and still skips the next item.
    installState.groups[kGroupMeasurementSystems].noCopy = true;
    EXPECT_TRUE(mapFile(s, "kt&pa_m\\ST\\z").skip);
}

// ---- Overlong targets -----------------------------------------------------------------------

namespace {

struct LengthCase {
    const char* name;
    size_t length;  // of the redirected target
    bool mapped;
};

// 260 characters still fit; 261 is one too many.
const LengthCase kLengths[] = {{"Fits", 260, true}, {"OneTooMany", 261, false}};

class RedirectedLength : public ::testing::TestWithParam<LengthCase> {};

}  // namespace

// A redirected target longer than a path may be is never cut: the item is skipped and the
// log says so.
TEST_P(RedirectedLength, OverlongTargetIsSkippedAndLogged) {
    const LengthCase& c = GetParam();
    Places s = setup(true);
    // Given a temp folder before the install log is opened.
    installState.tempFolder = testenv::scratch() + "Temp";
    testenv::makeFolder(installState.tempFolder);
    ASSERT_TRUE(openInstallLog());
    std::string replacement = s.networkRoot + "texte\\";
    writeSettings(s, {{"PATHTEXT", replacement}});
    installState.relocationAnswer = 1;
    // The name is sized so the mapped target has exactly c.length characters. A 20-character
    // replacement with length 260, for example, gets 236 n's plus ".ftx".
    std::string name = std::string(c.length - replacement.size() - 4, 'n') + ".ftx";

    Mapped m = mapFile(s, "TEXTE\\" + name);
    // The log is closed before it is read.
    closeInstallLog(true);

    EXPECT_EQ(m.skip, !c.mapped);
    EXPECT_EQ(m.target, c.mapped ? replacement + name : s.installed + "TEXTE\\" + name);
    // errorsLogged is set only when the item is skipped.
    EXPECT_EQ(installState.errorsLogged, !c.mapped);
    std::string log = testenv::readFile(installState.logFileName);
    if (c.mapped)
        EXPECT_EQ(log, "");
    else
        EXPECT_EQ(log, "Zielpfad zu lang f\xFC" "r anderes Laufwerk, nicht kopiert:" +
                           replacement + name + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, RedirectedLength, ::testing::ValuesIn(kLengths),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The table for a run --------------------------------------------------------------------

TEST(Table, IsBuiltOncePerRunWithTheHomeNameUntilReset) {
    // The table is built on the first call with the home name upper-cased, and is kept until reset
    // even if the name changes. The answer -1 keeps the call from asking or moving anything.
    resetDriveMapping();
    installState.homeName = "Quilno";
    installState.relocationAnswer = -1;
    std::string target = "C:\\x\\PROG";
    driveMapping(true, target);
    ASSERT_EQ(driveMappingTable().size(), 7u);
    // Entries 0 to 4 are the home's own folders; 5 and 6 are the material and menu fragments.
    EXPECT_EQ(driveMappingTable()[0].pattern, "\\QUILNO\\PROG\\");
    EXPECT_EQ(driveMappingTable()[4].pattern, "\\QUILNO\\TEXTE\\");
    EXPECT_EQ(driveMappingTable()[5].pattern, "\\MATERIAL");
    EXPECT_EQ(driveMappingTable()[6].pattern, ".DAT");

    installState.homeName = "QuilnoE";
    driveMapping(true, target);
    EXPECT_EQ(driveMappingTable()[0].pattern, "\\QUILNO\\PROG\\");
    resetDriveMapping();
    EXPECT_TRUE(driveMappingTable().empty());
    driveMapping(true, target);
    EXPECT_EQ(driveMappingTable()[0].pattern, "\\QUILNOE\\PROG\\");
}

// ---- Rewriting a measurement-system file ------------------------------------------------------

TEST(KonDriveRewrite, PointsTheSystemFoldersToTheDriveAndKeepsTheOldFile) {
    // Remembers whether the C:\QUILNO root existed, so only what the test made is removed.
    bool madeRoot = !testenv::exists("C:\\QUILNO");
    const std::string folder = "C:\\QUILNO\\kt&pa_m\\";
    testenv::removeTree(folder);
    const std::string original =
        konLines({"KT&PA M", "Size table", "  ", "3 old", "C:\\QUILNO\\kt&pa_m\\MAS\\",
                  "p", "s", "i", "x", "m", "w", "\\Daten\\Quilno  ", "13 stays"});
    testenv::writeFile(folder + "quilno_s.kon", original);

    // The drive is given without a colon. The system folder lines still come out as "n:".
    EXPECT_TRUE(konDriveRewrite(folder + "quilno_s.kon", "N"));

    EXPECT_EQ(testenv::readFile(folder + "quilno_s.kon"),
              konLines({"KT&PA M", "Size table", " ", "# old", "n:\\quilno\\kt&pa_m\\mas\\",
                        "n:\\quilno\\kt&pa_m\\prog\\", "n:\\quilno\\kt&pa_m\\st\\",
                        "n:\\quilno\\kt&pa_m\\interfac\\", "n:\\quilno\\kt&pa_m\\xwert\\",
                        "n:\\quilno\\kt&pa_m\\mask\\", "n:\\quilno\\kt&pa_m\\swert\\",
                        "N:\\Daten\\Quilno", "13 stays"}));
    // The backup holds the file exactly as it was.
    EXPECT_EQ(testenv::readFile(folder + "quilno_s.bak"), original);

    testenv::removeTree(folder);
    if (madeRoot) RemoveDirectoryA("C:\\QUILNO");
}

namespace {

// In `after`, "@" stands for "n:" and the file's own folder, lower-cased.
struct KonCase {
    const char* name;
    std::string before;
    std::string after;
};

const KonCase kKonCases[] = {
    {"DriveInLineTwelve",
     konLines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "D:\\Quilno\\x"}),
     konLines({"1", "2", "3", "#", "@mas\\", "@prog\\", "@st\\", "@interfac\\", "@xwert\\",
               "@mask\\", "@swert\\", "N:\\Quilno\\x"})},
    {"FewerLines", konLines({"only", "three", "lines"}), konLines({"only", "three", "lines"})},
    {"Empty", "", ""},
    {"LastLineWithoutEnd", "a\r\nb\r\nc\r\nd", konLines({"a", "b", "c", "#"})},
    {"Binary", std::string("\x89PNG\0\0\x1a\xff", 8) + "\n\x01\x02\n\n#x\n\xff",
     std::string("\x89PNG\0\0\x1a\xff", 8) + "\r\n\x01\x02\r\n \r\n#x\r\n@mas\\\r\n"},
};

class DamagedKon : public ::testing::TestWithParam<KonCase> {};

}  // namespace

TEST_P(DamagedKon, GivesAReadableFileAndKeepsTheOldOne) {
    const KonCase& c = GetParam();
    std::string folder = testenv::scratch() + "sys\\";
    // The file's own folder on n:, lower-cased: "C:\t\X\sys\" gives "n:\t\x\sys\".
    std::string own = "n:" + folder.substr(2);
    for (char& ch : own) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    std::string expected = c.after;
    // Each '@' in the expected text is replaced by that folder.
    for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, own);
    testenv::writeFile(folder + "quilno_s.kon", c.before);

    // The drive is given with its colon here.
    EXPECT_TRUE(konDriveRewrite(folder + "quilno_s.kon", "N:"));

    EXPECT_EQ(testenv::readFile(folder + "quilno_s.kon"), expected);
    EXPECT_EQ(testenv::readFile(folder + "quilno_s.bak"), c.before);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedKon, ::testing::ValuesIn(kKonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stale backup is already there, and refreshing it fails. The file must not be rewritten without
// a current copy beside it.
TEST(KonDriveRewrite, WithoutAFreshBackupTheFileIsLeftAlone) {
    std::string folder = testenv::scratch();
    const std::string current = konLines({"1", "2", "3", "4", "C:\\new\\"});
    testenv::writeFile(folder + "quilno_s.kon", current);
    testenv::writeFile(folder + "quilno_s.bak", konLines({"older", "version"}));
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "quilno_s.bak");

    EXPECT_FALSE(konDriveRewrite(folder + "quilno_s.kon", "N"));

    EXPECT_EQ(testenv::readFile(folder + "quilno_s.kon"), current);
}

// A line longer than any a measurement-system file holds marks a damaged file: written back
// cut, the rest of that line would be lost, so the file stays as it was.
TEST(KonDriveRewrite, AnOverlongLineLeavesTheFileAsItWas) {
    std::string folder = testenv::scratch();
    const std::string current =
        konLines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                  std::string(70000, 'z') + "end", "14"});
    testenv::writeFile(folder + "quilno_s.kon", current);

    EXPECT_FALSE(konDriveRewrite(folder + "quilno_s.kon", "N"));

    EXPECT_EQ(testenv::readFile(folder + "quilno_s.kon"), current);
}

// A write to the file fails partway through. The function reports failure and restores the
// contents from the fresh backup.
TEST(KonDriveRewrite, AFailedWriteBringsThePreviousVersionBack) {
    std::string folder = testenv::scratch();
    const std::string current = konLines({"1", "2", "3", "4", "C:\\new\\", "6", "7"});
    testenv::writeFile(folder + "quilno_s.kon", current);
    plat::injectFault("WriteFile", ERROR_DISK_FULL, "quilno_s.kon", -1, 3);

    EXPECT_FALSE(konDriveRewrite(folder + "quilno_s.kon", "N"));

    EXPECT_EQ(testenv::readFile(folder + "quilno_s.kon"), current);
    // The backup made before the write holds the original contents.
    EXPECT_EQ(testenv::readFile(folder + "quilno_s.bak"), current);
}
