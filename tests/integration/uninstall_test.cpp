// The uninstall entry in Wine's registry: its key named after the register number, the
// values and their byte counts, the switch to the per-user key when the machine key is
// refused, and the removal of a per-user entry left by an earlier run.
#include "base/installlog.h"
#include "base/state.h"
#include "integration/uninstall.h"
#include "platform/platform.h"
#include "support/regread.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

using testenv::keyExists;
using testenv::readValue;
using testenv::RegValue;

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

constexpr const char* kUninstallRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string kUninstall = std::string(kUninstallRoot) + "\\";

// Every test registers its installation under a number of its own: the registry of the test
// prefix is shared by the tests that run side by side.
class UninstallEntry : public ::testing::Test {
protected:
    void SetUp() override {
        std::string root = testenv::scratch();
        std::string publicFolder = root + "Public";
        testenv::makeFolder(publicFolder);
        testenv::setEnv("PUBLIC", publicFolder.c_str());
        testenv::setEnv("ProgramData", (root + "ProgramData").c_str());
        register_ = publicFolder + "\\quilnoinstall.ini";
        // The per-user uninstall key, as on a machine that has per-user entries: the removal
        // of a stale per-user entry then answers 0 whether or not the entry was there (without
        // that key it answers with the error of opening it).
        HKEY userUninstall = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kUninstallRoot, 0, nullptr, 0, KEY_READ,
                                  nullptr, &userUninstall, nullptr), 0);
        RegCloseKey(userUninstall);
        installState.tempFolder = root + "Temp";
        testenv::makeFolder(installState.tempFolder);
        ASSERT_TRUE(openInstallLog());
    }
    void TearDown() override {
        if (!key_.empty()) {
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, key_.c_str());
            RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        }
        EXPECT_EQ(plat::openKeyCount(), 0) << "handles left open";
    }

    // Registers the folder as installation `number` and gives the entry's key below the root.
    void registerAs(int number, const std::string& folder) {
        char entry[8];
        std::snprintf(entry, sizeof entry, "%04d", number);
        testenv::writeFile(register_, std::string("[INSTALLATIONS]\r\n") + entry + "=" + folder + "\r\n");
        key_ = kUninstall + "Quilno" + entry;
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, key_.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
    }

    LONG write(const std::string& folder, int version) {
        return WriteUninstallEntry(folder, static_cast<int>(folder.size()), version);
    }

    std::string logText() {
        closeInstallLog(true);
        return testenv::readFile(installState.logFileName);
    }

    // The values of an entry as "name=type:data" lines; text data with its byte count.
    std::vector<std::string> entry(HKEY root) const {
        std::vector<std::string> lines;
        for (const char* name : {"DisplayName", "DisplayVersion", "DisplayIcon", "InstallLocation",
                                 "UninstallString", "NoModify", "NoRepair", "Publisher"}) {
            RegValue v = readValue(root, key_, name);
            if (!v.present) continue;
            if (v.type == REG_DWORD)
                lines.push_back(std::string(name) + "=dword:" + std::to_string(v.number));
            else
                lines.push_back(std::string(name) + "=" + (v.type == REG_SZ ? "sz:" : "other:") +
                                v.text + " (" + std::to_string(v.stored) + ")");
        }
        return lines;
    }

    std::string register_, key_;
};

std::vector<std::string> expectedEntry(const std::string& name, const std::string& version,
                                       const std::string& location) {
    auto sized = [](const std::string& text) {
        return text + " (" + std::to_string(text.size() + 1) + ")";
    };
    return {"DisplayName=sz:" + sized(name),
            "DisplayVersion=sz:" + sized(version + "  |  " + location),
            "DisplayIcon=sz:" + sized(location + "\\Quilno.exe"),
            "InstallLocation=sz:" + sized(location),
            "UninstallString=sz:" + sized(location + "\\Hilfen\\Uninstall.exe /fix"),
            "NoModify=dword:1",
            "NoRepair=dword:1",
            "Publisher=sz:" + sized("Quilno Software")};
}

}  // namespace

TEST(UninstallVersion, IsWrittenFromTheVersionNumber) {
    struct {
        int number;
        const char* text;
    } cases[] = {{2300, "23.0"}, {1200, "12.0"}, {2350, "23.5"}, {1230, "12.3"},
                 {21, "00.2"},   {20, "00.20"},  {5, "00.05"},   {0, "00.00"}};
    for (const auto& c : cases) EXPECT_EQ(uninstallVersionText(c.number), c.text) << c.number;
}

TEST_F(UninstallEntry, IsWrittenPerMachineUnderTheRegisterNumber) {
    registerAs(1, "C:\\Program Files\\Quilno\\");
    // A per-user entry of an earlier run under the same number.
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key_.c_str(), "DisplayName", REG_SZ, "old", 4), 0);

    EXPECT_EQ(write("C:\\Program Files\\Quilno\\", 2300), 0);

    EXPECT_EQ(entry(HKEY_LOCAL_MACHINE),
              expectedEntry("Quilno 23.0", "23.0", "C:\\Program Files\\Quilno"));
    EXPECT_EQ(key_, kUninstall + "Quilno0001");
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, key_));
    EXPECT_FALSE(installState.perUserInstall);
    EXPECT_EQ(logText(), "");
}

TEST_F(UninstallEntry, AnInstallationNotInTheRegisterLeavesTheRegistryAlone) {
    std::string folder = testenv::scratch() + "Quilno\\";
    registerAs(702, "C:\\Elsewhere\\");
    // Any attempt to touch an uninstall key would show here.
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "\\Uninstall");
    plat::injectFault("RegOpenKeyA", ERROR_ACCESS_DENIED, "\\Uninstall");

    EXPECT_EQ(write(folder, 2300), -1);
    EXPECT_EQ(plat::faultHits("RegCreateKeyExA") + plat::faultHits("RegOpenKeyA"), 0);
    EXPECT_FALSE(installState.perUserInstall);
}

TEST_F(UninstallEntry, AMachineKeyRefusedWithAccessDeniedGoesPerUser) {
    std::string folder = testenv::scratch() + "Program Files\\Quilno\\23.0\\";
    std::string location = folder.substr(0, folder.size() - 1);
    registerAs(703, lower(folder));
    // As for a user without administrator rights: the machine's uninstall key exists but
    // can be opened for reading only.
    std::string machineRoot = std::string("HKEY_LOCAL_MACHINE\\") + kUninstallRoot;
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, machineRoot);
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, machineRoot);

    EXPECT_EQ(write(folder, 2350), 0);

    EXPECT_TRUE(installState.perUserInstall);
    EXPECT_EQ(entry(HKEY_CURRENT_USER), expectedEntry("Quilno 23.5", "23.5", location));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, key_));
    EXPECT_EQ(logText(), "SetRegKeyValue: RegOpenKeyEx failed res=        5; key=" + machineRoot +
                             "\r\n");
}

TEST_F(UninstallEntry, APerUserRunWritesOnlyThePerUserEntry) {
    std::string folder = testenv::scratch() + "Quilno\\";
    registerAs(704, folder);
    installState.perUserInstall = true;
    installState.educationVersion = true;

    EXPECT_EQ(write(folder, 1200), 0);

    EXPECT_EQ(entry(HKEY_CURRENT_USER),
              expectedEntry("Quilno 12.0 Training", "12.0", folder.substr(0, folder.size() - 1)));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, key_));
}

TEST_F(UninstallEntry, OtherFailuresLeaveTheRestToBeWritten) {
    std::string folder = testenv::scratch() + "Quilno\\";
    registerAs(705, folder);
    plat::injectFault("RegSetValueExA", ERROR_INVALID_PARAMETER, ":DisplayName");

    EXPECT_EQ(write(folder, 2300), 0);

    std::vector<std::string> expected =
        expectedEntry("Quilno 23.0", "23.0", folder.substr(0, folder.size() - 1));
    expected.erase(expected.begin());
    EXPECT_EQ(entry(HKEY_LOCAL_MACHINE), expected);
    EXPECT_FALSE(installState.perUserInstall);
}

// A standard user: the machine's key is refused and the per-user entry takes its place. The
// refused attempt is logged for support but is no error of the installation: it raises no
// error question and keeps no log.
TEST_F(UninstallEntry, AMachineKeyRefusedAndMadeGoodPerUserIsNoError) {
    std::string folder = testenv::scratch() + "Quilno\\";
    std::string machineRoot = std::string("HKEY_LOCAL_MACHINE\\") + kUninstallRoot;
    for (bool earlierError : {false, true}) {
        SCOPED_TRACE(earlierError);
        registerAs(706, folder);
        plat::clearFaults();
        plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, machineRoot);
        plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, machineRoot);
        installState.perUserInstall = false;
        installState.errorsLogged = earlierError;
        installState.errorsSetAside = false;

        EXPECT_EQ(write(folder, 2300), 0);

        EXPECT_TRUE(installState.perUserInstall);
        EXPECT_EQ(installState.errorsLogged, earlierError);  // an earlier error still counts
        EXPECT_FALSE(installState.errorsSetAside);
        EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, key_));
    }
    EXPECT_NE(logText().find("RegOpenKeyEx failed res=        5; key=" + machineRoot),
              std::string::npos);
}

// The per-user entry's name refused as well (a value write, which logs nothing of its own):
// the entry is missing, and the refused machine key counts as the error it is.
TEST_F(UninstallEntry, AMachineKeyRefusedCountsWhenThePerUserEntryFailsToo) {
    std::string folder = testenv::scratch() + "Quilno\\";
    registerAs(707, folder);
    std::string machineRoot = std::string("HKEY_LOCAL_MACHINE\\") + kUninstallRoot;
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, machineRoot);
    plat::injectFault("RegOpenKeyExA", ERROR_ACCESS_DENIED, machineRoot);
    plat::injectFault("RegSetValueExA", ERROR_ACCESS_DENIED, "Quilno0707:DisplayName");

    write(folder, 2300);

    EXPECT_TRUE(installState.perUserInstall);
    EXPECT_TRUE(installState.errorsLogged);
    EXPECT_FALSE(readValue(HKEY_CURRENT_USER, key_, "DisplayName").present);
}
