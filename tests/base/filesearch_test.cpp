// Directory listings, file information, drive readiness and the pattern search.
#include "base/filesearch.h"

#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Collects one listing through the shared search state. kFindFirst with the pattern opens the
// listing, kFindNext with an empty pattern continues it, and the loop ends on the first status
// other than kFound. Entries are keyed by long name, so the map is sorted and a repeated name
// keeps its last entry.
std::map<std::string, ListedEntry> listAll(const std::string& pattern) {
    std::map<std::string, ListedEntry> entries;
    ListedEntry entry;
    for (int status = ftnfns4(kFindFirst, pattern, &entry); status == kFound;
         status = ftnfns4(kFindNext, "", &entry))
        entries[entry.name] = entry;
    return entries;
}

// Sets a file's last-write time from local calendar fields by converting them to UTC first, so the
// stamp that the listing reports back in local time equals the values given here.
void setWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour,
                  WORD minute, WORD second) {
    // SYSTEMTIME orders its fields as year, month, day of week, day and so on.
    // SystemTimeToFileTime ignores the day of week, so 0 is acceptable there.
    SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
    FILETIME localFile, utc;
    SystemTimeToFileTime(&local, &localFile);
    LocalFileTimeToFileTime(&localFile, &utc);
    // SetFileTime needs only FILE_WRITE_ATTRIBUTES; FILE_FLAG_BACKUP_SEMANTICS lets the same call
    // open a folder as well.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A failing ASSERT here returns only from this helper; the calling test carries on and then
    // fails on the stamp it reads.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
}

}  // namespace

TEST(Listing, LongNamesDisplayNamesSizesAndStamps) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "abc.txt", "12345");
    testenv::writeFile(dir + "readme", "");
    testenv::writeFile(dir + "abcdefgh.txt", "");
    testenv::writeFile(dir + "abcdefg.ini", "");
    testenv::writeFile(dir + "Beispiel Datei.txt", "");
    testenv::writeFile(dir + "a.b.c", "");
    testenv::makeFolder(dir + "sub");
    setWriteTime(dir + "abc.txt", 2021, 3, 4, 5, 6, 8);

    auto entries = listAll(dir + "*.*");

    std::set<std::string> names;
    for (const auto& [name, entry] : entries) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "abc.txt", "readme", "abcdefgh.txt",
                                            "abcdefg.ini", "Beispiel Datei.txt", "a.b.c", "sub"}));
    // Display names follow an 8.3 layout in upper case: the base name padded to 8, a dot, and the
    // extension padded to 3. A name containing a space becomes 12 blanks, a name without an
    // extension gets blanks after its padded base, and a.b.c splits at its first dot, keeping .B.C
    // as the extension.
    EXPECT_EQ(entries["abc.txt"].displayName, "ABC     .TXT");
    EXPECT_EQ(entries["readme"].displayName, "README      ");
    EXPECT_EQ(entries["abcdefgh.txt"].displayName, "ABCDEFGH.TXT");
    EXPECT_EQ(entries["abcdefg.ini"].displayName, "ABCDEFG .INI");
    EXPECT_EQ(entries["Beispiel Datei.txt"].displayName, "            ");
    EXPECT_EQ(entries["a.b.c"].displayName, "A       .B.C");
    EXPECT_EQ(entries[".."].displayName, "..          ");
    EXPECT_EQ(entries["abc.txt"].size, 5u);
    EXPECT_TRUE(entries["sub"].attributes & FILE_ATTRIBUTE_DIRECTORY);
    const Stamp& s = entries["abc.txt"].stamp;
    EXPECT_EQ(s.year, 2021);
    EXPECT_EQ(s.month, 3);
    EXPECT_EQ(s.day, 4);
    EXPECT_EQ(s.hour, 5);
    EXPECT_EQ(s.minute, 6);
    EXPECT_EQ(s.second, 8);
}

TEST(Listing, EndOfListThenFindNextOnClosedSearch) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "one.txt", "");
    ListedEntry e;
    ASSERT_EQ(ftnfns4(kFindFirst, dir + "*.txt", &e), kFound);
    EXPECT_EQ(e.name, "one.txt");
    EXPECT_EQ(ftnfns4(kFindNext, "", &e), kNoMoreEntries);
    // After kNoMoreEntries the search is closed, so a further kFindNext fails, while closing with
    // nothing open still reports kFound. Unknown operation codes give kSearchFailed in both
    // functions, and FTNFNS reports kInvalidHandle for kFindNext when it has no listing open.
    EXPECT_EQ(ftnfns4(kFindNext, "", &e), kSearchFailed);  // nothing open any more
    EXPECT_EQ(ftnfns4(kFindClose, "", nullptr), kFound);
    EXPECT_EQ(ftnfns4(7, "", nullptr), kSearchFailed);

    std::string name;
    EXPECT_EQ(FTNFNS(kFindNext, name, 0, nullptr), kInvalidHandle);
    EXPECT_EQ(FTNFNS(9, name, 0, nullptr), kSearchFailed);
}

// A folder that does not exist and a pattern that matches nothing in an existing folder give the
// same status, kDriveNotReady, so the status alone cannot tell them apart.
TEST(Listing, MissingFolderOrNoMatchFailsTheFirstSearch) {
    std::string dir = testenv::scratch();
    EXPECT_EQ(ftnfns4(kFindFirst, dir + "missing\\*.*", nullptr), kDriveNotReady);
    EXPECT_EQ(ftnfns4(kFindFirst, dir + "*.none", nullptr), kDriveNotReady);
}

TEST(Listing, EmptyAnswerToAPatternMeansNoEntries) {
    // Some network shares answer a pattern that matches nothing with "no more files"; the
    // pattern has no short name to try instead, and the folder is not a dead drive.
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "one.txt", "");
    plat::injectFault("FindFirstFileA", ERROR_NO_MORE_FILES, "*.kon");
    EXPECT_EQ(ftnfns4(kFindFirst, dir + "*.kon", nullptr), kNoMoreEntries);
    std::string name = dir + "*.kon";
    EXPECT_EQ(FTNFNS(kFindFirst, name, 0, nullptr), kNoMoreEntries);
    // Two hits mean each function made exactly one FindFirstFileA call, so a wildcard pattern gets
    // no second try.
    EXPECT_EQ(plat::faultHits("FindFirstFileA"), 2);
}

TEST(Listing, EmptyAnswerToALongNameIsTriedAgainUnderItsShortName) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "Beispiel Datei.txt", "1234");
    char shortName[MAX_PATH] = {};
    // The file's short path shows whether the volume makes 8.3 aliases. Without an alias there is
    // no second name to retry under, so the test is skipped.
    GetShortPathNameA((dir + "Beispiel Datei.txt").c_str(), shortName, sizeof shortName);
    if (std::string(shortName).find("Beispiel Datei") != std::string::npos)
        GTEST_SKIP() << "the volume gives no short names";
    // The fault matches only the long spelling, so the retry under the short alias finds the file.
    plat::injectFault("FindFirstFileA", ERROR_NO_MORE_FILES, "Beispiel Datei");
    ListedEntry e;
    ASSERT_EQ(ftnfns4(kFindFirst, dir + "Beispiel Datei.txt", &e), kFound);
    EXPECT_EQ(e.size, 4u);

    // When the second try fails too, its own answer counts.
    plat::injectFault("FindFirstFileA", ERROR_ACCESS_DENIED, "~");
    // This fault matches the tilde of the short alias, so the retry fails with access denied, and
    // its kDriveNotReady is returned rather than the first try's kNoMoreEntries.
    EXPECT_EQ(ftnfns4(kFindFirst, dir + "Beispiel Datei.txt", &e), kDriveNotReady);
}

TEST(Listing, PathLongerThan259CharactersIsRefused) {
    std::string dir = testenv::scratch();
    // Pads the file name so the whole path is exactly 259 characters, the longest length accepted.
    std::string file = dir + std::string(259 - dir.size(), 'n');
    ASSERT_EQ(file.size(), 259u);
    testenv::writeFile(file, "");
    ListedEntry e;
    ASSERT_EQ(ftnfns4(kFindFirst, file, &e), kFound);  // 259 characters are searched

    // Cut to 259 characters the longer name would find the file above instead.
    plat::injectFault("FindFirstFileA", ERROR_GEN_FAILURE);  // counts any attempt
    // One more character is refused before FindFirstFileA is reached, as the zero hit count below
    // checks; ftnfns4, FTNFNS and fileSize all apply that limit.
    EXPECT_EQ(ftnfns4(kFindFirst, file + "x", &e), kDriveNotReady);
    std::string name = file + "x";
    EXPECT_EQ(FTNFNS(kFindFirst, name, 0, nullptr), kDriveNotReady);
    EXPECT_EQ(fileSize(file + "x"), -1);
    EXPECT_EQ(plat::faultHits("FindFirstFileA"), 0);
}

TEST(Listing, SearchesOfTheirOwnRunBesideTheListings) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "a\\1.txt", "");
    testenv::writeFile(dir + "a\\2.txt", "");
    testenv::writeFile(dir + "b\\3.txt", "");
    testenv::writeFile(dir + "b\\4.txt", "");
    std::set<std::string> outer, inner;
    ListedEntry e, f;
    for (int status = ftnfns4(kFindFirst, dir + "a\\*.txt", &e); status == kFound;
         status = ftnfns4(kFindNext, "", &e)) {
        outer.insert(e.name);
        FolderSearch own;
        for (int s = ftnfns4(own, kFindFirst, dir + "b\\*.txt", &f); s == kFound;
             s = ftnfns4(own, kFindNext, "", &f))
            inner.insert(f.name);
    }
    EXPECT_EQ(outer, (std::set<std::string>{"1.txt", "2.txt"}));
    EXPECT_EQ(inner, (std::set<std::string>{"3.txt", "4.txt"}));
}

// The test expects drive Q: not to exist. The zero hit count shows the drive is rejected before
// any directory search is tried, both for a folder path and for a drive root.
TEST(Listing, DriveThatDoesNotExistIsNotSearched) {
    plat::injectFault("FindFirstFileA", ERROR_GEN_FAILURE);  // counts any attempt
    EXPECT_EQ(ftnfns4(kFindFirst, "Q:\\quilno\\*.*", nullptr), kDriveNotReady);
    std::string name = "Q:\\*.*";
    EXPECT_EQ(FTNFNS(kFindFirst, name, 0, nullptr), kDriveNotReady);
    EXPECT_EQ(plat::faultHits("FindFirstFileA"), 0);
}

TEST(Listing, SecondFindFirstReplacesTheOpenSearch) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "a\\1.txt", "");
    testenv::writeFile(dir + "a\\2.txt", "");
    testenv::writeFile(dir + "b\\3.txt", "");
    ListedEntry e;
    ASSERT_EQ(ftnfns4(kFindFirst, dir + "a\\*.txt", &e), kFound);
    ASSERT_EQ(ftnfns4(kFindFirst, dir + "b\\*.txt", &e), kFound);
    EXPECT_EQ(e.name, "3.txt");
    EXPECT_EQ(ftnfns4(kFindNext, "", &e), kNoMoreEntries);  // the listing of a\ is gone
}

TEST(Listing, FilterKeepsOnlyEntriesWithItsAttributes) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "file.txt", "");
    testenv::makeFolder(dir + "d1");
    testenv::makeFolder(dir + "d2");
    std::set<std::string> names;
    std::string name = dir + "*.*";
    // FTNFNS takes the pattern in name and writes each found entry's name back into it, so
    // kFindNext can pass the same string. The attribute argument given to kFindFirst keeps
    // directories only, including . and .., and it still applies when kFindNext passes 0.
    for (int status = FTNFNS(kFindFirst, name, FILE_ATTRIBUTE_DIRECTORY, nullptr); status == kFound;
         status = FTNFNS(kFindNext, name, 0, nullptr))
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "d1", "d2"}));
}

TEST(Listing, FilteredListingGivesShortAliasOfLongNames) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "Beispiel Datei.txt", "1234");
    testenv::writeFile(dir + "short.txt", "");
    WIN32_FIND_DATAA raw;
    HANDLE h = FindFirstFileA((dir + "Beispiel Datei.txt").c_str(), &raw);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    // The expected name is the volume's 8.3 alias when it has one and the long name otherwise, so
    // the test holds on volumes without short names.
    std::string expected = raw.cAlternateFileName[0] ? raw.cAlternateFileName : raw.cFileName;

    std::string name = dir + "Beispiel Datei.txt";
    EntryInfo info;
    ASSERT_EQ(FTNFNS(kFindFirst, name, 0, &info), kFound);
    EXPECT_EQ(name, expected);
    EXPECT_EQ(info.size, 4u);

    name = dir + "short.txt";
    ASSERT_EQ(FTNFNS(kFindFirst, name, 0, nullptr), kFound);
    // A name that already fits 8.3 has no alias and comes back as written.
    EXPECT_EQ(name, "short.txt");
    FTNFNS(kFindClose, name, 0, nullptr);

    ListedEntry e;
    ASSERT_EQ(ftnfns4(kFindFirst, dir + "Beispiel*", &e), kFound);
    EXPECT_EQ(e.name, "Beispiel Datei.txt");  // the other listing keeps the long name
}

TEST(FileInformation, SizeAndPackedStamp) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "data.kon", std::string(300, 'k'));
    setWriteTime(dir + "data.kon", 2024, 12, 31, 23, 59, 58);

    PackedStamp stamp;
    uint32_t size = 0;
    ASSERT_TRUE(fileInfo(dir + "data.kon", &stamp, &size));
    EXPECT_EQ(size, 300u);
    // The packed year is the offset from 1980, the same layout the stamp table of the system data
    // uses.
    EXPECT_EQ(stamp.year, 44);
    EXPECT_EQ(stamp.month, 12);
    EXPECT_EQ(stamp.day, 31);
    EXPECT_EQ(stamp.hour, 23);
    EXPECT_EQ(stamp.minute, 59);
    EXPECT_EQ(stamp.second, 58);

    PackedStamp only;
    ASSERT_TRUE(fileStamp(dir + "data.kon", &only));
    EXPECT_EQ(only.day, 31);

    EXPECT_EQ(fileSize(dir + "data.kon"), 300);
    // fileSize also leaves the stamp of the file it measured in lastFileSizeStamp. A missing file
    // gives -1 from fileSize and false from fileInfo.
    EXPECT_EQ(lastFileSizeStamp.year, 44);
    EXPECT_EQ(fileSize(dir + "none.kon"), -1);
    EXPECT_FALSE(fileInfo(dir + "none.kon", &stamp, &size));
}

TEST(FileInformation, DoesNotEndAListingInProgress) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "1.txt", "");
    testenv::writeFile(dir + "2.txt", "");
    std::string name = dir + "*.txt";
    std::set<std::string> names;
    for (int status = FTNFNS(kFindFirst, name, 0, nullptr); status == kFound;
         status = FTNFNS(kFindNext, name, 0, nullptr)) {
        names.insert(name);
        // fileSize runs inside the FTNFNS loop on each name found. The loop still sees both files,
        // so the size lookup neither closes nor advances that listing.
        EXPECT_EQ(fileSize(dir + name), 0);
    }
    EXPECT_EQ(names, (std::set<std::string>{"1.txt", "2.txt"}));
}

namespace {

// failingApi names the call that is made to fail with ERROR_NOT_READY before driveReady runs; an
// expected value of 0 means the drive is not ready.
struct DriveCase {
    const char* path;
    const char* failingApi;  // made to fail, or nullptr
    UINT expected;
};

// A failing GetVolumeInformationA makes fixed and removable drives not ready but leaves a remote
// drive ready, while a failing GetDiskFreeSpaceA makes CD-ROM and remote drives not ready. The
// cases rely on the test platform reporting these types for these drive letters.
const DriveCase kDrives[] = {
    {"C:\\quilno", nullptr, DRIVE_FIXED},
    {"D:\\", nullptr, DRIVE_FIXED},
    {"A:\\x", nullptr, DRIVE_REMOVABLE},
    {"E:\\", nullptr, DRIVE_CDROM},
    {"N:\\share", nullptr, DRIVE_REMOTE},
    {"Q:\\", nullptr, 0},
    {"C:\\", "GetVolumeInformationA", 0},
    {"A:\\", "GetVolumeInformationA", 0},
    {"E:\\", "GetDiskFreeSpaceA", 0},
    {"N:\\", "GetDiskFreeSpaceA", 0},
    {"N:\\", "GetVolumeInformationA", DRIVE_REMOTE},
};

class DriveReady : public ::testing::TestWithParam<DriveCase> {};

}  // namespace

TEST_P(DriveReady, GivesTheTypeOfAReadyDrive) {
    if (GetParam().failingApi) plat::injectFault(GetParam().failingApi, ERROR_NOT_READY);
    EXPECT_EQ(driveReady(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveReady, ::testing::ValuesIn(kDrives));

namespace {

// expected is the 1-based position where the pattern starts in text, or 0 when it is not found;
// fromBack takes the last occurrence.
struct PatternCase {
    const char* text;
    const char* pattern;
    bool fromBack;
    int caseMode;
    int expected;
};

// caseMode 1 and -1 both find EXE in lower-case text, while 0 does not. a.exe.exe gives 7 from the
// back and 3 from the front. An empty text, an empty pattern or a pattern longer than the text
// gives 0.
const PatternCase kPatterns[] = {
    {"abc.exe", "EXE", false, 1, 5},  {"abc.exe", "EXE", false, 0, 0},
    {"abc.exe", "EXE", false, -1, 5}, {"a.exe.exe", "exe", true, 0, 7},
    {"a.exe.exe", "exe", false, 0, 3}, {"exe", "a.exe", false, 1, 0},
    {"", "x", false, 0, 0},            {"x", "", false, 0, 0},
    {"\\QUILNO\\\xc4RMEL", "\xe4rmel", false, -1, 9},
};

class PatternSearch : public ::testing::TestWithParam<PatternCase> {};

}  // namespace

TEST_P(PatternSearch, FindsWithTheChosenCaseMode) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(nsuche_4(c.text, c.pattern, c.fromBack, c.caseMode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatternSearch, ::testing::ValuesIn(kPatterns));
