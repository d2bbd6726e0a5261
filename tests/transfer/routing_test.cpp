// Where package folders and files go in both layouts, how each kind of file is treated on an
// update and on a new installation, and the per-file copy on real files: expansion and its
// failures, the files an update protects or merges, the follow-ups of a copy, the overwrite
// question and a full drive.
#include "transfer/routing.h"

#include "base/installlog.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "settings/backup.h"
#include "support/fixtures.h"
#include "support/pagedriver.h"
#include "support/testenv.h"
#include "transfer/failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

// ---- The places of one test ----------------------------------------------------------------

// A package in <scratch>pkg\Quilno and four distinct target folders, so that every routing
// decision shows in the path.
struct Places {
    // The four target folders end with a backslash so that a relative path can be appended
    // straight on; the package folder has none, because source() adds "\\Quilno\\" itself.
    std::string dir = testenv::scratch();
    std::string package = dir + "pkg";
    std::string system = dir + "sys\\";
    std::string common = dir + "com\\";
    std::string machine = dir + "mch\\";
    std::string local = dir + "loc\\";

    // Writes the shared global installState, so each test that builds a Places starts from these
    // folder, layout and update settings. Fields it does not set, such as commonNoCopy,
    // educationVersion or dataRoot's later changes, are left as they are by this constructor;
    // tests that need them set them after construction.
    explicit Places(bool modern = true, bool update = false) {
        InstallState& s = installState;
        s.packageFolder = package;
        s.sourcePattern = package + "\\Quilno\\*.*";
        s.systemFolder = system;
        s.commonFolder = common;
        s.machineFolder = machine;
        s.localFolder = local;
        // The shared data start out in the common folder; SharedDataFollowTheDataRoot and
        // TargetLongerThanAPathIsLoggedNeverCut point dataRoot elsewhere afterwards.
        s.dataRoot = common;
        s.modernPaths = modern;
        s.updateType = update;
        s.relocationAnswer = -1;
        // Only the four target folders are made here; package files and their folders come through
        // put.
        for (const std::string& f : {system, common, machine, local}) testenv::makeFolder(f);
    }
    // Maps a path below the package's Quilno folder to its full source path, e.g. "Prog\\a.grl"
    // becomes "<scratch>pkg\\Quilno\\Prog\\a.grl".
    std::string source(const std::string& relative) const {
        return package + "\\Quilno\\" + relative;
    }
    // Writes a package file.
    std::string put(const std::string& relative, const std::string& content) const {
        // The full source path is returned so tests can hold the file open, set its time or
        // compare it with a failure entry.
        std::string path = source(relative);
        testenv::writeFile(path, content);
        return path;
    }
};

// Takes the string by value, converts the copy in place with KleGro and returns it; routeFolder,
// routeFile and classifyFile all take this form beside the original path.
std::string upper(std::string text) {
    KleGro(text);
    return text;
}

// Routes, classifies and copies one package file, as the copy loop does.
struct Copied {
    // Filled in by routeFile; stays empty if routing fails.
    std::string target;
    int rc = 0;      // kDiskFull or 0
    int result = 0;  // the run's result afterwards
};

// Runs the three steps in the order the copy loop needs: routing gives the target, classification
// of the converted source decides the flags for the current updateType, and copyPackageFile acts
// on both. A refused route is reported as a test failure but the copy still runs with whatever
// target is left. The run's result starts at 0 and is only changed through the reference handed to
// copyPackageFile.
Copied copyOne(const Places& p, const std::string& relative) {
    Copied c;
    std::string source = p.source(relative);
    std::string up = upper(source);
    EXPECT_TRUE(routeFile(source, up, c.target)) << relative;
    CopyFlags flags = classifyFile(up, installState.updateType);
    c.rc = copyPackageFile(source, up, c.target, flags, c.result);
    return c;
}

// ---- Install log -------------------------------------------------------------------------------

using testenv::closedLog;

// Tests that compare closedLog() with an exact text call this first, so the log holds only the
// lines of that test.
void openLog() { testenv::openScratchLog(); }

// ---- Files -------------------------------------------------------------------------------------

using testenv::szdd;

// Bytes of every value, so that an expansion that is not byte-exact shows.
std::string varied(size_t size) {
    // A linear congruential generator with the fixed seed 4711, so every run writes the same
    // bytes; taking bits 16 to 23 of the state lets every byte value from 0 to 255 appear.
    std::string out;
    unsigned state = 4711;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        out.push_back(static_cast<char>((state >> 16) & 0xFF));
    }
    return out;
}

// Sets only the last-write time, the third argument of SetFileTime, to 10:00 local time on 4 March
// of the given year; the merge tests use 2023 for the package file and 2019 for the installed one
// so the package file is the newer.
void setYear(const std::string& path, int year) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = 3;
    st.wDay = 4;
    st.wHour = 10;
    FILETIME local, utc;
    // The SYSTEMTIME is read as local time and converted to UTC, because SetFileTime expects UTC
    // file times.
    SystemTimeToFileTime(&st, &local);
    LocalFileTimeToFileTime(&local, &utc);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    // ASSERT_NE in a void helper ends only this helper on failure; the calling test goes on, but
    // the failure is recorded.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
}

// The files of a folder (no sub-folders), sorted by name.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        // Skipping directories also drops "." and "..", so an empty folder gives an empty list and
        // tests can compare exact file sets.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// ---- The progress page ---------------------------------------------------------------------------

using ProgressPage = testenv::QuietProgressPage;

// The style the overwrite question box is expected to carry, compared in OverwriteQuestion.
const UINT kQuestionStyle = MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND;

}  // namespace

// ---- Folder routing ------------------------------------------------------------------------------

enum Where { kData, kSystem, kLocal, kMachine };

// One row of the folder table; the two flags decide what the test expects on disk after
// routeFolder returns.
struct FolderCase {
    const char* name;
    bool modern;
    const char* relative;  // below the package's Quilno folder
    Where where;
    bool twinInSystem;  // also created below the system folder
    bool madeFirst;     // the target's whole path is created by the routing
};
// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// Rows differ by a single path part so each routing rule shows on its own: "Hilfen\\Beta" goes to
// the system folder while "Hilfen\\Lib" falls through to the data, and "LMT\\Data" goes to the
// system folder while "LMT" itself is data. The last two rows use the classic layout, where the
// same help and text folders stay with the data.
const FolderCase kFolderCases[] = {
    {"ModuleSubfolderIsData", true, "Module\\Hilfen", kData, false, false},
    {"HelpFolder", true, "Hilfen", kSystem, false, false},
    {"HelpBetaFolder", true, "Hilfen\\Beta", kSystem, false, false},
    {"OtherHelpSubfolderFallsThrough", true, "Hilfen\\Lib", kData, false, false},
    {"SymbolFolder", true, "Symbole", kSystem, false, false},
    {"LanguageSymbolFolder", true, "0440\\Symbole", kSystem, false, false},
    {"CompanionToolSubfolder", true, "LMT\\Data", kSystem, false, true},
    {"CompanionToolFolderItselfIsData", true, "LMT", kData, false, false},
    {"TemporaryFolderIsPerUser", true, "Temp", kLocal, false, true},
    {"TextsAlsoUnderSystem", true, "Texte", kData, true, false},
    {"LpAlsoUnderSystem", true, "LP", kData, true, false},
    {"LanguageFolderAlsoUnderSystem", true, "0490", kData, true, false},
    {"LanguageSubfolderIsData", true, "0490\\Menues", kData, false, false},
    {"LibraryFolder", true, "Prog\\Quilno-Aermel", kData, false, false},
    {"ClassicHelpFolderIsData", false, "Hilfen", kData, false, false},
    {"ClassicTexts", false, "Texte", kData, false, false},
};

class FolderRouting : public ::testing::TestWithParam<FolderCase> {};

// Compares the returned target with the expected base plus the relative path, then checks what was
// created on the way.
TEST_P(FolderRouting, TargetAndFoldersMadeOnTheWay) {
    const FolderCase& c = GetParam();
    Places p(c.modern);
    std::string folder = p.source(c.relative);
    std::string target = routeFolder(folder, upper(folder));
    // Any row that is neither kSystem nor kLocal is expected below the common folder, which Places
    // also sets as dataRoot; kMachine never appears in the folder table.
    const std::string* base = c.where == kSystem  ? &p.system
                              : c.where == kLocal ? &p.local
                                                  : &p.common;
    EXPECT_EQ(target, *base + c.relative);
    // A folder below the system folder must exist only for rows whose routing also makes a twin
    // there, or whose target is in the system folder and is made by the routing. Example: "Texte"
    // routes to the common folder, is not made there, but gets its twin below the system folder.
    EXPECT_EQ(testenv::exists(p.system + c.relative), c.twinInSystem || (c.where == kSystem && c.madeFirst));
    // The target itself exists afterwards only where the routing creates its whole path, as for
    // "LMT\\Data" and "Temp"; for all other rows the folder is left for the copy to make.
    EXPECT_EQ(testenv::exists(target), c.madeFirst);
}

// The name generator turns each row's name into the test's name, so every name in the table must
// be unique and a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Table, FolderRouting, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- File routing -----------------------------------------------------------------------------------

struct FileCase {
    const char* name;
    const char* relative;
    Where where;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The expected base of each package file in the modern layout; the three settings.ini rows in
// different cases show that routing goes by the converted path, and "News23.pdf.txt" shows that
// .pdf counts only at the end of the name.
const FileCase kModernFileCases[] = {
    {"Database", "SQLite\\quilno.db", kData},
    {"DatabaseLibraryStaysWithTheDatabase", "SQLite\\sqlite3.dll", kData},
    {"TopHelpFolder", "Hilfen\\setup.exe", kSystem},
    {"TopHelpFolderText", "Hilfen\\QuilnoFA.ini", kSystem},
    {"ModuleHelpIsData", "Module\\Hilfen\\modulehelp.txt", kData},
    {"DialogSettings", "dialog.ini", kSystem},
    {"SymbolTable", "Symbole\\AAMA.SYS", kSystem},
    {"LanguageSymbolTable", "0440\\Symbole\\symbole.sys", kSystem},
    {"CompressedLibrary", "quilib.dl_", kSystem},
    {"Program", "QuilnoLP.exe", kSystem},
    {"CompressedProgram", "Quilno.ex_", kSystem},
    {"Manual", "Quilno.pdf", kSystem},
    {"LanguageManual", "0440\\Quilno.pdf", kSystem},
    {"MeasurementCodes", "masscode.dat", kSystem},
    {"LanguageSettings", "language.ini", kSystem},
    {"HelpSettings", "QuilnoHelp.ini", kSystem},
    {"Font", "quilno2.fnt", kSystem},
    {"CompanionTool", "LMT\\lumetta.ini", kSystem},
    {"LicenceTerms", "EN_LicenseTerms.rtf", kSystem},
    {"LibraryInProg", "PROG\\X.DLL", kSystem},
    {"LibraryOfMeasurementSystemsIsData", "QUILNO_S\\Y.DLL", kData},
    {"NewsManual", "News\\News23.pdf", kSystem},
    {"NewsText", "News\\news.txt", kData},
    {"PdfNotAtTheEndIsData", "News\\News23.pdf.txt", kData},
    {"MessagesOfTheDay", "mittlung.txt", kLocal},
    {"ServerMessages", "mittlsrv.txt", kLocal},
    {"UserSettingsLowerCase", "settings.ini", kLocal},
    {"UserSettingsMixedCase", "Settings.INI", kLocal},
    {"UserSettingsUpperCase", "SETTINGS.ini", kLocal},
    {"WindowSettings", "settngsb.ini", kLocal},
    {"MachineSettings", "quilno.ini", kMachine},
    {"Digitiser", "digi.dat", kMachine},
    {"LibraryList", "Prog\\Quilno-Aermel.grl", kData},
    {"PlotterFile", "Plotter\\PLOTTER.PLT", kData},
    {"MeasurementSystem", "kt&pa_m\\quilno_s.kon", kData},
};

class ModernFileRouting : public ::testing::TestWithParam<FileCase> {};

// Routing must succeed for every row; the target is then the chosen base plus the unchanged
// relative path, in its original case.
TEST_P(ModernFileRouting, Target) {
    const FileCase& c = GetParam();
    Places p(true);
    std::string source = p.source(c.relative), target;
    ASSERT_TRUE(routeFile(source, upper(source), target));
    const std::string& base = c.where == kSystem    ? p.system
                              : c.where == kLocal   ? p.local
                              : c.where == kMachine ? p.machine
                                                    : p.common;
    EXPECT_EQ(target, base + c.relative);
}

INSTANTIATE_TEST_SUITE_P(Table, ModernFileRouting, ::testing::ValuesIn(kModernFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileRouting, ClassicLayoutPutsEveryFileBelowTheSystemFolder) {
    Places p(false);
    // Places does not create this folder; the test only checks the computed targets.
    installState.systemFolder = p.dir + "QUILNO\\";
    // Files of four different kinds, user settings, a library list, a help program and machine
    // settings, all go to the same folder in the classic layout.
    for (const char* relative : {"settings.ini", "Prog\\a.grl", "Hilfen\\setup.exe", "quilno.ini"}) {
        std::string source = p.source(relative), target;
        ASSERT_TRUE(routeFile(source, upper(source), target));
        EXPECT_EQ(target, p.dir + "QUILNO\\" + relative);
    }
}

// With commonNoCopy set on a new installation, routeFile refuses a data file but still routes a
// program to the system folder; once updateType is set, the same data file is routed again to the
// common folder.
TEST(FileRouting, CommonFilesThatAlreadyExistAreLeftOutOfANewInstallationOnly) {
    Places p(true);
    installState.commonNoCopy = true;
    std::string data = p.source("Prog\\a.grl"), program = p.source("Quilno.ex_"), target;
    EXPECT_FALSE(routeFile(data, upper(data), target));
    EXPECT_TRUE(routeFile(program, upper(program), target));
    EXPECT_EQ(target, p.system + "Quilno.ex_");
    installState.updateType = true;
    EXPECT_TRUE(routeFile(data, upper(data), target));
    EXPECT_EQ(target, p.common + "Prog\\a.grl");
}

// Only dataRoot is changed, to the machine folder; the shared data file follows it, while the
// common folder still exists and is not used.
TEST(FileRouting, SharedDataFollowTheDataRoot) {
    Places p(true);
    installState.dataRoot = p.machine;  // the relocation question was answered No
    std::string source = p.source("Forms\\Series\\f.xwf"), target;
    ASSERT_TRUE(routeFile(source, upper(source), target));
    EXPECT_EQ(target, p.machine + "Forms\\Series\\f.xwf");
}

// ---- Classification ------------------------------------------------------------------------------------

struct ClassCase {
    // One row of the classification table: the expected update flags and the single flag that
    // varies on a new installation.
    const char* name;
    const char* path;
    CopyFlags update;  // overwrite, askBeforeOverwrite, backupFirst, mergeExisting
    bool backupOnNewInstallation;
};
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

// The flag order is overwrite, askBeforeOverwrite, backupFirst, mergeExisting, as the field
// comment above states.
constexpr CopyFlags kPlain{true, false, false, false};
constexpr CopyFlags kKept{false, false, false, false};
constexpr CopyFlags kAsked{false, true, false, false};
constexpr CopyFlags kMerged{false, false, false, true};

// Paths are given already converted, starting with a backslash, and are appended to a fixed
// package path, so no files are needed. Rows named by a rule's exception show the boundary: a
// bitmap in the symbol folder is plain, and DEFAULTCPRX without a dot is plain on an update but
// still backed up on a new installation.
const ClassCase kClassCases[] = {
    {"SymbolTable", "\\SYMBOLE\\AAMA.SYS", kAsked, true},
    {"SymbolPictureIsPlain", "\\SYMBOLE\\SYM001.BMP", kPlain, false},
    {"MachineSettings", "\\QUILNO.INI", kKept, true},
    {"UserSettings", "\\SETTINGS.INI", kKept, false},
    {"WindowSettings", "\\SETTNGSB.INI", kKept, false},
    {"LineTypes", "\\LINTYPES.INI", kKept, true},
    {"MeasurementSystem", "\\KT&PA_M\\QUILNO_S.KON", kMerged, true},
    {"ProgramList", "\\PROG\\P_PRGLST.DAT", kKept, false},
    {"PlotterFile", "\\PLOTTER\\PLOTTER.PLT", kMerged, true},
    {"PlotterQueue", "\\PLOTTER\\PLOTTER.QUE", kMerged, true},
    {"LibraryList", "\\PROG\\QUILNO-AERMEL.GRL", kMerged, false},
    {"LibraryPictureList", "\\PROG\\QUILNO-AERMEL.GRV", kMerged, false},
    {"Material", "\\MATERIAL.DAT", kAsked, true},
    {"MeasurementCodes", "\\MASSCODE.DAT", kAsked, true},
    {"FreeTexts", "\\TEXTE\\TEXT01.FTX", {true, false, true, false}, true},
    {"StyleTexts", "\\TEXTE\\STYLE01.STX", {true, false, true, false}, true},
    {"TableTexts", "\\TEXTE\\TABLE01.TTX", {true, false, true, false}, true},
    {"CuttingPlanSettings", "\\PLOTTER\\DATACPR.INI", {false, false, true, true}, true},
    {"OrderTable", "\\OO000000.DAT", kAsked, false},
    {"AuxiliaryList", "\\A_PRGLST.DAT", kAsked, false},
    {"DefaultCuttingPlan", "\\DEFAULTCPR.INI", {false, true, true, false}, true},
    {"DefaultCuttingPlanWithoutDotOnlyOnNew", "\\DEFAULTCPRX", kPlain, true},
    // Its name contains SETTINGS.INI, whose row comes first.
    {"MeasurementSettings", "\\MASSETTINGS.INI", kKept, false},
    {"Program", "\\QUILNO.EXE", kPlain, false},
    {"LibraryBlock", "\\PROG\\QUILNO-AERMEL\\AERMEL 10.MD_", kPlain, false},
};

class Classification : public ::testing::TestWithParam<ClassCase> {};

// Each path is classified twice, once as an update and once as a new installation, and each flag
// is compared on its own so a failure names the flag.
TEST_P(Classification, FlagsOnUpdateAndOnNewInstallation) {
    const ClassCase& c = GetParam();
    std::string path = std::string("C:\\PKG\\QUILNO") + c.path;
    CopyFlags u = classifyFile(path, true);
    EXPECT_EQ(u.overwrite, c.update.overwrite);
    EXPECT_EQ(u.askBeforeOverwrite, c.update.askBeforeOverwrite);
    EXPECT_EQ(u.backupFirst, c.update.backupFirst);
    EXPECT_EQ(u.mergeExisting, c.update.mergeExisting);
    CopyFlags n = classifyFile(path, false);
    // On a new installation every row in the table expects a plain overwrite with no question and
    // no merge; only the backup differs by kind.
    EXPECT_TRUE(n.overwrite);
    EXPECT_FALSE(n.askBeforeOverwrite);
    EXPECT_EQ(n.backupFirst, c.backupOnNewInstallation);
    EXPECT_FALSE(n.mergeExisting);
}

INSTANTIATE_TEST_SUITE_P(Table, Classification, ::testing::ValuesIn(kClassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Names of expanded files --------------------------------------------------------------------------

TEST(ExpandedNames, ExpandedKindsGetTheirNameOthersKeepTheirs) {
    // Pairs of packed name and expected installed name; nullptr marks a name that must stay as it
    // is.
    const std::pair<const char*, const char*> cases[] = {
        {"Setup.EX_", "Setup.exe"},   {"quilib.dl_", "quilib.dll"}, {"Block.md_", "Block.mdl"},
        {"Pic.Bm_", "Pic.bmp"},       {"Plan.CP_", "Plan.cpr"},     {"Quilno.pd_", "Quilno.pdf"},
        {"Notes.TX_", nullptr},       {"data.DA_", nullptr},        {"_", nullptr},
    };
    // expandedName changes its argument in place and returns whether it did; the name before the
    // extension keeps its case while the expanded extension is always lower case, e.g. "Setup.EX_"
    // becomes "Setup.exe". A .TX_, a .DA_ and a bare "_" keep their names.
    for (const auto& [packed, installed] : cases) {
        std::string name = std::string("C:\\T\\") + packed;
        EXPECT_EQ(expandedName(name), installed != nullptr) << packed;
        EXPECT_EQ(name, std::string("C:\\T\\") + (installed ? installed : packed));
    }
}

// ---- Expansion on real files ------------------------------------------------------------------------------

TEST(Expansion, SetupExpandedByteExactNotesCopiedAsTheyAre) {
    // A 70000-byte program of varied bytes is large enough that any expansion that is not
    // byte-exact shows in the comparison.
    Places p(true);
    openLog();
    std::string program = varied(70000);
    p.put("Setup.EX_", szdd(program));
    std::string notes = szdd("read me\r\n");
    // The notes file is compressed too, but its kind is not expanded, so its packed bytes must
    // arrive unchanged under its packed name in the common folder.
    p.put("Texte\\Notes.TX_", notes);

    Copied setup = copyOne(p, "Setup.EX_");
    EXPECT_EQ(setup.target, p.system + "Setup.exe");
    EXPECT_EQ(testenv::readFile(p.system + "Setup.exe"), program);
    Copied text = copyOne(p, "Texte\\Notes.TX_");
    EXPECT_EQ(text.target, p.common + "Texte\\Notes.TX_");
    EXPECT_EQ(testenv::readFile(text.target), notes);

    // Only Setup.exe may be in the system folder, so neither a packed copy nor any other file is
    // left there beside it.
    EXPECT_EQ(namesIn(p.system), (std::vector<std::string>{"Setup.exe"}));  // nothing beside
    EXPECT_EQ(setup.result + text.result, 0);
    // resetFailureList is not called in this test, and failureCount() is expected to give -1.
    EXPECT_EQ(failureCount(), -1);
    EXPECT_EQ(closedLog(), "");
}

// An update with an installed, hidden Quilno.exe: the expanded program must replace it without any
// question and the hidden attribute must be gone afterwards.
TEST(Expansion, ReplacesAnInstalledProgramWithoutAsking) {
    Places p(true, true);
    p.put("Quilno.ex_", szdd("new program"));
    testenv::writeFile(p.system + "Quilno.exe", "old program");
    SetFileAttributesA((p.system + "Quilno.exe").c_str(), FILE_ATTRIBUTE_HIDDEN);
    copyOne(p, "Quilno.ex_");
    EXPECT_EQ(testenv::readFile(p.system + "Quilno.exe"), "new program");
    EXPECT_EQ(GetFileAttributesA((p.system + "Quilno.exe").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A compressed package file that does not expand must never count as installed: under the LZ
// functions a missing source gives an empty target and a foreign one is copied unchanged.
struct BadSource {
    const char* name;
    int status;  // in the failure list
};
void PrintTo(const BadSource& c, std::ostream* os) { *os << c.name; }

// Every source that cannot be read or expanded ends as kFailureExpandRead; only a target that
// cannot be created gives kFailureExpandWrite. "Missing" writes no source at all.
const BadSource kBadSources[] = {
    {"Missing", kFailureExpandRead},
    {"NotCompressed", kFailureExpandRead},
    {"TruncatedData", kFailureExpandRead},
    {"TruncatedHeader", kFailureExpandRead},
    {"HeldOpenByAnotherProgram", kFailureExpandRead},
    {"TargetCannotBeCreated", kFailureExpandWrite},
};

class ExpansionFailure : public ::testing::TestWithParam<BadSource> {};

// Runs as an update with an installed quicore.dll, so the test can show that a failed expansion
// never touches the installed file.
TEST_P(ExpansionFailure, ListedLoggedAndTheInstalledFileUntouched) {
    const BadSource& c = GetParam();
    const std::string name = c.name;
    Places p(true, true);
    openLog();
    resetFailureList();
    std::string source = p.source("quicore.dl_");
    // A valid compressed image of 5000 varied bytes; "TruncatedData" keeps its first half and
    // "TruncatedHeader" only its first 12 bytes.
    std::string full = szdd(varied(5000));
    if (name == "NotCompressed") p.put("quicore.dl_", "MZ a library that was never compressed");
    if (name == "TruncatedData") p.put("quicore.dl_", full.substr(0, full.size() / 2));
    if (name == "TruncatedHeader") p.put("quicore.dl_", full.substr(0, 12));
    if (name == "HeldOpenByAnotherProgram" || name == "TargetCannotBeCreated")
        p.put("quicore.dl_", full);
    HANDLE held = INVALID_HANDLE_VALUE;
    // A share mode of 0 keeps any other open of the source from succeeding until the handle is
    // closed after the copy.
    if (name == "HeldOpenByAnotherProgram")
        held = CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (name == "TargetCannotBeCreated")
        plat::injectFault("CreateFileA", ERROR_ACCESS_DENIED, "sys\\quicore.dll");
    std::string installed = p.system + "quicore.dll";
    // The installed library is written after the fault is injected, because it is the later copy's
    // target that the fault is aimed at.
    testenv::writeFile(installed, "installed library");

    Copied c1 = copyOne(p, "quicore.dl_");
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    // Both return values stay 0: the failure goes only to the failure list and the log, not to the
    // run's copy result.
    EXPECT_EQ(c1.rc, 0);
    EXPECT_EQ(c1.result, 0);  // listed for the review, not a copy error of the run
    EXPECT_EQ(testenv::readFile(installed), "installed library");
    // Nothing besides the installed library may be left in the system folder, neither a partly
    // expanded file nor a temporary one.
    EXPECT_EQ(namesIn(p.system), (std::vector<std::string>{"quicore.dll"}));
    ASSERT_EQ(failureCount(), 1);
    EXPECT_EQ(failureEntry(0).status, c.status);
    EXPECT_EQ(failureEntry(0).source, source);
    EXPECT_EQ(failureEntry(0).target, installed);
    EXPECT_TRUE(installState.errorsLogged);
    // Exactly one log line, naming the installed target, not the source.
    EXPECT_EQ(closedLog(), "Expand-Fehler Datei:" + installed + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpansionFailure, ::testing::ValuesIn(kBadSources),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder LMT itself is data, but a program inside it goes below the system folder, whose LMT
// folder Places never made; the copy must make it before expanding.
TEST(Expansion, FolderOfTheTargetIsMadeWhenMissing) {
    Places p(true);
    p.put("LMT\\Tool.ex_", szdd("tool"));  // the folder LMT itself goes to the shared data
    Copied c = copyOne(p, "LMT\\Tool.ex_");
    EXPECT_EQ(c.target, p.system + "LMT\\Tool.exe");
    EXPECT_EQ(testenv::readFile(c.target), "tool");
}

TEST(Expansion, DeepTargetIsExpanded) {
    Places p(true);
    // Two 60-character folder names make the target longer than 160 characters, to check that
    // expansion handles a long path.
    std::string deep = "Prog\\" + std::string(60, 'l') + "\\" + std::string(60, 's') + "\\Block.md_";
    p.put(deep, szdd("block"));
    Copied c = copyOne(p, deep);
    EXPECT_GT(c.target.size(), 160u);
    EXPECT_EQ(testenv::readFile(c.target), "block");
}

// A new installation with a source that is not compressed: no target may be created, and exactly
// one failure is listed.
TEST(Expansion, NewTargetOfABadSourceIsNotCreated) {
    Places p(true);
    resetFailureList();
    p.put("Setup.EX_", "plain text, not compressed");
    copyOne(p, "Setup.EX_");
    EXPECT_FALSE(testenv::exists(p.system + "Setup.exe"));
    EXPECT_EQ(failureCount(), 1);
}

// ---- The rules of an update, on real files -------------------------------------------------------------

TEST(UpdateRules, InstalledMachineSettingsKeptSilently) {
    // An update with the user's own machine settings installed: the package copy must be skipped
    // with no result, no backup, no failure, no message box and no log line.
    Places p(true, true);
    openLog();
    resetFailureList();
    p.put("quilno.ini", "[PATH]\r\nfactory=1\r\n");
    testenv::writeFile(p.machine + "quilno.ini", "[PATH]\r\nmine=1\r\n");
    Copied c = copyOne(p, "quilno.ini");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(testenv::readFile(p.machine + "quilno.ini"), "[PATH]\r\nmine=1\r\n");
    EXPECT_EQ(namesIn(p.machine), (std::vector<std::string>{"quilno.ini"}));
    EXPECT_EQ(failureCount(), 0);
    EXPECT_TRUE(plat::messageBoxLog().empty());
    EXPECT_EQ(closedLog(), "");
    EXPECT_FALSE(installState.errorsLogged);
}

// The same files on a new installation: the factory file replaces the user's, and the user's
// content is kept in the backup that backupNameOf names.
TEST(UpdateRules, NewInstallationBacksUpAndReplacesMachineSettings) {
    Places p(true, false);
    p.put("quilno.ini", "[PATH]\r\nfactory=1\r\n");
    testenv::writeFile(p.machine + "quilno.ini", "[PATH]\r\nmine=1\r\n");
    copyOne(p, "quilno.ini");
    EXPECT_EQ(testenv::readFile(p.machine + "quilno.ini"), "[PATH]\r\nfactory=1\r\n");
    std::string backup = backupNameOf(p.machine + "quilno.ini");
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(testenv::readFile(backup), "[PATH]\r\nmine=1\r\n");
}

// The installed file is older and holds a section of the user's own plus different values in a
// factory section.
TEST(UpdateRules, InstalledPlotterFileIsMergedNeverReplaced) {
    Places p(true, true);
    resetFailureList();
    const std::string fresh = "#01 Plotter definitions 23.0\r\n#05 end\r\n[HP7475]\r\nPen=1\r\n";
    const std::string mine = "#01 Plotter definitions 12.3\r\n#05 end\r\n[Mine]\r\nPort=COM2\r\n"
                             "[HP7475]\r\nPen=9\r\n";
    std::string source = p.put("Plotter\\PLOTTER.PLT", fresh);
    std::string installed = p.common + "Plotter\\PLOTTER.PLT";
    testenv::writeFile(installed, mine);
    setYear(source, 2023);
    setYear(installed, 2019);

    Copied c = copyOne(p, "Plotter\\PLOTTER.PLT");
    EXPECT_EQ(c.result, 0);
    std::string merged = testenv::readFile(installed);
    // After the merge the user's section is expected with braces, "{Mine}", while the factory
    // section takes the package's values, so Pen=1 is present and Pen=9 is gone.
    EXPECT_NE(merged.find("{Mine}\r\nPort=COM2"), std::string::npos) << merged;
    EXPECT_NE(merged.find("[HP7475]\r\nPen=1"), std::string::npos) << merged;
    EXPECT_EQ(merged.find("Pen=9"), std::string::npos) << merged;
    // The merge keeps the user's previous file as PLOTTER.bk0 beside it.
    EXPECT_EQ(testenv::readFile(p.common + "Plotter\\PLOTTER.bk0"), mine);
    EXPECT_EQ(failureCount(), 0);
}

// On an update, a merged kind with no installed file is simply copied, with no copy error.
TEST(UpdateRules, MissingPlotterFileIsCopied) {
    Places p(true, true);
    p.put("Plotter\\CUTTER.PLT", "[Cutter]\r\n");
    Copied c = copyOne(p, "Plotter\\CUTTER.PLT");
    EXPECT_EQ(testenv::readFile(p.common + "Plotter\\CUTTER.PLT"), "[Cutter]\r\n");
    EXPECT_EQ(c.result, 0);
}

// A missing merged file is a package file like any other: when it cannot be written the run
// is not done, and nothing cut short is left to be taken for the user's file next time.
struct MissingMergedCase {
    // The injected error and the rc and run result it must give.
    const char* name;
    DWORD error;
    int rc;
    int result;
};

class MissingMergedFileNotWritten : public ::testing::TestWithParam<MissingMergedCase> {};

// The source is over 4000 bytes so a cut copy would differ from the whole file.
TEST_P(MissingMergedFileNotWritten, FailsTheRunAndLeavesNoCutFile) {
    Places p(true, true);
    openLog();
    p.put("Plotter\\CUTTER.PLT", "[Cutter]\r\n" + std::string(4000, 'x'));
    const std::string target = p.common + "Plotter\\CUTTER.PLT";
    // The platform is set with leaveCutTargets(true) before the failing copy, and the test still
    // requires the target to be absent afterwards.
    plat::leaveCutTargets(true);
    plat::injectFault("CopyFileA", GetParam().error, "\n" + target);
    Copied c = copyOne(p, "Plotter\\CUTTER.PLT");
    EXPECT_EQ(c.rc, GetParam().rc);
    EXPECT_EQ(c.result, GetParam().result);
    EXPECT_FALSE(testenv::exists(target));
    EXPECT_NE(closedLog().find(target), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MissingMergedFileNotWritten,
    ::testing::Values(MissingMergedCase{"FullDrive", ERROR_DISK_FULL, kDiskFull, 0},
                      MissingMergedCase{"FolderWriteProtected", ERROR_ACCESS_DENIED, 0, kCopyFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// The installed list has a section number that is no number: it cannot be merged.
struct UnmergeableList {
    // Declared first, because the member initialisers below use p.common and members are
    // initialised in declaration order.
    Places p{true, true};
    std::string fresh = "#1\r\nfactory1\r\n#2\r\nNameA\r\n#3\r\nPathA\r\n";
    // The section "#ab" has no number, so the installed list cannot be merged.
    std::string mine = "#1\r\nmine1\r\n#ab\r\nx\r\n";
    std::string installed = p.common + "Prog\\Basic.GRL";
    std::string beside = besideName(installed);
    // The package list is made newer than the installed one, as in the other merge tests.
    UnmergeableList() {
        std::string source = p.put("Prog\\Basic.GRL", fresh);
        testenv::writeFile(installed, mine);
        setYear(source, 2023);
        setYear(installed, 2019);
    }
};

TEST(UpdateRules, LibraryListThatCannotBeMergedIsStoredBeside) {
    UnmergeableList l;
    openLog();
    resetFailureList();
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    // The expected date is day, month and two-digit year, each two digits wide, e.g. 4 March 2023
    // gives "Basic (04-03-23).GRL".
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", now.wDay, now.wMonth, now.wYear % 100);
    EXPECT_EQ(l.beside, l.p.common + "Prog\\Basic (" + date + ").GRL");

    // The unmergeable update leaves the user's list as it was and puts the factory list beside it,
    // with no failure, no log line and no run error.
    Copied c = copyOne(l.p, "Prog\\Basic.GRL");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(testenv::readFile(l.installed), l.mine);
    EXPECT_EQ(testenv::readFile(l.beside), l.fresh);
    EXPECT_EQ(failureCount(), 0);
    EXPECT_EQ(closedLog(), "");
}

TEST(UpdateRules, LibraryListThatFindsNoPlaceIsACopyError) {
    UnmergeableList l;
    openLog();
    // The copy to the beside name is refused, so the factory list has nowhere to go.
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, l.beside);
    Copied c = copyOne(l.p, "Prog\\Basic.GRL");
    EXPECT_EQ(c.result, kCopyFailed);
    EXPECT_EQ(testenv::readFile(l.installed), l.mine);
    // The error code is right-aligned in six characters: ERROR_ACCESS_DENIED, 5, becomes five
    // spaces and a 5.
    EXPECT_EQ(closedLog(), "Fehler beim Kopieren: " + l.beside + "     5\r\n");
}

TEST(UpdateRules, LibraryListOnAFullDriveStopsTheRun) {
    UnmergeableList l;
    plat::leaveCutTargets(true);
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, l.beside);
    // On a full drive the copy returns kDiskFull, the user's list stays, and no cut list is left
    // beside it.
    EXPECT_EQ(copyOne(l.p, "Prog\\Basic.GRL").rc, kDiskFull);
    EXPECT_EQ(testenv::readFile(l.installed), l.mine);
    EXPECT_FALSE(testenv::exists(l.beside));  // no cut list beside the user's
}

// An installed file the new content cannot be merged into stays as it was, but the new
// factory content is missing: logged and listed for the review like a failed copy, and on a
// full drive the copy stops.
struct UnwrittenMerge {
    // One kind of merged file whose merged result cannot replace the installed file.
    const char* name;
    const char* file;  // below the package's Quilno folder
    const char* fresh;
    const char* mine;
    DWORD error;  // of the refused replacement of the installed file
    int rc;
};
void PrintTo(const UnwrittenMerge& c, std::ostream* os) { *os << c.name; }

// Two plotter rows differ only in the error, so a sharing violation only logs while a full drive
// also stops the copy; the measurement systems and cutting plan settings rows refuse the
// replacement with access denied.
const UnwrittenMerge kUnwrittenMerges[] = {
    {"PlotterFileLocked", "Plotter\\PLOTTER.PLT", "#05\r\n[HP7475]\r\nPen=1\r\n",
     "#05\r\n[HP7475]\r\nPORT=COM7\r\n[Mine]\r\nPen=2\r\n", ERROR_SHARING_VIOLATION, 0},
    {"PlotterFileOnAFullDrive", "Plotter\\PLOTTER.PLT", "#05\r\n[HP7475]\r\nPen=1\r\n",
     "#05\r\n[HP7475]\r\nPORT=COM7\r\n", ERROR_DISK_FULL, kDiskFull},
    {"MeasurementSystems", "kt&pa_m\\quilno_s.kon", "QUILNO\r\nkt&pa_m\r\nv23\r\nlocal\r\n",
     "QUILNO\r\nkt&pa_m\r\nv12\r\nmine\r\n", ERROR_ACCESS_DENIED, 0},
    {"CuttingPlanSettings", "Plotter\\DATACPR.INI", "[CPR]\r\nWIDTH=160\r\n",
     "[CPR]\r\nWIDTH=120\r\nOWN=1\r\n", ERROR_ACCESS_DENIED, 0},
};

class MergeNotWritten : public ::testing::TestWithParam<UnwrittenMerge> {};

TEST_P(MergeNotWritten, IsLoggedAndListedAndTheInstalledFileStays) {
    const UnwrittenMerge& m = GetParam();
    Places p(true, true);
    // Set for every row so the measurement systems row goes through its merge like the others.
    installState.severalMeasurementSystems = true;
    openLog();
    resetFailureList();
    std::string source = p.put(m.file, m.fresh);
    std::string installed = p.common + m.file;
    testenv::writeFile(installed, m.mine);
    setYear(source, 2023);
    setYear(installed, 2019);
    // The fault is aimed at MoveFileExA for paths containing ".$$$", and the struct's error field
    // describes it as refusing the replacement of the installed file.
    plat::injectFault("MoveFileExA", m.error, ".$$$");

    Copied c = copyOne(p, m.file);
    EXPECT_EQ(c.rc, m.rc);
    // The run's result stays 0 in every row; only rc differs, kDiskFull for a full drive.
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(testenv::readFile(installed), m.mine);
    ASSERT_EQ(failureCount(), 1);
    EXPECT_EQ(failureEntry(0).status, kFailureNotMerged);
    EXPECT_EQ(failureEntry(0).target, installed);
    // The single failure is also counted as unwritten.
    EXPECT_EQ(unwrittenFailureCount(), 1);
    char code[8];
    // The code is right-aligned in six characters, e.g. ERROR_SHARING_VIOLATION, 32, gives "
    // 32" and ERROR_DISK_FULL, 112, gives "   112".
    std::snprintf(code, sizeof code, "%6lu", static_cast<unsigned long>(m.error));
    // The literal is split after the escape so that later letters cannot be read as further hex
    // digits of it.
    EXPECT_EQ(closedLog(), "Fehler beim Zusammenf\xFC" "hren: " + installed + code + "\r\n");
    EXPECT_TRUE(installState.errorsLogged);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MergeNotWritten, ::testing::ValuesIn(kUnwrittenMerges),
                         [](const auto& info) { return std::string(info.param.name); });

// A plotter queue is a merged kind; here the copy over the installed queue is refused.
TEST(UpdateRules, WriteProtectedTargetOfAMergedFileIsLogged) {
    Places p(true, true);
    openLog();
    p.put("Plotter\\PLOTTER.QUE", "[QUEUE]\r\n");
    std::string installed = p.common + "Plotter\\PLOTTER.QUE";
    testenv::writeFile(installed, "[QUEUE]\r\nJOBS=3\r\n");
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "\n" + installed);
    Copied c = copyOne(p, "Plotter\\PLOTTER.QUE");
    // The installed queue keeps the user's jobs and the log names the target after the colon with
    // no space.
    EXPECT_EQ(c.result, 0);  // never to be replaced: no copy error of the run
    EXPECT_EQ(testenv::readFile(installed), "[QUEUE]\r\nJOBS=3\r\n");
    EXPECT_EQ(closedLog(),
              "Fehler beim Kopieren (Zieldatei schreibgesch\xFC" "tzt?):" + installed + "\r\n");
}

// A new installation where only setting the attributes of the copied file fails: the file is still
// written.
TEST(UpdateRules, AttributesThatCannotBeSetAreLoggedWithTheError) {
    Places p(true, false);
    openLog();
    p.put("Prog\\a.grl", "block");
    std::string target = p.common + "Prog\\a.grl";
    plat::injectFault("SetFileAttributesA", ERROR_ACCESS_DENIED, target);
    copyOne(p, "Prog\\a.grl");
    // The log line pads the target path with spaces to 60 characters before the six-character
    // error code.
    std::string field = target;
    field.resize(60, ' ');
    EXPECT_EQ(closedLog(), "Fehler beim Attribut setzen:" + field + "     5\r\n");
    EXPECT_EQ(testenv::readFile(target), "block");
}

// ---- The overwrite question ------------------------------------------------------------------------------

// A compressed system data file of a kind that is not expanded is copied under its own name;
// an installed one is offered to the user.
class OverwriteQuestion : public ::testing::TestWithParam<int> {};

// Runs once with each answer; a .da_ file is not of an expanded kind, so it is copied under its
// packed name to the common folder and collides with the installed one.
TEST_P(OverwriteQuestion, TargetAndTextOfThePageAnswerDecides) {
    const int answer = GetParam();
    Places p(true, true);
    ProgressPage page;
    // The scripted answer is what the one message box returns.
    plat::scriptMessageBoxes({answer});
    p.put("material.da_", "new table");
    std::string installed = p.common + "material.da_";
    testenv::writeFile(installed, "my table");

    Copied c = copyOne(p, "material.da_");
    // Exactly one question is asked, with the installed path, a carriage return and the fixed
    // question as its text, owned by the progress window.
    ASSERT_EQ(plat::messageBoxLog().size(), 1u);
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    EXPECT_EQ(box.text, installed + "\rThis file already exists. Overwrite?");
    EXPECT_EQ(box.caption, "QUILNO - Installation");
    EXPECT_EQ(box.style, kQuestionStyle);
    EXPECT_EQ(box.owner, installState.progressWindow);
    EXPECT_EQ(c.result, 0);
    // Yes replaces the table and keeps the user's one in its backup; No leaves the table and adds
    // no file, not even a backup, to the common folder.
    if (answer == IDYES) {
        EXPECT_EQ(testenv::readFile(installed), "new table");
        EXPECT_EQ(testenv::readFile(backupNameOf(installed)), "my table");
    } else {
        EXPECT_EQ(testenv::readFile(installed), "my table");
        EXPECT_EQ(namesIn(p.common), (std::vector<std::string>{"material.da_"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteQuestion, ::testing::Values(IDYES, IDNO));

// Yes agrees to replace the file after its backups: a failed copy of the file, or of its
// backup, leaves the user's file as it was, logged as a failed overwrite and a copy error.
namespace {

// One way a Yes can still fail, either the backup or the copy over the installed file.
struct OverwriteFailure {
    const char* name;
    bool backupFails;  // else the copy over the installed file fails
    DWORD error;
};

const OverwriteFailure kOverwriteFailures[] = {
    {"FileInUse", false, ERROR_SHARING_VIOLATION},
    {"NoBackup", true, ERROR_ACCESS_DENIED},
};

class OverwriteQuestionFailure : public ::testing::TestWithParam<OverwriteFailure> {};

}  // namespace

// Both cases answer Yes and make one copy fail with the given error.
TEST_P(OverwriteQuestionFailure, LeavesTheFileLoggedAndIsACopyError) {
    const OverwriteFailure& f = GetParam();
    Places p(true, true);
    openLog();
    plat::scriptMessageBoxes({IDYES});
    p.put("material.da_", "new table");
    std::string installed = p.common + "material.da_";
    testenv::writeFile(installed, "my table");
    // The fault is aimed at the backup name when backupFails is set, else at the installed file
    // itself.
    plat::injectFault("CopyFileA", f.error, "\n" + (f.backupFails ? backupNameOf(installed) : installed));
    Copied c = copyOne(p, "material.da_");
    EXPECT_EQ(c.result, kCopyFailed);
    EXPECT_EQ(testenv::readFile(installed), "my table");
    // The installed path must be longer than 80 characters, because the log line keeps only its
    // first 80.
    EXPECT_GT(installed.size(), 80u);
    // The literal is split after the escape because the following "b" is a hex digit and would
    // otherwise join it.
    EXPECT_EQ(closedLog(), "Fehler beim \xDC" "berschreiben:" + installed.substr(0, 80) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Copies, OverwriteQuestionFailure, ::testing::ValuesIn(kOverwriteFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Follow-ups ---------------------------------------------------------------------------------------------

TEST(FollowUps, ManualOfABlockSeriesRemovesItsHelpFile) {
    // The manual is copied into a folder whose name starts with QuiPrg_; a help file of the same
    // name in that target folder must be removed, while another help file there and a same-named
    // help file below Prog\\Other are kept.
    Places p(true);
    const std::string folder = "Prog\\QuiPrg_GK_VK_c003_00\\";
    p.put(folder + "Vorderteil.pdf", "%PDF");
    testenv::writeFile(p.common + folder + "Vorderteil.chm", "old help");
    testenv::writeFile(p.common + folder + "Other.chm", "other help");
    p.put("Prog\\Other\\Vorderteil.pdf", "%PDF");
    testenv::writeFile(p.common + "Prog\\Other\\Vorderteil.chm", "unrelated help");

    copyOne(p, folder + "Vorderteil.pdf");
    copyOne(p, "Prog\\Other\\Vorderteil.pdf");
    EXPECT_EQ(namesIn(p.common + folder), (std::vector<std::string>{"Other.chm", "Vorderteil.pdf"}));
    EXPECT_TRUE(testenv::exists(p.common + "Prog\\Other\\Vorderteil.chm"));
}

struct ShortcutCase {
    bool education;
    std::vector<std::string> links;  // link names requested, in order
};

class ShortcutRequests : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(ShortcutRequests, CompanionProgramsAskForTheirLinks) {
    const ShortcutCase& c = GetParam();
    // The same four programs are copied for each case; only the education setting differs.
    Places p(true);
    installState.educationVersion = c.education;
    for (const char* program : {"QuilnoLP.exe", "TeamViewerQUILNO.exe", "LMT\\Lumetta.exe",
                                "Quilno.exe"}) {
        p.put(program, "MZ");
        copyOne(p, program);
    }
    // Copying the same program a second time must not add a second link request.
    copyOne(p, "QuilnoLP.exe");  // the same program again: no second link

    std::vector<std::string> links;
    for (const ShortcutRequest& r : installState.shortcutRequests) {
        links.push_back(r.linkName);
        // The TeamViewer link is asked for in the start menu only, with the path of the installed
        // program; every other link is asked for on the desktop and in the start menu.
        if (r.linkName == "TeamViewerQUILNO.lnk") {
            EXPECT_EQ(r.programPath, p.system + "TeamViewerQUILNO.exe");
            EXPECT_FALSE(r.desktop);
            EXPECT_TRUE(r.startMenu);
        } else {
            EXPECT_TRUE(r.desktop);
            EXPECT_TRUE(r.startMenu);
        }
    }
    // The order of requests must match the order of copies; Quilno.exe asks for no link in either
    // case, and the education version asks only for the TeamViewer link.
    EXPECT_EQ(links, c.links);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, ShortcutRequests,
    ::testing::Values(ShortcutCase{false, {"QuilnoLP.lnk", "TeamViewerQUILNO.lnk", "Lumetta.lnk"}},
                      ShortcutCase{true, {"TeamViewerQUILNO.lnk"}}));

// A classic, new installation with the measurement systems group given the drive "N:".
TEST(FollowUps, MeasurementSystemOfANewInstallationIsSetUpForItsDrive) {
    Places p(false, false);
    installState.groups[kGroupMeasurementSystems] = {true, "N:", false};
    // The seven empty lines put the folder line of the measurement system at a fixed place after
    // the dashed line.
    std::string kon = "QUILNO measurement system\r\nsizes\r\nversion 23\r\n------\r\n"
                      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\\kt&pa_m\\mas\\\r\nend\r\n";
    p.put("kt&pa_m\\quilno_s.kon", kon);
    Copied c = copyOne(p, "kt&pa_m\\quilno_s.kon");
    std::string written = testenv::readFile(c.target);
    // After the copy a "#-----" line is followed by a line starting with the drive in lower case,
    // and the folder line is prefixed with "N:".
    EXPECT_NE(written.find("\r\n#-----\r\nn:\\"), std::string::npos) << written;
    EXPECT_NE(written.find("\r\nN:\\kt&pa_m\\mas\\\r\n"), std::string::npos) << written;
    // The target's last three characters replaced by "bak", e.g. quilno_s.kon beside quilno_s.bak,
    // must exist after the copy.
    EXPECT_TRUE(testenv::exists(c.target.substr(0, c.target.size() - 3) + "bak"));
}

// ---- A full drive, a path too long, a file nobody can read ----------------------------------------------

TEST(FullDrive, RegularCopyStopsTheRunAndListsTheFile) {
    // A plain copy on a full drive returns kDiskFull and lists the file as kFailureDiskFull.
    Places p(true);
    resetFailureList();
    p.put("Prog\\a.grl", "block");
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "a.grl");
    Copied c = copyOne(p, "Prog\\a.grl");
    EXPECT_EQ(c.rc, kDiskFull);
    ASSERT_EQ(failureCount(), 1);
    EXPECT_EQ(failureEntry(0).status, kFailureDiskFull);
}

TEST(FullDrive, ExpansionStopsTheRunListsTheFileAndKeepsTheInstalledOne) {
    Places p(true, true);
    openLog();
    resetFailureList();
    p.put("Quilno.ex_", szdd("new program"));
    testenv::writeFile(p.system + "Quilno.exe", "old program");
    // The fault is on the expansion itself, so the new program never reaches the target.
    plat::injectFault("LZCopy", ERROR_DISK_FULL);
    Copied c = copyOne(p, "Quilno.ex_");
    EXPECT_EQ(c.rc, kDiskFull);
    EXPECT_EQ(testenv::readFile(p.system + "Quilno.exe"), "old program");
    // The old program stays and no partly expanded file is left beside it.
    EXPECT_EQ(namesIn(p.system), (std::vector<std::string>{"Quilno.exe"}));
    ASSERT_EQ(failureCount(), 1);
    EXPECT_EQ(closedLog(), "Expand-Fehler Datei:" + p.system + "Quilno.exe\r\n");
}

TEST(FullDrive, UnchangedCopyStopsTheRunAndLeavesNoCutFile) {
    Places p(true);
    // The content is not compressed, but a .TX_ is copied as it is and not expanded, so the copy
    // goes through the unchanged-copy path.
    p.put("Texte\\Notes.TX_", "notes of some length");
    plat::leaveCutTargets(true);
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "Notes.TX_");
    // On a full drive the unchanged copy stops the run and leaves no cut file in the common
    // folder.
    EXPECT_EQ(copyOne(p, "Texte\\Notes.TX_").rc, kDiskFull);
    EXPECT_FALSE(testenv::exists(p.common + "Texte\\Notes.TX_"));
}

TEST(BadInput, TargetLongerThanAPathIsLoggedNeverCut) {
    Places p(true);
    openLog();
    p.put("Prog\\a.grl", "block");
    // Adding a 240-character folder to the data root makes the target longer than 260 characters.
    installState.dataRoot = p.common + std::string(240, 'd') + "\\";
    Copied c = copyOne(p, "Prog\\a.grl");
    EXPECT_EQ(c.result, kCopyFailed);
    EXPECT_GT(c.target.size(), 260u);
    // The log names the whole target, not cut, with error code 206, ERROR_FILENAME_EXCED_RANGE, in
    // six characters.
    EXPECT_EQ(closedLog(), "Fehler beim Kopieren: " + c.target + "   206\r\n");
    // namesIn ignores folders, so this checks only that no file was written directly into the
    // common folder.
    EXPECT_TRUE(namesIn(p.common).empty());
}

TEST(BadInput, FileThatCannotBeReadIsListedForTheReview) {
    Places p(true);
    resetFailureList();
    std::string source = p.put("Prog\\a.grl", "block");
    // An exclusive open, share mode 0, keeps the copy from reading the source.
    HANDLE held = CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Copied c = copyOne(p, "Prog\\a.grl");
    CloseHandle(held);
    // The unreadable source does not stop the copy; it is only listed, with the source path and a
    // positive status, and no target is created.
    EXPECT_EQ(c.rc, 0);
    ASSERT_EQ(failureCount(), 1);
    EXPECT_EQ(failureEntry(0).source, source);
    EXPECT_GT(failureEntry(0).status, 0);
    EXPECT_FALSE(testenv::exists(p.common + "Prog\\a.grl"));
}
