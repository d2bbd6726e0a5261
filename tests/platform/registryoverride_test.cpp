// Registry text values that a test answers itself (the shell folders of the shortcut tests),
// read as Windows hands out a REG_SZ value.
#include "integration/registry.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(RegistryOverride, AnswersTheValueAsATextWithItsNul) {
    const std::string key =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    plat::overrideRegistryText(key, "Programs", "C:\\t\\Programs");
    char buffer[MAX_PATH];
    DWORD count = 0;
    EXPECT_TRUE(GetProgramsFolder(buffer, count, false, sizeof buffer));
    EXPECT_STREQ(buffer, "C:\\t\\Programs");
    EXPECT_EQ(count, 13u);
    // Only that value of that key: the machine's programs folder is Windows' own.
    EXPECT_TRUE(GetProgramsFolder(buffer, count, true, sizeof buffer));
    EXPECT_STRNE(buffer, "C:\\t\\Programs");

    // A buffer too small: as Windows, ERROR_MORE_DATA and the size needed.
    HKEY handle = nullptr;
    ASSERT_EQ(plat::RegOpenKeyA(
                  HKEY_CURRENT_USER,
                  "software\\microsoft\\windows\\currentversion\\explorer\\shell folders", &handle),
              ERROR_SUCCESS);
    char small[4];
    DWORD size = sizeof small, type = 0;
    EXPECT_EQ(plat::RegQueryValueExA(handle, "PROGRAMS", nullptr, &type,
                                     reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    plat::RegCloseKey(handle);

    plat::clearRegistryOverrides();
    EXPECT_TRUE(GetProgramsFolder(buffer, count, false, sizeof buffer));
    EXPECT_STRNE(buffer, "C:\\t\\Programs");
}
