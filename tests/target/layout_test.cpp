// Folder layout: program-files and base folders from the environment, classic and modern
// layouts, the labels of the target lists, the final folders with the storage folder of an
// update, and the collection folder.
#include "base/state.h"
#include "platform/platform.h"
#include "settings/settingsfile.h"
#include "support/testenv.h"
#include "target/layout.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The expected text of the error box raised when PUBLIC cannot be used; kUserMessage plays the
// same part for APPDATA.
const char kPublicMessage[] = "Could not determine public folder!!!";
const char kUserMessage[] = "Could not determine user folder!!!";

// A value for an environment variable; nullopt removes it.
using Env = std::optional<std::string>;

// nullopt removes the variable, while an empty string sets it to empty. The tables test both, as
// EmptyCountsAsUnset and PublicMissing show.
void setVariable(const char* name, const Env& value) {
    testenv::setEnv(name, value ? value->c_str() : nullptr);
}

// Checks the count with ASSERT first, so the loop never indexes past the log. Each box must carry
// the error icon, the caption "Infobox" and no owner.
void expectInfoBoxes(const std::vector<std::string>& texts) {
    const auto& log = plat::messageBoxLog();
    ASSERT_EQ(log.size(), texts.size()) << testenv::shownMessages();
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(log[i].text, texts[i]);
        EXPECT_EQ(log[i].caption, "Infobox");
        EXPECT_EQ(log[i].style, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(log[i].owner, nullptr);
    }
}

// Standard machine: both program-files folders and both base folders set.
void standardEnvironment() {
    // The modern cases derive their targets from these values: a 64-bit variant gets C:\Program
    // Files and a 32-bit one gets C:\Program Files (x86).
    testenv::setEnv("ProgramW6432", "C:\\Program Files");
    testenv::setEnv("ProgramFiles(x86)", "C:\\Program Files (x86)");
    // Written with a lower-case "users", unlike the fallback "C:\Users\Public\", so an expected
    // value shows whether it came from the environment or from the fallback.
    testenv::setEnv("PUBLIC", "C:\\users\\Public");
    testenv::setEnv("APPDATA", "C:\\users\\me\\AppData\\Roaming");
}

// ---- Program-files folder ----------------------------------------------------------------

struct ProgramFilesCase {
    const char* name;
    bool x64;
    // The ProgramW6432 value for the case; w6432 and x86 use nullopt to remove the variable.
    Env w6432;
    Env x86;
    const char* folder;    // programFilesFolder
    const char* field64;   // programFiles64Folder
    const char* field32;   // programFiles32Folder
};

const std::string kLong(300, 'p');

// The folder follows the variant: ProgramW6432 for 64-bit, ProgramFiles(x86) for 32-bit. When that
// variable is unusable, the fixed fallback is used instead. The two fields keep only usable values
// and are "" otherwise, so Variant32WithoutX86 gives C:\Program Files (x86) as the folder with
// field32 empty.
const ProgramFilesCase kProgramFilesCases[] = {
    {"Variant64", true, "C:\\Program Files", "C:\\Program Files (x86)", "C:\\Program Files", "C:\\Program Files", "C:\\Program Files (x86)"},
    {"Variant32", false, "C:\\Program Files", "C:\\Program Files (x86)", "C:\\Program Files (x86)", "C:\\Program Files", "C:\\Program Files (x86)"},
    {"Variant32WithoutX86", false, "C:\\Program Files", std::nullopt, "C:\\Program Files (x86)", "C:\\Program Files", ""},
    {"Variant64WithoutW6432", true, std::nullopt, "C:\\Program Files (x86)", "C:\\Program Files", "", "C:\\Program Files (x86)"},
    {"OtherDrive", true, "D:\\Apps", "D:\\Apps (x86)", "D:\\Apps", "D:\\Apps", "D:\\Apps (x86)"},
    {"TrailingBackslashDropped", true, "D:\\Apps\\", std::nullopt, "D:\\Apps", "D:\\Apps", ""},
    {"EmptyCountsAsUnset", true, "", "", "C:\\Program Files", "", ""},
    {"RelativeCountsAsUnset", false, "Apps", "Apps (x86)", "C:\\Program Files (x86)", "", ""},
    {"OverlongCountsAsUnset", true, "C:\\" + kLong, "C:\\" + kLong, "C:\\Program Files", "", ""},
};

class ProgramFiles : public ::testing::TestWithParam<ProgramFilesCase> {};

}  // namespace

TEST_P(ProgramFiles, FollowTheVariantWithFixedFallbacks) {
    const ProgramFilesCase& c = GetParam();
    setVariable("ProgramW6432", c.w6432);
    setVariable("ProgramFiles(x86)", c.x86);
    testenv::setEnv("PUBLIC", "C:\\users\\Public");
    testenv::setEnv("APPDATA", "C:\\users\\me\\AppData\\Roaming");
    // Set before resolving, because the variant chooses which variable becomes programFilesFolder.
    installState.x64Variant = c.x64;

    resolveProgramFilesFolder();
    const InstallState& s = installState;
    EXPECT_EQ(s.programFilesFolder, c.folder);
    EXPECT_EQ(s.programFiles64Folder, c.field64);
    EXPECT_EQ(s.programFiles32Folder, c.field32);

    // The target is the resolved folder plus "\Quilno", which shows the resolved value feeds
    // modernLayout.
    ASSERT_TRUE(modernLayout("Quilno", TargetName::typed));
    EXPECT_EQ(s.targetFolder, std::string(c.folder) + "\\Quilno");
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}
INSTANTIATE_TEST_SUITE_P(Environment, ProgramFiles, ::testing::ValuesIn(kProgramFilesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The second call sees a changed ProgramW6432 and still keeps the first result. The test
// listener's resetRun before each test is what gives every test its own first resolution.
TEST(ProgramFilesResolved, OnlyOnceARun) {
    standardEnvironment();
    resolveProgramFilesFolder();
    testenv::setEnv("ProgramW6432", "D:\\Elsewhere");
    resolveProgramFilesFolder();
    EXPECT_EQ(installState.programFilesFolder, "C:\\Program Files");
}

// ---- Base folders ------------------------------------------------------------------------

namespace {

struct BaseCase {
    const char* name;
    Env publicValue;
    Env appData;
    std::string common;
    std::string local;
    std::vector<std::string> messages;
};

// "C:\" is 3 characters plus 256 gives 259. LongestThatFits accepts this length and adds a
// backslash, making 260. OneTooLong, with one more character and no backslash, is refused.
const std::string kAt259 = "C:\\" + std::string(256, 'b');  // 259 characters

const BaseCase kBaseCases[] = {
    {"BothSet", "C:\\users\\Public", "C:\\users\\me\\AppData\\Roaming", "C:\\users\\Public\\", "C:\\users\\me\\AppData\\Roaming\\", {}},
    {"BackslashNotDoubled", "C:\\users\\Public\\", "D:\\Roaming\\", "C:\\users\\Public\\", "D:\\Roaming\\", {}},
    {"NetworkFolders", "\\\\srv\\public", "\\\\srv\\users\\me", "\\\\srv\\public\\", "\\\\srv\\users\\me\\", {}},
    {"PublicMissing", std::nullopt, "D:\\Roaming", "C:\\Users\\Public\\", "D:\\Roaming\\", {kPublicMessage}},
    {"AppDataMissing", "D:\\Public", std::nullopt, "D:\\Public\\", "D:\\Public\\", {kUserMessage}},
    {"BothMissing", std::nullopt, std::nullopt, "C:\\Users\\Public\\", "C:\\Users\\Public\\", {kPublicMessage, kUserMessage}},
    {"EmptyValues", "", "", "C:\\Users\\Public\\", "C:\\Users\\Public\\", {kPublicMessage, kUserMessage}},
    {"RelativeValues", "Public", "Roaming", "C:\\Users\\Public\\", "C:\\Users\\Public\\", {kPublicMessage, kUserMessage}},
    {"Overlong", "C:\\" + kLong, "C:\\" + kLong, "C:\\Users\\Public\\", "C:\\Users\\Public\\", {kPublicMessage, kUserMessage}},
    {"LongestThatFits", kAt259, kAt259 + "\\", kAt259 + "\\", kAt259 + "\\", {}},
    {"OneTooLong", kAt259 + "b", kAt259 + "b", "C:\\Users\\Public\\", "C:\\Users\\Public\\", {kPublicMessage, kUserMessage}},
};

class BaseFolders : public ::testing::TestWithParam<BaseCase> {};

}  // namespace

TEST_P(BaseFolders, ComeFromTheEnvironmentOrTheFallback) {
    const BaseCase& c = GetParam();
    setVariable("PUBLIC", c.publicValue);
    setVariable("APPDATA", c.appData);
    // One IDOK for each expected box. The listener counts any box beyond this script as a failure.
    plat::scriptMessageBoxes(std::vector<int>(c.messages.size(), IDOK));

    // The order matters: userBaseFolder falls back to the common folder that publicBaseFolder has
    // already set.
    publicBaseFolder();
    userBaseFolder();

    EXPECT_EQ(installState.commonFolder, c.common);
    EXPECT_EQ(installState.localFolder, c.local);
    expectInfoBoxes(c.messages);
}
INSTANTIATE_TEST_SUITE_P(Environment, BaseFolders, ::testing::ValuesIn(kBaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Modern layout -------------------------------------------------------------------------

namespace {

struct ModernCase {
    const char* name;
    bool x64;
    std::string typed;
    bool accepted;
    const char* target;
    const char* previous;  // "" when not moved
    // The folder name placed below both PUBLIC and APPDATA, with the variant suffix removed.
    const char* dataName;  // below the public and user folders
};

// Trailing blanks are trimmed. A " (32b)" or " (64b)" suffix naming the other variant keeps the
// target in the package's own program-files folder and records the other variant's folder as
// previous. Without the blank, "(32b)" is part of the name. The refused rows cover relative parts,
// misplaced backslashes, drives, wildcards, a segment ending in a full stop and an overlong name.
const ModernCase kModernCases[] = {
    {"Plain", true, "Quilno", true, "C:\\Program Files\\Quilno", "", "Quilno"},
    {"VersionBelowHome", true, "Quilno\\23.0", true, "C:\\Program Files\\Quilno\\23.0", "", "Quilno\\23.0"},
    {"VersionInName", false, "Quilno 23.0", true, "C:\\Program Files (x86)\\Quilno 23.0", "", "Quilno 23.0"},
    {"Typed", true, "Quilno\\Test", true, "C:\\Program Files\\Quilno\\Test", "", "Quilno\\Test"},
    {"TrailingBlanks", true, "Quilno   ", true, "C:\\Program Files\\Quilno", "", "Quilno"},
    {"Registered32While64", true, "Quilno (32b)", true, "C:\\Program Files\\Quilno", "C:\\Program Files (x86)\\Quilno", "Quilno"},
    {"Registered64While32", false, "Quilno\\23.0 (64b)", true, "C:\\Program Files (x86)\\Quilno\\23.0", "C:\\Program Files\\Quilno\\23.0", "Quilno\\23.0"},
    {"SuffixWithoutBlank", true, "Quilno(32b)", true, "C:\\Program Files\\Quilno(32b)", "", "Quilno(32b)"},
    {"Empty", true, "", false, "", "", ""},
    {"OnlyTheSuffix", true, " (32b)", false, "", "", ""},
    {"ParentFolder", true, "..\\Windows", false, "", "", ""},
    {"DotFolder", true, "Quilno\\.\\x", false, "", "", ""},
    {"LeadingBackslash", true, "\\Quilno", false, "", "", ""},
    {"TrailingBackslash", true, "Quilno\\", false, "", "", ""},
    {"DoubleBackslash", true, "Quilno\\\\23", false, "", "", ""},
    {"DriveInName", true, "D:\\Quilno", false, "", "", ""},
    {"Wildcard", true, "Quil*", false, "", "", ""},
    {"FolderEndsInFullStop", true, "Quilno.\\23", false, "", "", ""},
    {"TooLongForTheTarget", true, std::string(240, 'Q'), false, "", "", ""},
};

class ModernLayout : public ::testing::TestWithParam<ModernCase> {};

}  // namespace

TEST_P(ModernLayout, BuildsTheFoldersFromTheName) {
    const ModernCase& c = GetParam();
    standardEnvironment();
    installState.x64Variant = c.x64;
    // Every row uses updateEntry, the form in which the suffix rows count as a move.
    EXPECT_EQ(modernLayout(c.typed, TargetName::updateEntry), c.accepted);

    const InstallState& s = installState;
    // A refused name must leave no partial state: no target, no system folder and no move flag.
    if (!c.accepted) {
        EXPECT_EQ(s.targetFolder, "");
        EXPECT_EQ(s.systemFolder, "");
        EXPECT_FALSE(s.movedFromOtherVariant);
        return;
    }
    EXPECT_EQ(s.targetFolder, c.target);
    EXPECT_EQ(s.systemFolder, std::string(c.target) + "\\");
    // An empty previous string in the table means no move was recorded.
    EXPECT_EQ(s.movedFromOtherVariant, *c.previous != '\0');
    EXPECT_EQ(s.previousSystemFolder, c.previous);
    EXPECT_EQ(s.commonFolder, "C:\\users\\Public\\" + std::string(c.dataName) + "\\");
    EXPECT_EQ(s.localFolder, "C:\\users\\me\\AppData\\Roaming\\" + std::string(c.dataName) + "\\");
}
INSTANTIATE_TEST_SUITE_P(Names, ModernLayout, ::testing::ValuesIn(kModernCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first name records a move. The later plain name must clear both the flag and the previous
// folder, so a stale move cannot survive.
TEST(ModernLayoutChanges, ASecondNameClearsTheMove) {
    standardEnvironment();
    ASSERT_TRUE(modernLayout("Quilno (32b)", TargetName::updateEntry));
    ASSERT_TRUE(installState.movedFromOtherVariant);
    ASSERT_TRUE(modernLayout("Quilno", TargetName::typed));
    EXPECT_FALSE(installState.movedFromOtherVariant);
    EXPECT_EQ(installState.previousSystemFolder, "");
}

TEST(ModernLayoutChanges, OtherVariantFolderFallsBackWhenUnset) {
    standardEnvironment();
    testenv::setEnv("ProgramFiles(x86)", nullptr);
    ASSERT_TRUE(modernLayout("Quilno (32b)", TargetName::updateEntry));
    // With ProgramFiles(x86) removed, the previous folder is built from the fixed fallback
    // C:\Program Files (x86).
    EXPECT_EQ(installState.previousSystemFolder, "C:\\Program Files (x86)\\Quilno");
}

// ---- Classic layout ------------------------------------------------------------------------

namespace {

struct ClassicCase {
    const char* name;
    const char* drive;
    const char* home;
    bool accepted;
    const char* folder;
};

// The drive must be exactly a letter and a colon, and the home name a single non-empty folder
// name. The home name's case is kept, as in N:\QUILNO.
const ClassicCase kClassicCases[] = {
    {"DriveC", "C:", "Quilno", true, "C:\\Quilno"},
    {"DriveD", "D:", "Quilno", true, "D:\\Quilno"},
    {"Education", "D:", "QuilnoE", true, "D:\\QuilnoE"},
    {"NetworkDrive", "N:", "QUILNO", true, "N:\\QUILNO"},
    {"NoColon", "D", "Quilno", false, ""},
    {"NotALetter", "1:", "Quilno", false, ""},
    {"Empty", "", "Quilno", false, ""},
    {"EmptyHome", "D:", "", false, ""},
    {"HomeWithFolders", "D:", "Quilno\\23", false, ""},
};

class ClassicLayout : public ::testing::TestWithParam<ClassicCase> {};

}  // namespace

TEST_P(ClassicLayout, PutsEverythingInOneFolderUnderTheRoot) {
    const ClassicCase& c = GetParam();
    // classicLayout takes only the drive and reads the home name from installState, so it has to
    // be set first.
    installState.homeName = c.home;

    EXPECT_EQ(classicLayout(c.drive), c.accepted);

    const InstallState& s = installState;
    EXPECT_EQ(s.targetFolder, c.folder);
    // When the drive is accepted, the system, common and local folders are all the target plus a
    // backslash; when it is refused, all three are empty.
    std::string folder = c.accepted ? std::string(c.folder) + "\\" : "";
    EXPECT_EQ(s.systemFolder, folder);
    EXPECT_EQ(s.commonFolder, folder);
    EXPECT_EQ(s.localFolder, folder);
}
INSTANTIATE_TEST_SUITE_P(Drives, ClassicLayout, ::testing::ValuesIn(kClassicCases),
                         [](const auto& info) { return std::string(info.param.name); });

// This creates a real D:\Quilno folder. In the classic layout the machine folder equals the other
// three, and nothing is relocated even for an update.
TEST(FinishClassic, OnDriveDAllFourFoldersAreOneCreatedFolder) {
    installState.homeName = "Quilno";
    installState.updateType = true;
    ASSERT_TRUE(classicLayout("D:"));

    ASSERT_TRUE(finishLayout());

    const InstallState& s = installState;
    EXPECT_EQ(s.systemFolder, "D:\\Quilno\\");
    EXPECT_EQ(s.commonFolder, "D:\\Quilno\\");
    EXPECT_EQ(s.machineFolder, "D:\\Quilno\\");
    EXPECT_EQ(s.localFolder, "D:\\Quilno\\");
    EXPECT_EQ(s.homeName, "Quilno");
    EXPECT_FALSE(s.relocatedCommon);
    EXPECT_TRUE(testenv::exists("D:\\Quilno"));
}

TEST(FinishClassic, WithoutALayoutNothingIsCreated) {
    // the start values: a relative folder text
    EXPECT_FALSE(finishLayout());
    // A failed finish leaves the machine folder at its start value.
    EXPECT_EQ(installState.machineFolder, "\\quilno\\");
}

// ---- Final modern folders ------------------------------------------------------------------

namespace {

struct Machine {
    std::string root;  // the test's folder
    std::string programFiles, publicFolder, appData;
};

// Program files, public and application-data folders inside the test's own folder, so that
// finishLayout can create the installation's folders there.
Machine scratchMachine() {
    // Everything is placed below this test's scratch folder, so finishLayout can create folders
    // without touching the real ones.
    Machine m;
    m.root = testenv::scratch();
    m.programFiles = m.root + "pf64";
    m.publicFolder = m.root + "public";
    m.appData = m.root + "user\\AppData\\Roaming";
    testenv::makeFolder(m.programFiles);
    testenv::makeFolder(m.publicFolder);
    testenv::makeFolder(m.appData);
    testenv::setEnv("ProgramW6432", m.programFiles.c_str());
    testenv::setEnv("ProgramFiles(x86)", (m.root + "pf32").c_str());
    testenv::setEnv("PUBLIC", m.publicFolder.c_str());
    testenv::setEnv("APPDATA", m.appData.c_str());
    // modernPaths and a 64-bit variant make modernLayout place targets below pf64.
    installState.modernPaths = true;
    installState.x64Variant = true;
    return m;
}

}  // namespace

// The whole typed name, backslash included, becomes the home name. With no relocation the machine
// folder equals the common folder, and all three folders exist on disk afterwards.
TEST(FinishModern, VersionFolderBecomesTheHomeNameEverywhere) {
    Machine m = scratchMachine();
    ASSERT_TRUE(modernLayout("Quilno\\23.0", TargetName::typed));

    ASSERT_TRUE(finishLayout());

    const InstallState& s = installState;
    EXPECT_EQ(s.homeName, "Quilno\\23.0");
    EXPECT_EQ(s.systemFolder, m.programFiles + "\\Quilno\\23.0\\");
    EXPECT_EQ(s.commonFolder, m.publicFolder + "\\Quilno\\23.0\\");
    EXPECT_EQ(s.machineFolder, s.commonFolder);
    EXPECT_EQ(s.localFolder, m.appData + "\\Quilno\\23.0\\");
    EXPECT_FALSE(s.relocatedCommon);
    EXPECT_TRUE(testenv::exists(s.systemFolder));
    EXPECT_TRUE(testenv::exists(s.commonFolder));
    EXPECT_TRUE(testenv::exists(s.localFolder));
}

// The home name loses the " (32b)" suffix, and the previous folder comes from the scratch
// ProgramFiles(x86) value rather than the fixed fallback.
TEST(FinishModern, MovedInstallationKeepsTheNewTarget) {
    Machine m = scratchMachine();
    ASSERT_TRUE(modernLayout("Quilno (32b)", TargetName::updateEntry));

    ASSERT_TRUE(finishLayout());

    EXPECT_EQ(installState.homeName, "Quilno");
    EXPECT_EQ(installState.systemFolder, m.programFiles + "\\Quilno\\");
    EXPECT_EQ(installState.previousSystemFolder, m.root + "pf32\\Quilno");
}

namespace {

struct StorageCase {
    const char* name;
    bool update;
    // The text of the machine folder's quilno.ini. @PUBLIC@ marks are replaced by the scratch
    // public folder before the file is written.
    std::string ini;       // content of the machine folder's quilno.ini; "" for none
    std::string common;    // expected common folder; "" for the machine folder
    bool relocated;
};

// For an update, STORAGE00 moves the common folder and gets a trailing backslash, so N: becomes
// N:\. A value naming the machine folder in other letter case keeps its own spelling but is not a
// relocation. Empty, missing, relative or overlong values, and any value seen during a new
// installation, leave the machine folder in place.
const StorageCase kStorageCases[] = {
    {"UncWithoutBackslash", true, "[PATH]\r\nSTORAGE00=\\\\server\\share\\Quilno\r\n", "\\\\server\\share\\Quilno\\", true},
    {"BareDrive", true, "[PATH]\r\nSTORAGE00=N:\r\n", "N:\\", true},
    {"OtherFolder", true, "[PATH]\r\nSTORAGE00=D:\\Data\\Quilno\\\r\n", "D:\\Data\\Quilno\\", true},
    {"SameFolderOtherCase", true, "[PATH]\r\nSTORAGE00=@PUBLIC@\\QUILNO\r\n", "@PUBLIC@\\QUILNO\\", false},
    {"Empty", true, "[PATH]\r\nSTORAGE00=\r\n", "", false},
    {"NoKey", true, "[PATH]\r\nWORKMODENEW=1\r\n", "", false},
    {"NoFile", true, "", "", false},
    {"Relative", true, "[PATH]\r\nSTORAGE00=Data\\Quilno\r\n", "", false},
    {"Overlong", true, "[PATH]\r\nSTORAGE00=D:\\" + std::string(1100, 'd') + "\r\n", "", false},
    {"NewInstallationIgnoresIt", false, "[PATH]\r\nSTORAGE00=D:\\Data\\Quilno\r\n", "", false},
};

class FinishStorage : public ::testing::TestWithParam<StorageCase> {};

// Each search starts from the beginning again, so `by` must not contain `mark`; otherwise the loop
// never ends.
std::string replaced(std::string text, const std::string& mark, const std::string& by) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), by);
    return text;
}

}  // namespace

TEST_P(FinishStorage, UpdateTakesTheCommonFolderFromTheSettings) {
    const StorageCase& c = GetParam();
    Machine m = scratchMachine();
    std::string machine = m.publicFolder + "\\Quilno\\";
    // The settings file is written before both layout calls, so finishLayout can read it.
    if (!c.ini.empty())
        testenv::writeFile(settings::applicationFileIn(machine), replaced(c.ini, "@PUBLIC@", m.publicFolder));
    // Only when this is true is STORAGE00 consulted; NewInstallationIgnoresIt shows the false
    // case.
    installState.updateType = c.update;
    ASSERT_TRUE(modernLayout("Quilno", TargetName::typed));

    ASSERT_TRUE(finishLayout());

    const InstallState& s = installState;
    EXPECT_EQ(s.machineFolder, machine);
    // An empty common column in the table stands for the machine folder.
    EXPECT_EQ(s.commonFolder, c.common.empty() ? machine : replaced(c.common, "@PUBLIC@", m.publicFolder));
    EXPECT_EQ(s.relocatedCommon, c.relocated);
    EXPECT_EQ(s.localFolder, m.appData + "\\Quilno\\");
}
INSTANTIATE_TEST_SUITE_P(Values, FinishStorage, ::testing::ValuesIn(kStorageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An explicit choice moves the common folder to the choice plus a backslash. The machine folder
// stays under PUBLIC.
TEST(FinishModern, CommonFolderPlacedElsewhere) {
    Machine m = scratchMachine();
    installState.commonElsewhere = true;
    installState.commonFolderChoice = "N:\\shared\\Quilno";
    ASSERT_TRUE(modernLayout("Quilno", TargetName::typed));

    ASSERT_TRUE(finishLayout());

    EXPECT_EQ(installState.commonFolder, "N:\\shared\\Quilno\\");
    EXPECT_EQ(installState.machineFolder, m.publicFolder + "\\Quilno\\");
    EXPECT_TRUE(installState.relocatedCommon);
}

// An empty choice is not used, so the common folder stays under PUBLIC and nothing counts as
// relocated.
TEST(FinishModern, UnusableChoiceKeepsTheCommonFolder) {
    Machine m = scratchMachine();
    installState.commonElsewhere = true;
    installState.commonFolderChoice = "";
    ASSERT_TRUE(modernLayout("Quilno", TargetName::typed));

    ASSERT_TRUE(finishLayout());

    EXPECT_EQ(installState.commonFolder, m.publicFolder + "\\Quilno\\");
    EXPECT_FALSE(installState.relocatedCommon);
}

TEST(FinishModern, TargetOutsideProgramFilesIsRefusedWithoutCreatingAnything) {
    Machine m = scratchMachine();
    ASSERT_TRUE(modernLayout("Quilno", TargetName::typed));
    // Overwritten after a successful layout, so only finishLayout's own check can refuse the
    // target.
    installState.targetFolder = m.root + "elsewhere\\Quilno";

    EXPECT_FALSE(finishLayout());

    // Both checks show the refusal comes before any folder is created: neither the target's parent
    // nor the public data folder exists.
    EXPECT_FALSE(testenv::exists(m.root + "elsewhere"));
    EXPECT_FALSE(testenv::exists(m.publicFolder + "\\Quilno"));
}

TEST(FinishModern, RefusedNameLeavesNothingToFinish) {
    Machine m = scratchMachine();
    // The refused name leaves the target empty, so finishLayout has nothing to finish and creates
    // no folder named Windows under PUBLIC.
    EXPECT_FALSE(modernLayout("..\\..\\Windows", TargetName::typed));
    EXPECT_FALSE(finishLayout());
    EXPECT_FALSE(testenv::exists(m.publicFolder + "\\Windows"));
}

// ---- Update-source labels and their layout --------------------------------------------------

namespace {

struct ListedCase {
    const char* name;
    std::string label;
    bool accepted;
    bool is64;
    const char* target;
    const char* common;
    const char* local;
};

// The classic label spells the home folder QUILNO, yet the expected target is D:\Quilno. Trailing
// blanks after a modern name are trimmed, and a label with no name or a bad drive is refused.
const ListedCase kListedCases[] = {
    {"Classic", "<classic> D:\\QUILNO", true, false, "D:\\Quilno", "D:\\Quilno\\", "D:\\Quilno\\"},
    {"Modern64", "<program 64b> Quilno", true, true, "C:\\Program Files\\Quilno",
     "C:\\users\\Public\\Quilno\\", "C:\\users\\me\\AppData\\Roaming\\Quilno\\"},
    {"Modern32TrailingBlanks", "<program 32b> Quilno\\23.0   ", true, false, "C:\\Program Files (x86)\\Quilno\\23.0",
     "C:\\users\\Public\\Quilno\\23.0\\", "C:\\users\\me\\AppData\\Roaming\\Quilno\\23.0\\"},
    {"ModernWithoutName", "<program 64b> ", false, true, "", "", ""},
    {"ClassicWithoutDrive", "<classic>", false, false, "", "", ""},
    {"ClassicBadDrive", "<classic> ?:\\QUILNO", false, false, "", "", ""},
};

class ListedLayout : public ::testing::TestWithParam<ListedCase> {};

}  // namespace

TEST_P(ListedLayout, GivesTheFoldersOfTheListedInstallation) {
    const ListedCase& c = GetParam();
    standardEnvironment();
    installState.x64Variant = !c.is64;  // the listed variant counts, not the package's

    EXPECT_EQ(listedLayout(c.label), c.accepted);

    const InstallState& s = installState;
    EXPECT_EQ(s.targetFolder, c.target);
    EXPECT_EQ(s.systemFolder, c.accepted ? std::string(c.target) + "\\" : "");
    EXPECT_EQ(s.commonFolder, c.common);
    EXPECT_EQ(s.localFolder, c.local);
    if (c.accepted) {
        // A classic label is checked through its home name, a modern one through its recorded
        // bitness.
        if (isClassicSourceLabel(c.label))
            EXPECT_EQ(s.homeName, "Quilno");
        else
            EXPECT_EQ(s.listedIs64, c.is64);
    }
}
INSTANTIATE_TEST_SUITE_P(Labels, ListedLayout, ::testing::ValuesIn(kListedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Labels, ClassicDriveLabelsParseBack) {
    // The drive is upper-cased, any backslash is dropped, and the result is padded as "  [ D: ] ".
    // A cut-off label parses back to "".
    EXPECT_EQ(classicDriveLabel("d:"), "  [ D: ] ");
    EXPECT_EQ(classicDriveLabel("C:\\"), "  [ C: ] ");
    EXPECT_EQ(driveOfClassicDriveLabel(classicDriveLabel("d:")), "D:");
    EXPECT_EQ(driveOfClassicDriveLabel("  ["), "");
}

TEST(Labels, UpdateSourceLabelsParseBack) {
    // Classic labels upper-case both the drive and the home name. Modern labels give the bitness
    // in angle brackets before the name, and a cut-off "<program" yields no name.
    EXPECT_EQ(classicSourceLabel("d:", "Quilno"), "<classic> D:\\QUILNO");
    EXPECT_TRUE(isClassicSourceLabel(classicSourceLabel("d:", "Quilno")));
    EXPECT_EQ(driveOfClassicSourceLabel(classicSourceLabel("d:", "Quilno")), "D:");

    EXPECT_EQ(modernSourceLabel("Quilno\\23.0", true), "<program 64b> Quilno\\23.0");
    EXPECT_EQ(modernSourceLabel("Quilno", false), "<program 32b> Quilno");
    EXPECT_FALSE(isClassicSourceLabel(modernSourceLabel("Quilno", true)));
    EXPECT_TRUE(modernSourceLabelIs64(modernSourceLabel("Quilno", true)));
    EXPECT_FALSE(modernSourceLabelIs64(modernSourceLabel("Quilno", false)));
    EXPECT_EQ(nameOfModernSourceLabel(modernSourceLabel("Quilno\\23.0", false)), "Quilno\\23.0");
    EXPECT_EQ(nameOfModernSourceLabel("<program"), "");
}

TEST(Labels, RegisteredInstallationsOfTheOtherVariantAreMarked) {
    installState.x64Variant = true;
    // The suffix is added only when the registration's bitness differs from the package variant,
    // and it names the registration's bitness.
    EXPECT_EQ(registeredModernLabel("Quilno", true), "Quilno");
    EXPECT_EQ(registeredModernLabel("Quilno", false), "Quilno (32b)");
    installState.x64Variant = false;
    EXPECT_EQ(registeredModernLabel("Quilno\\23.0", false), "Quilno\\23.0");
    EXPECT_EQ(registeredModernLabel("Quilno\\23.0", true), "Quilno\\23.0 (64b)");
}

TEST(Labels, SuggestedNamesFollowThePackageVersion) {
    using Names = std::vector<std::string>;
    // A trailing blank is ignored. "24.15" keeps one decimal digit as 24.1, and the four digits
    // "2300 " read as 23.0. The five names always come in the same order.
    EXPECT_EQ(suggestedFolderNames("23.0 "),
              (Names{"Quilno", "Quilno 23", "Quilno 23.0", "Quilno\\23", "Quilno\\23.0"}));
    EXPECT_EQ(suggestedFolderNames("24.15"),
              (Names{"Quilno", "Quilno 24", "Quilno 24.1", "Quilno\\24", "Quilno\\24.1"}));
    EXPECT_EQ(suggestedFolderNames("2300 "),
              (Names{"Quilno", "Quilno 23", "Quilno 23.0", "Quilno\\23", "Quilno\\23.0"}));
}

// ---- Collection folder -----------------------------------------------------------------------

namespace {

struct CollectCase {
    const char* name;
    std::string temp;
    std::string folder;
};

// "\_collect\quilno" is appended to TMP without doubling a backslash. An unset or relative TMP
// falls back to C:\. Adding the 16 appended characters to 3+240=243 gives 259, which is accepted;
// one more character gives 260 and falls back.
const CollectCase kCollectCases[] = {
    {"FromTmp", "C:\\users\\me\\Temp", "C:\\users\\me\\Temp\\_collect\\quilno"},
    {"TmpWithBackslash", "D:\\Temp\\", "D:\\Temp\\_collect\\quilno"},
    {"TmpUnset", "", "C:\\_collect\\quilno"},
    {"TmpRelative", "Temp", "C:\\_collect\\quilno"},
    {"TmpTooLongForTheFolder", "C:\\" + std::string(241, 't'), "C:\\_collect\\quilno"},
    {"LongestTmp", "C:\\" + std::string(240, 't'), "C:\\" + std::string(240, 't') + "\\_collect\\quilno"},
};

class CollectFolder : public ::testing::TestWithParam<CollectCase> {};

}  // namespace

TEST_P(CollectFolder, LiesBelowTmpOrOnDriveC) {
    // The collection folder is built from installState's temp folder, not read from the
    // environment.
    installState.tempFolder = GetParam().temp;
    resolveCollectFolder();
    EXPECT_EQ(installState.collectFolder, GetParam().folder);
}
INSTANTIATE_TEST_SUITE_P(Values, CollectFolder, ::testing::ValuesIn(kCollectCases),
                         [](const auto& info) { return std::string(info.param.name); });
