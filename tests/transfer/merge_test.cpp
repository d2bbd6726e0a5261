// The merges of a new factory file into the user's installed one on an update: plotter
// definitions, library lists, the measurement-system file and the cutting-plan settings.
// The user's own entries survive whole and in order, damaged files give a readable result or
// stay untouched, the backup is there before anything is written and stays, and a write that
// fails half-way leaves the installed file as it was and says so by its result.
#include "transfer/merge.h"

#include "base/state.h"
#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Appends `end` after every line, the last one included, so a non-empty result always ends in a
// line end and an empty list gives an empty string. For example {"a", "b"} with "\r" gives
// "a\rb\r". The CR LF default is the form every merged file is expected to have.
std::string joined(const Lines& lines, const std::string& end = "\r\n") {
    std::string out;
    for (const std::string& line : lines) out += line + end;
    return out;
}

// The files of one folder with their content.
std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA data;
    // The pattern is the folder plus "*", so `folder` must end in a backslash. A folder that does
    // not exist gives an empty map rather than a failure. Keys come out sorted, so comparing with
    // an expected map does not depend on the order the system lists files in.
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        // Directory entries, "." and ".." among them, are skipped, so only real files take part in
        // the comparisons.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files[data.cFileName] = testenv::readFile(folder + data.cFileName);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return files;
}

// The names come from the map's keys and so are in byte order, which the expected vectors must
// follow. For example "DATACPR.DAT" comes before "DATACPR.bk0" because 'D' sorts before 'b'.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& [name, content] : filesIn(folder)) names.push_back(name);
    return names;
}

// Only the year is taken from the caller. Month, day and hour are fixed, so two stamps compare by
// year alone. The SYSTEMTIME is read as UTC.
void setStamp(const std::string& path, WORD year) {
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = 3;
    st.wDay = 4;
    st.wHour = 12;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs. Read and write sharing let this
    // succeed while other handles are open.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    // A fatal assertion here only leaves setStamp. The calling test goes on and fails later, on
    // the contents it finds.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Only the last-write time is set; the creation and access times are left as they are.
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

// The package's file and the installed one of the same name, with different time stamps.
struct Pair {
    // `folder` is the installed folder with its trailing backslash, in the form filesIn and
    // namesIn expect.
    std::string source, target, folder;
};

Pair makePair(const std::string& name, const std::string& fresh, const std::string& installed) {
    // The package file goes under "pkg" and the installed one under "inst" of the same scratch
    // folder, with the same file name in both.
    std::string dir = testenv::scratch();
    Pair p{dir + "pkg\\" + name, dir + "inst\\" + name, dir + "inst\\"};
    testenv::writeFile(p.source, fresh);
    testenv::writeFile(p.target, installed);
    // The package file is made newer (2023) than the installed one (2019), which is the case in
    // which the merges do work. Tests that want equal stamps re-stamp the target afterwards.
    setStamp(p.source, 2023);
    setStamp(p.target, 2019);
    return p;
}

// The prefix followed by `count` times the character.
std::string padded(const char* prefix, size_t count, char c) {
    // For example padded("Gap=", 3, '5') gives "Gap=555".
    return std::string(prefix).append(count, c);
}

// A fixed run of bytes of every value, line ends and brackets included.
std::string junk(size_t size) {
    std::string out;
    // A fixed seed makes every run produce the same bytes, so a failure on junk input can be
    // reproduced.
    unsigned state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Each step keeps bits 16 to 23 of the state as one byte, so values 0 to 255 all occur,
        // CR, LF, '[' and ']' included.
        out.push_back(static_cast<char>((state >> 16) & 0xFF));
    }
    return out;
}

// ---- Plotter definitions --------------------------------------------------------------------

const Lines kNewPlotters = {"#01 Plotter definitions 23.0", "#05 end of header", "",
                            "[HP7475]", "Pen=1", "Speed=20",
                            "[Roland]", "Pen=3",
                            "[Zund]",   "Knife=1"};
// The installed header differs from the new file's header (another version line, plus a "#02"
// line), so the cases can tell which header survives. The expected results keep the installed one.
const Lines kOwnHeader = {"#01 Plotter definitions 12.3", "#02 user settings", "#05 end of header"};
const Lines kOldHp = {"[HP7475]", "Pen=1", "Speed=10"};
const Lines kOldRoland = {"[Roland]", "Pen=2"};
const Lines kMine = {"[Mine]", "Port=COM2", "Width=914"};
// The user's section as the merged file should show it: the same lines, with braces in place of
// the square brackets.
const Lines kMineOff = {"{Mine}", "Port=COM2", "Width=914"};
const Lines kNewHp = {"[HP7475]", "Pen=1", "Speed=20"};
const Lines kNewRoland = {"[Roland]", "Pen=3"};
const Lines kNewZund = {"[Zund]", "Knife=1"};

// Concatenates the parts in the order given, so each case reads as its sections listed top to
// bottom.
Lines cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// `installed` is written as the user's file. `expected` is the exact merged content, always joined
// with CR LF.
struct PlotterCase {
    const char* name;
    Lines installed;
    Lines expected;
};
// gtest uses this to print a parameter in failure messages, so a failing case shows by its name
// instead of as raw bytes.
void PrintTo(const PlotterCase& c, std::ostream* os) { *os << c.name; }


// Each expected result is the installed header, or the new one if there is none, then a line of
// one space. The sections follow in the installed file's order, factory ones with their new
// content and the others switched off. Factory sections the installed file lacks are appended at
// the end. For example UserSectionInMiddle (own header, HP, Mine, Roland) becomes own header, " ",
// new HP, {Mine}, new Roland, and then the Zund section.
const PlotterCase kPlotterCases[] = {
    {"UserSectionAtStart", cat({kOwnHeader, kMine, kOldHp, kOldRoland}),
     cat({kOwnHeader, {" "}, kMineOff, kNewHp, kNewRoland, kNewZund})},
    {"UserSectionInMiddle", cat({kOwnHeader, kOldHp, kMine, kOldRoland}),
     cat({kOwnHeader, {" "}, kNewHp, kMineOff, kNewRoland, kNewZund})},
    // The user's section follows the factory section it followed; the new Zund comes after.
    {"UserSectionAtEnd", cat({kOwnHeader, kOldHp, kOldRoland, kMine}),
     cat({kOwnHeader, {" "}, kNewHp, kNewRoland, kMineOff, kNewZund})},
    {"TwoUserSectionsKeepTheirOrder",
     cat({kOwnHeader, {"[B-own]", "b=1"}, kOldHp, {"[A-own]", "a=1", "a=2"}}),
     cat({kOwnHeader, {" ", "{B-own}", "b=1"}, kNewHp, {"{A-own}", "a=1", "a=2"}, kNewRoland,
          kNewZund})},
    {"SwitchedOffSectionKeptWithItsLines",
     cat({kOwnHeader, kOldHp, {"{Old}", "Pen=9", "Speed=1"}, kOldRoland}),
     cat({kOwnHeader, {" "}, kNewHp, {"{Old}", "Pen=9", "Speed=1"}, kNewRoland, kNewZund})},
    // A factory plotter the new version dropped is the user's now: kept, switched off.
    {"DroppedFactorySectionKept", cat({kOwnHeader, kOldHp, {"[Calcomp]", "Pen=4"}, kOldRoland}),
     cat({kOwnHeader, {" "}, kNewHp, {"{Calcomp}", "Pen=4"}, kNewRoland, kNewZund})},
    {"NoHeaderTakesTheNewHeader", cat({kOldHp, kMine}),
     cat({{"#01 Plotter definitions 23.0", "#05 end of header", " "}, kNewHp, kMineOff,
          kNewRoland, kNewZund})},
    {"NoHeaderEndLine", cat({{"#01 old", "#02 own"}, kOldHp, kMine, kOldRoland}),
     cat({{"#01 old", "#02 own", " "}, kNewHp, kMineOff, kNewRoland, kNewZund})},
    {"LinesLongerThan128Characters",
     cat({kOwnHeader, kOldHp, {"[Mine]", padded("Text=", 300, 'x')}}),
     cat({kOwnHeader, {" "}, kNewHp, {"{Mine}", padded("Text=", 300, 'x')}, kNewRoland,
          kNewZund})},
};

class PlotterMerge : public ::testing::TestWithParam<PlotterCase> {};

// Checks the result code, the merged content, and that the folder then holds exactly the merged
// file plus the backup of the untouched installed content.
TEST_P(PlotterMerge, FactorySectionsFromTheNewFileUserSectionsKeptWhole) {
    const PlotterCase& c = GetParam();
    std::string installed = joined(c.installed);
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    EXPECT_EQ(mergePlotterFile(p.source, p.target), kMergeDone);
    EXPECT_EQ(testenv::readFile(p.target), joined(c.expected));
    // The backup takes the target's name with its extension replaced by "bk0": PLOTTER.PLT gives
    // PLOTTER.bk0.
    std::map<std::string, std::string> expected = {{"PLOTTER.PLT", joined(c.expected)},
                                                   {"PLOTTER.bk0", installed}};
    EXPECT_EQ(filesIn(p.folder), expected);
}

// The case name becomes the test's name suffix, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlotterMerge, ::testing::ValuesIn(kPlotterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Line ends of every kind give the same merge: a CR-only file is not one long line.
class PlotterLineEnds : public ::testing::TestWithParam<const char*> {};

TEST_P(PlotterLineEnds, SameResultForEveryLineEnd) {
    // The same line end is used for both input files, but the expected result below is always CR
    // LF. The merge therefore has to split on any of the three and write CR LF.
    std::string installed = joined(cat({kOwnHeader, kOldHp, kMine, kOldRoland}), GetParam());
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters, GetParam()), installed);
    // The result code is not checked here; only the content and the backup are.
    mergePlotterFile(p.source, p.target);
    EXPECT_EQ(testenv::readFile(p.target),
              joined(cat({kOwnHeader, {" "}, kNewHp, kMineOff, kNewRoland, kNewZund})));
    // The backup must hold the installed bytes unchanged, original line ends included.
    EXPECT_EQ(testenv::readFile(p.folder + "PLOTTER.bk0"), installed);
}

// The three raw line-end strings are not valid test names, so each is mapped to a readable one.
INSTANTIATE_TEST_SUITE_P(Ends, PlotterLineEnds, ::testing::Values("\r\n", "\n", "\r"),
                         [](const auto& info) {
                             std::string e = info.param;
                             return e == "\r\n" ? std::string("CrLf")
                                                : e == "\n" ? std::string("LfOnly")
                                                            : std::string("CrOnly");
                         });

// A "$USER" line in the installed file means no merge. The folder must hold only the original
// file, with no backup and no working copy.
TEST(PlotterFile, UserMarkLeavesTheFileExactlyAsItWas) {
    std::string installed = joined(cat({kOwnHeader, {"$USER"}, kOldHp, kMine}));
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    mergePlotterFile(p.source, p.target);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"PLOTTER.PLT", installed}}));
}

// Every section of the installed file stands in the new one, so the new file replaces it;
// the user's own lines inside those sections (a port, a speed) are then only in the backup.
TEST(PlotterFile, AllSectionsMatchingGivesTheNewFileAndKeepsTheBackup) {
    // Both installed sections (HP7475 and Roland) are in the new file, so the new file is taken as
    // it is: its own header, no space line, and the PORT and SPEED lines gone.
    std::string installed =
        joined(cat({kOwnHeader, {"[HP7475]", "PORT=COM7", "Pen=1", "SPEED=10"}, kOldRoland}));
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    // kMergeDone is expected even though the new file simply replaces the installed one.
    EXPECT_EQ(mergePlotterFile(p.source, p.target), kMergeDone);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{
                                     {"PLOTTER.PLT", joined(kNewPlotters)},
                                     {"PLOTTER.bk0", installed}}));
}

// An empty installed file still gets a backup, and that backup is empty.
TEST(PlotterFile, EmptyInstalledFileGivesTheNewFile) {
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), "");
    EXPECT_EQ(mergePlotterFile(p.source, p.target), kMergeDone);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{
                                     {"PLOTTER.PLT", joined(kNewPlotters)}, {"PLOTTER.bk0", ""}}));
}

// Equal stamps (both 2023) mean no merge: no backup, nothing written.
TEST(PlotterFile, SameTimeStampDoesNothing) {
    std::string installed = joined(cat({kOwnHeader, kMine}));
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    setStamp(p.target, 2023);
    mergePlotterFile(p.source, p.target);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"PLOTTER.PLT", installed}}));
}

// 3000 junk bytes hold stray CRs, LFs and brackets. The merge must still write the new factory
// sections and leave no broken line ends.
TEST(PlotterFile, BinaryJunkGivesAReadableFileWithTheNewSections) {
    std::string installed = junk(3000);
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    mergePlotterFile(p.source, p.target);
    std::string merged = testenv::readFile(p.target);
    // Finding the sections joined with CR LF also shows they were written with CR LF.
    EXPECT_NE(merged.find(joined(kNewHp)), std::string::npos);
    EXPECT_NE(merged.find(joined(kNewRoland)), std::string::npos);
    // Every line ends in CR LF; no lone CR or LF is left inside a line.
    for (size_t i = 0; i < merged.size(); ++i) {
        // Every CR must be followed directly by LF, and every LF must directly follow a CR.
        if (merged[i] == '\r') {
            ASSERT_EQ(merged[i + 1], '\n') << "at " << i;
        }
        if (merged[i] == '\n') {
            ASSERT_EQ(merged[i - 1], '\r') << "at " << i;
        }
    }
    // Even for junk input the backup holds the exact bytes that were installed.
    EXPECT_EQ(testenv::readFile(p.folder + "PLOTTER.bk0"), installed);
}

TEST(PlotterFile, Utf16InstalledFileStaysAsItWas) {
    // The explicit length of 22 is needed because the literal holds zero bytes, at which a plain
    // C-string constructor would stop. The expected outcome is no change and no backup.
    std::string installed("\xFF\xFE#\0" "0\0" "5\0\r\0\n\0[\0M\0]\0\r\0\n\0", 22);
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    mergePlotterFile(p.source, p.target);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"PLOTTER.PLT", installed}}));
}

// A read-only installed file is still merged, so the attribute does not block the write path.
TEST(PlotterFile, ReadOnlyInstalledFileIsMerged) {
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters),
                      joined(cat({kOwnHeader, kOldHp, kMine})));
    SetFileAttributesA(p.target.c_str(), FILE_ATTRIBUTE_READONLY);
    mergePlotterFile(p.source, p.target);
    EXPECT_EQ(testenv::readFile(p.target),
              joined(cat({kOwnHeader, {" "}, kNewHp, kMineOff, kNewRoland, kNewZund})));
}

// ---- Failed writes: the installed file stays whole, the backup is already there ------------

struct FaultCase {
    // The name of the platform call the fault is injected into.
    const char* name;
    const char* api;
    // Text that picks which file the fault hits, as the cases use it: ".$$$" for the working copy,
    // ".bk0" for the backup.
    const char* subject;
    int after;  // calls let through before the fault
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }


// The merged file is written beside the target and moved into its place.
const FaultCase kPlotterFaults[] = {
    {"DiskFullHalfWay", "WriteFile", ".$$$", 3},
    {"DiskFullAtOnce", "WriteFile", ".$$$", 0},
    {"ReplaceRefused", "MoveFileExA", ".$$$", 0},
};

// All three plotter faults hit the working copy ".$$$". DiskFullHalfWay lets 3 WriteFile calls
// succeed first, so part of the file is already on disk. DiskFullAtOnce fails the first write.
// ReplaceRefused lets the whole write succeed and fails the move into the target's place.
class PlotterWriteFault : public ::testing::TestWithParam<FaultCase> {};

// The expected folder holds the installed file and its backup with the same content, and no
// ".$$$". So the backup exists before writing starts, and a failed working copy is gone
// afterwards.
TEST_P(PlotterWriteFault, InstalledFileUntouchedBackupKept) {
    const FaultCase& f = GetParam();
    std::string installed = joined(cat({kOwnHeader, kOldHp, kMine, kOldRoland}));
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    plat::injectFault(f.api, ERROR_DISK_FULL, f.subject, -1, f.after);
    EXPECT_EQ(mergePlotterFile(p.source, p.target), kMergeNotWritten);
    // The merge must leave the injected error as the last error, so a caller can report why
    // nothing was written.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // At least one hit shows the fault was reached, so kMergeNotWritten really comes from that
    // fault.
    EXPECT_GE(plat::faultHits(f.api), 1);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{
                                     {"PLOTTER.PLT", installed}, {"PLOTTER.bk0", installed}}));
}

INSTANTIATE_TEST_SUITE_P(Faults, PlotterWriteFault, ::testing::ValuesIn(kPlotterFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The installed file holds only factory sections, so the merge takes the path that copies the new
// file whole. The copy is what fails here.
TEST(PlotterFile, FailedCopyOfTheNewFileKeepsInstalledFileAndBackup) {
    std::string installed = joined(cat({kOwnHeader, kOldHp, kOldRoland}));
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, ".$$$");
    EXPECT_EQ(mergePlotterFile(p.source, p.target), kMergeNotWritten);
    // Exactly one hit: the merge does not retry the copy after it fails.
    EXPECT_EQ(plat::faultHits("CopyFileA"), 1);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{
                                     {"PLOTTER.PLT", installed}, {"PLOTTER.bk0", installed}}));
}

// The backup copy fails, so nothing may be written. The folder holds only the untouched installed
// file, with no backup and no working copy.
TEST(PlotterFile, NoBackupNoWrite) {
    std::string installed = joined(cat({kOwnHeader, kOldHp, kMine}));
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, ".bk0");
    EXPECT_EQ(mergePlotterFile(p.source, p.target), kMergeNotWritten);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"PLOTTER.PLT", installed}}));
}

// Another program holds the installed file without sharing it: nothing can be read, so
// nothing is merged, and that is no success.
TEST(PlotterFile, InstalledFileThatCannotBeOpenedIsNotWritten) {
    std::string installed = joined(cat({kOwnHeader, kOldHp, kMine}));
    Pair p = makePair("PLOTTER.PLT", joined(kNewPlotters), installed);
    // A share mode of 0 denies every other open of the file, reading included, for as long as
    // `held` is open.
    HANDLE held = CreateFileA(p.target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    MergeResult result = mergePlotterFile(p.source, p.target);
    // The handle is closed before the checks, because filesIn has to read the file.
    CloseHandle(held);
    EXPECT_EQ(result, kMergeNotWritten);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"PLOTTER.PLT", installed}}));
}

// ---- Library lists --------------------------------------------------------------------------

const Lines kNewList = {"#1", "factory1", "factory2", "#2", "NameA", "NameB",
                        "#3", "PathA",    "PathB",    "#4", "tail"};
// The new lists have numbered headers "#1" to "#4". The second one ends at section 3, to show
// where the user's paths go when no header follows.
const Lines kNewListEndingWith3 = {"#1", "factory1", "#2", "NameA", "#3", "PathA"};

struct ListCase {
    const char* name;
    Lines fresh;
    std::string installed;
    // 0 means merged. 1 and 2 come from the cases as seen. 1 is for an installed list that is
    // missing, unreadable as numbers or UTF-16, or too large. 2 is for a faulty new list or a
    // write that fails. -1 is tested separately.
    int result;
    Lines expected;  // empty: the installed file stays as it was, and no backup is made
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }


// Each of its sections has a line the factory lists lack: mine1 and mine2, MyName, MyPath, and
// "old" in #4.
const std::string kOwnList =
    joined({"#1", "mine1", "mine2", "#2", "NameA", "MyName", "#3", "PathA", "MyPath", "#4", "old"});

// Section 1 is taken whole from the installed file. Sections 2 and 3 keep the new entries and add
// the user's missing ones after them. Section 4 comes from the new file, so the user's "old" goes.
// In SectionsZeroAndMinusOne, #2 gains MyName but the user has no #3, so #3 gets a " " line: three
// names (NameA, NameB, MyName) and three paths. Names differing only in case count as present, and
// the new spelling stays.
const ListCase kListCases[] = {
    {"OwnSection1KeptAndOwnPairsAdded", kNewList, kOwnList, 0,
     {"#1", "mine1", "mine2", "#2", "NameA", "NameB", "MyName", "#3", "PathA", "PathB", "MyPath",
      "#4", "tail"}},
    // Without a header after section 3 the user's paths go at the end, level with the names.
    {"NewListEndingWithSection3", kNewListEndingWith3, kOwnList, 0,
     {"#1", "mine1", "mine2", "#2", "NameA", "MyName", "#3", "PathA", "MyPath"}},
    {"NameInOtherCaseCountsAsPresent", kNewList,
     joined({"#1", "mine1", "#2", "namea", "#3", "patha"}), 0,
     {"#1", "mine1", "#2", "NameA", "NameB", "#3", "PathA", "PathB", "#4", "tail"}},
    {"CrOnlyLineEnds", kNewList, joined({"#1", "mine1", "#2", "MyName", "#3", "MyPath"}, "\r"), 0,
     {"#1", "mine1", "#2", "NameA", "NameB", "MyName", "#3", "PathA", "PathB", "MyPath", "#4",
      "tail"}},
    {"LineLongerThan256Characters", kNewList, joined({"#1", std::string(400, 'L')}), 0,
     {"#1", std::string(400, 'L'), "#2", "NameA", "NameB", "#3", "PathA", "PathB", "#4", "tail"}},
    // Without a section 1 of the user's, the factory one stays.
    {"EmptyInstalledFile", kNewList, "", 0, kNewList},
    {"SectionsZeroAndMinusOnePassedOver", kNewList,
     joined({"#0", "skip", "#1", "mine1", "#-1", "skip too", "#2", "MyName"}), 0,
     {"#1", "mine1", "#2", "NameA", "NameB", "MyName", "#3", "PathA", "PathB", " ", "#4",
      "tail"}},
    {"InstalledSectionNumberNotANumber", kNewList, joined({"#1", "mine1", "#ab", "x"}), 1, {}},
    {"NewSectionNumberNotANumber", {"#1", "f", "#x2", "y"}, kOwnList, 2, {}},
    {"NewListWithoutSection1", {"#2", "NameA", "#3", "PathA"}, kOwnList, 2, {}},
    {"NewListWithoutSection3", {"#1", "f", "#2", "NameA"}, kOwnList, 2, {}},
    {"EmptyNewList", {}, kOwnList, 2, {}},
    {"Utf16InstalledFile", kNewList, std::string("\xFF\xFE#\0" "1\0\r\0\n\0m\0", 12), 1, {}},
    {"BinaryJunkWithHeaders", kNewList, std::string("#1\r\n\x01\x02\xff\x00\x7f\r\n", 11),
     0,
     {"#1", std::string("\x01\x02\xff\x00\x7f", 5), "#2", "NameA", "NameB", "#3", "PathA",
      "PathB", "#4", "tail"}},
};

class LibraryMerge : public ::testing::TestWithParam<ListCase> {};

// A case with an empty `expected` expects the folder to hold only the untouched installed list.
// Otherwise it expects the merged list plus a backup of the installed bytes.
TEST_P(LibraryMerge, ResultAndFiles) {
    const ListCase& c = GetParam();
    Pair p = makePair("BASIC.GRL", joined(c.fresh), c.installed);
    EXPECT_EQ(mergeLibraryList(p.source, p.target), c.result);
    // The backup replaces the list's extension with "bk0", as for the plotter file.
    std::map<std::string, std::string> expected = {{"BASIC.GRL", c.installed}};
    if (!c.expected.empty())
        expected = {{"BASIC.GRL", joined(c.expected)}, {"BASIC.bk0", c.installed}};
    EXPECT_EQ(filesIn(p.folder), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryMerge, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The ".GRV" lists are merged by the same call. With equal stamps it returns -1 and writes
// nothing, not even a backup.
TEST(LibraryList, SameTimeStampGivesMinusOneAndWritesNothing) {
    Pair p = makePair("BASIC.GRV", joined(kNewList), kOwnList);
    setStamp(p.target, 2023);
    EXPECT_EQ(mergeLibraryList(p.source, p.target), -1);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"BASIC.GRV", kOwnList}}));
}

TEST(LibraryList, MissingFileGivesOne) {
    Pair p = makePair("BASIC.GRL", joined(kNewList), kOwnList);
    // A path that does not exist, on either side, gives 1. The check below shows that nothing was
    // created beside the list in that case.
    EXPECT_EQ(mergeLibraryList(p.source + "x", p.target), 1);
    EXPECT_EQ(mergeLibraryList(p.source, p.target + "x"), 1);
    EXPECT_EQ(namesIn(p.folder), (std::vector<std::string>{"BASIC.GRL"}));
}

TEST(LibraryList, TargetThatCannotBeReplacedGivesTwoAndStaysAsItWas) {
    Pair p = makePair("BASIC.GRL", joined(kNewList), kOwnList);
    // Another program holds the list open (reading, not sharing deletion).
    HANDLE held = CreateFileA(p.target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    // The handle shares reading and writing but not deletion, so the list can be read and backed
    // up but not replaced.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Result 2 with the backup already made: the backup comes before the attempt to replace the
    // list.
    EXPECT_EQ(mergeLibraryList(p.source, p.target), 2);
    CloseHandle(held);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"BASIC.GRL", kOwnList},
                                                                     {"BASIC.bk0", kOwnList}}));
}

TEST(LibraryList, NewListThatCannotBeReadGivesTwo) {
    Pair p = makePair("BASIC.GRL", joined(kNewList), kOwnList);
    // The fault hits only opens of the package's copy of the list. The new list cannot be read,
    // while the installed list stays readable.
    plat::injectFault("CreateFileA", ERROR_SHARING_VIOLATION, "pkg\\BASIC.GRL");
    EXPECT_EQ(mergeLibraryList(p.source, p.target), 2);
    EXPECT_EQ(testenv::readFile(p.target), kOwnList);
}

TEST(LibraryList, DiskFullHalfWayLeavesTheListAndItsBackup) {
    Pair p = makePair("BASIC.GRL", joined(kNewList), kOwnList);
    // Four writes to the working copy succeed before the disk is full, so the merge fails with
    // part of the file written.
    plat::injectFault("WriteFile", ERROR_DISK_FULL, ".$$$", -1, 4);
    EXPECT_EQ(mergeLibraryList(p.source, p.target), 2);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"BASIC.GRL", kOwnList},
                                                                     {"BASIC.bk0", kOwnList}}));
}

// A read-only list is merged with result 0. The installed section 1 is kept and the rest comes
// from the new list.
TEST(LibraryList, ReadOnlyListIsMerged) {
    Pair p = makePair("BASIC.GRL", joined(kNewList), joined({"#1", "mine1"}));
    SetFileAttributesA(p.target.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(mergeLibraryList(p.source, p.target), 0);
    EXPECT_EQ(testenv::readFile(p.target),
              joined({"#1", "mine1", "#2", "NameA", "NameB", "#3", "PathA", "PathB", "#4",
                      "tail"}));
}

TEST(LibraryList, FileTooLargeToMergeGivesOne) {
    // One line of just over 17 MiB (17 * 1024 * 1024 'h's) after "#1". It is refused with 1,
    // before any backup is made.
    std::string huge = padded("#1\r\n", 17 * 1024 * 1024, 'h').append("\r\n");
    Pair p = makePair("BASIC.GRL", joined(kNewList), huge);
    EXPECT_EQ(mergeLibraryList(p.source, p.target), 1);
    EXPECT_EQ(namesIn(p.folder), (std::vector<std::string>{"BASIC.GRL"}));
}

// ---- Measurement-system file --------------------------------------------------------------

const Lines kNewKon = {"QUILNO measurement system",
                       "kt&pa_hDamen 2023",
                       "version 23.0",
                       "local",
                       "C:\\QUILNO\\kt&pa_h\\mas\\",
                       "C:\\QUILNO\\kt&pa_h\\prog\\",
                       "C:\\QUILNO\\kt&pa_h\\st\\",
                       "C:\\QUILNO\\kt&pa_h\\interfac\\",
                       "C:\\QUILNO\\kt&pa_h\\xwert\\",
                       "C:\\QUILNO\\kt&pa_h\\mask\\",
                       "C:\\QUILNO\\kt&pa_h\\swert\\",
                       "new line 12",
                       "new line 13"};

const Lines kNetworkKon = {"QUILNO measurement system",
                           "kt&pa_mDamen 2012",
                           "version 12.3",
                           "#network",
                           "N:\\QUILNO\\kt&pa_m\\mas\\",
                           "N:\\QUILNO\\kt&pa_m\\prog\\",
                           "N:\\QUILNO\\kt&pa_m\\st\\",
                           "N:\\QUILNO\\kt&pa_m\\interfac\\",
                           "\\\\srv\\data\\QUILNO\\kt&pa_m\\xwert\\",
                           "N:\\QUILNO\\kt&pa_m\\mask\\",
                           "N:\\QUILNO\\kt&pa_m\\swert\\",
                           "old line 12"};

// The merge of the two above for an installation named `home`.
Lines mergedKon(const std::string& home) {
    return {"QUILNO measurement system",
            "kt&pa_hDamen 2023",
            "version 23.0",
            "#network",
            "N:\\" + home + "\\kt&pa_h\\mas\\",
            "N:\\" + home + "\\kt&pa_h\\prog\\",
            "N:\\" + home + "\\kt&pa_h\\st\\",
            "N:\\" + home + "\\kt&pa_h\\interfac\\",
            "\\\\srv\\data\\" + home + "\\kt&pa_h\\xwert\\",
            "N:\\" + home + "\\kt&pa_h\\mask\\",
            "N:\\" + home + "\\kt&pa_h\\swert\\",
            "new line 12",
            "new line 13"};
}
// The result expected when the installation's home name matches the folder name in both files.
const Lines kMergedKon = mergedKon("QUILNO");

// `number` counts from 1, as line numbers do. For example, replaced(kNetworkKon, 4, "local") swaps
// the "#network" line.
Lines replaced(Lines lines, size_t number, const std::string& text) {
    lines[number - 1] = text;
    return lines;
}

struct KonCase {
    const char* name;
    const char* home;
    Lines fresh;
    std::string installed;
    Lines expected;  // empty: the installed file stays as it was, and no backup is made
};
void PrintTo(const KonCase& c, std::ostream* os) { *os << c.name; }


const KonCase kKonCases[] = {
    {"NetworkDriveKeptWithTheNewSystemName", "QUILNO", kNewKon, joined(kNetworkKon), kMergedKon},
    {"HomeNameOfTheInstallation", "QuilnoE", kNewKon, joined(kNetworkKon), mergedKon("QuilnoE")},
    {"CrOnlyLineEnds", "QUILNO", kNewKon, joined(kNetworkKon, "\r"), kMergedKon},
    // Lines 7 to 11 missing from the installed file name no drive: the new file's lines.
    {"FewerThanElevenLines", "QUILNO", kNewKon,
     joined(Lines(kNetworkKon.begin(), kNetworkKon.begin() + 6)),
     {kMergedKon[0], kMergedKon[1], kMergedKon[2], kMergedKon[3], kMergedKon[4], kMergedKon[5],
      kNewKon[6], kNewKon[7], kNewKon[8], kNewKon[9], kNewKon[10], kNewKon[11], kNewKon[12]}},
    // A line without a backslash names no drive: the new file's line, nothing written before it.
    {"LineWithoutBackslash", "QUILNO", kNewKon,
     joined(replaced(replaced(kNetworkKon, 5, "N:"), 6, "")),
     replaced(replaced(kMergedKon, 5, kNewKon[4]), 6, kNewKon[5])},
    {"IncompleteNetworkName", "QUILNO", kNewKon, joined(replaced(kNetworkKon, 5, "\\\\srv")),
     replaced(kMergedKon, 5, kNewKon[4])},
    {"BinaryJunk", "QUILNO", kNewKon,
     std::string("\x01\xff\r\n\x00\r\n\x80\x81\r\n#\x00\xff\r\n\xfe\xfd\\\x01\r\n", 22),
     {kNewKon[0], kNewKon[1], kNewKon[2], std::string("#\x00\xff", 3),
      "\xfe\xfd\\QUILNO\\kt&pa_h\\mas\\", kNewKon[5], kNewKon[6], kNewKon[7], kNewKon[8],
      kNewKon[9], kNewKon[10], kNewKon[11], kNewKon[12]}},
    {"LineLongerThan128Characters", "QUILNO", kNewKon,
     joined(replaced(kNetworkKon, 4, padded("#", 200, 'n'))),
     replaced(kMergedKon, 4, padded("#", 200, 'n'))},
    // Not set up for another drive: the new file replaces the installed one.
    {"LocalFileReplaced", "QUILNO", kNewKon, joined(replaced(kNetworkKon, 4, "local")), kNewKon},
    {"ShortInstalledFileReplaced", "QUILNO", kNewKon, joined({"a", "b"}), kNewKon},
    {"EmptyInstalledFileReplaced", "QUILNO", kNewKon, "", kNewKon},
    {"NewFileWithFewerThanFourLines", "QUILNO", {"a", "kt&pa_h", "c"}, joined(kNetworkKon), {}},
    {"NewFileWithoutSystemName", "QUILNO", replaced(kNewKon, 2, ""), joined(kNetworkKon), {}},
};

class MeasurementMerge : public ::testing::TestWithParam<KonCase> {};

TEST_P(MeasurementMerge, ResultAndFiles) {
    const KonCase& c = GetParam();
    // The merge reads the home name from installState, so each case sets it before merging.
    installState.homeName = c.home;
    Pair p = makePair("quilno_s.kon", joined(c.fresh), c.installed);
    // The result code is not checked here; the fault tests below check it.
    mergeMeasurementSystems(p.source, p.target);
    std::map<std::string, std::string> expected = {{"quilno_s.kon", c.installed}};
    if (!c.expected.empty())
        expected = {{"quilno_s.kon", joined(c.expected)}, {"quilno_s.bk0", c.installed}};
    EXPECT_EQ(filesIn(p.folder), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeasurementMerge, ::testing::ValuesIn(kKonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two lists of one library merged in one update, in either order: each keeps its own
// copy of what the user had. A list without its namesake keeps the usual backup name.
struct NamesakeCase {
    // The base name shared by both lists is "Lib". The GRL list always backs up to "Lib.bk0", in
    // either order. The GRV list uses "Lib.GRV.bk0" when its GRL namesake is installed, and
    // "Lib.bk0" when it stands alone.
    const char* name;
    std::vector<std::string> merged;  // the lists merged, in this order
    std::vector<std::string> present; // the lists installed
    std::map<std::string, std::string> backups;  // backup name -> the list it holds
};
void PrintTo(const NamesakeCase& c, std::ostream* os) { *os << c.name; }

const NamesakeCase kNamesakeCases[] = {
    {"ListThenPictures", {"Lib.GRL", "Lib.GRV"}, {"Lib.GRL", "Lib.GRV"},
     {{"Lib.bk0", "Lib.GRL"}, {"Lib.GRV.bk0", "Lib.GRV"}}},
    {"PicturesThenList", {"Lib.GRV", "Lib.GRL"}, {"Lib.GRL", "Lib.GRV"},
     {{"Lib.bk0", "Lib.GRL"}, {"Lib.GRV.bk0", "Lib.GRV"}}},
    {"PicturesAlone", {"Lib.GRV"}, {"Lib.GRV"}, {{"Lib.bk0", "Lib.GRV"}}},
    {"ListAlone", {"Lib.GRL"}, {"Lib.GRL"}, {{"Lib.bk0", "Lib.GRL"}}},
};

class LibraryNamesakes : public ::testing::TestWithParam<NamesakeCase> {};

TEST_P(LibraryNamesakes, EveryMergedListKeepsItsOwnBackup) {
    const NamesakeCase& c = GetParam();
    const std::string dir = testenv::scratch();
    std::map<std::string, std::string> own;
    for (const std::string& name : c.present) {
        // Each installed list gets different section-1 text, so the check below can tell whose
        // content each backup holds.
        own[name] = joined({"#1", "own of " + name, "#2", "Mine", "#3", "MyPath"});
        testenv::writeFile(dir + "pkg\\" + name, joined(kNewList));
        testenv::writeFile(dir + "inst\\" + name, own[name]);
        setStamp(dir + "pkg\\" + name, 2023);
        setStamp(dir + "inst\\" + name, 2019);
    }
    // Both merges must return 0 in the order given, and the second must not overwrite the first
    // one's backup.
    for (const std::string& name : c.merged)
        EXPECT_EQ(mergeLibraryList(dir + "pkg\\" + name, dir + "inst\\" + name), 0) << name;
    for (const auto& [backup, list] : c.backups)
        EXPECT_EQ(testenv::readFile(dir + "inst\\" + backup), own[list]) << backup;
    // Indexing the map adds each name once and sorts them, which gives the exact listing namesIn
    // should return. So no working copy or extra backup may remain.
    std::map<std::string, std::string> names;  // no other file beside the lists and backups
    for (const std::string& name : c.present) names[name];
    for (const auto& [backup, list] : c.backups) names[backup];
    std::vector<std::string> expected;
    for (const auto& [name, unused] : names) expected.push_back(name);
    EXPECT_EQ(namesIn(dir + "inst\\"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryNamesakes, ::testing::ValuesIn(kNamesakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// NetworkDiskFullHalfWay lets 5 writes of the working copy succeed. NetworkReplaceRefused fails
// the move into place. LocalCopyFails works on a "local" file, which is replaced by copying the
// new file, so the copy is where it fails.
const FaultCase kKonFaults[] = {
    {"NetworkDiskFullHalfWay", "WriteFile", ".$$$", 5},
    {"NetworkReplaceRefused", "MoveFileExA", ".$$$", 0},
    {"LocalCopyFails", "CopyFileA", ".$$$", 0},
};

class MeasurementWriteFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(MeasurementWriteFault, InstalledFileUntouchedBackupKept) {
    const FaultCase& f = GetParam();
    std::string installed = std::string(f.name).rfind("Local", 0) == 0
                                ? joined(replaced(kNetworkKon, 4, "local"))
                                : joined(kNetworkKon);
    Pair p = makePair("quilno_s.kon", joined(kNewKon), installed);
    plat::injectFault(f.api, ERROR_DISK_FULL, f.subject, -1, f.after);
    EXPECT_EQ(mergeMeasurementSystems(p.source, p.target), kMergeNotWritten);
    // Here at least one hit is required, and the installed file must be unchanged beside a backup
    // of the same bytes.
    EXPECT_GE(plat::faultHits(f.api), 1);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{
                                     {"quilno_s.kon", installed}, {"quilno_s.bk0", installed}}));
}

INSTANTIATE_TEST_SUITE_P(Faults, MeasurementWriteFault, ::testing::ValuesIn(kKonFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Set up for another drive, a read-only file is merged: the working copy is made after the
// attributes are set to normal.
TEST(MeasurementSystems, ReadOnlyNetworkFileIsMerged) {
    Pair p = makePair("quilno_s.kon", joined(kNewKon), joined(kNetworkKon));
    SetFileAttributesA(p.target.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(mergeMeasurementSystems(p.source, p.target), kMergeDone);
    EXPECT_EQ(testenv::readFile(p.target), joined(kMergedKon));
}

// Not set up for another drive, a read-only file is not replaced.
TEST(MeasurementSystems, ReadOnlyLocalFileStays) {
    std::string local = joined(replaced(kNetworkKon, 4, "local"));
    Pair p = makePair("quilno_s.kon", joined(kNewKon), local);
    SetFileAttributesA(p.target.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(mergeMeasurementSystems(p.source, p.target), kMergeNotWritten);
    EXPECT_EQ(testenv::readFile(p.target), local);
    EXPECT_EQ(GetFileAttributesA(p.target.c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // A read-only file refuses deletion, so the attribute is cleared once the checks are done.
    SetFileAttributesA(p.target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---- Cutting-plan settings ----------------------------------------------------------------

const Lines kNewDatacpr = {"; cutting plan defaults", "[CUT]", "Gap=5", "Margin = 10 ",
                           "!Note=1", "[]", "Orphan=1", "[X", "Bad=1", "[PLAN]", "Mode=fast",
                           "a=", "=nokey"};
// The new settings mix valid lines with ones the merge must drop: a '!' key, an empty section "[]"
// and its key, an unclosed "[X" and its key, an empty value "a=", and a key-less "=nokey". The
// user's file changes Gap to 3 and adds Own and a section of its own.
const Lines kOwnDatacpr = {"[CUT]", "Gap=3", "Own=7", "[MINE]", "Key=1"};

std::string profile(const std::string& file, const char* section, const char* key) {
    // 1024 bytes hold the 600-character Gap value of the long-line case.
    char buffer[1024] = "";
    GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof buffer, file.c_str());
    return buffer;
}

struct DatacprCase {
    const char* name;
    std::string fresh;
    std::string installed;
    // False where the installed file has no such keys, as with an empty file, so their checks are
    // skipped.
    bool ownKeys;  // the installed file has the user's keys CUT/Own=7 and MINE/Key=1
    // The new file's Gap wins over the user's 3. In the long-line case it is all 600 '5's, so a
    // value past 512 characters must not be cut.
    std::string gap = "5";  // CUT/Gap as the new file sets it
};
void PrintTo(const DatacprCase& c, std::ostream* os) { *os << c.name; }

// The line-end cases use the same ends in both files. JunkBetweenTheUsersSections puts a line with
// zero and high bytes between the user's sections, and both sections must still survive.
const DatacprCase kDatacprCases[] = {
    {"CrLf", joined(kNewDatacpr), joined(kOwnDatacpr), true},
    {"LfOnly", joined(kNewDatacpr, "\n"), joined(kOwnDatacpr, "\n"), true},
    {"CrOnly", joined(kNewDatacpr, "\r"), joined(kOwnDatacpr, "\r"), true},
    {"EmptyInstalledFile", joined(kNewDatacpr), "", false},
    {"JunkBetweenTheUsersSections", joined(kNewDatacpr),
     joined({"[CUT]", "Gap=3", "Own=7", std::string("\x01\xff\x00x=\x80", 6), "[MINE]", "Key=1"}),
     true},
    {"LinesLongerThan512Characters", joined({"[CUT]", padded("Gap=", 600, '5'), "Margin=10",
                                             "[PLAN]", "Mode=fast"}),
     joined(kOwnDatacpr), true, std::string(600, '5')},
};

class DatacprMerge : public ::testing::TestWithParam<DatacprCase> {};

TEST_P(DatacprMerge, NewKeysOverwriteOwnKeysSurvive) {
    const DatacprCase& c = GetParam();
    Pair p = makePair("DATACPR.DAT", c.fresh, c.installed);
    EXPECT_EQ(mergeDatacprSettings(p.source, p.target), kMergeDone);
    // Gap comes from the new file even though the installed one sets it, so new keys overwrite the
    // user's value.
    EXPECT_EQ(profile(p.target, "CUT", "Gap"), c.gap);
    EXPECT_EQ(profile(p.target, "CUT", "Margin"), "10");
    EXPECT_EQ(profile(p.target, "PLAN", "Mode"), "fast");
    // "a=" in the new file has no value and must not create the key.
    EXPECT_EQ(profile(p.target, "PLAN", "a"), "<none>");
    if (c.ownKeys) {
        EXPECT_EQ(profile(p.target, "CUT", "Own"), "7");
        EXPECT_EQ(profile(p.target, "MINE", "Key"), "1");
    }
    std::string content = testenv::readFile(p.target);
    // A plain text search, so the dropped names must not appear anywhere in the written file, not
    // even as comments.
    for (const char* absent : {"Orphan", "Bad", "Note", "nokey"})
        EXPECT_EQ(content.find(absent), std::string::npos) << absent;
    // Exactly the settings file and its backup, so no ".$$$" working copy is left behind.
    EXPECT_EQ(namesIn(p.folder), (std::vector<std::string>{"DATACPR.DAT", "DATACPR.bk0"}));
    EXPECT_EQ(testenv::readFile(p.folder + "DATACPR.bk0"), c.installed);
}

INSTANTIATE_TEST_SUITE_P(Cases, DatacprMerge, ::testing::ValuesIn(kDatacprCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DatacprSettings, ProfileWriteFailingHalfWayLeavesTheFile) {
    std::string installed = joined(kOwnDatacpr);
    Pair p = makePair("DATACPR.DAT", joined(kNewDatacpr), installed);
    // The first profile write to the working copy succeeds and the second fails. So the settings
    // go to a copy first, and the installed file is replaced only if every write works.
    plat::injectFault("WritePrivateProfileStringA", ERROR_DISK_FULL, ".$$$", -1, 1);
    EXPECT_EQ(mergeDatacprSettings(p.source, p.target), kMergeNotWritten);
    // Exactly one hit: the merge stops at the first failed write instead of trying the remaining
    // keys.
    EXPECT_EQ(plat::faultHits("WritePrivateProfileStringA"), 1);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{
                                     {"DATACPR.DAT", installed}, {"DATACPR.bk0", installed}}));
}

TEST(DatacprSettings, ReadOnlyFileStaysAsItWas) {
    std::string installed = joined(kOwnDatacpr);
    Pair p = makePair("DATACPR.DAT", joined(kNewDatacpr), installed);
    SetFileAttributesA(p.target.c_str(), FILE_ATTRIBUTE_READONLY);
    // Unlike the plotter file, read-only settings are not written. The result says so, yet the
    // backup below is still made.
    EXPECT_EQ(mergeDatacprSettings(p.source, p.target), kMergeNotWritten);
    EXPECT_EQ(testenv::readFile(p.target), installed);
    EXPECT_EQ(namesIn(p.folder), (std::vector<std::string>{"DATACPR.DAT", "DATACPR.bk0"}));
    SetFileAttributesA(p.target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(DatacprSettings, NewFileWithoutSettingsWritesNothing) {
    std::string installed = joined(kOwnDatacpr);
    Pair p = makePair("DATACPR.DAT", joined({"; only comments", "[]", "x=1", "no setting"}),
                      installed);
    // Comments, an empty section and a line without '=' give no setting. The call still reports
    // kMergeDone, but makes no backup and writes nothing.
    EXPECT_EQ(mergeDatacprSettings(p.source, p.target), kMergeDone);
    EXPECT_EQ(filesIn(p.folder), (std::map<std::string, std::string>{{"DATACPR.DAT", installed}}));
}

TEST(DatacprSettings, MissingFileDoesNothing) {
    Pair p = makePair("DATACPR.DAT", joined(kNewDatacpr), joined(kOwnDatacpr));
    // The installed path does not exist, so no backup or working file may be created in the
    // folder.
    mergeDatacprSettings(p.source, p.target + "x");
    EXPECT_EQ(namesIn(p.folder), (std::vector<std::string>{"DATACPR.DAT"}));
}

}  // namespace
