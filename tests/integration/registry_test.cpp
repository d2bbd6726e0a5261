// The registry layer on Wine's real registry: paths walked and created from the root, values
// read back with their byte counts, keys removed, unusable paths refused, the log line of a
// key that cannot be made, and every handle closed again.
#include "base/installlog.h"
#include "base/state.h"
#include "integration/registry.h"
#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A key of the running test under HKEY_CURRENT_USER\Software\QuilnoTests (tests run side by
// side in one registry), removed before and after the test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        sub_ = std::string("Software\\QuilnoTests\\") + info->test_suite_name() + "." + info->name();
        base_ = "HKEY_CURRENT_USER\\" + sub_;
        RegDeleteTreeA(HKEY_CURRENT_USER, sub_.c_str());
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, sub_.c_str());
        EXPECT_EQ(plat::openKeyCount(), 0) << "handles left open";
    }

    // Whether the key below the test's key exists, asked of Windows directly.
    bool exists(const std::string& below) const {
        HKEY key = nullptr;
        std::string path = below.empty() ? sub_ : sub_ + "\\" + below;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Opens the install log in the test's folder; its text is read with logText().
    void openLog() {
        installState.tempFolder = testenv::scratch() + "Temp";
        testenv::makeFolder(installState.tempFolder);
        ASSERT_TRUE(openInstallLog());
    }
    std::string logText() {
        closeInstallLog(true);
        return testenv::readFile(installState.logFileName);
    }

    static LONG setText(const std::string& path, const char* name, const char* text, DWORD count) {
        return SetRegKeyValue(path, name, text, count, REG_SZ, static_cast<int>(path.size()));
    }

    std::string sub_, base_;
};

}  // namespace

TEST_F(RegistryTest, WritingCreatesTheWholePathAndValuesReadBack) {
    std::string path = base_ + "\\One\\Two\\Three";
    EXPECT_EQ(setText(path, "Name", "hello", 6), 0);
    DWORD number = 1234567;
    EXPECT_EQ(SetRegKeyValue(path, "Count", number, 4, REG_DWORD, static_cast<int>(path.size())), 0);
    EXPECT_EQ(setText(path, "", "default", 7), 0);
    EXPECT_TRUE(exists("One\\Two\\Three"));

    char buffer[64] = {};
    DWORD count = 0;
    ASSERT_TRUE(GetRegKeyValue(path, "Name", buffer, count, static_cast<int>(path.size()), 4,
                               sizeof buffer));
    EXPECT_EQ(count, 5u);  // the text without its NUL
    EXPECT_STREQ(buffer, "hello");

    DWORD read = 0;
    ASSERT_TRUE(GetRegKeyValue(path, "Count", &read, count, static_cast<int>(path.size()), 5,
                               sizeof read));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(read, 1234567u);

    std::memset(buffer, 0, sizeof buffer);
    ASSERT_TRUE(GetRegKeyValue(path, "", buffer, count, static_cast<int>(path.size()), 0,
                               sizeof buffer));
    EXPECT_EQ(std::string(buffer, count), "default");
}

TEST_F(RegistryTest, OnlyTheStatedLengthsOfPathAndNameCount) {
    std::string path = base_ + "\\Kept";
    // The text goes on beyond the stated length: that part is not a key.
    std::string longer = path + "\\NotAKey";
    EXPECT_EQ(SetRegKeyValue(longer, "Value", "abc", 3, REG_SZ, static_cast<int>(path.size())), 0);
    EXPECT_TRUE(exists("Kept"));
    EXPECT_FALSE(exists("Kept\\NotAKey"));

    char buffer[16] = {};
    DWORD count = 0;
    EXPECT_TRUE(GetRegKeyValue(longer, "ValueAndMore", buffer, count,
                               static_cast<int>(path.size()), 5, sizeof buffer));
    EXPECT_EQ(std::string(buffer, count), "abc");
    // A path held in a fixed field ends at its NUL.
    std::string field = path + std::string("\0\\Other", 7);
    EXPECT_TRUE(GetRegKeyValue(field, "Value", buffer, count, static_cast<int>(field.size()), 5,
                               sizeof buffer));
}

TEST_F(RegistryTest, AKeyThatCannotBeMadeIsLoggedAndItsErrorReturned) {
    openLog();
    std::string path = base_ + "\\A\\B\\C";
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, base_ + "\\A\\B");
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, base_ + "\\A\\B");

    EXPECT_EQ(setText(path, "Name", "x", 1), ERROR_ACCESS_DENIED);

    // The keys above the failing one were made, in order from the root, and stay.
    EXPECT_TRUE(exists("A"));
    EXPECT_FALSE(exists("A\\B"));
    EXPECT_TRUE(installState.errorsLogged);
    EXPECT_EQ(logText(), "SetRegKeyValue: RegOpenKeyEx failed res=        5; key=" + base_ +
                             "\\A\\B\r\n");
}

TEST_F(RegistryTest, AnExistingKeyThatCannotBeCreatedIsOpenedInstead) {
    openLog();
    std::string path = base_ + "\\Existing";
    ASSERT_EQ(setText(path, "First", "1", 1), 0);
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, path);

    EXPECT_EQ(setText(path, "Second", "2", 1), 0);
    char buffer[8] = {};
    DWORD count = 0;
    EXPECT_TRUE(GetRegKeyValue(path, "Second", buffer, count, static_cast<int>(path.size()), 6,
                               sizeof buffer));
    EXPECT_FALSE(installState.errorsLogged);
    EXPECT_EQ(logText(), "");
}

TEST_F(RegistryTest, ASetValueFailureIsReturnedWithoutALogLine) {
    openLog();
    std::string path = base_ + "\\Value";
    plat::injectFault("RegSetValueExA", ERROR_INVALID_PARAMETER, ":Name");
    EXPECT_EQ(setText(path, "Name", "x", 1), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(exists("Value"));
    EXPECT_EQ(logText(), "");
}

TEST_F(RegistryTest, RemovingKeys) {
    std::string leaf = base_ + "\\Parent\\Leaf";
    ASSERT_EQ(setText(leaf, "v", "1", 1), 0);
    ASSERT_EQ(setText(base_ + "\\Busy\\Child", "v", "1", 1), 0);
    auto remove = [](const std::string& path) {
        return RemoveRegKey(path, static_cast<int>(path.size()));
    };

    EXPECT_EQ(remove(leaf), 0);
    EXPECT_FALSE(exists("Parent\\Leaf"));
    EXPECT_TRUE(exists("Parent"));
    // Already absent: nothing to do.
    EXPECT_EQ(remove(leaf), 0);
    // A key above it is absent: the error of opening that key.
    EXPECT_EQ(remove(base_ + "\\Nowhere\\Leaf"), ERROR_FILE_NOT_FOUND);
    // A key with sub-keys stays.
    EXPECT_NE(remove(base_ + "\\Busy"), 0);
    EXPECT_TRUE(exists("Busy\\Child"));
    // A trailing backslash names the same key.
    EXPECT_EQ(remove(base_ + "\\Busy\\Child\\"), 0);
    EXPECT_FALSE(exists("Busy\\Child"));
}

TEST_F(RegistryTest, AKeyThatCannotBeOpenedIsNotReportedAsRemoved) {
    std::string leaf = base_ + "\\Guarded";
    ASSERT_EQ(setText(leaf, "v", "1", 1), 0);
    plat::injectFault("RegOpenKeyA", ERROR_ACCESS_DENIED, leaf);
    EXPECT_EQ(RemoveRegKey(leaf, static_cast<int>(leaf.size())), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(exists("Guarded"));
}

TEST_F(RegistryTest, ReadingWhatIsNotThere) {
    std::string path = base_ + "\\Here";
    ASSERT_EQ(setText(path, "Text", "12345", 6), 0);
    char buffer[4] = {};
    DWORD count = 777;
    // A missing key leaves the count as it was.
    std::string missing = base_ + "\\NotHere";
    EXPECT_FALSE(GetRegKeyValue(missing, "Text", buffer, count, static_cast<int>(missing.size()),
                                4, sizeof buffer));
    EXPECT_EQ(count, 777u);
    EXPECT_FALSE(GetRegKeyValue(path, "Other", buffer, count, static_cast<int>(path.size()), 5,
                                sizeof buffer));
    // A value larger than the buffer is not read.
    EXPECT_FALSE(GetRegKeyValue(path, "Text", buffer, count, static_cast<int>(path.size()), 4,
                                sizeof buffer));
}

// A text value that some program stored without its NUL is read whole: only a NUL that is
// there is left out of the count.
TEST_F(RegistryTest, ATextStoredWithoutItsNulIsReadWhole) {
    std::string path = base_ + "\\Bare";
    // Windows counts a NUL right after the text in; here none follows.
    ASSERT_EQ(setText(path, "Folder", "C:\\Data\\DesktopX", 15), 0);
    ASSERT_EQ(setText(path, "Empty", "", 1), 0);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    DWORD count = 0;
    ASSERT_TRUE(GetRegKeyValue(path, "Folder", buffer, count, static_cast<int>(path.size()), 6,
                               sizeof buffer));
    EXPECT_EQ(count, 15u);
    EXPECT_EQ(std::string(buffer, count), "C:\\Data\\Desktop");
    // A value that fills the buffer exactly, without a NUL, keeps its last character too.
    char exact[15];
    ASSERT_TRUE(GetRegKeyValue(path, "Folder", exact, count, static_cast<int>(path.size()), 6,
                               sizeof exact));
    EXPECT_EQ(std::string(exact, count), "C:\\Data\\Desktop");
    // With its NUL, as before, the count leaves it out.
    ASSERT_TRUE(GetRegKeyValue(path, "Empty", buffer, count, static_cast<int>(path.size()), 5,
                               sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

namespace {

struct PathCase {
    const char* path;
    bool usable;
};

class KeyPaths : public RegistryTest, public ::testing::WithParamInterface<PathCase> {};

// clang-format off
const PathCase kPathCases[] = {
    {"",                                              false},
    {"HKEY_CURRENT_USER",                             false},
    {"\\Software\\QuilnoTests\\KeyPaths",             false},
    {"hkey_current_user\\Software\\QuilnoTests\\KeyPaths",  false},
    {"HKEY_Current_User\\Software\\QuilnoTests\\KeyPaths",  false},
    {"HKCU\\Software\\QuilnoTests\\KeyPaths",         false},
    {"HKEY_CURRENT_USERS\\Software\\QuilnoTests\\KeyPaths", false},
    {" HKEY_CURRENT_USER\\Software\\QuilnoTests\\KeyPaths", false},
    {"HKEY_CURRENT_USER  \\Software\\QuilnoTests\\KeyPaths", true},
    {"HKEY_CURRENT_USER\\Software\\QuilnoTests\\KeyPaths",   true},
};
// clang-format on

}  // namespace

TEST_P(KeyPaths, UnusablePathsAreRefusedWithoutALogLine) {
    const PathCase& c = GetParam();
    SCOPED_TRACE(c.path);
    openLog();
    std::string path = c.path;
    int length = static_cast<int>(path.size());
    char buffer[8] = {};
    DWORD count = 5;

    EXPECT_EQ(ParseRootKey(path, length) == HKEY_CURRENT_USER, c.usable);
    LONG set = SetRegKeyValue(path, "v", "x", 1, REG_SZ, length);
    bool got = GetRegKeyValue(path, "v", buffer, count, length, 1, sizeof buffer);
    LONG removed = RemoveRegKey(path, length);
    if (c.usable) {
        EXPECT_EQ(set, 0);
        EXPECT_TRUE(got);
        EXPECT_EQ(removed, 0);
    } else {
        EXPECT_EQ(set, 1);
        EXPECT_FALSE(got);
        EXPECT_EQ(count, 5u);
        EXPECT_EQ(removed, 1);
    }
    EXPECT_EQ(logText(), "");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\QuilnoTests\\KeyPaths");
}

INSTANTIATE_TEST_SUITE_P(Roots, KeyPaths, ::testing::ValuesIn(kPathCases));

TEST(RootNames, NameThePredefinedKeys) {
    struct {
        const char* path;
        HKEY root;
    } cases[] = {
        {"HKEY_CLASSES_ROOT\\.mdl", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER\\Software", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", HKEY_LOCAL_MACHINE},
        {"HKEY_USERS\\.DEFAULT", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG\\Software", HKEY_CURRENT_CONFIG},
        {"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRootKey(c.path, static_cast<int>(std::strlen(c.path))), c.root) << c.path;
    // Only the stated length counts: here the root name is cut short.
    EXPECT_EQ(ParseRootKey("HKEY_USERS\\x", 4), nullptr);
}

TEST_F(RegistryTest, MachineKeysAreWrittenAndRemovedToo) {
    std::string path = "HKEY_LOCAL_MACHINE\\SOFTWARE\\QuilnoTests\\MachineKeys\\Entry";
    ASSERT_EQ(setText(path, "Name", "machine", 7), 0);
    char buffer[16] = {};
    DWORD count = 0;
    EXPECT_TRUE(GetRegKeyValue(path, "Name", buffer, count, static_cast<int>(path.size()), 4,
                               sizeof buffer));
    EXPECT_EQ(std::string(buffer, count), "machine");
    EXPECT_EQ(RemoveRegKey(path, static_cast<int>(path.size())), 0);
    std::string parent = "HKEY_LOCAL_MACHINE\\SOFTWARE\\QuilnoTests\\MachineKeys";
    EXPECT_EQ(RemoveRegKey(parent, static_cast<int>(parent.size())), 0);
    EXPECT_FALSE(GetRegKeyValue(path, "Name", buffer, count, static_cast<int>(path.size()), 4,
                                sizeof buffer));
}

namespace {

// The shell folders as Windows itself reports them.
std::string shellFolder(HKEY root, const char* name) {
    char value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                     name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::string();
    return value;
}

}  // namespace

TEST(ShellFolders, AreReadFromTheShellFolderKey) {
    struct {
        bool programs, allUsers;
        HKEY root;
        const char* name;
    } cases[] = {
        {true, true, HKEY_LOCAL_MACHINE, "Common Programs"},
        {true, false, HKEY_CURRENT_USER, "Programs"},
        {false, true, HKEY_LOCAL_MACHINE, "Common Desktop"},
        {false, false, HKEY_CURRENT_USER, "Desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected = shellFolder(c.root, c.name);
        ASSERT_FALSE(expected.empty()) << "the test prefix has no such shell folder";
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        DWORD count = 0;
        bool answered = c.programs ? GetProgramsFolder(buffer, count, c.allUsers, sizeof buffer)
                                   : GetDesktopFolder(buffer, count, c.allUsers, sizeof buffer);
        EXPECT_TRUE(answered);
        EXPECT_EQ(count, expected.size());
        EXPECT_EQ(std::string(buffer), expected);
    }
    EXPECT_EQ(plat::openKeyCount(), 0);
}

TEST(ShellFolders, WithoutTheValuesTheFixedFoldersAreGiven) {
    // A system without the shell-folder values, and one whose key cannot be opened at all.
    plat::injectFault("RegQueryValueExA", ERROR_FILE_NOT_FOUND, "Shell Folders:");
    plat::injectFault("RegOpenKeyA", ERROR_FILE_NOT_FOUND, "HKEY_LOCAL_MACHINE\\Software\\Microsoft");
    for (bool allUsers : {true, false}) {
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        DWORD count = 99;
        EXPECT_FALSE(GetProgramsFolder(buffer, count, allUsers, sizeof buffer));
        EXPECT_STREQ(buffer, "c:\\windows\\startmen\xFC\\programme");
        EXPECT_EQ(count, 99u);
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_FALSE(GetDesktopFolder(buffer, count, allUsers, sizeof buffer));
        EXPECT_STREQ(buffer, "c:\\windows\\desktop");
        EXPECT_EQ(count, 99u);
    }
    // A buffer too small for the fixed folder still ends in a NUL.
    char small[8];
    DWORD count = 0;
    EXPECT_FALSE(GetDesktopFolder(small, count, false, sizeof small));
    EXPECT_STREQ(small, "c:\\wind");
    EXPECT_EQ(plat::openKeyCount(), 0);
}

// A shell folder stored without its NUL names that very folder; one that leaves no room for
// a NUL in the caller's buffer is too long, and is neither cut nor left unterminated.
TEST(ShellFolders, AFolderStoredWithoutItsNulIsNeitherCutNorUnterminated) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                            "Explorer\\Shell Folders";
    plat::overrideRegistryText(key, "Desktop", "C:\\t\\Desktop", false);
    char buffer[MAX_PATH];
    std::memset(buffer, 'x', sizeof buffer);
    DWORD count = 0;
    EXPECT_TRUE(GetDesktopFolder(buffer, count, false, sizeof buffer));
    EXPECT_STREQ(buffer, "C:\\t\\Desktop");
    EXPECT_EQ(count, 12u);

    plat::overrideRegistryText(key, "Programs", "C:\\" + std::string(MAX_PATH - 3, 'p'), false);
    std::memset(buffer, 'x', sizeof buffer);
    count = 99;
    EXPECT_FALSE(GetProgramsFolder(buffer, count, false, sizeof buffer));
    EXPECT_STREQ(buffer, "c:\\windows\\startmen\xFC\\programme");
    EXPECT_EQ(count, 99u);
    plat::clearRegistryOverrides();
}
