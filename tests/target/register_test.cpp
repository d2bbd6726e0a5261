// The installations register on real INI files through the Windows profile functions: its
// place and the move from the old one, the installation-folder test, recording, finding,
// listing and blanking, registers written by hand or by another program, and damaged ones.
#include "base/state.h"
#include "platform/platform.h"
#include "support/testenv.h"
#include "target/register.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <vector>

namespace {

// Each byte goes through unsigned char before std::tolower, because a negative char value is
// undefined behaviour there; the tests use the result to spell a folder in other letters.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every test has its own public, program-data and program-files folders.
class RegisterTest : public ::testing::Test {
protected:
    // The four variables point at fresh folders under the scratch root, so the register's place
    // and the program-files checks all resolve inside this test's own tree and never touch the
    // machine's real folders.
    void SetUp() override {
        root_ = testenv::scratch();
        public_ = root_ + "Public";
        programData_ = root_ + "ProgramData";
        programFiles64_ = root_ + "Program Files";
        programFiles32_ = root_ + "Program Files (x86)";
        for (const std::string* folder : {&public_, &programData_, &programFiles64_, &programFiles32_})
            testenv::makeFolder(*folder);
        testenv::setEnv("PUBLIC", public_.c_str());
        testenv::setEnv("ProgramData", programData_.c_str());
        testenv::setEnv("ProgramW6432", programFiles64_.c_str());
        testenv::setEnv("ProgramFiles(x86)", programFiles32_.c_str());
        // The expected place of the register: the public folder plus the register's name. The
        // place tests compare registerFilePath() with it, and the other tests read and write it
        // directly.
        file_ = public_ + "\\quilnoinstall.ini";
    }

    // A folder holding the given files; the result ends in a backslash.
    static std::string installation(const std::string& folder,
                                    const std::vector<std::string>& files = {"Quilno.exe"}) {
        // The backslash is added only when missing, so "X" and "X\" both give "X\", and the result
        // can be passed on as a folder with its trailing backslash.
        std::string path = folder.back() == '\\' ? folder : folder + "\\";
        // The folder is created from the path with its trailing backslash cut off.
        testenv::makeFolder(path.substr(0, path.size() - 1));
        // Every file gets the same two-character content, so the folder cases differ only in which
        // names exist.
        for (const std::string& name : files) testenv::writeFile(path + name, "MZ");
        return path;
    }

    // A value as the profile functions give it; "<none>" for a key that is not there.
    std::string value(const std::string& section, const char* key) const {
        char buffer[1024] = {};
        GetPrivateProfileStringA(section.c_str(), key, "<none>", buffer, sizeof buffer,
                                 file_.c_str());
        return buffer;
    }

    // The keys of a section in the order they stand in the file.
    std::vector<std::string> keysInFile(const std::string& section) const {
        std::vector<std::string> keys;
        // The raw text is read because the key order in the file is what the recording test
        // checks. The loop starts after the section header's line and takes each following line up
        // to the next line that begins with '['. Lines end in "\r\n", and the '\r' stays in the
        // line, but only the part before '=' is kept, so it never reaches a key. Lines without '='
        // are skipped.
        std::string text = testenv::readFile(file_);
        size_t at = text.find("[" + section + "]");
        if (at == std::string::npos) return keys;
        at = text.find('\n', at);
        while (at != std::string::npos && at + 1 < text.size() && text[at + 1] != '[') {
            size_t end = text.find('\n', at + 1);
            // When no newline follows, the length is npos and substr takes the rest of the text.
            std::string line = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
            size_t equals = line.find('=');
            if (equals != std::string::npos) keys.push_back(line.substr(0, equals));
            at = end;
        }
        return keys;
    }

    // Every listed installation as "home|modern|64-bit".
    static std::vector<std::string> listAll() {
        std::vector<std::string> listed;
        std::string home;
        bool modern = true, x64 = true;
        // The position counts entries that pass the listing's checks, not key numbers: in the
        // hand-made register, position 1 is key 0002. The first position that returns false ends
        // the list, so an entry that fails stops everything after it.
        for (int position = 1; listInstallation(position, home, modern, x64); ++position)
            listed.push_back(home + (modern ? "|modern" : "|classic") + (x64 ? "|64" : "|32"));
        return listed;
    }

    // All six are set again in SetUp for each test; file_ is derived from public_.
    std::string root_, public_, programData_, programFiles64_, programFiles32_, file_;
};

// The pattern fixes the layout "DD-MM-20YY HH:MM" with loose digit ranges, so it checks the
// format, not whether the date is valid.
const std::regex kTimeStamp("[0-3][0-9]-[01][0-9]-20[0-9][0-9] [0-2][0-9]:[0-5][0-9]");

}  // namespace

// ---- Place of the register ----

TEST_F(RegisterTest, ARegisterAtTheOldPlaceIsMovedOnFirstUse) {
    // The old place is the register's name in a Quilno folder under the program-data folder.
    std::string old = programData_ + "\\Quilno\\quilnoinstall.ini";
    std::string folder = installation(root_ + "Quilno");
    std::string content = "[INSTALLATIONS]\r\n0001=" + folder + "\r\n";
    testenv::writeFile(old, content);

    // Asking for the path is the first use, and it is what moves the file: afterwards the content
    // must be byte for byte the same at the new place, and the old file must be gone.
    EXPECT_EQ(registerFilePath(), file_);
    EXPECT_EQ(testenv::readFile(file_), content);
    EXPECT_FALSE(testenv::exists(old));
    // The count given to findInstallation leaves out the trailing backslash: for "…\Quilno\" it is
    // the length of "…\Quilno".
    EXPECT_EQ(findInstallation(folder, static_cast<int>(folder.size()) - 1), 1);
}

TEST_F(RegisterTest, WhenBothExistTheOldOneStaysAndIsNeverRead) {
    std::string old = programData_ + "\\Quilno\\quilnoinstall.ini";
    std::string oldContent = "[INSTALLATIONS]\r\n0001=D:\\Old\\\r\n";
    testenv::writeFile(old, oldContent);
    testenv::writeFile(file_, "[INSTALLATIONS]\r\n0001=C:\\Current\\\r\n");

    EXPECT_EQ(findInstallation("D:\\Old\\", 6), -1);
    EXPECT_EQ(findInstallation("C:\\Current\\", 10), 1);
    EXPECT_EQ(testenv::readFile(old), oldContent);
}

TEST_F(RegisterTest, WithoutAUsablePublicFolderTheDefaultOneIsUsed) {
    // nullptr removes the variable, while "" sets it empty; both cases fall back to the same
    // default path.
    testenv::setEnv("PUBLIC", nullptr);
    EXPECT_EQ(registerFilePath(), "C:\\Users\\Public\\quilnoinstall.ini");
    testenv::setEnv("PUBLIC", "");
    EXPECT_EQ(registerFilePath(), "C:\\Users\\Public\\quilnoinstall.ini");
    // A folder so long that the register's name would not fit is not cut.
    std::string tooLong = "C:\\" + std::string(250, 'p');
    testenv::setEnv("PUBLIC", tooLong.c_str());
    EXPECT_EQ(registerFilePath(), "C:\\Users\\Public\\quilnoinstall.ini");
}

// A folder variable that is no absolute folder would put the register beside whatever folder
// the installer was started from, and move a file from there: it counts as unset, as it
// does for the installation's own folders.
TEST_F(RegisterTest, RelativeFolderVariablesCountAsUnset) {
    const std::string old = programData_ + "\\Quilno\\quilnoinstall.ini";
    const std::string oldContent = "[INSTALLATIONS]\r\n0001=D:\\Old\\\r\n";
    testenv::writeFile(old, oldContent);
    // The current directory is the scratch root, so a relative "Public" would name exactly
    // public_, and the register would land at file_ if the variable were taken as it is.
    ASSERT_TRUE(SetCurrentDirectoryA(root_.c_str()));
    testenv::setEnv("PUBLIC", "Public");
    testenv::setEnv("ProgramData", "ProgramData");

    std::string path = registerFilePath();
    // The current directory leaves the scratch root right after the one call, so only
    // registerFilePath runs with it.
    SetCurrentDirectoryA("C:\\");

    EXPECT_EQ(path, "C:\\Users\\Public\\quilnoinstall.ini");
    // No file at file_ and an untouched old file show that neither the relative public folder nor
    // the relative program-data folder was used, so no move took place.
    EXPECT_FALSE(testenv::exists(file_));
    EXPECT_EQ(testenv::readFile(old), oldContent);
}

// ---- Installation-folder test ----

namespace {

// The files to create in the folder and whether the folder must count as an installation.
struct FolderCase {
    std::vector<std::string> files;
    bool installation;
};

// Each row of kFolderCases runs the same test with a fresh fixture. The rows show that letter case
// does not matter ("QUILNO.EXE"), that only whole names count ("Quilno.ex" and "QuilnoSB.exe.bak"
// do not), and that some files count only together with another ("QlnoICO.dll" alone does not, but
// it does with "quilib.dll").
class InstallationFolder : public RegisterTest, public ::testing::WithParamInterface<FolderCase> {};

// clang-format off
const FolderCase kFolderCases[] = {
    {{},                                      false},
    {{"Quilno.exe"},                          true},
    {{"QUILNO.EXE"},                          true},
    {{"QuilnoSB.exe"},                        true},
    {{"QlnoICO.dll"},                         false},
    {{"QlnoICO.dll", "quilib.dll"},           true},
    {{"quilnoGW64.dll", "quilnoEC.dll"},      true},
    {{"quilib_64.dll", "readme.txt"},         false},
    {{"Quilno.ex", "QuilnoSB.exe.bak"},       false},
};
// clang-format on

}  // namespace

TEST_P(InstallationFolder, IsRecognisedByItsProgramFiles) {
    const FolderCase& c = GetParam();
    std::string folder = installation(root_ + "Case", c.files);
    // Here the count includes the trailing backslash, unlike the findInstallation calls elsewhere,
    // which leave it out.
    EXPECT_EQ(isInstallationFolder(folder, static_cast<int>(folder.size())), c.installation);
    // Only the given number of characters names the folder: here its parent.
    std::string inner = installation(folder + "Inner", {});
    // The inner folder is empty, so it can only match the expectation if the count really cuts its
    // path back to the parent folder "Case\".
    EXPECT_EQ(isInstallationFolder(inner, static_cast<int>(folder.size())), c.installation);
    testenv::removeTree(folder);
}

// One test instance per row of kFolderCases.
INSTANTIATE_TEST_SUITE_P(Files, InstallationFolder, ::testing::ValuesIn(kFolderCases));

// ---- Recording ----

TEST_F(RegisterTest, ANewInstallationIsRecordedInOrderWithItsTimes) {
    // The values are written straight into the global state that recordInstallation reads.
    InstallState& s = installState;
    s.systemFolder = programFiles64_ + "\\Quilno\\";
    s.commonFolder = public_ + "\\Quilno\\";
    s.machineFolder = public_ + "\\Quilno\\Machine\\";
    // The trailing spaces here and in homeName are trimmed in the register: NAMLOC and NAMHOM
    // below are expected without them.
    s.localFolder = root_ + "AppData\\Quilno\\   ";
    s.homeName = "Quilno   ";

    SYSTEMTIME before{};
    // The local time is taken before recording, so the expected date-and-hour prefix comes from
    // the same clock.
    GetLocalTime(&before);
    // The three flags show up as PATHMODE, X64 and EDU: (true, true, false) gives MODERN, 1, 0,
    // and the later call (false, false, true) gives CLASSIC, 0, 1.
    recordInstallation(true, true, false);

    EXPECT_EQ(value("INSTALLATIONS", "0001"), s.systemFolder);
    // The section's keys must stand in exactly this order in the file, checked on the raw text.
    EXPECT_EQ(keysInFile("0001"),
              (std::vector<std::string>{"NAMSYS", "NAMCOM", "NAMMCH", "NAMLOC", "NAMHOM",
                                        "NAMEXEGR", "PATHMODE", "TIME", "FIRST", "X64", "EDU"}));
    EXPECT_EQ(value("0001", "NAMSYS"), s.systemFolder);
    EXPECT_EQ(value("0001", "NAMCOM"), s.commonFolder);
    EXPECT_EQ(value("0001", "NAMMCH"), s.machineFolder);
    EXPECT_EQ(value("0001", "NAMLOC"), root_ + "AppData\\Quilno\\");
    EXPECT_EQ(value("0001", "NAMHOM"), "Quilno");
    // NAMEXEGR is written even though this test never sets it in the state.
    EXPECT_EQ(value("0001", "NAMEXEGR"), "Quilno.exe");
    EXPECT_EQ(value("0001", "PATHMODE"), "MODERN");
    EXPECT_EQ(value("0001", "X64"), "1");
    EXPECT_EQ(value("0001", "EDU"), "0");
    std::string time = value("0001", "TIME");
    EXPECT_TRUE(std::regex_match(time, kTimeStamp)) << time;
    // At the first recording, FIRST receives the same stamp as TIME.
    EXPECT_EQ(value("0001", "FIRST"), time);
    char expected[32];
    // Two digits each for day and month, four for the year, then a space, two digits for the hour
    // and a colon: 2+1+2+1+4+1+2+1 = 14 characters, which is the prefix compared below.
    std::snprintf(expected, sizeof expected, "%02u-%02u-%04u %02u:", before.wDay, before.wMonth,
                  before.wYear, before.wHour);
    EXPECT_EQ(time.substr(0, 14), expected) << "local date and hour of the recording";
    // The file is an ordinary INI file, line by line.
    EXPECT_NE(testenv::readFile(file_).find("[INSTALLATIONS]\r\n0001=" + s.systemFolder + "\r\n"),
              std::string::npos);
}

TEST_F(RegisterTest, GapsAreFilledAndAReinstallKeepsItsFirstTime) {
    std::string a = installation(root_ + "A"), b = installation(root_ + "B");
    // Number 0002 is present but empty, so the new folder C must take 0002, not 0004 after the
    // last one.
    testenv::writeFile(file_,
                       "[INSTALLATIONS]\r\n0001=" + a + "\r\n0002=\r\n0003=" + b + "\r\n"
                       "[0003]\r\nNAMSYS=" + b + "\r\nNAMHOM=B\r\nPATHMODE=MODERN\r\n"
                       "TIME=01-01-2001 10:00\r\nFIRST=01-01-2001 10:00\r\nX64=1\r\nEDU=0\r\n");
    installState.systemFolder = installation(root_ + "C");
    installState.homeName = "C";
    recordInstallation(false, false, false);
    EXPECT_EQ(value("INSTALLATIONS", "0002"), installState.systemFolder);
    EXPECT_EQ(value("0002", "NAMHOM"), "C");
    EXPECT_TRUE(std::regex_match(value("0002", "FIRST"), kTimeStamp));

    // Installing into B again (its name in other letters) rewrites entry 3.
    std::string upperB = b;
    for (char& c : upperB) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    installState.systemFolder = upperB;
    installState.homeName = "B2";
    // The matching entry 0003 is rewritten in place: new name, mode and flags and a new TIME,
    // while FIRST keeps its old stamp and no 0004 appears.
    recordInstallation(false, false, true);
    EXPECT_EQ(value("0003", "NAMSYS"), upperB);
    EXPECT_EQ(value("0003", "NAMHOM"), "B2");
    EXPECT_EQ(value("0003", "PATHMODE"), "CLASSIC");
    EXPECT_EQ(value("0003", "FIRST"), "01-01-2001 10:00");
    // TIME must differ from the old stamp because it is written again with the current time.
    EXPECT_NE(value("0003", "TIME"), "01-01-2001 10:00");
    EXPECT_TRUE(std::regex_match(value("0003", "TIME"), kTimeStamp));
    EXPECT_EQ(value("0003", "X64"), "0");
    EXPECT_EQ(value("0003", "EDU"), "1");
    EXPECT_EQ(value("INSTALLATIONS", "0003"), b);  // the index keeps its text
    EXPECT_EQ(value("INSTALLATIONS", "0004"), "<none>");
}

TEST_F(RegisterTest, FoldersWithAndWithoutTheirBackslash) {
    std::string a = root_ + "A";
    // Entry 0001 holds the folder without its backslash, entry 0002 holds it in lower case with
    // its backslash.
    testenv::writeFile(file_, "[INSTALLATIONS]\r\n0001=" + a + "\r\n0002=" + lower(a) + "\\\r\n");

    // Both spellings name the folder; the lowest number wins.
    EXPECT_EQ(findInstallation(a + "\\", static_cast<int>(a.size())), 1);
    EXPECT_EQ(findInstallation(lower(a) + "\\", static_cast<int>(a.size())), 1);
    // A count one too long takes in the backslash, and one too short cuts off a letter; neither
    // finds an entry.
    EXPECT_EQ(findInstallation(a + "\\", static_cast<int>(a.size()) + 1), -1);
    EXPECT_EQ(findInstallation(a + "\\", static_cast<int>(a.size()) - 1), -1);
    // Counts of zero or below find nothing.
    EXPECT_EQ(findInstallation(a, 0), -1);
    EXPECT_EQ(findInstallation(a, -5), -1);

    // Recording compares the whole folder: only the entry with the backslash is the same one.
    installState.systemFolder = a + "\\";
    recordInstallation(false, false, false);
    // Entry 0002's section receives the new spelling, while 0001 gets no section and keeps its
    // index text.
    EXPECT_EQ(value("0002", "NAMSYS"), a + "\\");
    EXPECT_EQ(value("0001", "NAMSYS"), "<none>");
    EXPECT_EQ(value("INSTALLATIONS", "0001"), a);
}

TEST_F(RegisterTest, AFullRegisterRecordsNothing) {
    std::string text = "[INSTALLATIONS]\r\n";
    // Every number from 0001 to 9999 is taken. "%04d" gives lines such as "0042=C:\Q42\", and with
    // no free number left the file must stay byte for byte the same.
    for (int n = 1; n <= 9999; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "%04d=C:\\Q%d\\\r\n", n, n);
        text += line;
    }
    testenv::writeFile(file_, text);
    installState.systemFolder = root_ + "New\\";
    recordInstallation(false, false, false);
    EXPECT_EQ(testenv::readFile(file_), text);
}

// ---- Blanking ----

TEST_F(RegisterTest, BlankingEmptiesTheKeysAndFreesTheNumber) {
    std::string a = installation(root_ + "A");
    testenv::writeFile(file_, "[INSTALLATIONS]\r\n0001=" + a + "\r\n0002=" + a + "\r\n"
                              "[0002]\r\nNAMSYS=" + a + "\r\nNAMCOM=x\r\nNAMMCH=x\r\nNAMLOC=x\r\n"
                              "NAMHOM=A\r\nNAMEXEGR=Quilno.exe\r\nNAMEXESB=QuilnoSB.exe\r\n"
                              "TIME=t\r\nFIRST=f\r\nPATHMODE=MODERN\r\nX64=1\r\nEDU=1\r\n");
    // Blanking entry 2 empties its name, time and mode keys and its index value, but keeps X64 and
    // EDU. Entry 1 names the same folder and stays as it is.
    blankInstallation(2);
    for (const char* key : {"NAMSYS", "NAMCOM", "NAMMCH", "NAMLOC", "NAMHOM", "NAMEXEGR",
                            "NAMEXESB", "TIME", "FIRST", "PATHMODE"})
        EXPECT_EQ(value("0002", key), "") << key;
    EXPECT_EQ(value("0002", "X64"), "1");
    EXPECT_EQ(value("0002", "EDU"), "1");
    EXPECT_EQ(value("INSTALLATIONS", "0002"), "");
    EXPECT_EQ(value("INSTALLATIONS", "0001"), a);

    std::string before = testenv::readFile(file_);
    // 0 and 10000 lie outside 1 to 9999 and change nothing.
    blankInstallation(0);
    blankInstallation(10000);
    EXPECT_EQ(testenv::readFile(file_), before);

    installState.systemFolder = installation(root_ + "B");
    // The number freed by blanking is the first empty one, so the next recording takes 0002.
    recordInstallation(false, false, false);
    EXPECT_EQ(value("INSTALLATIONS", "0002"), installState.systemFolder);
}

// ---- Listing ----

TEST_F(RegisterTest, ListingAHandMadeRegister) {
    // The case each folder stands for: classic on drive D, modern under each program-files folder
    // (the 32-bit one holding only QuilnoSB.exe), a modern entry outside both folders, a folder
    // holding only Tool.exe, and a folder that does not exist.
    std::string classic = installation(testenv::scratch('D') + "quilno");
    std::string modern64 = installation(programFiles64_ + "\\Quilno");
    std::string modern32 = installation(programFiles32_ + "\\Quilno\\23.0", {"QuilnoSB.exe"});
    std::string moved = installation(root_ + "Moved\\Quilno");
    std::string other = installation(root_ + "Other", {"Tool.exe"});
    std::string gone = root_ + "Gone\\";
    // Gaps, folders in lower case, keys missing, and sections in no particular order.
    testenv::writeFile(file_,
                       "[INSTALLATIONS]\r\n"
                       "0002=" + lower(classic) + "\r\n"
                       "0004=" + gone + "\r\n"
                       "0005=" + lower(modern64) + "\r\n"
                       "0006=\r\n"
                       "0007=" + modern32 + "\r\n"
                       "0009=" + moved + "\r\n"
                       "0012=" + other + "\r\n"
                       "[0012]\r\nNAMHOM=Other\r\nNAMEXESB=Tool.exe\r\n"
                       "[0002]\r\nNAMHOM=Quilno\r\nPATHMODE=CLASSIC\r\n"
                       "[0004]\r\nNAMSYS=" + gone + "\r\nNAMHOM=Gone\r\nPATHMODE=CLASSIC\r\nX64=1\r\n"
                       "[0005]\r\nNAMHOM=Quilno\r\nPATHMODE=MODERN\r\n"
                       "[0007]\r\nNAMHOM=Quilno\\23.0\r\nPATHMODE=MODERN\r\n"
                       "[0009]\r\nNAMHOM=Quilno\r\nPATHMODE=MODERN\r\n");

    // The entries come in key order: 0004 (folder gone) and 0006 (empty) are skipped, and 0009 is
    // held back because its modern folder is under neither program-files folder. Entry 0005 has no
    // X64 key yet is listed as 64, so a modern entry's bitness follows the program-files folder
    // that holds it. Entry 0012 is listed although its folder holds only Tool.exe.
    EXPECT_EQ(listAll(), (std::vector<std::string>{"Quilno|classic|32", "Quilno|modern|64",
                                                   "Quilno\\23.0|modern|32", "Other|classic|32"}));
    // The entry whose folder is gone was blanked on the way; the moved one stays.
    EXPECT_EQ(value("INSTALLATIONS", "0004"), "");
    EXPECT_EQ(value("0004", "NAMSYS"), "");
    EXPECT_EQ(value("0004", "NAMHOM"), "");
    EXPECT_EQ(value("0004", "X64"), "1");
    EXPECT_EQ(value("INSTALLATIONS", "0009"), moved);

    std::string home = "left";
    bool modern = true, x64 = true;
    // For positions outside the list, the outputs are reset: home becomes empty and x64 false.
    for (int position : {0, -1, 10000}) {
        EXPECT_FALSE(listInstallation(position, home, modern, x64)) << position;
        EXPECT_EQ(home, "");
        EXPECT_FALSE(x64);
    }

    // Without any program-files folder known, no modern entry is held back.
    testenv::setEnv("ProgramW6432", nullptr);
    testenv::setEnv("ProgramFiles(x86)", nullptr);
    // The four entries listed before plus the moved modern one held back before.
    EXPECT_EQ(listAll().size(), 5u);
}

TEST_F(RegisterTest, AnEntryWithoutHomeNameEndsTheListing) {
    std::string a = installation(root_ + "A"), b = installation(root_ + "B");
    testenv::writeFile(file_, "[INSTALLATIONS]\r\n0001=" + a + "\r\n0002=" + b + "\r\n"
                              "[0002]\r\nNAMHOM=B\r\n");
    std::string home;
    bool modern = false, x64 = false;
    EXPECT_FALSE(listInstallation(1, home, modern, x64));
    EXPECT_TRUE(listInstallation(2, home, modern, x64));
    EXPECT_EQ(home, "B");
}

// Each call reads the file again, so text written between calls by testenv, standing in for
// another program, takes effect at once.
TEST_F(RegisterTest, AnotherProgramsChangesAreSeenAtOnce) {
    std::string a = installation(root_ + "A"), b = installation(root_ + "B");
    std::string one = "[INSTALLATIONS]\r\n0001=" + a + "\r\n[0001]\r\nNAMHOM=A\r\n";
    testenv::writeFile(file_, one);
    EXPECT_EQ(listAll(), (std::vector<std::string>{"A|classic|32"}));
    testenv::writeFile(file_, one + "[INSTALLATIONS]\r\n");  // a second index section is not read
    testenv::writeFile(file_, "[INSTALLATIONS]\r\n0001=" + a + "\r\n0003=" + b + "\r\n"
                              "[0001]\r\nNAMHOM=A\r\n[0003]\r\nNAMHOM=B\r\n");
    EXPECT_EQ(listAll(), (std::vector<std::string>{"A|classic|32", "B|classic|32"}));
    // The entry is found under its key number 3; numbers 1 and 3 need not follow one after the
    // other.
    EXPECT_EQ(findInstallation(b, static_cast<int>(b.size()) - 1), 3);
    testenv::writeFile(file_, "[INSTALLATIONS]\r\n0003=" + b + "\r\n[0003]\r\nNAMHOM=B\r\n");
    EXPECT_EQ(listAll(), (std::vector<std::string>{"B|classic|32"}));
    EXPECT_EQ(findInstallation(a, static_cast<int>(a.size()) - 1), -1);
}

TEST_F(RegisterTest, IndexValuesAreTakenAsTheProfileFunctionsGiveThem) {
    std::string a = root_ + "A\\", b = root_ + "B\\", c = root_ + "C\\", d = root_ + "D\\",
                e = root_ + "E\\";
    // The profile functions take the spaces off around keys and values and remove a pair of
    // matching quotes, double or single. With a repeated key, the first line counts.
    testenv::writeFile(file_, "[INSTALLATIONS]\r\n"
                              "0001=\"" + a + "\"\r\n"
                              "  0002 =   " + b + "   \r\n"
                              "0003=\r\n"
                              "0003=" + c + "\r\n"
                              "0004='" + d + "'\r\n"
                              "0005=\"" + e + "\r\n");
    // The count leaves out the trailing backslash, as in the other searches.
    auto find = [](const std::string& folder) {
        return findInstallation(folder, static_cast<int>(folder.size()) - 1);
    };
    EXPECT_EQ(find(a), 1);
    EXPECT_EQ(find(b), 2);
    EXPECT_EQ(find(c), -1);  // the first of the two keys counts, and it is empty
    EXPECT_EQ(find(d), 4);
    EXPECT_EQ(find(e), -1);  // an unmatched quote stays part of the value
    EXPECT_EQ(find("\"" + e), 5);

    installState.systemFolder = c;
    // The empty first 0003 makes number 3 free, so recording C takes it; the value is then found
    // under 3, so the write changed the line that is read.
    recordInstallation(false, false, false);
    EXPECT_EQ(value("INSTALLATIONS", "0003"), c);
    EXPECT_EQ(find(c), 3);
}

// A key line without an equals sign is a key without a value to the profile functions: the
// first of the keys, read as the default, so the number is free and a later line of the same key counts for
// nothing (found under that number, its installation could be blanked or its uninstall entry
// taken by the wrong one).
TEST_F(RegisterTest, AKeyLineWithoutEqualsSignIsTheFirstKeyAndEmpty) {
    std::string b = installation(root_ + "B");
    // "0003" stands alone on its line, so number 3 reads as free and the later "0003=" line for B
    // is ignored. B is found only through 0010, and listing shows it once.
    testenv::writeFile(file_, "[INSTALLATIONS]\r\n"
                              "0003\r\n"
                              "0003=" + b + "\r\n"
                              "0010=" + b + "\r\n"
                              "[0010]\r\nNAMHOM=B\r\n");
    ASSERT_EQ(value("INSTALLATIONS", "0003"), "<none>");  // the default: no value
    EXPECT_EQ(findInstallation(b, static_cast<int>(b.size()) - 1), 10);
    EXPECT_EQ(listAll(), (std::vector<std::string>{"B|classic|32"}));
}

// ---- Damaged and unreadable registers ----

TEST_F(RegisterTest, ADamagedRegisterNeitherCrashesNorSpoilsOtherEntries) {
    std::string four = installation(root_ + "Four");
    std::string five = installation(root_ + "Five");
    std::string fourWithout = four.substr(0, four.size() - 1);
    std::string longHome(300, 'h');
    std::string longFolder = "C:\\" + std::string(300, 'l') + "\\";
    // Lines outside any section, a bare "[", a foreign section with a "0001" key, and index keys
    // that are not four digits are all ignored by listing and searching and stay as they are.
    testenv::writeFile(file_,
                       "garbage line without brackets\r\n"
                       "=====\r\n"
                       "[\r\n"
                       "[ABC]\r\n0001=" + five + "\r\n"
                       "[INSTALLATIONS]\r\n"
                       "   not a key line\r\n"
                       "01=" + five + "\r\n"
                       "00x1=" + five + "\r\n"
                       "0003=" + longFolder + "\r\n"
                       "0004=" + fourWithout + "\r\n"
                       "0005=" + five + "\r\n"
                       "[0004]\r\nNAMHOM=" + longHome + "\r\nPATHMODE=CLASSIC\r\n"
                       "[0005]\r\nNAMHOM=Five\r\nPATHMODE=MODERNISED\r\n"
                       "[0003]\r\nNAMHOM=Three\r\n");

    // Entry 0004's 300-character name comes back cut to 260 characters. Entry 0005's mode
    // "MODERNISED" is not MODERN, so it is listed as classic. Entry 0003's folder is "C:\" plus
    // 300 characters plus a backslash, which is 304 characters.
    EXPECT_EQ(listAll(), (std::vector<std::string>{longHome.substr(0, 260) + "|classic|32",
                                                   "Five|classic|32"}));
    // Entry 0004 is stored without its backslash and is still found with the count that leaves the
    // backslash out.
    EXPECT_EQ(findInstallation(four, static_cast<int>(fourWithout.size())), 4);
    EXPECT_EQ(findInstallation(five, static_cast<int>(five.size()) - 1), 5);
    // The overlong folder cannot hold an installation and was blanked; nothing else changed.
    EXPECT_EQ(value("INSTALLATIONS", "0003"), "");
    EXPECT_EQ(value("0003", "NAMHOM"), "");
    EXPECT_EQ(value("ABC", "0001"), five);
    EXPECT_EQ(value("INSTALLATIONS", "01"), five);
    EXPECT_EQ(value("INSTALLATIONS", "0004"), fourWithout);
    EXPECT_EQ(value("0004", "NAMHOM"), longHome);
    EXPECT_EQ(value("0005", "PATHMODE"), "MODERNISED");

    // Recording the same folder again rewrites only entry 0005, not the foreign section's key or
    // the non-numeric keys naming the same folder.
    installState.systemFolder = five;
    installState.homeName = "Five again";
    recordInstallation(false, false, false);
    EXPECT_EQ(value("0005", "NAMHOM"), "Five again");
    EXPECT_EQ(value("0004", "NAMHOM"), longHome);
}

TEST_F(RegisterTest, AnUnreadableRegisterIsTakenAsEmptyAndLeftAlone) {
    std::string a = installation(root_ + "A");
    std::string text = "[INSTALLATIONS]\r\n0001=" + a + "\r\n[0001]\r\nNAMHOM=A\r\n";
    testenv::writeFile(file_, text);
    // With a share mode of 0, no other open of the file succeeds while this handle stays open.
    HANDLE lock = CreateFileA(file_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    // The locked register reads as empty, and recording and blanking write nothing; after the
    // handle closes, the file still has its first text and lists its entry again.
    EXPECT_TRUE(listAll().empty());
    EXPECT_EQ(findInstallation(a, static_cast<int>(a.size()) - 1), -1);
    installState.systemFolder = installation(root_ + "B");
    recordInstallation(false, false, false);
    blankInstallation(1);

    CloseHandle(lock);
    EXPECT_EQ(testenv::readFile(file_), text);
    EXPECT_EQ(listAll(), (std::vector<std::string>{"A|classic|32"}));
}

// Listing and searching do not create the file. The count 9 is the length of "C:\Quilno" without
// its backslash.
TEST_F(RegisterTest, NoRegisterAtAllIsEmpty) {
    EXPECT_TRUE(listAll().empty());
    EXPECT_EQ(findInstallation("C:\\Quilno\\", 9), -1);
    EXPECT_FALSE(testenv::exists(file_));
    installState.systemFolder = "C:\\Quilno\\";
    // The first recording creates the register, takes number 0001 and writes the folder even
    // though it does not exist on disk.
    recordInstallation(false, false, false);
    EXPECT_EQ(value("INSTALLATIONS", "0001"), "C:\\Quilno\\");
}
