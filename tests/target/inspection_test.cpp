// Recognising the installed version from LASTVERSION and from marker files, over small
// fixture installations: one case per row of the recognition rules.
#include "base/state.h"
#include "platform/platform.h"
#include "support/testenv.h"
#include "target/inspection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Marker files by folder: "S:" system, "C:" common, "L:" local, then the relative name.
struct InspectionCase {
    const char* name;
    // Each entry is a folder letter, a colon and a path relative to that folder. fixture writes
    // every entry as a file containing "x".
    std::vector<const char*> files;
    std::string settingsIni;  // content of L:settings.ini when not empty
    // The expected result of inspectInstallation. -1 means no installation was found. 0 means an
    // installation was found but no rule gives it a number, as in OnlySettingsFile or
    // SettingsAlone.
    int version;
};

// Names as the installed application spells them (the look-up ignores letter case).
constexpr const char EDITOR[] = "S:quilnoed.exe";
constexpr const char MAIN[] = "S:Quilno.exe";
constexpr const char INI[] = "S:quilno.ini";
constexpr const char ICO[] = "S:QlnoICO.dll";
constexpr const char ICO64[] = "S:QlnoICO64.dll";
constexpr const char LIB[] = "S:quilib.dll";
constexpr const char FI[] = "S:FreeImage.dll";
constexpr const char NEWS[] = "S:news7.hlp";
constexpr const char HELP[] = "S:Quilnohelp.ini";
constexpr const char SHOE[] = "S:Shoelib.dll";
constexpr const char DLG[] = "S:dialog.ini";
// The data markers sit below the common folder, some of them two folders deep. writeFile creates
// the Prog and Prog\_Pick folders they need.
constexpr const char QQ[] = "C:Prog\\QuiPrg_GK_QQ_c001_04.cpr";
constexpr const char VK[] = "C:Prog\\QuiPrg_GK_VK_c001_00.cpr";
constexpr const char FA20[] = "C:Prog\\_Pick\\Pick_Sti_FA20.bmp";
constexpr const char OB07[] = "C:Prog\\QuiPrg_GK_OB_c001_07.cpr";
constexpr const char SY10[] = "C:Prog\\QuiPrg_GK_SY_c010_00.cpr";
// E and D2 are the same file name in two sibling folders. They count as separate markers:
// BothSizes gives 4, while SizesE alone gives 15.
constexpr const char E[] = "C:damen_e\\quilno_s.kon";
constexpr const char D2[] = "C:damen_2\\quilno_s.kon";
constexpr const char S[] = "L:settings.ini";

// Builds the settings text that holds the recorded version; for example, "2310" becomes
// "[SHELL]\r\nLASTVERSION=2310\r\n". The cases show that a zero, negative or "12.30" value falls
// back to the markers, while "2310abc" and "2310 ;x" still give 2310.
std::string lastVersion(const std::string& value) { return "[SHELL]\r\nLASTVERSION=" + value + "\r\n"; }

// clang-format off
const InspectionCase kCases[] = {
    // No installation
    {"Empty", {}, "", -1},
    {"OnlyDataFolders", {FI, LIB, ICO, SY10, E, S}, lastVersion("2310"), -1},
    // Any of the three system files makes an installation
    {"OnlySettingsFile", {INI}, "", 0},
    {"OnlyEditor", {EDITOR}, "", 0},
    {"OnlyMainProgram", {MAIN}, "", 0},
    // Recorded version
    {"LastVersion", {MAIN, FI, ICO}, lastVersion("2310"), 2310},
    {"LastVersionRaisedByDialogFile", {MAIN, DLG}, lastVersion("1230"), 2300},
    {"LastVersionAboveDialogGeneration", {MAIN, DLG}, lastVersion("2400"), 2400},
    {"LastVersionBeatsMarkers", {MAIN, FI, SY10}, lastVersion("900"), 900},
    {"LastVersionZeroLeavesMarkers", {MAIN, FI, LIB, SY10}, lastVersion("0"), 1230},
    {"LastVersionNegativeLeavesMarkers", {MAIN, FI, LIB, SY10}, lastVersion("-5"), 1230},
    {"LastVersionNotANumber", {MAIN, FI, LIB, SY10}, lastVersion("12.30"), 1230},
    {"LastVersionWithText", {MAIN, FI, ICO}, lastVersion("2310abc"), 2310},
    {"LastVersionWithComment", {MAIN, FI, ICO}, lastVersion("2310 ;x"), 2310},
    {"LastVersionLetters", {INI, E}, lastVersion("abc"), 18},
    // Newer installations, first matching row
    {"NewerDialog", {MAIN, FI, DLG, SY10, OB07}, "", 2300},
    {"NewerSy10", {MAIN, FI, LIB, SY10, OB07, FA20}, "", 1230},
    {"NewerOb07", {MAIN, FI, ICO, OB07, FA20, HELP}, "", 1200},
    {"NewerFa20", {MAIN, FI, FA20, HELP, SHOE}, "", 1140},
    {"NewerShoe", {MAIN, FI, HELP, SHOE}, "", 1130},
    {"NewerQuickProgram", {MAIN, FI, HELP, QQ}, "", 1130},
    {"NewerHelp", {MAIN, FI, HELP}, "", 1100},
    {"NewerNoneOfThese", {MAIN, FI, ICO}, "", 1000},
    {"NewerByLibrary", {MAIN, FI, LIB}, "", 1000},
    {"NewerBy64BitIcons", {MAIN, FI, ICO64}, "", 1000},
    {"ShoeCountsOnlyWithHelp", {MAIN, FI, ICO, SHOE}, "", 1000},
    {"QuickProgramCountsOnlyWithHelp", {MAIN, FI, ICO, QQ}, "", 1000},
    // Not newer
    {"LibraryAndIcons", {MAIN, LIB, ICO}, "", 900},
    {"LibraryAndIconsWithVk", {MAIN, LIB, ICO, VK}, "", 901},
    {"IconsWithoutLibrary", {MAIN, ICO, NEWS}, "", 800},
    {"64BitIconsWithoutLibrary", {MAIN, ICO64}, "", 800},
    {"News", {MAIN, NEWS, LIB}, "", 700},
    {"ImageLibraryAloneIsNotNewer", {MAIN, FI}, "", 0},
    {"MarkersWithoutImageLibrary", {MAIN, SY10, OB07, DLG}, "", 0},
    // Data generations
    {"SizesE", {INI, E}, "", 15},
    {"SizesEWithSettings", {INI, E, S}, "", 18},
    {"Sizes2", {INI, D2}, "", 4},
    {"Sizes2WithSettings", {INI, D2, S}, "", 0},
    {"BothSizes", {INI, E, D2}, "", 4},
    {"BothSizesWithSettings", {INI, E, D2, S}, "", 0},
    {"SettingsAlone", {INI, S}, "", 0},
};
// clang-format on

class Inspection : public ::testing::TestWithParam<InspectionCase> {};

// The three fixture folders, returned so that a failure test can aim an injected fault at one of
// them.
struct Folders {
    std::string system, common, local;
};

// Builds a fresh installation under the test's scratch folder for each call. The three folders are
// created even when no file goes into them.
Folders fixture(const InspectionCase& c) {
    std::string root = testenv::scratch();
    Folders f{root + "Program Files\\Quilno\\", root + "Public\\Quilno\\", root + "Roaming\\Quilno\\"};
    testenv::makeFolder(f.system);
    testenv::makeFolder(f.common);
    testenv::makeFolder(f.local);
    for (const char* entry : c.files) {
        std::string text = entry;
        // Picks the folder from the first letter. Any letter other than S or C means the local
        // folder, so the "L:" entries land there.
        const std::string& folder = text[0] == 'S' ? f.system : text[0] == 'C' ? f.common : f.local;
        // substr(2) drops the two-character folder prefix such as "S:".
        testenv::writeFile(folder + text.substr(2), "x");
    }
    if (!c.settingsIni.empty()) testenv::writeFile(f.local + "settings.ini", c.settingsIni);
    // inspectInstallation finds the folders only through installState, so these assignments tie
    // the fixture to the code under test.
    installState.systemFolder = f.system;
    installState.commonFolder = f.common;
    installState.localFolder = f.local;
    return f;
}

}  // namespace

TEST_P(Inspection, RecognisesTheVersion) {
    fixture(GetParam());
    // Each row of kCases runs as its own test against a fresh scratch folder.
    EXPECT_EQ(inspectInstallation(), GetParam().version);
}
INSTANTIATE_TEST_SUITE_P(Fixtures, Inspection, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InspectionFailures, UnreadableFoldersLookEmpty) {
    // Without a fault these files give 1230, as in LastVersionZeroLeavesMarkers. With every
    // attribute query failing, not even Quilno.exe is seen, so the result is -1.
    fixture({"", {MAIN, FI, LIB, SY10}, "", 0});
    plat::injectFault("GetFileAttributesA", ERROR_ACCESS_DENIED);
    EXPECT_EQ(inspectInstallation(), -1);
}

TEST(InspectionFailures, UnreadableCommonFolderLeavesTheSystemMarkers) {
    Folders f = fixture({"", {MAIN, FI, LIB, SY10}, "", 0});
    // The fault is limited by the third argument to the common folder. SY10 disappears, which
    // leaves MAIN, FI and LIB: 1000, the NewerByLibrary row.
    plat::injectFault("GetFileAttributesA", ERROR_ACCESS_DENIED, f.common);
    EXPECT_EQ(inspectInstallation(), 1000);
}

TEST(InspectionFailures, NoSystemFolderIsNoInstallation) {
    fixture({"", {MAIN}, "", 0});
    // Quilno.exe exists on disk, but the system folder is cleared after the fixture set it.
    // Without a system folder to look in, the result is -1.
    installState.systemFolder.clear();
    EXPECT_EQ(inspectInstallation(), -1);
}

TEST(InspectionFailures, InspectionWritesNothing) {
    // "x" is no number, so the markers decide: MAIN, FI and HELP give 1100, the NewerHelp row. The
    // checks that follow show the run changed settings.ini nowhere and created no quilno.ini.
    Folders f = fixture({"", {MAIN, FI, HELP}, lastVersion("x"), 0});
    std::string before = testenv::readFile(f.local + "settings.ini");
    EXPECT_EQ(inspectInstallation(), 1100);
    EXPECT_EQ(testenv::readFile(f.local + "settings.ini"), before);
    EXPECT_FALSE(testenv::exists(f.system + "quilno.ini"));
}
