// What tests may set in the platform layer for their own process: the answer of GetVersionExA,
// texts read from the registry, and recorded starts whose handles the starter closes.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char* const kKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const std::string kKeyPath = std::string("HKEY_LOCAL_MACHINE\\") + kKey;

}  // namespace

TEST(Overrides, VersionAnswerUntilCleared) {
    plat::setVersionAnswer(6, 3, 9600);
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(plat::GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 3u);
    EXPECT_EQ(info.dwBuildNumber, 9600u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));

    OSVERSIONINFOA wrongSize{};
    wrongSize.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(plat::GetVersionExA(&wrongSize));

    plat::injectFault("GetVersionExA", ERROR_INVALID_PARAMETER, "", 1);
    EXPECT_FALSE(plat::GetVersionExA(&info));  // an injected failure comes first

    plat::clearVersionAnswer();
    info = OSVERSIONINFOA{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(plat::GetVersionExA(&info));
    EXPECT_GE(info.dwMajorVersion, 6u);  // Wine's own answer again
    EXPECT_NE(info.dwBuildNumber, 9600u);
}

TEST(Overrides, RegistryTextIsReadAsAStoredTextWould) {
    plat::overrideRegistryText(kKeyPath, "productname", "Windows 8.1 Pro");
    HKEY key = nullptr;
    ASSERT_EQ(plat::RegOpenKeyA(HKEY_LOCAL_MACHINE, kKey, &key), ERROR_SUCCESS);

    char buffer[64] = {};
    DWORD type = 0, size = sizeof buffer;
    EXPECT_EQ(plat::RegQueryValueExA(key, "ProductName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 16u);  // the text and its NUL
    EXPECT_STREQ(buffer, "Windows 8.1 Pro");

    size = 0;
    EXPECT_EQ(plat::RegQueryValueExA(key, "ProductName", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 16u);
    char small[4] = {};
    size = sizeof small;
    EXPECT_EQ(plat::RegQueryValueExA(key, "ProductName", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 16u);

    // Other values are read from the registry, and the stored value is not changed.
    size = sizeof buffer;
    EXPECT_EQ(plat::RegQueryValueExA(key, "CurrentBuildNumber", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    plat::clearRegistryOverrides();
    size = sizeof buffer;
    ASSERT_EQ(plat::RegQueryValueExA(key, "ProductName", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STRNE(buffer, "Windows 8.1 Pro");
    plat::RegCloseKey(key);
}

TEST(Overrides, ClosedRecordedProcessIsNoLongerLookedUp) {
    plat::recordLaunches(true);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    char line[] = "\"C:\\a b\\x.exe\"";
    ASSERT_TRUE(plat::CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &info));
    EXPECT_TRUE(plat::CloseHandle(info.hThread));
    EXPECT_TRUE(plat::CloseHandle(info.hProcess));
    // Windows hands the closed values out again: new objects under them are not taken for
    // the recorded process, and ending the recording does not close them.
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(first == info.hProcess || second == info.hProcess) << "no value handed out again";
    DWORD code = 0;
    EXPECT_FALSE(plat::GetExitCodeProcess(info.hProcess, &code));  // an event has no exit code
    plat::recordLaunches(false);
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still open
    EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(first);
    CloseHandle(second);
}
