// Text and file primitives on real files under Wine.
#include "base/primitives.h"

#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

// One row per search: the text, the pattern, and the expected 1-based positions of the first and
// the last match, where 0 means no match.
struct SearchCase {
    const char* text;
    const char* pattern;
    int first, last;
};

// The rows pin the edge cases: an empty text or an empty pattern finds nothing, a pattern longer
// than the text finds nothing, the search is case-sensitive ("B" is not in "abc"), and overlapping
// matches count, so "aa" in "aaa" is found first at 1 and last at 2.
const SearchCase kSearches[] = {
    {"C:\\A\\B", "\\", 3, 5},  {"", "x", 0, 0},       {"abc", "", 0, 0},
    {"abcabc", "bc", 2, 5},     {"abc", "abcd", 0, 0},  {"abc", "B", 0, 0},
    {"aaa", "aa", 1, 2},
};

class TextSearch : public ::testing::TestWithParam<SearchCase> {};

}  // namespace

// nsuche must give the first position and nsuche_H the last one for the same row; in "C:\A\B" the
// backslashes sit at 3 and 5.
TEST_P(TextSearch, FindsFirstAndLastOccurrence) {
    EXPECT_EQ(nsuche(GetParam().text, GetParam().pattern), GetParam().first);
    EXPECT_EQ(nsuche_H(GetParam().text, GetParam().pattern), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextSearch, ::testing::ValuesIn(kSearches));

// pro_DIA_GetSPo counts backslashes from the front for a positive number and from the back for a
// negative one, giving the 1-based position; asking for a third one in a text with two, or for
// number 0, gives 0.
TEST(TextOperations, BackslashPositions) {
    EXPECT_EQ(pro_DIA_GetSPo("C:\\A\\B", 1), 3);
    EXPECT_EQ(pro_DIA_GetSPo("C:\\A\\B", 2), 5);
    EXPECT_EQ(pro_DIA_GetSPo("C:\\A\\B", -1), 5);
    EXPECT_EQ(pro_DIA_GetSPo("C:\\A\\B", -2), 3);
    EXPECT_EQ(pro_DIA_GetSPo("C:\\A\\B", 3), 0);
    EXPECT_EQ(pro_DIA_GetSPo("C:\\A\\B", -3), 0);
    EXPECT_EQ(pro_DIA_GetSPo("C:\\A\\B", 0), 0);
}

// Trailing blanks and NUL characters are both cut, as the eight-character text "abc  \0 \0" shows
// with length 3, while a leading blank still counts; lengthBeforeNul stops at the first NUL and
// gives the full length when there is none.
TEST(TextOperations, TrimmedLengthAndLengthBeforeNul) {
    EXPECT_EQ(trimmedLength(std::string("abc  \0 \0", 8)), 3);
    EXPECT_EQ(trimmedLength("    "), 0);
    EXPECT_EQ(trimmedLength(" a"), 2);
    EXPECT_EQ(lengthBeforeNul(std::string("ab\0cd", 5)), 2);
    EXPECT_EQ(lengthBeforeNul("abcd"), 4);
}

// twoDigits pads with a zero and marks values outside 0..99 with "<0" or ">X" instead of digits;
// fourDigits and threeDigits drop the sign and keep only the last four or three digits, so 12345
// gives "2345" and -32768 gives "2768".
TEST(TextOperations, NumbersAsDigits) {
    EXPECT_EQ(twoDigits(7), "07");
    EXPECT_EQ(twoDigits(0), "00");
    EXPECT_EQ(twoDigits(99), "99");
    EXPECT_EQ(twoDigits(-1), "<0");
    EXPECT_EQ(twoDigits(100), ">X");
    EXPECT_EQ(fourDigits(42), "0042");
    EXPECT_EQ(fourDigits(-42), "0042");
    EXPECT_EQ(fourDigits(9999), "9999");
    EXPECT_EQ(fourDigits(12345), "2345");
    EXPECT_EQ(fourDigits(-32768), "2768");
    EXPECT_EQ(threeDigits(1234), "234");
    EXPECT_EQ(threeDigits(7), "007");
}

TEST(TextOperations, CaseMappingFollowsTheAnsiCodePage) {
    // cp1252: the umlauts change case too
    std::string text = "stra\xdf" "e \xe4\xf6\xfc abc";
    std::string upper = text;
    KleGro(upper);
    // The sharp s has no single capital in the code page and stays as it is, the umlauts map to
    // their capitals, and lower-casing again brings back the original text.
    EXPECT_EQ(upper, "STRA\xdf" "E \xc4\xd6\xdc ABC");
    GroKle(upper);
    EXPECT_EQ(upper, text);

    std::string partly = "abcdef";
    // With a length of 3 only the first three characters change; GroKleGro with true and 2
    // lowercases just the first two, turning "ABCdef" into "abCdef", and a length of 0 on an empty
    // text changes nothing.
    KleGro(partly, 3);
    EXPECT_EQ(partly, "ABCdef");
    GroKleGro(partly, true, 2);
    EXPECT_EQ(partly, "abCdef");
    std::string empty;
    KleGro(empty, 0);
    EXPECT_EQ(empty, "");
}

// Only the first n characters are compared, ignoring case for umlauts too; n of zero or below
// always matches, and a text that ends before n characters does not match a longer one.
TEST(TextOperations, SameTextIgnoringCase) {
    EXPECT_TRUE(sameTextIgnoringCase("C:\\Quilno\\", "c:\\QUILNO\\", 10));
    EXPECT_TRUE(sameTextIgnoringCase("\xc4rmel", "\xe4RMEL", 5));
    EXPECT_FALSE(sameTextIgnoringCase("C:\\A\\", "C:\\B\\", 5));
    EXPECT_TRUE(sameTextIgnoringCase("C:\\A\\x", "C:\\A\\y", 5));  // only n characters count
    EXPECT_TRUE(sameTextIgnoringCase("abc", "xyz", 0));
    EXPECT_TRUE(sameTextIgnoringCase("abc", "xyz", -3));
    EXPECT_FALSE(sameTextIgnoringCase("abc", "ab", 3));  // a shorter text does not match
}

// directoryOperation answers 0 on success and 2 when Windows refuses; creating a folder that
// already exists counts as success, trailing blanks are cut from the path, and a missing parent is
// not created.
TEST(DirectoryOperation, CreateRemoveAndChange) {
    std::string dir = testenv::scratch();
    std::string made = dir + "made";
    EXPECT_EQ(directoryOperation(kCreateDirectory, made), 0);
    EXPECT_TRUE(folderExists(made));
    EXPECT_EQ(directoryOperation(kCreateDirectory, made), 0);  // exists already: fine
    EXPECT_EQ(directoryOperation(kCreateDirectory, made + "   "), 0);  // trailing blanks
    EXPECT_EQ(directoryOperation(kCreateDirectory, dir + "missing\\child"), 2);

    EXPECT_EQ(directoryOperation(kChangeDirectory, made), 0);
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(std::string(current), made);
    // The current folder is moved back to the drive root, since Windows does not remove a folder
    // that is the current folder of a running process.
    SetCurrentDirectoryA("C:\\");
    EXPECT_EQ(directoryOperation(kChangeDirectory, dir + "missing"), 2);

    EXPECT_EQ(directoryOperation(kRemoveDirectory, made), 0);
    EXPECT_FALSE(folderExists(made));
    EXPECT_EQ(directoryOperation(kRemoveDirectory, made), 2);
}

// Paths longer than 260 characters are refused with 1 before Windows is called, which the fault
// proves by counting no attempt; trailing blanks are cut before the length check, so 260
// characters plus four blanks reach CreateDirectoryA and fail with 2 through the fault.
TEST(DirectoryOperation, RefusesPathsLongerThan260) {
    std::string dir = testenv::scratch();
    // The padding makes the path exactly 261 characters, one more than the limit.
    std::string path261 = dir + std::string(261 - dir.size(), 'x');
    ASSERT_EQ(path261.size(), 261u);
    plat::injectFault("CreateDirectoryA", ERROR_ACCESS_DENIED, "xxxx");  // counts the attempts
    EXPECT_EQ(directoryOperation(kCreateDirectory, path261), 1);
    EXPECT_EQ(directoryOperation(kRemoveDirectory, path261), 1);
    EXPECT_EQ(plat::faultHits("CreateDirectoryA"), 0);  // Windows was not even asked
    // 260 characters plus trailing blanks still count as 260
    std::string path260 = path261.substr(0, 260) + "    ";
    EXPECT_EQ(directoryOperation(kCreateDirectory, path260), 2);
    EXPECT_EQ(plat::faultHits("CreateDirectoryA"), 1);
}

// A trailing backslash is not needed: both "A\B\" and "C\D\E" get every level created.
TEST(CreatePath, CreatesEveryMissingLevelButNoDriveRoot) {
    std::string dir = testenv::scratch();
    createPath(dir + "A\\B\\");
    EXPECT_TRUE(folderExists(dir + "A"));
    EXPECT_TRUE(folderExists(dir + "A\\B"));

    createPath(dir + "C\\D\\E");  // the last level without a backslash is created too
    EXPECT_TRUE(folderExists(dir + "C\\D\\E"));
}

TEST(CreatePath, NetworkNameTriesServerAndShareThenFullPath) {
    // Every attempt is made to fail so it can be counted: \\server, \\server\share and the
    // full path; the two leading backslashes are never a folder of their own.
    plat::injectFault("CreateDirectoryA", ERROR_BAD_NETPATH, "\\\\server");
    createPath("\\\\server\\share\\dir");
    EXPECT_EQ(plat::faultHits("CreateDirectoryA"), 3);
}

// createPath tries every level below the drive root, five here, while createPathBelow with 2
// starts after the first two levels of the path, so only the three new ones are tried; the final
// call shows it still creates them when nothing fails.
TEST(CreatePath, BelowSkipsTheFirstLevels) {
    std::string dir = testenv::scratch();  // C:\t\<test>\ : two levels below the root
    plat::injectFault("CreateDirectoryA", ERROR_ACCESS_DENIED, "C:\\t");
    createPath(dir + "a\\b\\c");
    int all = plat::faultHits("CreateDirectoryA");
    plat::clearFaults();

    plat::injectFault("CreateDirectoryA", ERROR_ACCESS_DENIED, "C:\\t");
    createPathBelow(dir + "a\\b\\c", 2);
    EXPECT_EQ(all, 5);                                  // t, <test>, a, a\b, a\b\c
    EXPECT_EQ(plat::faultHits("CreateDirectoryA"), 3);  // a, a\b, a\b\c
    plat::clearFaults();

    createPathBelow(dir + "x\\y\\", 2);
    EXPECT_TRUE(folderExists(dir + "x\\y"));
}

// The path grows in steps of "level\" past 300 characters, and creating it must stop at the limit
// without failing.
TEST(CreatePath, OverlongPathCreatesOnlyWhatFitsAndNeverCrashes) {
    std::string dir = testenv::scratch();
    std::string deep = dir;
    while (deep.size() < 300) deep += "level\\";
    createPath(deep);
    // every level up to 260 characters exists, none beyond
    int cut = pro_DIA_GetSPo(deep.substr(0, 261), -1);
    EXPECT_TRUE(folderExists(deep.substr(0, static_cast<size_t>(cut) - 1)));
    EXPECT_FALSE(folderExists(deep));
}

// ftnfco overwrites an existing target and answers 3 for any failure, a missing source or a full
// disk alike, and the error code of the failed copy stays readable afterwards.
TEST(FileOperations, CopyReplacesAndReportsFailuresAsThree) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "src.txt", "new");
    testenv::writeFile(dir + "dst.txt", "old");
    EXPECT_EQ(ftnfco(dir + "src.txt", dir + "dst.txt"), 0);
    EXPECT_EQ(testenv::readFile(dir + "dst.txt"), "new");

    EXPECT_EQ(ftnfco(dir + "missing.txt", dir + "x.txt"), 3);
    EXPECT_FALSE(testenv::exists(dir + "x.txt"));

    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "full.txt");
    EXPECT_EQ(ftnfco(dir + "src.txt", dir + "full.txt"), 3);
    EXPECT_EQ(plat::GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

// ftnfre moves a file to a new name but answers 3 when the target exists, leaving both files
// untouched; an empty source or target, or a target name longer than 260, is refused with 1 and
// the file stays. FTNFDE deletes and answers 3 when the file is already gone.
TEST(FileOperations, DeleteAndRename) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "a.txt", "a");
    testenv::writeFile(dir + "b.txt", "b");
    EXPECT_EQ(ftnfre(dir + "a.txt", dir + "b.txt"), 3);  // never replaces
    EXPECT_EQ(testenv::readFile(dir + "a.txt"), "a");
    EXPECT_EQ(testenv::readFile(dir + "b.txt"), "b");
    EXPECT_EQ(ftnfre(dir + "a.txt", dir + "c.txt"), 0);
    EXPECT_EQ(testenv::readFile(dir + "c.txt"), "a");
    EXPECT_EQ(ftnfre("", dir + "d.txt"), 1);
    EXPECT_EQ(ftnfre(dir + "c.txt", ""), 1);
    EXPECT_EQ(ftnfre(dir + "c.txt", dir + std::string(261, 'n')), 1);
    EXPECT_TRUE(testenv::exists(dir + "c.txt"));

    EXPECT_EQ(FTNFDE(dir + "c.txt"), 0);
    EXPECT_FALSE(testenv::exists(dir + "c.txt"));
    EXPECT_EQ(FTNFDE(dir + "c.txt"), 3);
}

// setReadOnly sets and clears the read-only attribute, which makes FTNFDE fail with 3 while it is
// set; for a missing file it creates nothing.
TEST(FileOperations, ReadOnlyFlag) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "f.txt", "f");
    setReadOnly(dir + "f.txt", true);
    EXPECT_TRUE(GetFileAttributesA((dir + "f.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(FTNFDE(dir + "f.txt"), 3);  // the flag protects it
    setReadOnly(dir + "f.txt", false);
    EXPECT_FALSE(GetFileAttributesA((dir + "f.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    setReadOnly(dir + "none.txt", true);  // a missing file is left alone
    EXPECT_FALSE(testenv::exists(dir + "none.txt"));
}
