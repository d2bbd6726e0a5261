// disks.txt through the real entry function: version text and number, options, damaged
// files, and the missing-file message with the error page.
#include "base/exitcodes.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/package.h"
#include "support/packages.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

using testenv::PageDriver;

namespace {

struct DisksCase {
    const char* name;
    std::string content;
    const char* versionText;
    float versionNumber;
    bool x64;
    bool fa;
};

std::string longLine(size_t n, char c) { return std::string(n, c); }

// A literal with embedded NULs, all of its characters.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A text saved as UTF-16 (little-endian, with its byte-order mark), as some editors save it.
std::string utf16(const std::string& text) {
    std::string out = "\xff\xfe";
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

const DisksCase kDisksCases[] = {
    {"OnlyLineOne", "      00000003\r\n", "23.0 ", 23.0f, true, false},
    {"Empty", "", "23.0 ", 23.0f, true, false},
    {"Version241", "x\r\n24.1\r\n", "24.1 ", 24.1f, true, false},
    {"Version2410FifthZeroBlanked", "x\r\n24.10\r\n", "24.1 ", 24.1f, true, false},
    {"Version2300WholeNumber", "x\r\n2300\r\n", "2300 ", 2300.0f, true, false},
    {"LeadingBlankGivesDefault", "x\r\n 24.1\r\n", "23.0 ", 23.0f, true, false},
    {"NotANumberKeepsText", "x\r\n23.V \r\n", "23.V ", 23.0f, true, false},
    {"ShortVersionPadded", "x\r\n24\r\n", "24   ", 24.0f, true, false},
    {"X64ThenX86", "x\r\n23.0\r\nX64\r\nX86\r\n", "23.0 ", 23.0f, false, false},
    {"X86ThenX640", "x\r\n23.0\r\nX86\r\nX640\r\n", "23.0 ", 23.0f, true, false},
    {"LeadingBlankOptionIgnored", "x\r\n23.0\r\nX86\r\n X64\r\n", "23.0 ", 23.0f, false, false},
    {"LowerCaseOptions", "x\r\n23.0\r\nquilnofa-extra\r\nx86   \r\n", "23.0 ", 23.0f, false, true},
    {"BlankAndEmptyLinesSkipped", "x\r\n23.0\r\n\r\n    \r\nX86\r\n", "23.0 ", 23.0f, false, false},
    {"NoFinalLineEnd", "x\r\n23.5\r\nX86", "23.5 ", 23.5f, false, false},
    {"UnixLineEnds", "x\n23.5\nQUILNOFA\nX86\n", "23.5 ", 23.5f, false, true},
    {"TrailingNulsIgnored", bytes("x\r\n23.0\r\nX86\0\0\0\r\n"), "23.0 ", 23.0f, false, false},
    {"BinaryVersion", "x\r\n\xff\xfe" "23\r\nX86\r\n", "\xff\xfe" "23 ", 23.0f, false, false},
    // The version goes into the names of the shortcuts: a NUL would cut a name ("Quilno "
    // without ".lnk"), a colon make it a stream of another file ("Quilno 24" holding
    // "1.lnk"), a slash a folder; such a text is no version.
    {"Utf16File", utf16("      00000001\r\n24.1\r\nX86\r\n"), "23.0 ", 23.0f, true, false},
    {"ControlCharacterInVersion", "x\r\n24\t1\r\nX86\r\n", "23.0 ", 23.0f, false, false},
    {"ColonInVersion", "x\r\n24:1\r\n", "23.0 ", 23.0f, true, false},
    {"SlashInVersion", "x\r\n2/4\\1\r\n", "23.0 ", 23.0f, true, false},
    {"BinaryGarbageLines", bytes("\x01\x02\x00\xff\r\n23.0\r\n\x00\x80\x81\xfe\r\nX86\r\n"), "23.0 ", 23.0f, false, false},
    // The part of a line beyond 1024 characters is not a line of its own.
    {"OverlongLineTailIsNoOption", "x\r\n23.0\r\nX86\r\n" + longLine(1500, 'A') + "X64\r\n", "23.0 ", 23.0f, false, false},
    {"OverlongLineThenOption", "x\r\n23.0\r\n" + longLine(1500, 'A') + "\r\nX86\r\n", "23.0 ", 23.0f, false, false},
    {"OverlongOptionLine", "x\r\n23.0\r\nX86" + longLine(3000, ' ') + "\r\n", "23.0 ", 23.0f, false, false},
    {"OverlongFirstLines", longLine(5000, '7') + "\r\n" + "24.2" + longLine(2000, '9') + "\r\nX86\r\n", "24.2" "9", 24.29f, false, false},
};

class DisksTxt : public ::testing::TestWithParam<DisksCase> {};

}  // namespace

TEST_P(DisksTxt, IsReadByItsLineRules) {
    const DisksCase& c = GetParam();
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package, nullptr);
    testenv::writeFile(package + "\\disks.txt", c.content);

    testenv::runStartUpWith("\"" + package + "\"");

    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    const InstallState& s = installState;
    EXPECT_EQ(s.versionText, c.versionText);
    EXPECT_FLOAT_EQ(s.versionNumber, c.versionNumber);
    EXPECT_EQ(s.x64Variant, c.x64);
    EXPECT_EQ(s.runFaProgram, c.fa);
    EXPECT_EQ(s.diskCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, DisksTxt, ::testing::ValuesIn(kDisksCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisksTxt, SourcePatternsFollowThePackageFolder) {
    std::string package = testenv::scratch() + "pKg\xe4";
    testenv::makePackage(package);

    testenv::runStartUpWith("\"" + package + "\"");

    EXPECT_EQ(installState.sourcePattern, package + "\\Quilno\\*.*");
    std::string upper = package;
    CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    EXPECT_EQ(installState.sourcePatternUpper, upper + "\\QUILNO\\*.*");
    EXPECT_NE(installState.sourcePatternUpper.find("PKG\xc4\\QUILNO"), std::string::npos);
}

TEST(DisksTxt, MissingFileShowsMessageAndPackageErrorPage) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package, nullptr);
    PageDriver driver;
    bool cancelHidden = false;
    driver.on(IDD_ERROR, [&](HWND page) {
        cancelHidden = !PageDriver::visible(page, IDCANCEL);
        PageDriver::press(page, IDOK);
    });
    plat::scriptMessageBoxes({IDOK});

    EXPECT_EQ(testenv::runStartUpWith("\"" + package + "\""), kExitBadPackage);

    EXPECT_TRUE(testenv::shownOnly("DISKS.TXT not found", "Error", MB_ICONERROR));
    ASSERT_EQ(driver.opened().size(), 1u);
    EXPECT_EQ(driver.opened()[0].id, IDD_ERROR);
    EXPECT_TRUE(cancelHidden);
}

TEST(DisksTxt, UnreadableFileCountsAsMissing) {
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package);
    plat::injectFault("CreateFileA", ERROR_ACCESS_DENIED, "disks.txt");
    PageDriver driver;
    driver.on(IDD_ERROR, [](HWND page) { PageDriver::press(page, IDOK); });
    plat::scriptMessageBoxes({IDOK});

    EXPECT_EQ(testenv::runStartUpWith("\"" + package + "\""), kExitBadPackage);

    ASSERT_EQ(plat::messageBoxLog().size(), 1u);
    EXPECT_EQ(plat::messageBoxLog()[0].text, "DISKS.TXT not found");
    EXPECT_EQ(driver.opened().size(), 1u);
}

TEST(DisksTxt, ReadErrorEndsTheOptionListSilently) {
    // The blank option line reaches beyond the first 64 KiB read of the file, so a failing
    // second read interrupts it; the X64 after it is then never seen.
    std::string package = testenv::scratch() + "pack";
    testenv::makePackage(package, nullptr);
    testenv::writeFile(package + "\\disks.txt",
                       "x\r\n24.0\r\nX86\r\n" + std::string(70000, ' ') + "\r\nX64\r\n");

    testenv::runStartUpWith("\"" + package + "\"");
    EXPECT_TRUE(installState.x64Variant);  // without a fault the whole file is read

    plat::injectFault("ReadFile", ERROR_IO_DEVICE, "disks.txt", -1, 1);
    testenv::runStartUpWith("\"" + package + "\"");
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_EQ(installState.versionText, "24.0 ");
    EXPECT_FALSE(installState.x64Variant);
    EXPECT_GE(plat::faultHits("ReadFile"), 1);
}

namespace {

struct VersionNumberCase {
    const char* text;
    bool ok;
    float number;
};

const VersionNumberCase kVersionNumbers[] = {
    {"23.0 ", true, 23.0f}, {"24.10", true, 24.1f}, {"2 3.5", true, 23.5f}, {"-1.5 ", true, -1.5f},
    {"1.5E1", true, 15.0f}, {"23.V ", false, 0},    {"     ", false, 0},    {".    ", false, 0},
    {"1.2.3", false, 0},    {"12E  ", false, 0},    {"abc  ", false, 0},    {"2300 ", true, 2300.0f},
    // The version code is the version times 100 as an integer: a version beyond that (or
    // beyond a float) is no number, not an undefined code.
    {"1E7  ", true, 1e7f},  {"3E7  ", false, 0},    {"9E99 ", false, 0},    {"-9E38", false, 0},
};

class VersionNumber : public ::testing::TestWithParam<VersionNumberCase> {};

}  // namespace

TEST_P(VersionNumber, ReadsAFieldOfWidthFive) {
    float number = -99;
    EXPECT_EQ(readVersionNumber(GetParam().text, &number), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_FLOAT_EQ(number, GetParam().number);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, VersionNumber, ::testing::ValuesIn(kVersionNumbers));
