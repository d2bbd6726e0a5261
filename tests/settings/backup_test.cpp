// Numbered backups: the backup name of a file, generation shifting, the bk9 limit, and that a
// backup stays in the file's folder and never replaces the file itself.
#include "settings/backup.h"

#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>

namespace {

// Every file below a folder with its content, by path relative to the folder.
void collect(const std::string& root, const std::string& relative,
             std::map<std::string, std::string>& files) {
    // Lists every entry of one folder through the Win32 find API; the tests join scratch() and a
    // relative name directly, so root ends in a separator and relative is either empty or ends in
    // a backslash.
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((root + relative + "*").c_str(), &data);
    // A missing or unreadable folder adds nothing, so the map stays as the caller passed it.
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = data.cFileName;
        // The two pseudo-entries must be skipped, or the recursion below would revisit the same
        // folder and its parent without end.
        if (name == "." || name == "..") continue;
        // Subfolders extend the relative path, so nested files get keys such as "Q\\README",
        // matching the paths in the case tables.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collect(root, relative + name + "\\", files);
        else
            files[relative + name] = testenv::readFile(root + relative + name);
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

// A snapshot of the whole folder; comparing two snapshots shows any file created, changed or
// removed in between.
std::map<std::string, std::string> filesBelow(const std::string& root) {
    std::map<std::string, std::string> files;
    collect(root, "", files);
    return files;
}

// ---- One generation: which name the copy gets ----------------------------------------------

struct NameCase {
    const char* name;
    const char* file;    // relative to the test folder
    // An empty string is tested through its first character, so it needs no separate flag.
    const char* backup;  // relative to the test folder; "" for no copy
};

// For example, "x.a.b" is cut at its first full stop to give "x.bk0". In "a.b\\readme" the only
// full stop is in the folder name, so ".bk0" is appended. "data.bk3" yields "data.bk4", while
// "data.bk9" yields no name.
const NameCase kNameCases[] = {
    {"MeasurementSystem", "quilno_s.kon", "quilno_s.bk0"},
    {"Settings", "settings.ini", "settings.bk0"},
    {"NoExtension", "Q\\README", "Q\\README.bk0"},
    {"LongExtensionReplaced", "data.text", "data.bk0"},
    {"FirstFullStopWins", "x.a.b", "x.bk0"},
    {"FullStopTooFarFromTheEnd", "a.b\\readme", "a.b\\readme.bk0"},
    {"FullStopOnlyInFolderName", "a.b\\x", "a.b\\x.bk0"},
    {"FullStopInFolderAndName", "ab.c\\x.y", "ab.c\\x.bk0"},
    {"BackupOfBackup", "data.bk3", "data.bk4"},
    {"BackupUpperCase", "data.BK3", "data.bk4"},
    {"BackupWithMore", "data.bk3x", "data.bk4"},
    {"LastGenerationButOne", "data.bk8", "data.bk9"},
    {"LastGeneration", "data.bk9", ""},
    {"BkWithoutDigit", "data.bkx", "data.bk0"},
    {"EndsInFullStop", "readme.", "readme.bk0"},
};

class BackupName : public ::testing::TestWithParam<NameCase> {};

}  // namespace

TEST_P(BackupName, CopyLandsBesideTheFileAndNothingElseChanges) {
    const NameCase& c = GetParam();
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + c.file, "original");
    // The snapshot is taken after the file is written, so the file itself is part of what must
    // stay unchanged.
    auto before = filesBelow(dir);

    BackupFile(dir + c.file);

    auto after = filesBelow(dir);
    if (*c.backup) {
        EXPECT_EQ(backupNameOf(dir + c.file), dir + c.backup);
        ASSERT_EQ(after.count(c.backup), 1u) << "no " << c.backup;
        EXPECT_EQ(after[c.backup], "original");
        // Removing the expected copy leaves a map that must equal the first snapshot exactly.
        after.erase(c.backup);
    } else {
        EXPECT_EQ(backupNameOf(dir + c.file), "");
    }
    EXPECT_EQ(after, before);  // the file itself untouched, nothing else written
}
// The lambda names each instance after its case's name field, so names must stay unique and be
// valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Files, BackupName, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BackupNameLimits, ShortAndOverlongPathsGetNoCopy) {
    EXPECT_EQ(backupNameOf("C:\\abc"), "");      // 6 characters
    EXPECT_EQ(backupNameOf("C:\\abcd"), "C:\\abcd.bk0");
    // 3 + 253 gives 256 characters; adding ".bk0" makes a 260-character name, which is still
    // accepted, while one more character is refused.
    std::string longest = "C:\\" + std::string(253, 'a');  // 256 + ".bk0" = 260
    EXPECT_EQ(backupNameOf(longest), longest + ".bk0");
    EXPECT_EQ(backupNameOf(longest + "a"), "");
    EXPECT_EQ(backupNameOf("C:\\" + std::string(258, 'a') + ".x"), "");  // 263 characters
}

// Plain BackupFile shifts no generations: bk0 is overwritten and bk1 keeps its old content.
TEST(BackupFile, ReplacesTheOlderBackupOfTheSameGeneration) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "settings.ini", "new");
    testenv::writeFile(dir + "settings.bk0", "old");
    testenv::writeFile(dir + "settings.bk1", "older");

    BackupFile(dir + "settings.ini");

    EXPECT_EQ(testenv::readFile(dir + "settings.bk0"), "new");
    EXPECT_EQ(testenv::readFile(dir + "settings.bk1"), "older");
}

// Neither variant may create a copy, or even an empty file, when the source is missing.
TEST(BackupFile, MissingFileMakesNoBackup) {
    std::string dir = testenv::scratch();
    BackupFile(dir + "settings.ini");
    BackupFileKeep(dir + "settings.ini", 3);
    EXPECT_TRUE(filesBelow(dir).empty());
}

// A caller about to replace a file relies on the answer: only a copy in its place counts.
TEST(BackupFile, TellsWhetherTheCopyIsInPlace) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "form.dat", "current");
    // data.bk9 has no next generation, so asking to back it up must report false.
    testenv::writeFile(dir + "data.bk9", "nine");
    EXPECT_TRUE(BackupFile(dir + "form.dat"));
    EXPECT_TRUE(BackupFileKeep(dir + "form.dat", 3));
    EXPECT_FALSE(BackupFile(dir + "missing.dat"));
    EXPECT_FALSE(BackupFileKeep(dir + "data.bk9", 3));

    // The older generations still move up; the file's own copy is refused.
    std::string newest = dir + "form.bk0";
    // CopyFileA is made to fail with ERROR_DISK_FULL for the copy aimed at form.bk0.
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "\n" + newest);
    EXPECT_FALSE(BackupFileKeep(dir + "form.dat", 3));
    // After the two earlier calls, both bk0 and bk1 hold "current", and bk0 moves up into bk1.
    // Finding "current" in bk1 therefore shows the shift ran before the refused copy.
    EXPECT_EQ(testenv::readFile(dir + "form.bk1"), "current");
}

// A file installed read-only (as from a CD) gets a read-only copy; the next backup must still
// take that copy's place, or the file could never be replaced again after its backup.
TEST(BackupFile, ReplacesAReadOnlyCopyOfAReadOnlyFile) {
    // Makes the platform layer refuse to write over read-only targets; it is switched back off
    // near the end of the test.
    plat::refuseReadOnlyTargets(true);
    std::string dir = testenv::scratch();
    std::string file = dir + "SYMBOLE.SYS";
    testenv::writeFile(file, "first");
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    // This first call leaves "first" in SYMBOLE.bk0.
    ASSERT_TRUE(BackupFileKeep(file, 2));
    // The attribute is cleared only so the test can overwrite the file; it is set again before the
    // second backup.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    testenv::writeFile(file, "second");
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((dir + "SYMBOLE.bk0").c_str(), FILE_ATTRIBUTE_READONLY);

    // With both the file and bk0 read-only, bk0 must move to bk1 and "second" must still land in
    // bk0.
    EXPECT_TRUE(BackupFileKeep(file, 2));
    EXPECT_EQ(testenv::readFile(dir + "SYMBOLE.bk0"), "second");
    EXPECT_EQ(testenv::readFile(dir + "SYMBOLE.bk1"), "first");
    EXPECT_EQ(testenv::readFile(file), "second");
    plat::refuseReadOnlyTargets(false);
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---- Several generations -----------------------------------------------------------------

namespace {

struct KeepCase {
    const char* name;
    const char* file;
    // A minimum below one still yields one copy, as the MinimumBelowOneKeepsOne case shows.
    int minimum;
    std::map<std::string, std::string> existing;  // besides the file ("current")
    std::map<std::string, std::string> expected;  // every file afterwards
};

// In GapIsNotFilled, bk1 is copied up to bk2 but stays in place, because no bk0 existed to take
// its place. In ShiftStopsAtBk9, "nine" is dropped because nothing lies above bk9.
const KeepCase kKeepCases[] = {
    {"ShiftsBk0AndBk1", "form.dat", 3,
     {{"form.bk0", "zero"}, {"form.bk1", "one"}},
     {{"form.dat", "current"}, {"form.bk0", "current"}, {"form.bk1", "zero"}, {"form.bk2", "one"}}},
    {"OldestKeptIsDropped", "form.dat", 3,
     {{"form.bk0", "zero"}, {"form.bk1", "one"}, {"form.bk2", "two"}},
     {{"form.dat", "current"}, {"form.bk0", "current"}, {"form.bk1", "zero"}, {"form.bk2", "one"}}},
    {"GapIsNotFilled", "form.dat", 3,
     {{"form.bk1", "one"}},
     {{"form.dat", "current"}, {"form.bk0", "current"}, {"form.bk2", "one"}, {"form.bk1", "one"}}},
    {"NothingOlder", "form.dat", 3,
     {},
     {{"form.dat", "current"}, {"form.bk0", "current"}}},
    {"MinimumBelowOneKeepsOne", "form.dat", 0,
     {{"form.bk0", "zero"}},
     {{"form.dat", "current"}, {"form.bk0", "current"}}},
    {"BackupOfBackupShiftsAbove", "data.bk3", 3,
     {{"data.bk4", "four"}, {"data.bk5", "five"}},
     {{"data.bk3", "current"}, {"data.bk4", "current"}, {"data.bk5", "four"}, {"data.bk6", "five"}}},
    {"ShiftStopsAtBk9", "data.bk7", 3,
     {{"data.bk8", "eight"}, {"data.bk9", "nine"}},
     {{"data.bk7", "current"}, {"data.bk8", "current"}, {"data.bk9", "eight"}}},
    {"Bk8OnlyReachesBk9", "data.bk8", 3,
     {{"data.bk9", "nine"}},
     {{"data.bk8", "current"}, {"data.bk9", "current"}}},
    {"Bk9IsLeftAlone", "data.bk9", 3,
     {{"data.bk0", "zero"}},
     {{"data.bk9", "current"}, {"data.bk0", "zero"}}},
};

class BackupKeep : public ::testing::TestWithParam<KeepCase> {};

}  // namespace

TEST_P(BackupKeep, ShiftsOlderGenerationsUpFirst) {
    const KeepCase& c = GetParam();
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + c.file, "current");
    for (const auto& [name, content] : c.existing) testenv::writeFile(dir + name, content);

    BackupFileKeep(dir + c.file, c.minimum);

    // The complete folder must equal the expected map, so any stray extra file also fails the
    // case.
    EXPECT_EQ(filesBelow(dir), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Generations, BackupKeep, ::testing::ValuesIn(kKeepCases),
                         [](const auto& info) { return std::string(info.param.name); });
