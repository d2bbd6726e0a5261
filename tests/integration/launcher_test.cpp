// Starting programs: command lines with the program quoted (a path with blanks must never
// start a "C:\Program.exe"), working folder, show state and the wait; the shell start of the
// help page and its address.
#include "base/state.h"
#include "integration/launcher.h"
#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandCase {
    const char* name;
    std::string program;
    std::string arguments;
    std::string expected;
};

const CommandCase kCommandCases[] = {
    {"BlankInPath", "C:\\Program Files\\Quilno\\hilfen\\vc_redist(14ff).x64.exe",
     "/install /passive /norestart",
     "\"C:\\Program Files\\Quilno\\hilfen\\vc_redist(14ff).x64.exe\" /install /passive /norestart"},
    {"NoArguments", "D:\\Users\\Anna Berg\\Downloads\\Quilno 23\\FA.exe", "",
     "\"D:\\Users\\Anna Berg\\Downloads\\Quilno 23\\FA.exe\""},
    {"NoBlank", "C:\\QUILNO\\hilfen\\setpuser.exe", "", "\"C:\\QUILNO\\hilfen\\setpuser.exe\""},
    {"TrailingBlanksOfAField", "C:\\Program Files\\a.exe   ", "x", "\"C:\\Program Files\\a.exe\" x"},
    {"EndsAtNul", std::string("C:\\Program Files\\a.exe\0junk", 27), std::string("-y\0junk", 7),
     "\"C:\\Program Files\\a.exe\" -y"},
    {"QuoteCannotEndTheQuoting", "C:\\Program Files\\a.exe\" & evil.exe \"", "",
     "\"C:\\Program Files\\a.exe & evil.exe \""},
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

}  // namespace

TEST_P(Commands, QuoteTheProgram) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(programCommand(c.program, c.arguments), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Paths, Commands, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuotedArgument, SurvivesTheStandardSplittingWhole) {
    const std::string texts[] = {"C:\\Users\\Anna Berg\\Temp\\qlnoinst.log", "C:\\Temp dir\\",
                                 "D:\\", "plain", "with \"quote\""};
    for (const std::string& text : texts) {
        std::string quoted = quotedArgument(text);
        std::vector<std::string> args = plat::CommandLineToArgvA("\"x.exe\" " + quoted + " next");
        ASSERT_EQ(args.size(), 3u) << quoted;
        std::string expected = text;
        std::erase(expected, '"');
        EXPECT_EQ(args[1], expected) << quoted;
        EXPECT_EQ(args[2], "next") << quoted;
    }
}

// ---- runProgram, recorded ------------------------------------------------------------------

TEST(RunProgram, StartsTheQuotedProgramWithShowStateAndWaits) {
    plat::skipSleeps(true);
    std::string command = programCommand("C:\\Program Files\\Quilno\\hilfen\\vc_redist(14ff).x86.exe",
                                         "/install /passive /norestart");

    EXPECT_EQ(runProgram(command, "", SW_SHOWNORMAL, true), 0u);

    ASSERT_EQ(plat::launchLog().size(), 1u);
    const plat::LaunchRecord& r = plat::launchLog()[0];
    EXPECT_EQ(r.api, "CreateProcessA");
    EXPECT_EQ(r.commandLine,
              "\"C:\\Program Files\\Quilno\\hilfen\\vc_redist(14ff).x86.exe\" /install /passive "
              "/norestart");
    EXPECT_EQ(r.workingFolder, "");  // blank: the installer's current folder
    EXPECT_EQ(r.showState, SW_SHOWNORMAL);
    EXPECT_TRUE(r.waited);
}

TEST(RunProgram, StartsInTheWorkingFolderWithoutWaiting) {
    std::string command = programCommand("D:\\Pack age\\Quilno\\Hilfen\\FA.exe");

    EXPECT_EQ(runProgram(command, "C:\\Program Files\\Quilno\\Hilfen", SW_SHOWNOACTIVATE, false), 0u);

    ASSERT_EQ(plat::launchLog().size(), 1u);
    const plat::LaunchRecord& r = plat::launchLog()[0];
    EXPECT_EQ(r.commandLine, "\"D:\\Pack age\\Quilno\\Hilfen\\FA.exe\"");
    EXPECT_EQ(r.workingFolder, "C:\\Program Files\\Quilno\\Hilfen");
    EXPECT_EQ(r.showState, SW_SHOWNOACTIVATE);
    EXPECT_FALSE(r.waited);
}

TEST(RunProgram, BlankWorkingFolderFieldMeansNone) {
    runProgram(programCommand("C:\\a.exe"), std::string(260, ' '), SW_SHOWNORMAL, false);
    ASSERT_EQ(plat::launchLog().size(), 1u);
    EXPECT_EQ(plat::launchLog()[0].workingFolder, "");
}

TEST(RunProgram, ReturnsTheErrorOfAFailedStart) {
    plat::injectFault("CreateProcessA", ERROR_FILE_NOT_FOUND, "vc_redist");
    EXPECT_EQ(runProgram(programCommand("C:\\Program Files\\Q\\vc_redist(14ff).x64.exe"), "",
                         SW_SHOWNORMAL, true),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(plat::launchLog().empty());
}

// ---- runProgram, real starts -------------------------------------------------------------

namespace {

std::string ownProgramFile() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// A copy of this test program lists no tests and writes the (empty) list into the folder
// `out`, as <its own file name>.xml: which file appears tells which program ran, and it is
// written just before the program ends.
std::string listingArguments(const std::string& out) {
    return "--gtest_list_tests --gtest_filter=NoSuchTest --gtest_output=xml:" + out;
}

}  // namespace

// A program in "...\Program Files\..." next to a planted "...\Program.exe": the program runs,
// the planted one does not. The same line without quotes (the control) does start the planted
// program, which shows that the quotes are what keeps it out.
TEST(RunProgramReal, QuotedPathWithBlankNeverStartsAPlantedProgram) {
    plat::recordLaunches(false);
    std::string root = testenv::scratch();
    std::string program = root + "Program Files\\Quilno\\hilfen\\probe.exe";
    std::string planted = root + "Program.exe";
    testenv::makeFolder(root + "Program Files\\Quilno\\hilfen");
    ASSERT_TRUE(CopyFileA(ownProgramFile().c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(ownProgramFile().c_str(), planted.c_str(), FALSE));
    std::string quotedOut = root + "quoted\\";
    std::string plainOut = root + "plain\\";

    EXPECT_EQ(runProgram(programCommand(program, listingArguments(quotedOut)), "", SW_HIDE, true), 0u);

    EXPECT_TRUE(testenv::exists(quotedOut + "probe.xml"));
    EXPECT_FALSE(testenv::exists(quotedOut + "Program.xml"));

    EXPECT_EQ(runProgram(program + " " + listingArguments(plainOut), "", SW_HIDE, true), 0u);
    EXPECT_TRUE(testenv::exists(plainOut + "Program.xml")) << "the control did not hit the plant";
    EXPECT_FALSE(testenv::exists(plainOut + "probe.xml"));
}

// With the wait flag the call returns only after the program has ended, asking every 500 ms;
// in the given working folder a relative output folder lands there.
TEST(RunProgramReal, WaitsForTheEndInTheWorkingFolder) {
    plat::recordLaunches(false);
    plat::skipSleeps(false);
    std::string root = testenv::scratch();
    std::string folder = root + "work folder";
    testenv::makeFolder(folder);
    std::string program = root + "a b\\probe.exe";
    testenv::makeFolder(root + "a b");
    ASSERT_TRUE(CopyFileA(ownProgramFile().c_str(), program.c_str(), FALSE));

    EXPECT_EQ(runProgram(programCommand(program, listingArguments("out\\")), folder, SW_HIDE, true), 0u);

    EXPECT_TRUE(testenv::exists(folder + "\\out\\probe.xml"));
    EXPECT_EQ(plat::sleptMilliseconds() % 500, 0u);
}

TEST(RunProgramReal, MissingProgramGivesItsError) {
    plat::recordLaunches(false);
    std::string root = testenv::scratch();
    testenv::makeFolder(root + "Program Files");
    EXPECT_EQ(runProgram(programCommand(root + "Program Files\\none.exe"), "", SW_HIDE, true),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// ---- Shell start and help page -----------------------------------------------------------

TEST(OpenWithShell, StartsTheQuotedTextWithAnEmptyTitle) {
    std::string text = "https://quilno.example/en-gb/x.htm";
    EXPECT_GT(openWithShell(text + std::string(1, '\0') + "junk"), 31u);

    ASSERT_EQ(plat::launchLog().size(), 1u);
    const plat::LaunchRecord& r = plat::launchLog()[0];
    EXPECT_EQ(r.api, "WinExec");
    EXPECT_EQ(r.commandLine, "cmd /c start \"\" \"https://quilno.example/en-gb/x.htm\"");
    EXPECT_EQ(r.showState, SW_SHOWNORMAL);
    EXPECT_FALSE(r.waited);
}

TEST(OpenWithShell, StartsNothingForAQuoteOrAnOverlongText) {
    EXPECT_EQ(openWithShell("https://x.example/\" & calc.exe & \""), 0u);
    // 17 characters of command, the text and the closing quote must stay below 1024.
    EXPECT_EQ(openWithShell(std::string(1006, 'a')), 0u);
    EXPECT_TRUE(plat::launchLog().empty());
    EXPECT_GT(openWithShell(std::string(1005, 'a')), 31u);
    ASSERT_EQ(plat::launchLog().size(), 1u);
    EXPECT_EQ(plat::launchLog()[0].commandLine.size(), 1023u);
}

namespace {

struct HelpCase {
    int languageCode;
    const char* path;
};

const HelpCase kHelpCases[] = {
    {490, "/de-de/"}, {410, "/de-de/"}, {430, "/de-de/"}, {440, "/en-gb/"},
    {340, "/en-gb/"}, {330, "/en-gb/"}, {0, "/en-gb/"},   {491, "/en-gb/"},
};

class HelpPage : public ::testing::TestWithParam<HelpCase> {};

}  // namespace

TEST_P(HelpPage, FollowsTheLanguageAndFitsItsText) {
    installState.languageCode = GetParam().languageCode;
    std::string address = installationHelpAddress(GetParam().languageCode);
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    EXPECT_NE(address.find(std::string(GetParam().path) +
                           "Content/Quilno-Installation/Quilno_installieren_und_einrichten.htm"),
              std::string::npos)
        << address;
    EXPECT_LE(address.size(), 95u);  // a 96-character text with its NUL

    openInstallationHelp();

    ASSERT_EQ(plat::launchLog().size(), 1u);
    EXPECT_EQ(plat::launchLog()[0].commandLine, "cmd /c start \"\" \"" + address + "\"");
    EXPECT_EQ(plat::launchLog()[0].showState, SW_SHOWNORMAL);
}
INSTANTIATE_TEST_SUITE_P(Codes, HelpPage, ::testing::ValuesIn(kHelpCases));
