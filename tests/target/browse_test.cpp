// The folder browser with scripted answers of the shell dialog: what the dialog is asked,
// and what becomes of the caller's folder text for a pick, a cancel and a virtual folder.
#include "platform/platform.h"
#include "support/testenv.h"
#include "target/browse.h"

#include <gtest/gtest.h>

namespace {

using plat::BrowseAnswer;
using plat::BrowseAnswerKind;

struct BrowseCase {
    const char* name;
    BrowseAnswer answer;
    bool result;
    const char* folderAfter;
};

const BrowseCase kCases[] = {
    {"Picked", {BrowseAnswerKind::picked, "D:\\Shared\\Quilno"}, true, "D:\\Shared\\Quilno"},
    {"PickedNetworkFolder", {BrowseAnswerKind::picked, "\\\\srv\\data"}, true, "\\\\srv\\data"},
    {"Cancelled", {BrowseAnswerKind::cancelled, ""}, false, "C:\\Users\\Public\\Quilno\\"},
    {"VirtualFolder", {BrowseAnswerKind::noFileSystemPath, ""}, false, "C:\\Users\\Public\\Quilno\\"},
};

class Browse : public ::testing::TestWithParam<BrowseCase> {};

}  // namespace

TEST_P(Browse, AnswerReachesTheCallerOnlyWhenAFolderWasConfirmed) {
    const BrowseCase& c = GetParam();
    plat::scriptFolderBrowser({c.answer});
    HWND owner = reinterpret_cast<HWND>(0x1234);
    std::string folder = "C:\\Users\\Public\\Quilno\\";

    EXPECT_EQ(browseForFolder(owner, folder, kBrowseFolderTitle, false), c.result);

    EXPECT_EQ(folder, c.folderAfter);
    ASSERT_EQ(plat::folderBrowserLog().size(), 1u);
    const plat::FolderBrowserRecord& asked = plat::folderBrowserLog()[0];
    EXPECT_EQ(asked.owner, owner);
    EXPECT_EQ(asked.title, "!QUILNO - Select folder...");
    EXPECT_EQ(asked.flags, 65u);  // file-system folders only, new dialog style
    EXPECT_EQ(asked.displayName, "C:\\Users\\Public\\Quilno\\");
    // Browsing starts at the desktop: no root, nothing preselected.
    EXPECT_FALSE(asked.rootGiven);
    EXPECT_FALSE(asked.callbackGiven);
    if (c.answer.kind != BrowseAnswerKind::cancelled) {
        EXPECT_TRUE(asked.itemListFreed);
    }
    EXPECT_EQ(plat::oleInitializeBalance(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, Browse, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrowseOptions, WithoutNewFolderButton) {
    plat::scriptFolderBrowser({{BrowseAnswerKind::cancelled, ""}});
    std::string folder;
    EXPECT_FALSE(browseForFolder(nullptr, folder, "title", true));
    ASSERT_EQ(plat::folderBrowserLog().size(), 1u);
    EXPECT_EQ(plat::folderBrowserLog()[0].flags, 577u);
}

// The caller's field holds up to 1024 characters; the shell's display-name buffer holds 260,
// and a long text reaches neither beyond it nor back cut.
TEST(BrowseOptions, LongFolderTextIsHandedOverWithinTheDisplayBuffer) {
    plat::scriptFolderBrowser({{BrowseAnswerKind::cancelled, ""}});
    std::string folder = "C:\\" + std::string(1000, 'x');

    EXPECT_FALSE(browseForFolder(nullptr, folder, kBrowseFolderTitle, false));

    EXPECT_EQ(folder, "C:\\" + std::string(1000, 'x'));
    ASSERT_EQ(plat::folderBrowserLog().size(), 1u);
    EXPECT_EQ(plat::folderBrowserLog()[0].displayName, folder.substr(0, 259));
}

// Without COM the shell is still asked, and COM is not released for a start that failed.
TEST(BrowseOptions, FailedComStartIsNotReleased) {
    plat::injectFault("OleInitialize", ERROR_NOT_ENOUGH_MEMORY);
    plat::scriptFolderBrowser({{BrowseAnswerKind::picked, "D:\\Daten"}});
    std::string folder = "C:\\";

    EXPECT_TRUE(browseForFolder(nullptr, folder, kBrowseFolderTitle, false));

    EXPECT_EQ(folder, "D:\\Daten");
    EXPECT_EQ(plat::oleInitializeBalance(), 0);
}
