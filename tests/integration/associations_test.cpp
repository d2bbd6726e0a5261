// File associations in Wine's registry: the classes of the machine or, without the rights
// for them, of the user; the Explorer entries; the OpenWithList letter; the log lines.
//
// The registry of the test prefix is shared by tests running side by side, so every test
// associates an extension of its own.
#include "integration/associations.h"

#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "support/regread.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

using testenv::keyExists;
using testenv::readValue;

namespace {

// The program handed to every association; its file name, Quilno.exe, is what the tests expect
// under Applications and as the OpenWithList entry.
const char kProgram[] = "C:\\Program Files\\Quilno\\Quilno.exe";
// The open command the tests expect: the program path in quotes, then the opened file as a quoted
// %1.
const char kCommand[] = "\"C:\\Program Files\\Quilno\\Quilno.exe\" \"%1\"";
// Ends in a dot, so appending an extension gives that extension's FileExts key under
// HKEY_CURRENT_USER.
const std::string kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.";

class Associations : public ::testing::Test {
protected:
    // Each test gets a Temp folder in its own scratch folder and an open install log, so log() can
    // read back exactly what the association wrote.
    void SetUp() override {
        std::string root = testenv::scratch();
        installState.tempFolder = root + "Temp";
        testenv::makeFolder(installState.tempFolder);
        ASSERT_TRUE(openInstallLog());
    }
    void TearDown() override {
        // Every extension the test claimed is removed from both roots, the class key and its
        // auto_file key alike, plus its Explorer entry under the user.
        for (const std::string& ext : extensions_) {
            for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
                RegDeleteTreeA(root, ("Software\\Classes\\." + ext).c_str());
                RegDeleteTreeA(root, ("Software\\Classes\\" + ext + "_auto_file").c_str());
            }
            RegDeleteTreeA(HKEY_CURRENT_USER, (kExplorer + ext).c_str());
        }
        // Any handle left open by associate_extension fails the test here. Because use() also
        // calls TearDown, the check runs before the test body too.
        EXPECT_EQ(plat::openKeyCount(), 0) << "handles left open";
    }
    // An extension of this test, cleaned before and after.
    std::string use(const std::string& ext) {
        extensions_.push_back(ext);
        // Clears whatever an earlier run left for this extension in the shared registry, so every
        // test starts from a profile without it.
        TearDown();
        return ext;
    }
    std::string log() {
        // The log is closed before its file is read, so every line written so far is in the text
        // compared.
        closeInstallLog(true);
        return testenv::readFile(installState.logFileName);
    }
    std::vector<std::string> extensions_;
};

}  // namespace

TEST_F(Associations, MachineClassesWhenWritable) {
    std::string ext = use("qam");
    // A return of 0 means the machine's classes took the association.
    EXPECT_EQ(associate_extension(ext, kProgram, 256), 0);

    std::string classes = "Software\\Classes\\";
    auto id = readValue(HKEY_LOCAL_MACHINE, classes + "." + ext, "");
    EXPECT_EQ(id.text, "qam_auto_file");
    EXPECT_EQ(id.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, classes + "qam_auto_file\\shell\\open\\command", "").text,
              kCommand);
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, classes + "Applications\\Quilno.exe\\shell\\open\\command", "").text,
              kCommand);
    // With the machine's classes writable, the user's classes stay without the extension.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, classes + "." + ext));

    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kExplorer + ext, "Progid").text, "qam_auto_file");
    auto progid = readValue(HKEY_CURRENT_USER, kExplorer + ext + "\\OpenWithProgids", "qam_auto_file");
    EXPECT_TRUE(progid.present);
    // The progid is stored as the value name with no data, hence REG_NONE.
    EXPECT_EQ(progid.type, static_cast<DWORD>(REG_NONE));
    // a first association on a clean profile takes the letter z
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kExplorer + ext + "\\OpenWithList", "z").text, "Quilno.exe");
    EXPECT_FALSE(readValue(HKEY_CURRENT_USER, kExplorer + ext + "\\OpenWithList", "a").present);
    // MRUList holds the letters in order of use, newest first; here only z.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kExplorer + ext + "\\OpenWithList", "MRUList").text, "z");
    // A full success writes no log line and sets no error flag.
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(installState.errorsLogged);
}

TEST_F(Associations, UserClassesWithoutRightsForTheMachine) {
    std::string ext = use("qau");
    // What a standard user meets: the machine's classes can be neither created nor opened
    // for writing.
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "HKEY_LOCAL_MACHINE\\Software\\Classes");
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, "HKEY_LOCAL_MACHINE\\Software\\Classes");

    // A return of 1 means the association was made, but in the user's classes after the machine's
    // failed.
    EXPECT_EQ(associate_extension(ext, kProgram, 256), 1);

    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\." + ext));
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "Software\\Classes\\." + ext, "").text, "qau_auto_file");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "Software\\Classes\\qau_auto_file\\shell\\open\\command", "").text,
              kCommand);
    std::string text = log();
    // The error code 5 is ERROR_ACCESS_DENIED, right-aligned in its field; the line ends in CR LF.
    std::string line = "associate_extension: write failed key=HKEY_LOCAL_MACHINE\\Software\\Classes\\.qau"
                       "   res=        5\r\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The search starts past the first failure's line, so any later associate_extension line would
    // mean the user-class writes failed too.
    EXPECT_EQ(text.find("associate_extension", text.find(line) + line.size()), std::string::npos)
        << "only the first attempt failed:\n" << text;
    EXPECT_TRUE(installState.errorsLogged);
}

TEST_F(Associations, NothingWritableGivesUp) {
    std::string ext = use("qag");
    // The fault text matches Software\Classes under both roots, so the machine and user writes are
    // both refused.
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "\\Software\\Classes");
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, "\\Software\\Classes");

    EXPECT_EQ(associate_extension(ext, kProgram, 256), -1);

    std::string text = log();
    EXPECT_NE(text.find("key=HKEY_LOCAL_MACHINE\\Software\\Classes\\.qag"), std::string::npos);
    EXPECT_NE(text.find("key=HKEY_CURRENT_USER\\Software\\Classes\\.qag"), std::string::npos);
    EXPECT_NE(text.find("associate_extension: reg write failed (gave up)\r\n"), std::string::npos);
    // After giving up, nothing is written under Explorer either.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kExplorer + ext));
}

TEST_F(Associations, NextFreeLetterGoesInFrontOfTheList) {
    std::string ext = use("qal");
    std::string list = kExplorer + ext + "\\OpenWithList";
    HKEY key = nullptr;
    // Builds an OpenWithList that already holds a and b, with b used last; the byte counts 12 and
    // 3 include each text's NUL.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, list.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr), 0);
    RegSetValueExA(key, "a", 0, REG_SZ, reinterpret_cast<const BYTE*>("notepad.exe"), 12);
    RegSetValueExA(key, "b", 0, REG_SZ, reinterpret_cast<const BYTE*>("wordpad.exe"), 12);
    RegSetValueExA(key, "MRUList", 0, REG_SZ, reinterpret_cast<const BYTE*>("ba"), 3);
    RegCloseKey(key);

    // The first letter not in use is c; it goes in front of the existing MRUList, giving cba, and
    // a keeps its program.
    EXPECT_EQ(associate_extension(ext, kProgram, 256), 0);
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, list, "c").text, "Quilno.exe");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, list, "MRUList").text, "cba");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, list, "a").text, "notepad.exe");

    // The same program again is not recognised: it gets one more letter.
    EXPECT_EQ(associate_extension(ext, kProgram, 256), 0);
    // A second run takes d and puts it in front again, giving dcba.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, list, "d").text, "Quilno.exe");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, list, "MRUList").text, "dcba");
}

TEST_F(Associations, ExplorerEntriesRefusedMakeTheLetterA) {
    std::string ext = use("qap");
    // Only the OpenWithProgids key is refused; the classes and the list can still be written.
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "OpenWithProgids");
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, "OpenWithProgids");

    // The refused entry is logged but does not change the result, which stays 0.
    EXPECT_EQ(associate_extension(ext, kProgram, 256), 0);

    std::string list = kExplorer + ext + "\\OpenWithList";
    // Here the program takes the letter a, not the z of a clean first association.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, list, "a").text, "Quilno.exe");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, list, "MRUList").text, "a");
    std::string text = log();
    EXPECT_NE(text.find("associate_extension: write \"Progid\" failed,HKEY_CURRENT_USER\\Software\\"
                        "Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.qap\\OpenWithProgids"
                        "   res=        5"),
              std::string::npos)
        << text;
}

// With OpenWithList refused, the association still returns 0 and the classes are in place; only
// the list key is missing.
TEST_F(Associations, OpenWithListRefusedEndsAfterTheClasses) {
    std::string ext = use("qao");
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "OpenWithList");
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, "OpenWithList");

    EXPECT_EQ(associate_extension(ext, kProgram, 256), 0);

    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, "Software\\Classes\\." + ext, "").text, "qao_auto_file");
    std::string text = log();
    EXPECT_NE(text.find("associate_extension: write \"OpenWithList\" failed,HKEY_CURRENT_USER"),
              std::string::npos)
        << text;
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kExplorer + ext + "\\OpenWithList"));
}

TEST_F(Associations, PathWithoutProgramNameWritesNothing) {
    std::string ext = use("qan");
    // A path ending in a backslash, an empty path and a path that starts with a NUL all give -1,
    // write no key and log nothing.
    EXPECT_EQ(associate_extension(ext, "C:\\Program Files\\Quilno\\", 256), -1);
    EXPECT_EQ(associate_extension(ext, "", 256), -1);
    EXPECT_EQ(associate_extension(ext, std::string("\0C:\\x\\Quilno.exe", 16), 256), -1);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\." + ext));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kExplorer + ext));
    EXPECT_EQ(log(), "");
}

TEST_F(Associations, ProgramPathEndsAtItsNulOrField) {
    std::string ext = use("qaf");
    // The program path is followed by a NUL and garbage, as in a fixed-size field; only the text
    // before the NUL names the program, in the command and in the list.
    std::string field = std::string("C:\\Q\\QuilnoSB.exe") + std::string("\0garbage", 8);
    EXPECT_EQ(associate_extension(ext, field, 256), 0);
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, "Software\\Classes\\qaf_auto_file\\shell\\open\\command", "").text,
              "\"C:\\Q\\QuilnoSB.exe\" \"%1\"");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kExplorer + ext + "\\OpenWithList", "z").text, "QuilnoSB.exe");
}
