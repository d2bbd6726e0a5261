// Keys of quilno.ini, language.ini and settings.ini: the value rules, writing and emptying
// keys, and what damaged or overlong values read back as.
#include "platform/platform.h"
#include "settings/settingsfile.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

using namespace settings;

namespace {

// ---- LANGUAGE value ----------------------------------------------------------------------

struct LanguageCase {
    int code;
    const char* value;
};

// Three codes give "0", 330 and 440 come back as four digits with a leading zero, and every other
// code in the table gives "0440": 340, 310, zero, a negative code and the four-digit 4900.
const LanguageCase kLanguageCases[] = {
    {490, "0"},    {410, "0"},    {430, "0"},     // German-speaking
    {330, "0330"}, {440, "0440"},                 // kept as four digits
    {340, "0440"}, {310, "0440"}, {0, "0440"}, {-1, "0440"}, {4900, "0440"},
};

class LanguageValue : public ::testing::TestWithParam<LanguageCase> {};

}  // namespace

// Each case's code goes through languageValue and must give exactly the value in its row of the
// table.
TEST_P(LanguageValue, FollowsTheLanguageCode) {
    EXPECT_EQ(languageValue(GetParam().code), GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(Codes, LanguageValue, ::testing::ValuesIn(kLanguageCases));

// ---- Folder values -------------------------------------------------------------------------

TEST(FolderValues, MappedFoldersNameDriveHomeAndGroup) {
    // The value is built as drive, backslash, home folder, backslash, the folder's fixed name and
    // a closing backslash. The drive and home keep the case they were given, as "h:" and "QuilnoE"
    // show.
    EXPECT_EQ(mappedFolderValue(MappedFolder::texts, "F:", "QUILNO"), "F:\\QUILNO\\TEXTE\\");
    EXPECT_EQ(mappedFolderValue(MappedFolder::programs, "G:", "Quilno"), "G:\\Quilno\\PROG\\");
    EXPECT_EQ(mappedFolderValue(MappedFolder::forms, "h:", "QuilnoE"), "h:\\QuilnoE\\FORMS\\");
    // The keys come back as C strings, so EXPECT_STREQ compares their characters rather than their
    // pointers.
    EXPECT_STREQ(mappedFolderKey(MappedFolder::texts), "PATHTEXT");
    EXPECT_STREQ(mappedFolderKey(MappedFolder::programs), "PATHPROG");
    EXPECT_STREQ(mappedFolderKey(MappedFolder::forms), "PATHFORM");
}

TEST(FolderValues, MappedFolderRefusesWhatIsNoDriveOrTooLong) {
    // The drive must be a letter followed by a colon, so "1:" is refused. A letter without its
    // colon, an empty drive and an empty home folder are refused as well, and each gives an empty
    // value.
    EXPECT_EQ(mappedFolderValue(MappedFolder::texts, "1:", "QUILNO"), "");
    EXPECT_EQ(mappedFolderValue(MappedFolder::texts, "F", "QUILNO"), "");
    EXPECT_EQ(mappedFolderValue(MappedFolder::texts, "", "QUILNO"), "");
    EXPECT_EQ(mappedFolderValue(MappedFolder::texts, "F:", ""), "");
    // Worked length: "F:" (2) + "\\" (1) + 250 + "\\" (1) + "TEXTE" (5) + "\\" (1) = 260, the
    // longest value accepted. With 251 characters the value would reach 261, so it is refused.
    EXPECT_EQ(mappedFolderValue(MappedFolder::texts, "F:", std::string(251, 'q')), "");
    EXPECT_EQ(mappedFolderValue(MappedFolder::texts, "F:", std::string(250, 'q')).size(), 260u);
}

TEST(FolderValues, DrivesAndStorage) {
    // Only a drive path gives a letter, without its colon. A UNC path and an empty path give
    // nothing.
    EXPECT_EQ(drivesValue("D:\\Quilno\\"), "D");
    EXPECT_EQ(drivesValue("\\\\server\\share\\Quilno\\"), "");
    EXPECT_EQ(drivesValue(""), "");
    // storageValue keeps the path as it is and adds the closing backslash only where it is
    // missing, as the UNC case shows.
    EXPECT_EQ(storageValue("C:\\Users\\Public\\Quilno\\"), "C:\\Users\\Public\\Quilno\\");
    EXPECT_EQ(storageValue("\\\\srv\\data\\Quilno"), "\\\\srv\\data\\Quilno\\");
}

// Each file name is joined to its folder with exactly one backslash, whether or not the folder
// already ends in one.
TEST(FileNames, AreInsideTheFolderEvenWithoutItsBackslash) {
    EXPECT_EQ(applicationFileIn("C:\\Users\\Public\\Quilno\\"), "C:\\Users\\Public\\Quilno\\quilno.ini");
    EXPECT_EQ(languageFileIn("C:\\Users\\Public\\Quilno"), "C:\\Users\\Public\\Quilno\\language.ini");
    EXPECT_EQ(userFileIn("D:\\Roaming\\Quilno\\"), "D:\\Roaming\\Quilno\\settings.ini");
}

// ---- Writing and reading -----------------------------------------------------------------

TEST(SettingsAccess, EmptiedKeyStaysWithNothingAfterTheEqualsSign) {
    std::string file = applicationFileIn(testenv::scratch());
    ASSERT_TRUE(writeSetting(file, kPathSection, kStorage00, "C:\\Users\\Public\\Quilno\\"));
    // The trailing blanks of "Home   " are dropped on writing, since the file must hold
    // "ALIAS__00=Home".
    ASSERT_TRUE(writeSetting(file, kPathSection, kAlias00, "Home   "));
    // Writing an empty value keeps the key in the file with nothing after the equals sign; it does
    // not remove the key.
    ASSERT_TRUE(writeSetting(file, kPathSection, kStorage00, ""));

    std::string content = testenv::readFile(file);
    EXPECT_NE(content.find("[PATH]"), std::string::npos) << content;
    // The file's lines end in CR LF.
    EXPECT_NE(content.find("STORAGE00=\r\n"), std::string::npos) << content;
    EXPECT_NE(content.find("ALIAS__00=Home\r\n"), std::string::npos) << content;

    // Present but empty: the default is not used.
    std::string value = "untouched";
    // readSetting returns the number of characters it put into value. A key that is present but
    // empty gives 0 and an empty value, not the default.
    EXPECT_EQ(readSetting(file, kPathSection, kStorage00, "default", 1024, value), 0);
    EXPECT_EQ(value, "");
    // A missing key gives the default instead, here "default" with its 7 characters.
    EXPECT_EQ(readSetting(file, kPathSection, kStorage01, "default", 1024, value), 7);
    EXPECT_EQ(value, "default");
}

TEST(SettingsAccess, FailedWriteIsReportedAndLeavesTheFile) {
    std::string file = applicationFileIn(testenv::scratch());
    ASSERT_TRUE(writeSetting(file, kOptionsSection, kContextCursors, kFlagOn));
    std::string before = testenv::readFile(file);
    // From here on, writes to quilno.ini fail as access denied, so the call below must report the
    // failure.
    plat::injectFault("WritePrivateProfileStringA", ERROR_ACCESS_DENIED, "quilno.ini");

    // The failed write must return false and leave the file byte for byte as it was before.
    EXPECT_FALSE(writeSetting(file, kOptionsSection, kLanguage, "0440"));
    EXPECT_EQ(testenv::readFile(file), before);
}

namespace {

// valueLength is the whole stored value, drive prefix included, and bufferSize is the size handed
// to readSetting.
struct LengthCase {
    size_t valueLength;
    size_t bufferSize;
    bool fits;
};

// A value fits only while it is at least one character shorter than the buffer, so 1023 fits into
// 1024 but 1024 does not; the same holds at 512 and 260.
const LengthCase kLengthCases[] = {
    {1023, 1024, true}, {1024, 1024, false}, {1500, 1024, false},
    {511, 512, true},   {512, 512, false},   {259, 260, true},   {260, 260, false},
};

class OverlongValue : public ::testing::TestWithParam<LengthCase> {};

}  // namespace

TEST_P(OverlongValue, CountsAsNotSetInsteadOfBeingCut) {
    const LengthCase& c = GetParam();
    std::string file = applicationFileIn(testenv::scratch());
    // "D:\\" takes three characters, so the x's make up the rest; for 1023, the value is "D:\\"
    // followed by 1020 x's.
    std::string stored = "D:\\" + std::string(c.valueLength - 3, 'x');
    testenv::writeFile(file, "[PATH]\r\nPATHTEXT=" + stored + "\r\n");

    std::string value = "untouched";
    int n = readSetting(file, kPathSection, kPathText, "", c.bufferSize, value);
    // A value that fits comes back whole, and the count equals its length.
    if (c.fits) {
        EXPECT_EQ(n, static_cast<int>(c.valueLength));
        EXPECT_EQ(value, stored);
    } else {
        // An overlong value is not cut to the buffer. It reads as count 0 and an empty value, and
        // the "untouched" text is overwritten.
        EXPECT_EQ(n, 0);
        EXPECT_EQ(value, "");
    }
}
INSTANTIATE_TEST_SUITE_P(Lengths, OverlongValue, ::testing::ValuesIn(kLengthCases));

// ---- STORAGE00 read back -------------------------------------------------------------------

namespace {

struct StorageCase {
    const char* name;
    std::string line;     // the line in [PATH], or "" for no key at all
    bool found;
    std::string folder;   // expected when found
};

// A value read back always ends in one backslash, and forward slashes become backslashes.
// Relative, drive-relative and root-relative paths are refused, and so is a server without a
// share. "D:\\" plus 256 characters (259 in all) still fits, but 260 in all is too long for the
// field.
const StorageCase kStorageCases[] = {
    {"UncWithoutBackslash", "STORAGE00=\\\\server\\share\\Quilno", true, "\\\\server\\share\\Quilno\\"},
    {"UncWithBackslash", "STORAGE00=\\\\server\\share\\Quilno\\", true, "\\\\server\\share\\Quilno\\"},
    {"BareDrive", "STORAGE00=D:", true, "D:\\"},
    {"DriveRoot", "STORAGE00=D:\\", true, "D:\\"},
    {"LocalFolder", "STORAGE00=D:\\Data\\Quilno", true, "D:\\Data\\Quilno\\"},
    {"LongestThatFits", "STORAGE00=D:\\" + std::string(256, 'a'), true, "D:\\" + std::string(256, 'a') + "\\"},
    {"Empty", "STORAGE00=", false, ""},
    {"NoKey", "", false, ""},
    {"Relative", "STORAGE00=Quilno\\Data", false, ""},
    {"DriveRelative", "STORAGE00=D:Data", false, ""},
    {"RootRelative", "STORAGE00=\\quilno\\", false, ""},
    {"ServerWithoutShare", "STORAGE00=\\\\server", false, ""},
    {"TooLongForTheField", "STORAGE00=D:\\" + std::string(257, 'a'), false, ""},
    {"LongerThanTheReadBuffer", "STORAGE00=D:\\" + std::string(1100, 'a'), false, ""},
    {"ForwardSlashes", "STORAGE00=D:/Data/Quilno", true, "D:\\Data\\Quilno\\"},
    {"ForwardSlashAtTheEnd", "STORAGE00=D:/Data/Quilno/", true, "D:\\Data\\Quilno\\"},
    {"MixedSlashes", "STORAGE00=D:\\Data/Quilno", true, "D:\\Data\\Quilno\\"},
    {"UncWithForwardSlashes", "STORAGE00=//server/share/Quilno", true, "\\\\server\\share\\Quilno\\"},
    {"RelativeWithForwardSlashes", "STORAGE00=Quilno/Data", false, ""},
    {"DriveRelativeWithForwardSlash", "STORAGE00=D:Data/Quilno", false, ""},
};

class StorageReadBack : public ::testing::TestWithParam<StorageCase> {};

}  // namespace

TEST_P(StorageReadBack, GivesAnAbsoluteFolderWithBackslashOrNothing) {
    const StorageCase& c = GetParam();
    std::string machine = testenv::scratch();
    // readStorageFolder is given the machine folder and finds quilno.ini inside it. For the NoKey
    // case the empty line leaves the section without any STORAGE00 key.
    testenv::writeFile(applicationFileIn(machine), "[PATH]\r\nWORKMODENEW=1\r\n" + c.line + "\r\n");

    // The word "unchanged" shows that a value that is not found leaves the caller's folder alone.
    std::string folder = "unchanged";
    EXPECT_EQ(readStorageFolder(machine, folder), c.found);
    EXPECT_EQ(folder, c.found ? c.folder : "unchanged");
}
// The name generator uses each case's name, so a failing instance names its case.
INSTANTIATE_TEST_SUITE_P(Values, StorageReadBack, ::testing::ValuesIn(kStorageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StorageReadBack, MissingFileReadsAsNotSet) {
    std::string folder = "unchanged";
    // A folder that does not exist has no quilno.ini, and this reads like a missing key.
    EXPECT_FALSE(readStorageFolder(testenv::scratch() + "nowhere\\", folder));
    EXPECT_EQ(folder, "unchanged");
}

// ---- LASTVERSION -----------------------------------------------------------------------------

namespace {

struct LastVersionCase {
    const char* name;
    bool fileExists;
    std::string content;  // of settings.ini
    int version;
};

// Blanks and leading zeros are ignored, and section and key names match in any case ("[shell]",
// "lastversion"). Reading stops at letters or a comment after the digits. A dot, a hex prefix, an
// overflowing number, a value longer than the read buffer, an empty value, a key in another
// section and binary content each give 0.
const LastVersionCase kLastVersionCases[] = {
    {"Number", true, "[SHELL]\r\nLASTVERSION=2310\r\n", 2310},
    {"Blanks", true, "[SHELL]\r\nLASTVERSION=  1230  \r\n", 1230},
    {"LeadingZeros", true, "[SHELL]\r\nLASTVERSION=0900\r\n", 900},
    {"Negative", true, "[shell]\r\nlastversion=-5\r\n", -5},
    {"Letters", true, "[SHELL]\r\nLASTVERSION=abc\r\n", 0},
    {"Decimal", true, "[SHELL]\r\nLASTVERSION=12.30\r\n", 0},
    {"TrailingText", true, "[SHELL]\r\nLASTVERSION=2310abc\r\n", 2310},
    {"TrailingComment", true, "[SHELL]\r\nLASTVERSION=2310 ;x\r\n", 2310},
    {"DecimalAfterDigits", true, "[SHELL]\r\nLASTVERSION=2310.5\r\n", 0},
    {"Hexadecimal", true, "[SHELL]\r\nLASTVERSION=0x900\r\n", 0},
    {"BeyondInteger", true, "[SHELL]\r\nLASTVERSION=99999999999\r\n", 0},
    {"LongerThanItsBuffer", true, "[SHELL]\r\nLASTVERSION=" + std::string(100, '1') + "\r\n", 0},
    {"Empty", true, "[SHELL]\r\nLASTVERSION=\r\n", 0},
    {"OtherSection", true, "[OPTIONS]\r\nLASTVERSION=2310\r\n", 0},
    {"Binary", true, std::string("\xff\xfe[SHELL]\r\nLASTVERSION=\x01\x02\r\n"), 0},
    {"NoFile", false, "", 0},
};

class LastVersion : public ::testing::TestWithParam<LastVersionCase> {};

}  // namespace

TEST_P(LastVersion, IsAWholeNumberOrZero) {
    const LastVersionCase& c = GetParam();
    std::string local = testenv::scratch();
    // The NoFile case writes nothing, so the folder has no settings.ini.
    if (c.fileExists) testenv::writeFile(userFileIn(local), c.content);
    // readLastVersion is given the folder and finds settings.ini in it, as userFileIn names it.
    EXPECT_EQ(readLastVersion(local), c.version);
}
INSTANTIATE_TEST_SUITE_P(Values, LastVersion, ::testing::ValuesIn(kLastVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same reading for every number of the settings files (LASTVERSION, LANGUAGE, LANGCODE):
// a value that is no number gives the caller's default, which tells it from a read 0.
TEST(SettingNumber, ReadsTheLeadingNumberOrGivesTheDefault) {
    std::string file = testenv::scratch() + "language.ini";
    testenv::writeFile(file,
                       "[LANGUAGE]\r\nLANGCODE=0490\r\nTRAIL=0440 ; German is 0490\r\n"
                       "TEXT=2310abc\r\nVERSION=12.30\r\nWORD=abc\r\nSIGN=-\r\nPLUS=+7\r\n"
                       "ZERO=0\r\nHEX=0x900\r\nEMPTY=\r\n");
    // "0490" reads as 490 and "+7" as 7. Reading stops at a blank before a comment or at letters,
    // so "2310abc" gives 2310 and "0x900" gives its leading 0. A dot, a lone sign, an empty value
    // or a missing key give the default -1, which differs from the real 0 of ZERO.
    const std::pair<const char*, int> cases[] = {
        {"LANGCODE", 490}, {"TRAIL", 440}, {"TEXT", 2310}, {"VERSION", -1}, {"WORD", -1},
        {"SIGN", -1},      {"PLUS", 7},    {"ZERO", 0},    {"HEX", 0},       {"EMPTY", -1},
        {"MISSING", -1},
    };
    // The key is streamed into each failure message, so a failing expectation names the key it
    // came from.
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(readSettingNumber(file, kLanguageSection, key, -1), expected) << key;
}

TEST(LookupOption, NeverFindsAnOptionAndLeavesTheValue) {
    // The 3 shows that a failed lookup leaves the caller's value as it was.
    int value = 3;
    EXPECT_FALSE(lookupOption(kOptionsSection, kBakMax, &value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(lookupOption(kOptionsSection, kShowAlias, &value));
    EXPECT_EQ(value, 3);
}
