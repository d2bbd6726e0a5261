// Tree operations on real folder trees: deleting files and folders, copying and moving trees,
// progress positions, limits, and listings that stay intact while the operations run.
#include "settings/treeops.h"

#include "base/filesearch.h"
#include "base/state.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/testenv.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// A function-local static that collects every tag the tree operations pass to the error hook. It
// is shared by all tests, so each test clears it before use.
std::vector<std::string>& tags() {
    static std::vector<std::string> list;
    return list;
}
// Installed with setTreeErrorHook, it records each tag in the order the operations report them.
void recordTag(const char* tag) { tags().push_back(tag); }

// A linear search of the recorded tags for an exact match.
bool tagged(const std::string& tag) {
    for (const std::string& t : tags())
        if (t == tag) return true;
    return false;
}

class TreeOps : public ::testing::Test {
protected:
    // Each test starts with no tags, the hook installed, restart deletions recorded for
    // plat::delayedMoves() and a scratch root.
    void SetUp() override {
        tags().clear();
        setTreeErrorHook(recordTag);
        plat::recordDelayedMoves(true);
        root = testenv::scratch();
    }
    void TearDown() override {
        setTreeErrorHook(nullptr);
        plat::recordDelayedMoves(false);
        // Assigning a default-constructed TreeListLimits undoes any limit a test lowered, so the
        // limit does not carry into later tests.
        treeListLimits() = TreeListLimits();
    }
    std::string root;
};

// A file opened without FILE_SHARE_DELETE, as another program holds it.
struct HeldOpen {
    // This is INVALID_HANDLE_VALUE if the open failed, which is why the tests assert against it
    // before relying on the hold.
    HANDLE handle;
    // The share flags leave out FILE_SHARE_DELETE, so the file cannot be deleted while this handle
    // is open.
    explicit HeldOpen(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    // The handle closes when the object leaves scope. Tests hold it in an inner block so that the
    // file is free again before they check the results.
    ~HeldOpen() { CloseHandle(handle); }
};

// An entry with a trailing backslash is an empty folder to create. The listing below adds the
// folders that the files imply, "sub\\" and "sub\\deep\\".
const std::vector<std::string> kSmallTree = {"a.txt", "b.dat", "sub\\c.txt", "sub\\deep\\d.txt",
                                             "empty\\"};
// What testenv::treeBelow() gives for it.
const std::set<std::string> kSmallTreeListed = {"a.txt",          "b.dat",   "sub\\",
                                                "sub\\c.txt",     "sub\\deep\\", "sub\\deep\\d.txt",
                                                "empty\\"};

}  // namespace

// ---- Arguments ----------------------------------------------------------------------------------

namespace {

// name is the prefix of the tag the call must report, and call receives a source and a target
// folder.
struct RefusedCall {
    const char* name;
    std::function<bool(const std::string& src, const std::string& dst)> call;
};

// Each operation with one folder given without its trailing backslash.
const RefusedCall kWithoutBackslash[] = {
    {"FtnDelFileInDIR", [](auto& s, auto&) { return FtnDelFileInDIR(0, s, "*.*"); }},
    {"FtnDelFileInDIR", [](auto& s, auto&) {
         // Failing deletions deferred to the restart must still be refused first, under the same
         // tag.
         return FtnDelFileInDIR(0, s, "*.*", FailedDelete::deleteAtRestart);
     }},
    {"FtnDelFileInTree", [](auto& s, auto&) { return FtnDelFileInTree(s, "*", "*.*", true); }},
    {"FtnDelDirsInTree", [](auto& s, auto&) { return FtnDelDirsInTree(s, true); }},
    {"FtnDelTree", [](auto& s, auto&) { return FtnDelTree(s); }},
    {"FtnDelTree2", [](auto& s, auto&) { return FtnDelTree2(s); }},
    {"FtnDelTreePrgrs", [](auto& s, auto&) { return FtnDelTreePrgrs(s, nullptr, 0, 10); }},
    {"FtnCopyTree", [](auto& s, auto& d) { return FtnCopyTree(s, d + "\\", true); }},
    {"FtnCopyTree", [](auto& s, auto& d) { return FtnCopyTree(s + "\\", d, true); }},
    {"FtnCopyTreePrgrs",
     [](auto& s, auto& d) { return FtnCopyTreePrgrs(s, d + "\\", true, nullptr, 0, 10); }},
    {"FtnMoveTree", [](auto& s, auto& d) { return FtnMoveTree(s, d + "\\", true); }},
    {"FtnMoveTree", [](auto& s, auto& d) { return FtnMoveTree(s + "\\", d, false); }},
};

class WithoutBackslash : public ::testing::TestWithParam<RefusedCall> {};

}  // namespace

// This suite does not use the TreeOps fixture, so it installs and removes the hook itself. Only
// EXPECT checks come before the hook is removed, so the removal is always reached.
TEST_P(WithoutBackslash, ReturnsFalseAndTouchesNothing) {
    tags().clear();
    setTreeErrorHook(recordTag);
    std::string root = testenv::scratch();
    testenv::buildTree(root + "src\\", kSmallTree);
    std::set<std::string> before = testenv::treeBelow(root);

    // Only one folder lacks its backslash in each call, since the table adds the backslash to the
    // other argument.
    EXPECT_FALSE(GetParam().call(root + "src", root + "dst"));

    EXPECT_EQ(testenv::treeBelow(root), before);
    // The suffix "-1" is the tag for a folder given without its trailing backslash.
    EXPECT_TRUE(tagged(std::string(GetParam().name) + "-1"));
    setTreeErrorHook(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Operations, WithoutBackslash, ::testing::ValuesIn(kWithoutBackslash));

TEST_F(TreeOps, WholeTreeDeletesRefuseADriveOrShareRoot) {
    // Should the refusal fail, no search can start and so nothing can be deleted.
    plat::injectFault("FindFirstFileA", ERROR_ACCESS_DENIED);
    // Deleting a file or a folder would fail as well, should either be reached.
    plat::injectFault("DeleteFileA", ERROR_ACCESS_DENIED);
    plat::injectFault("RemoveDirectoryA", ERROR_ACCESS_DENIED);
    // These are the bare root of the current drive, a drive root and a UNC share root.
    for (const char* folder : {"\\", "C:\\", "\\\\server\\share\\"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(FtnDelTree(folder));
        EXPECT_FALSE(FtnDelTree2(folder));
        EXPECT_FALSE(FtnDelTreePrgrs(folder, nullptr, 0, 10));
    }
    // No hits on these faults proves that no search and no delete was even tried.
    EXPECT_EQ(plat::faultHits("FindFirstFileA"), 0);
    EXPECT_EQ(plat::faultHits("DeleteFileA"), 0);
    EXPECT_TRUE(plat::delayedMoves().empty());
    // Of the three operations, only FtnDelTree's refusal tag is checked.
    EXPECT_TRUE(tagged("FtnDelTree-1"));
}

TEST_F(TreeOps, RefusedListMemoryEndsEveryListingOperationUntouched) {
    testenv::buildTree(root + "src\\", kSmallTree);
    std::set<std::string> before = testenv::treeBelow(root);
    std::string src = root + "src\\", dst = root + "dst\\";
    // The allocation fault is injected once, and every call below must fail with its "-0" tag.
    plat::injectFault("allocate", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(FtnDelFileInTree(src, "*", "*.*", true));
    EXPECT_FALSE(FtnDelDirsInTree(src, true));
    EXPECT_FALSE(FtnDelTree(src));
    EXPECT_FALSE(FtnDelTree2(src));
    EXPECT_FALSE(FtnDelTreePrgrs(src, nullptr, 0, 10));
    EXPECT_FALSE(FtnCopyTree(src, dst, true));
    EXPECT_FALSE(FtnCopyTreePrgrs(src, dst, true, nullptr, 0, 10));
    EXPECT_FALSE(FtnMoveTree(src, dst, true));
    // The listing of root covers both folders: the source is unchanged and no target was created.
    EXPECT_EQ(testenv::treeBelow(root), before);
    for (const char* tag : {"FtnDelFileInTree-0", "FtnDelDirsInTree-0", "FtnDelTree-0",
                            "FtnDelTree2-0", "FtnDelTreePrgrs-0", "FtnCopyTree-0",
                            "FtnCopyTreePrgrs-0", "FtnMoveTree-0"})
        EXPECT_TRUE(tagged(tag)) << tag;
}

// ---- Deleting files -----------------------------------------------------------------------------

TEST_F(TreeOps, DelFileInDirDeletesMatchingFilesOfOneFolderWhateverTheirAttributes) {
    testenv::buildTree(root, {"a.chm", "b.chm", "c.chm", "keep.txt", "folder.chm\\x.chm", "sub\\d.chm"});
    // Read-only, hidden and system files must go like any other.
    SetFileAttributesA((root + "a.chm").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((root + "b.chm").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    EXPECT_TRUE(FtnDelFileInDIR(0, root, "*.chm"));

    // Only matching files at the top of the folder go. The folder "folder.chm", its contents and
    // "sub\\d.chm" stay.
    EXPECT_EQ(testenv::treeBelow(root), (std::set<std::string>{"keep.txt", "folder.chm\\", "folder.chm\\x.chm",
                                                 "sub\\", "sub\\d.chm"}));
    EXPECT_TRUE(tagged("FtnDelFile"));  // the folder that matched the pattern
    // A pattern that matches nothing and a folder that does not exist both count as success.
    EXPECT_TRUE(FtnDelFileInDIR(0, root, "*.none"));
    EXPECT_TRUE(FtnDelFileInDIR(0, root + "missing\\", "*.*"));
}

TEST_F(TreeOps, DelFileInTreeWithoutRootLeavesTheRootsFiles) {
    testenv::buildTree(root, {"x.bak", "y.txt", "one\\x.bak", "one\\two\\x.bak", "one\\two\\y.txt",
                 "other\\x.bak"});
    // With the last argument false, the root's own x.bak stays, while every level below loses its
    // .bak files.
    EXPECT_TRUE(FtnDelFileInTree(root, "*", "*.bak", false));
    EXPECT_EQ(testenv::treeBelow(root), (std::set<std::string>{"x.bak", "y.txt", "one\\", "one\\two\\",
                                                 "one\\two\\y.txt", "other\\"}));
}

TEST_F(TreeOps, DelFileInTreeSearchesTheFirstLevelWithItsPatternAndTheRootWhenIncluded) {
    testenv::buildTree(root, {"x.bmp", "Quilno-A\\x.bmp", "Quilno-A\\deep\\x.bmp", "Own\\x.bmp",
                 "Own\\Quilno-B\\x.bmp"});
    // The folder pattern is applied only at the first level. Matching folders are searched to any
    // depth, and "Own", which does not match, is left whole together with its nested match. The
    // root is searched too, because of true.
    EXPECT_TRUE(FtnDelFileInTree(root, "Quilno*", "*.bmp", true));
    EXPECT_EQ(testenv::treeBelow(root), (std::set<std::string>{"Quilno-A\\", "Quilno-A\\deep\\", "Own\\",
                                                 "Own\\x.bmp", "Own\\Quilno-B\\",
                                                 "Own\\Quilno-B\\x.bmp"}));
}

TEST_F(TreeOps, DelDirsInTreeRemovesEmptyFoldersDeepestFirst) {
    testenv::buildTree(root, {"a\\b\\c\\", "a\\d\\", "keep\\e\\f.txt", "keep\\g\\"});
    // The empty chains a\b\c and a\d go completely, and so does keep\g. keep\e stays because of
    // its file, and the root stays because of false.
    EXPECT_TRUE(FtnDelDirsInTree(root, false));
    EXPECT_EQ(testenv::treeBelow(root), (std::set<std::string>{"keep\\", "keep\\e\\", "keep\\e\\f.txt"}));
    EXPECT_TRUE(testenv::exists(root));

    std::string empty = root + "keep\\e\\";
    DeleteFileA((empty + "f.txt").c_str());
    // Once f.txt is gone, passing true removes the given folder itself as well.
    EXPECT_TRUE(FtnDelDirsInTree(root + "keep\\", true));
    EXPECT_FALSE(testenv::exists(root + "keep"));
}

TEST_F(TreeOps, FullListEndsTheOperationWithoutRemovingAnything) {
    // The tree has four folders with the root (root, a, b, c), one more than the list holds.
    treeListLimits().folderList = 3;  // the root and two more
    testenv::buildTree(root, {"a\\", "b\\", "c\\", "a\\x.bak", "b\\x.bak"});
    std::set<std::string> before = testenv::treeBelow(root);
    // A full folder list fails with tag "-2" before anything is removed.
    EXPECT_FALSE(FtnDelDirsInTree(root, false));
    EXPECT_EQ(testenv::treeBelow(root), before);
    EXPECT_TRUE(tagged("FtnDelDirsInTree-2"));

    EXPECT_FALSE(FtnDelFileInTree(root, "*", "*.bak", true));
    EXPECT_TRUE(tagged("FtnDelFileInTree-2"));

    // Both lists are now at three, and FtnDelTree2 must still fail without removing folder c.
    treeListLimits().deleteList = 3;
    EXPECT_FALSE(FtnDelTree2(root));
    EXPECT_TRUE(tagged("FtnDelTree2-2"));
    EXPECT_TRUE(testenv::exists(root + "c"));
}

// ---- Deleting trees -----------------------------------------------------------------------------

TEST_F(TreeOps, DeleteTreeRemovesEverything) {
    testenv::buildTree(root + "t\\", kSmallTree);
    // FtnDelTree removes the given folder as well and shows no message.
    EXPECT_TRUE(FtnDelTree(root + "t\\"));
    EXPECT_FALSE(testenv::exists(root + "t"));
    EXPECT_TRUE(plat::messageBoxLog().empty());

    testenv::buildTree(root + "t\\", kSmallTree);
    // FtnDelTree2 removes everything at once and schedules nothing for the next restart.
    EXPECT_TRUE(FtnDelTree2(root + "t\\"));
    EXPECT_FALSE(testenv::exists(root + "t"));
    EXPECT_TRUE(plat::delayedMoves().empty());

    // The tree is already gone, so FtnDelTree fails without a message.
    EXPECT_FALSE(FtnDelTree(root + "t\\"));  // nothing there to search
    EXPECT_TRUE(plat::messageBoxLog().empty());
}

namespace {

struct DeleteCall {
    const char* name;
    std::function<bool(const std::string& folder)> call;
};

// The FtnDelFileInDIR rows work on t\sub\, the folder that directly holds the file.
const DeleteCall kDeletes[] = {
    {"FtnDelFileInDIR", [](auto& f) { return FtnDelFileInDIR(0, f + "sub\\", "*.*"); }},
    {"FtnDelFileInDIR deferring",
     [](auto& f) { return FtnDelFileInDIR(0, f + "sub\\", "*.*", FailedDelete::deleteAtRestart); }},
    {"FtnDelFileInTree", [](auto& f) { return FtnDelFileInTree(f, "*", "*.*", true); }},
    {"FtnDelTree", [](auto& f) { return FtnDelTree(f); }},
    {"FtnDelTree2", [](auto& f) { return FtnDelTree2(f); }},
    {"FtnDelTreePrgrs", [](auto& f) { return FtnDelTreePrgrs(f, nullptr, 0, 100); }},
};

class ReadOnlyFile : public ::testing::TestWithParam<DeleteCall> {};

}  // namespace

// This suite does not use the fixture, so it turns the recording of restart deletions on and off
// itself.
TEST_P(ReadOnlyFile, IsDeletedByEveryDeleteOperation) {
    plat::recordDelayedMoves(true);
    std::string root = testenv::scratch();
    std::string file = root + "t\\sub\\locked-down.dat";
    testenv::writeFile(file, "x");
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));

    // The read-only file must be deleted at once; an empty list of delayed moves shows that
    // nothing was left for the restart.
    EXPECT_TRUE(GetParam().call(root + "t\\"));

    EXPECT_FALSE(testenv::exists(file));
    EXPECT_TRUE(plat::delayedMoves().empty());
    plat::recordDelayedMoves(false);
}

INSTANTIATE_TEST_SUITE_P(Operations, ReadOnlyFile, ::testing::ValuesIn(kDeletes));

TEST_F(TreeOps, DeleteTreeReportsAFolderHeldByAnOpenFile) {
    testenv::buildTree(root + "t\\", {"a.txt", "sub\\held.txt", "sub\\other.txt"});
    // The message box is expected to be owned by this window, and one scripted IDOK answers it.
    installState.progressWindow = CreateWindowExA(0, "STATIC", "progress", WS_POPUP, 0, 0, 10, 10,
                                                  nullptr, nullptr, nullptr, nullptr);
    plat::scriptMessageBoxes({IDOK});
    {
        HeldOpen held(root + "t\\sub\\held.txt");
        ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
        // The held file blocks deletion, so FtnDelTree returns false.
        EXPECT_FALSE(FtnDelTree(root + "t\\"));
    }
    // a.txt and other.txt go. The held file stays together with the folders above it.
    EXPECT_EQ(testenv::treeBelow(root), (std::set<std::string>{"t\\", "t\\sub\\", "t\\sub\\held.txt"}));
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    // The text names the folder without its trailing backslash, followed by two CR LF pairs and
    // the fixed message.
    EXPECT_EQ(box.text, root + "t\\sub\r\n\r\nkann nicht gel\xF6scht werden !");
    EXPECT_EQ(box.caption, "QUILNO");
    EXPECT_EQ(box.style,
              static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND));
    EXPECT_EQ(box.owner, installState.progressWindow);
    EXPECT_TRUE(plat::delayedMoves().empty());
    DestroyWindow(installState.progressWindow);
}

TEST_F(TreeOps, DeleteTree2LeavesWhatIsHeldOpenToTheNextRestart) {
    testenv::buildTree(root + "t\\", {"a.txt", "sub\\held.txt", "sub\\other.txt", "sub2\\b.txt"});
    {
        HeldOpen held(root + "t\\sub\\held.txt");
        ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
        // Unlike FtnDelTree, FtnDelTree2 reports success and shows no message, though the held
        // file is still there.
        EXPECT_TRUE(FtnDelTree2(root + "t\\"));
        EXPECT_EQ(testenv::treeBelow(root), (std::set<std::string>{"t\\", "t\\sub\\", "t\\sub\\held.txt"}));
    }
    // A set is used because the order of the delayed moves is not checked. Each entry is recorded
    // as a path followed by a newline.
    std::set<std::string> scheduled(plat::delayedMoves().begin(), plat::delayedMoves().end());
    // The held file, its folder and the given root are scheduled, each folder without its
    // backslash, while sub2 went at once.
    EXPECT_EQ(scheduled, (std::set<std::string>{root + "t\\sub\\held.txt\n", root + "t\\sub\n",
                                                root + "t\n"}));
    EXPECT_TRUE(plat::messageBoxLog().empty());
}

TEST_F(TreeOps, DeleteTreeStopsBelowItsDeepestLevel) {
    // 201 levels of one-letter folders do not fit into a 260-character path, so the limit is
    // lowered to 5 levels and the tree is 6 deep: the files of the first five levels go, the
    // sixth level is left with every folder above it.
    treeListLimits().deleteStack = 5;
    std::string level = root + "t\\";
    std::vector<std::string> folders;
    // folders[i] is level i + 1, and each level holds one f.txt.
    for (int depth = 1; depth <= 6; ++depth) {
        folders.push_back(level);
        testenv::writeFile(level + "f.txt", "x");
        level += "d\\";
    }
    EXPECT_FALSE(FtnDelTree(root + "t\\"));
    EXPECT_TRUE(tagged("FtnDelTree-2"));
    for (int depth = 1; depth <= 6; ++depth) {
        SCOPED_TRACE(depth);
        EXPECT_TRUE(testenv::exists(folders[depth - 1]));
        // Only the f.txt of the sixth level is left.
        EXPECT_EQ(testenv::exists(folders[depth - 1] + "f.txt"), depth == 6);
    }
    EXPECT_TRUE(plat::messageBoxLog().empty());

    // Five levels are within the limit.
    testenv::removeTree(folders[5]);
    EXPECT_TRUE(FtnDelTree(root + "t\\"));
    EXPECT_FALSE(testenv::exists(root + "t"));
}

// ---- Progress -----------------------------------------------------------------------------------

namespace {

using testenv::RecordedBar;

// The positions that RecordedBar stored for the bar's window, in order.
std::vector<int>& positions() { return RecordedBar::positions(); }

}  // namespace

TEST_F(TreeOps, DeleteTreeProgressOnAFolderWithoutSubFolders) {
    testenv::buildTree(root + "t\\", {"a.txt", "b.txt"});
    RecordedBar bar;
    ASSERT_NE(bar.window, nullptr);
    // As in the next test, the start, a tenth and a quarter of the range (0, 1, 2) come first. The
    // only folder's step stays at 2, and the end value 10 follows.
    EXPECT_TRUE(FtnDelTreePrgrs(root + "t\\", bar.window, 0, 10));
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, 2, 2, 10}));
    EXPECT_EQ(SendMessageA(bar.window, PBM_GETPOS, 0, 0), 10);
    EXPECT_FALSE(testenv::exists(root + "t"));
}

TEST_F(TreeOps, DeleteTreeProgressStepsOverTheFolders) {
    testenv::buildTree(root + "t\\", {"a\\x.txt", "b\\", "c\\y.txt"});  // four folders with the root
    RecordedBar bar;
    // Integer division gives 300/16 = 18, 600/16 = 37 and 900/16 = 56, so the folder steps after
    // 25 are 43, 62 and 81.
    EXPECT_TRUE(FtnDelTreePrgrs(root + "t\\", bar.window, 0, 100));
    // 25 + k * 300 / 16 for k = 0..3
    EXPECT_EQ(positions(), (std::vector<int>{0, 10, 25, 25, 43, 62, 81, 100}));
    EXPECT_FALSE(testenv::exists(root + "t"));

    positions().clear();
    // Without the backslash the call fails, yet the bar still gets its start and its end.
    EXPECT_FALSE(FtnDelTreePrgrs(root + "t", bar.window, 20, 40));
    EXPECT_EQ(positions(), (std::vector<int>{20, 40}));  // the end also after a failure
}

TEST_F(TreeOps, CopyTreeProgressEveryTenthFolder) {
    std::vector<std::string> entries = {"top.txt"};
    for (char c = 'a'; c < 'a' + 19; ++c) entries.push_back(std::string(1, c) + "\\f.txt");
    testenv::buildTree(root + "src\\", entries);  // twenty folders with the source itself
    RecordedBar bar;
    // With integer division, 5600/160 = 35 and 11200/160 = 70, which give 45 and 80 before the
    // final 80.
    EXPECT_TRUE(FtnCopyTreePrgrs(root + "src\\", root + "dst\\", true, bar.window, 0, 80));
    // 10 + j * 560 / 160 for j = 10 and 20
    EXPECT_EQ(positions(), (std::vector<int>{0, 10, 45, 80, 80}));
    EXPECT_EQ(testenv::treeBelow(root + "dst\\"), testenv::treeBelow(root + "src\\"));
}

// ---- Copying and moving -------------------------------------------------------------------------

TEST_F(TreeOps, CopyTreeWithoutRecurseCopiesOnlyTopLevelFiles) {
    testenv::buildTree(root + "src\\", kSmallTree);
    // The nested target "new\\dst\\" does not exist beforehand and is created. Without recursion
    // only the top-level files come along.
    EXPECT_TRUE(FtnCopyTree(root + "src\\", root + "new\\dst\\", false));
    EXPECT_EQ(testenv::treeBelow(root + "new\\dst\\"), (std::set<std::string>{"a.txt", "b.dat"}));
}

TEST_F(TreeOps, CopyTreeWithRecurseCopiesEverythingReplacingTargetFiles) {
    testenv::buildTree(root + "src\\", kSmallTree);
    testenv::writeFile(root + "dst\\sub\\c.txt", "older");
    // A file of the target's own is kept, and the older copy of c.txt is replaced.
    testenv::writeFile(root + "dst\\own.txt", "own");
    EXPECT_TRUE(FtnCopyTree(root + "src\\", root + "dst\\", true));
    std::set<std::string> expected = kSmallTreeListed;
    expected.insert("own.txt");
    EXPECT_EQ(testenv::treeBelow(root + "dst\\"), expected);
    // buildTree's files hold their own relative path, so this content proves the source file
    // replaced the older one.
    EXPECT_EQ(testenv::readFile(root + "dst\\sub\\c.txt"), "sub\\c.txt");
    EXPECT_EQ(testenv::treeBelow(root + "src\\"), kSmallTreeListed);

    // A file that cannot be copied is passed over.
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "b.dat");
    EXPECT_TRUE(FtnCopyTree(root + "src\\", root + "dst2\\", true));
    EXPECT_FALSE(testenv::exists(root + "dst2\\b.dat"));
    EXPECT_TRUE(testenv::exists(root + "dst2\\sub\\deep\\d.txt"));

    // A missing source fails with tag "-3", and the target is not created.
    EXPECT_FALSE(FtnCopyTree(root + "missing\\", root + "dst3\\", false));
    EXPECT_TRUE(tagged("FtnCopyTree-3"));
    EXPECT_FALSE(testenv::exists(root + "dst3"));
}

TEST_F(TreeOps, MoveTreeKeepsTheTargetsCopyOfAFileAndDiscardsTheSources) {
    testenv::buildTree(root + "src\\", {"same.txt", "only.txt", "sub\\s.txt", "sub\\deeper\\d.txt"});
    testenv::writeFile(root + "dst\\same.txt", "target's");

    EXPECT_TRUE(FtnMoveTree(root + "src\\", root + "dst\\", true));

    // A file already in the target keeps the target's content, the source's copy is discarded, and
    // the source folder is removed completely.
    EXPECT_EQ(testenv::readFile(root + "dst\\same.txt"), "target's");
    EXPECT_EQ(testenv::treeBelow(root + "dst\\"), (std::set<std::string>{"same.txt", "only.txt", "sub\\",
                                                            "sub\\s.txt", "sub\\deeper\\",
                                                            "sub\\deeper\\d.txt"}));
    EXPECT_FALSE(testenv::exists(root + "src"));
}

TEST_F(TreeOps, MoveTreeWithoutRecurseLeavesAFolderThatHoldsSubFolders) {
    testenv::buildTree(root + "src\\", {"a.txt", "sub\\s.txt"});
    // Only the top-level file moves. The source keeps sub and is not removed, because it still
    // holds a folder.
    EXPECT_TRUE(FtnMoveTree(root + "src\\", root + "dst\\", false));
    EXPECT_EQ(testenv::treeBelow(root + "dst\\"), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(testenv::treeBelow(root + "src\\"), (std::set<std::string>{"sub\\", "sub\\s.txt"}));
}

TEST_F(TreeOps, MoveTreeKeepsAFileThatCouldNotBeMovedForAnotherReason) {
    testenv::buildTree(root + "src\\", {"full.dat", "fine.dat"});
    plat::injectFault("MoveFileA", ERROR_DISK_FULL, "full.dat");
    // The move still succeeds, while full.dat stays in the source with its content and is missing
    // from the target.
    EXPECT_TRUE(FtnMoveTree(root + "src\\", root + "dst\\", true));
    EXPECT_EQ(testenv::readFile(root + "src\\full.dat"), "full.dat");
    EXPECT_EQ(testenv::treeBelow(root + "dst\\"), (std::set<std::string>{"fine.dat"}));
}

// A move to another drive that runs out of room leaves the target cut short (under Wine):
// that is no copy of the file's own in the target, and the source must not be deleted for it.
TEST_F(TreeOps, MoveTreeKeepsAFileWhoseMoveRanOutOfRoomHalfWay) {
    testenv::buildTree(root + "src\\", {"fine.dat"});
    testenv::writeFile(root + "src\\full.dat", "the user's only copy of a large file");
    // The failed move now leaves a partial target file, which must not count as a copy in the
    // target.
    plat::leaveCutTargets(true);
    plat::injectFault("MoveFileA", ERROR_DISK_FULL, "full.dat");
    EXPECT_TRUE(FtnMoveTree(root + "src\\", root + "dst\\", true));
    EXPECT_EQ(testenv::readFile(root + "src\\full.dat"), "the user's only copy of a large file");
    // The source keeps the whole file, and the partial target does not remain in the listing.
    EXPECT_EQ(testenv::treeBelow(root + "dst\\"), (std::set<std::string>{"fine.dat"}));
}

TEST_F(TreeOps, MoveOrCopyOntoItselfKeepsEveryFile) {
    testenv::buildTree(root + "t\\", kSmallTree);
    std::set<std::string> before = testenv::treeBelow(root);
    // "T\\" differs only in case and names the same folder, so the move and the copy onto it must
    // leave every file and its content.
    EXPECT_TRUE(FtnMoveTree(root + "t\\", root + "T\\", true));
    EXPECT_TRUE(FtnCopyTree(root + "t\\", root + "t\\", true));
    EXPECT_EQ(testenv::treeBelow(root), before);
    EXPECT_EQ(testenv::readFile(root + "t\\a.txt"), "a.txt");
}

// ---- Searches of their own ----------------------------------------------------------------------

TEST_F(TreeOps, OperationsLeaveTheCallersListingsRunning) {
    testenv::buildTree(root + "list\\", {"1.txt", "2.txt", "3.txt", "4.txt"});
    testenv::buildTree(root + "work\\", kSmallTree);
    std::set<std::string> seen4, seenNs;
    ListedEntry entry;
    std::string name = root + "list\\*.txt";
    // FTNFNS is expected to put each found name into name, since seenNs is compared with the names
    // from ftnfns4.
    int statusNs = FTNFNS(kFindFirst, name, 0, nullptr);
    for (int status = ftnfns4(kFindFirst, root + "list\\*.txt", &entry); status == kFound;
         status = ftnfns4(kFindNext, "", &entry)) {
        seen4.insert(entry.name);
        if (statusNs == kFound) seenNs.insert(name);
        // Every kind of operation runs between two steps of the caller's listings.
        EXPECT_TRUE(FtnCopyTree(root + "work\\", root + "copy\\", true));
        EXPECT_TRUE(FtnDelFileInTree(root + "copy\\", "*", "*.dat", true));
        EXPECT_TRUE(FtnMoveTree(root + "copy\\", root + "moved\\", true));
        EXPECT_TRUE(FtnDelDirsInTree(root + "moved\\", false));
        EXPECT_TRUE(FtnDelTree(root + "moved\\"));
        // The result is not checked; the copy only gives FtnDelTree2 a tree to delete.
        FtnCopyTree(root + "work\\", root + "again\\", true);
        EXPECT_TRUE(FtnDelTree2(root + "again\\"));
        statusNs = FTNFNS(kFindNext, name, 0, nullptr);
    }
    EXPECT_EQ(seen4, (std::set<std::string>{"1.txt", "2.txt", "3.txt", "4.txt"}));
    EXPECT_EQ(seenNs, seen4);
    // After its four entries the second listing ends with kNoMoreEntries, so no operation
    // disturbed its position.
    EXPECT_EQ(statusNs, kNoMoreEntries);
    // The work tree, copied and moved repeatedly, is left as it was.
    EXPECT_EQ(testenv::treeBelow(root + "work\\"), kSmallTreeListed);
}

// ---- Linked folders -----------------------------------------------------------------------------
// The test prefix holds the user's data in C:\linkfix\userdata, linked into each tree as
// lib\shared and as C:\linkfix\toplink (Wine lists its symbolic links as Windows lists a
// junction). Wine cannot remove such a link, which shows what happens where a link stays.

namespace {

// The fixed folder that holds userdata, toplink and the trees built below.
const std::string kLinkFix = "C:\\linkfix\\";

struct LinkedCase {
    const char* name;
    const char* tree;  // below C:\linkfix\, with its trailing backslash
    std::function<bool(const std::string& tree)> call;
    bool result;
    const char* shownFor;  // the folder named in FtnDelTree's message, or none
};

// Only FtnDelTree fails and shows a message naming the link. Every other operation succeeds and
// shows nothing.
const LinkedCase kLinkedCases[] = {
    {"DelTreeStopsAtTheLink", "tree1\\", [](auto& t) { return FtnDelTree(t); }, false,
     "tree1\\lib\\shared"},
    {"DelTree2", "tree2\\", [](auto& t) { return FtnDelTree2(t); }, true, nullptr},
    {"DelTreePrgrs", "tree3\\", [](auto& t) { return FtnDelTreePrgrs(t, nullptr, 0, 10); }, true,
     nullptr},
    {"DelFileInTree", "tree4\\", [](auto& t) { return FtnDelFileInTree(t, "*", "*.*", true); },
     true, nullptr},
    {"DelDirsInTree", "tree5\\", [](auto& t) { return FtnDelDirsInTree(t, true); }, true, nullptr},
    {"MoveTree", "tree6\\",
     [](auto& t) { return FtnMoveTree(t, testenv::scratch() + "moved\\", true); }, true, nullptr},
    {"DelTreeOfTheLinkItself", "toplink\\", [](auto& t) { return FtnDelTree(t); }, false,
     "toplink"},
    {"DelTree2OfTheLinkItself", "toplink\\", [](auto& t) { return FtnDelTree2(t); }, true,
     nullptr},
    {"DelFileInTreeOfTheLinkItself", "toplink\\",
     [](auto& t) { return FtnDelFileInTree(t, "*", "*.bak", true); }, true, nullptr},
    {"DelDirsInTreeOfTheLinkItself", "toplink\\", [](auto& t) { return FtnDelDirsInTree(t, true); },
     true, nullptr},
};

// Combines the TreeOps fixture with a LinkedCase parameter.
class LinkedFolder : public TreeOps, public ::testing::WithParamInterface<LinkedCase> {};

}  // namespace

TEST_P(LinkedFolder, IsNeverEnteredSoWhatItLeadsToStaysWhole) {
    const LinkedCase& c = GetParam();
    const std::string tree = kLinkFix + c.tree;
    // The toplink rows use the link itself as the tree, so nothing is built for them.
    const bool isTreeWithLink = std::string(c.tree) != "toplink\\";
    // lib\own.dat lies next to the lib\shared link, so the check below can tell whether the tree's
    // own files still go.
    if (isTreeWithLink) testenv::buildTree(tree, {"own.bak", "lib\\own.dat", "other\\"});
    installState.progressWindow = nullptr;
    // At most one message is expected, and it is answered with IDOK.
    plat::scriptMessageBoxes({IDOK});

    EXPECT_EQ(c.call(tree), c.result);

    // The linked data must keep its files, their contents and its empty folder.
    EXPECT_EQ(testenv::readFile(kLinkFix + "userdata\\keep.bak"), "the user\r\n");
    EXPECT_EQ(testenv::readFile(kLinkFix + "userdata\\pattern.mdl"), "pattern\r\n");
    EXPECT_TRUE(testenv::exists(kLinkFix + "userdata\\empty"));
    if (c.shownFor) {
        ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
        EXPECT_EQ(plat::messageBoxLog()[0].text,
                  kLinkFix + c.shownFor + "\r\n\r\nkann nicht gel\xF6scht werden !");
    } else {
        EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    }
    // Nothing of the link is left to be deleted at the next restart, when it might no longer
    // lead where it does now.
    for (const std::string& move : plat::delayedMoves())
        EXPECT_EQ(move.find("shared"), std::string::npos) << move;
    // The tree's own files go as they would without the link.
    if (isTreeWithLink && std::string(c.name) != "DelDirsInTree")
        EXPECT_FALSE(testenv::exists(tree + "lib\\own.dat")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Operations, LinkedFolder, ::testing::ValuesIn(kLinkedCases),
                         [](const auto& info) { return std::string(info.param.name); });
