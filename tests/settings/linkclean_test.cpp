// Shortcut clean-up: the target read from a shortcut file, and the removal of shortcuts by
// their targets. The shortcut files are written during the test by the shell's own link
// object (as the installer writes them), and damaged copies are made from those bytes.
#include "settings/linkclean.h"

#include "platform/platform.h"
#include "settings/linkparse.h"
#include "support/linkread.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Reads a little-endian 32-bit value. The unsigned char casts stop bytes above 0x7F from
// sign-extending; bytes 01 02 00 00 give 0x0201.
uint32_t get32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
// Writes v little-endian into four bytes that must already exist at `at`.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
// Writes only the low 16 bits of v, low byte first.
void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
// A two-byte string for splicing a 16-bit field into a shortcut.
std::string bytes16(uint32_t v) {
    Bytes b(2, '\0');
    put16(b, 0, v);
    return b;
}
// A four-byte string for building link-information fields.
std::string bytes32(uint32_t v) {
    Bytes b(4, '\0');
    put32(b, 0, v);
    return b;
}

// The offset of the flags word in the shortcut header. Bit 0x1 says that an ID list follows the
// header.
constexpr size_t kFlagsAt = 20;
constexpr uint32_t kHasIdList = 0x1;

// Where the link information of a shortcut starts.
size_t linkInfoAt(const Bytes& b) {
    // The header size is the file's first 32-bit field. Without an ID list, the link information
    // starts right after the header.
    size_t header = get32(b, 0);
    if ((get32(b, kFlagsAt) & kHasIdList) == 0) return header;
    // An ID list starts with a 16-bit size that does not count its own two bytes. For a header of
    // h bytes and a list of 22 bytes, the link information starts at h + 24.
    return header + 2 +
           (static_cast<unsigned char>(b[header]) | static_cast<unsigned char>(b[header + 1]) << 8);
}

// A shortcut written by the shell's link object, as the installer writes them.
Bytes shellLink(const std::string& linkPath, const std::string& target) {
    std::string folder = target.substr(0, target.rfind('\\'));
    // Writes the shortcut through the platform layer and fails the test at once if that does not
    // return S_OK.
    EXPECT_EQ(plat::createShellLink(target, linkPath, folder, target, 0), S_OK) << linkPath;
    // Hands back the bytes just written so that damaged copies can be made from them.
    return testenv::readFile(linkPath);
}

// The same shortcut carrying an ID list (one item, "My Computer", and the terminator), as the
// Windows shell writes one for a target it can resolve.
Bytes withIdList(Bytes b) {
    // A shortcut that already carries an ID list is returned unchanged.
    if (get32(b, kFlagsAt) & kHasIdList) return b;
    put32(b, kFlagsAt, get32(b, kFlagsAt) | kHasIdList);
    const unsigned char item[] = {0x14, 0x00, 0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69,
                                  0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D, 0x00, 0x00};
    Bytes list(reinterpret_cast<const char*>(item), sizeof item);
    // Inserts the 16-bit size and the 22 bytes of the list at the end of the header, which shifts
    // the link information back by 24 bytes.
    b.insert(get32(b, 0), bytes16(static_cast<uint32_t>(list.size())) + list);
    return b;
}

// The same shortcut with a link information that names only a network share and a path
// below it, without a local base path (as for a target on \\server\share).
Bytes networkOnly(Bytes b, const std::string& share, const std::string& suffix) {
    // Finds the old link information, whose first field is its total size; that size is replaced
    // as a whole below.
    size_t info = linkInfoAt(b);
    uint32_t oldSize = get32(b, info);
    // The network block's first field is patched with its real size once the share name is
    // appended.
    Bytes network =
        bytes32(0) + bytes32(0) + bytes32(0x14) + bytes32(0) + bytes32(0x20000) + share + '\0';
    put32(network, 0, static_cast<uint32_t>(network.size()));
    // The suffix starts after the 0x1C-byte link-information header and the network block.
    uint32_t suffixAt = static_cast<uint32_t>(0x1C + network.size());
    // The network block sits right after the header at offset 0x1C, and the suffix follows it; the
    // local base path offset is 0.
    Bytes linkInfo = bytes32(0) + bytes32(0x1C) + bytes32(0x2) /* network and suffix */ +
                     bytes32(0) /* no volume */ + bytes32(0) /* no local base path */ +
                     bytes32(0x1C) + bytes32(suffixAt) + network + suffix + '\0';
    // Patches the total size once the suffix and its NUL are in place.
    put32(linkInfo, 0, static_cast<uint32_t>(linkInfo.size()));
    // Puts the new link information in place of the old one, so everything after it moves by the
    // change in size.
    b.replace(info, oldSize, linkInfo);
    return b;
}

bool parse(const Bytes& b, std::string& target) {
    // An exact-size copy of its own, so that the parser sees nothing beyond the data.
    std::vector<unsigned char> data(b.begin(), b.end());
    // Calls the parser directly with the byte count; an empty copy is passed as nullptr with size
    // 0.
    return linkfile::localBasePath(data.empty() ? nullptr : data.data(), data.size(), target);
}

class LinkClean : public ::testing::Test {
protected:
    // Each test writes its shortcuts below its own scratch folder.
    void SetUp() override { root_ = testenv::scratch(); }
    std::string root_;
};

}  // namespace

TEST_F(LinkClean, TargetOfShortcutsWrittenByTheShell) {
    // With and without an ID list, to an existing file, a missing one, a folder, a share.
    testenv::writeFile(root_ + "prog\\Quilno.exe", "MZ");
    const std::string targets[] = {root_ + "prog\\Quilno.exe", root_ + "gone\\Quilno.exe",
                                   root_ + "prog", "\\\\server\\share\\Quilno.exe"};
    // Two link names per target, one plain and one with an ID list.
    int n = 0;
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        std::string link = root_ + "l" + std::to_string(n++) + ".lnk";
        Bytes plain = shellLink(link, target);
        std::string read;
        EXPECT_TRUE(readLinkTarget(link, read));
        EXPECT_EQ(read, target);
        // The shell itself reads the same file back to the same target.
        EXPECT_EQ(testenv::loadShellLink(link).target, target);

        std::string listed = root_ + "l" + std::to_string(n++) + ".lnk";
        testenv::writeFile(listed, withIdList(plain));
        // ASSERT stops the loop if the shell no longer loads the spliced fixture, since the
        // parser's result would then prove nothing.
        ASSERT_TRUE(testenv::loadShellLink(listed).loaded) << "the ID list fixture is no shortcut";
        EXPECT_TRUE(readLinkTarget(listed, read));
        EXPECT_EQ(read, target);
    }
}

TEST_F(LinkClean, TheTargetOfAShortcutIsReadUpToItsNulOnly) {
    std::string link = root_ + "a.lnk";
    shellLink(link, "C:\\Program Files\\Quilno\\Quilno.exe");
    // The path is handed in as a fixed field: it ends at its first NUL.
    std::string field = link + std::string(1, '\0') + "garbage";
    // Starts with "old" to show the result is overwritten, not appended to.
    std::string read = "old";
    EXPECT_TRUE(readLinkTarget(field, read));
    EXPECT_EQ(read, "C:\\Program Files\\Quilno\\Quilno.exe");
}

TEST_F(LinkClean, PathsUpTo256CharactersAreTaken) {
    // Pads the scratch root with 'f' to 200 characters and adds a backslash, 201 characters in
    // all; 55 'x' then bring the exact target to 256.
    std::string folder = root_ + std::string(200 - root_.size(), 'f') + "\\";
    std::string exact = folder + std::string(256 - folder.size(), 'x');
    std::string longer = exact + "y";
    ASSERT_EQ(exact.size(), 256u);
    Bytes b = shellLink(root_ + "exact.lnk", exact);
    std::string read;
    EXPECT_TRUE(readLinkTarget(root_ + "exact.lnk", read));
    EXPECT_EQ(read, exact);
    // A longer one would be cut: it is no target at all rather than a wrong one.
    shellLink(root_ + "longer.lnk", longer);
    // A 257-character target gives false and an empty result.
    EXPECT_FALSE(readLinkTarget(root_ + "longer.lnk", read));
    EXPECT_EQ(read, "");
}

TEST_F(LinkClean, NoTargetWithoutAReadableShortcut) {
    std::string read = "old";
    // Besides returning false, a failed read clears the result it was given.
    EXPECT_FALSE(readLinkTarget(root_ + "missing.lnk", read));
    EXPECT_EQ(read, "");
    testenv::writeFile(root_ + "empty.lnk", "");
    EXPECT_FALSE(readLinkTarget(root_ + "empty.lnk", read));
    testenv::writeFile(root_ + "text.lnk", "This is no shortcut at all, just a line of text.\r\n");
    EXPECT_FALSE(readLinkTarget(root_ + "text.lnk", read));
    // A folder with a shortcut's name is not read as a shortcut.
    testenv::makeFolder(root_ + "folder.lnk");
    EXPECT_FALSE(readLinkTarget(root_ + "folder.lnk", read));
    EXPECT_FALSE(readLinkTarget("", read));

    shellLink(root_ + "good.lnk", "C:\\Quilno\\Quilno.exe");
    // A failed allocation for the shortcut data also gives false.
    plat::injectFault("allocate", ERROR_NOT_ENOUGH_MEMORY, "linkFile");
    EXPECT_FALSE(readLinkTarget(root_ + "good.lnk", read));
    // Clears the memory failure so that only the sharing violation applies to the next read.
    plat::clearFaults();
    plat::injectFault("CreateFileA", ERROR_SHARING_VIOLATION, "good.lnk");
    EXPECT_FALSE(readLinkTarget(root_ + "good.lnk", read));
}

TEST_F(LinkClean, ACutShortcutHasNoTargetOrItsWholeTarget) {
    const std::string target = "C:\\Program Files\\Quilno\\Quilno.exe";
    Bytes plain = shellLink(root_ + "whole.lnk", target);
    for (const Bytes& whole : {plain, withIdList(plain)}) {
        // Searching for the target with its NUL finds the base path itself and not an earlier copy
        // of the same text.
        size_t nulAt = whole.find(target + '\0');
        ASSERT_NE(nulAt, Bytes::npos);
        // nulAt now points at the target's terminating NUL.
        nulAt += target.size();
        // Every length, as a file read through readLinkTarget.
        std::string cut = root_ + "cut.lnk";
        // Every prefix from 0 bytes to one byte short of the whole file.
        for (size_t length = 0; length < whole.size(); ++length) {
            testenv::writeFile(cut, whole.substr(0, length));
            std::string read;
            bool found = readLinkTarget(cut, read);
            // While the NUL is cut off there is no complete path, and the read must fail with an
            // empty result.
            if (length <= nulAt) {
                EXPECT_FALSE(found) << "cut at " << length;
                EXPECT_EQ(read, "");
            } else if (found) {
                EXPECT_EQ(read, target) << "cut at " << length;
            }
        }
    }
}

TEST_F(LinkClean, DamagedFieldsGiveNoTarget) {
    const std::string target = "C:\\Program Files\\Quilno\\Quilno.exe";
    Bytes plain = shellLink(root_ + "whole.lnk", target);
    Bytes listed = withIdList(plain);
    // The offsets of the header end and of the link information in both fixtures, used to aim each
    // damage.
    const size_t header = get32(plain, 0);
    const size_t info = linkInfoAt(plain);
    const size_t listedInfo = linkInfoAt(listed);

    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Copies the bytes, overwrites one field with 32 or 16 bits, and records the result as a case.
    auto damaged = [&](const char* what, Bytes b, size_t at, uint32_t value, bool wide = true) {
        wide ? put32(b, at, value) : put16(b, at, value);
        cases.push_back({what, b});
    };
    damaged("ID list size beyond the end", listed, header, 0xFFFF, false);
    // The list then ends 10 bytes before the end of the file, which leaves 10 bytes where the link
    // information would start.
    damaged("ID list size just beyond the end", listed, header,
            static_cast<uint32_t>(listed.size() - header - 2 - 10), false);
    damaged("header size beyond the end", plain, 0, static_cast<uint32_t>(plain.size() + 1));
    damaged("header size near 4 GB", plain, 0, 0xFFFFFFF0u);
    damaged("header size near 4 GB, ID list", listed, 0, 0xFFFFFFFEu);
    // A link-information size equal to the whole file runs past its end, since the block starts
    // after the header.
    damaged("link information size beyond the end", plain, info,
            static_cast<uint32_t>(plain.size()));
    damaged("link information size near 4 GB", listed, listedInfo, 0xFFFFFFFFu);
    // Offset 16 of the link information is its local base path offset, the same field networkOnly
    // sets to 0.
    damaged("base path offset beyond the end", plain, info + 16,
            static_cast<uint32_t>(plain.size() + 8));
    // An offset of plain.size() - info points exactly at the end of the file.
    damaged("base path offset at the end", plain, info + 16,
            static_cast<uint32_t>(plain.size() - info));
    damaged("base path offset negative", plain, info + 16, 0xFFFFFFF0u);
    damaged("base path offset near 2 GB", listed, listedInfo + 16, 0x7FFFFFF0u);
    // One byte past the link information's own size, even though the file goes on beyond it.
    damaged("base path offset beyond the link information", plain, info + 16,
            get32(plain, info) + 1);
    // A path that runs into the end of the file without its NUL.
    cases.push_back({"base path without NUL", plain.substr(0, plain.find(target) + target.size())});
    // A path of NULs only.
    {
        Bytes b = plain;
        // Overwrites the target in place with the same number of NULs, so every offset and size
        // stays valid.
        b.replace(b.find(target), target.size(), target.size(), '\0');
        cases.push_back({"empty base path", b});
    }
    // No local base path, with both the plain and the ID-list fixture.
    cases.push_back({"no local base path", networkOnly(plain, "\\\\SERVER\\SHARE", "Quilno.exe")});
    cases.push_back(
        {"no local base path, ID list", networkOnly(listed, "\\\\SERVER\\SHARE", "Quilno.exe")});

    // Each case goes both through the parser on an exact-size buffer and through readLinkTarget on
    // a file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string read = "old";
        EXPECT_FALSE(parse(c.bytes, read));
        EXPECT_EQ(read, "");
        testenv::writeFile(root_ + "damaged.lnk", c.bytes);
        EXPECT_FALSE(readLinkTarget(root_ + "damaged.lnk", read));
    }
    // The network fixture is a shortcut the shell itself still reads.
    testenv::writeFile(root_ + "net.lnk", networkOnly(plain, "\\\\SERVER\\SHARE", "Quilno.exe"));
    // The shell still loads the network fixture, so its rejection above depends on the missing
    // local base path.
    EXPECT_TRUE(testenv::loadShellLink(root_ + "net.lnk").loaded);
}

TEST_F(LinkClean, NothingChangesInAFolderWithoutShortcutsOrWithoutTheFolder) {
    testenv::writeFile(root_ + "menu\\readme.txt", "text");
    testenv::writeFile(root_ + "menu\\Quilno.exe", "MZ");
    // A folder with a shortcut's name is left as it is.
    testenv::makeFolder(root_ + "menu\\sub.lnk");
    removeShortcutsInto(root_ + "menu", "C:\\Program Files\\Quilno");
    std::string result = "unchanged";
    // With nothing to replace, the call returns false and leaves the result alone.
    EXPECT_FALSE(
        replaceShortcutsTo(root_ + "menu", "C:\\Program Files\\Quilno\\Quilno.exe", result));
    EXPECT_EQ(result, "unchanged");
    EXPECT_TRUE(testenv::exists(root_ + "menu\\readme.txt"));
    EXPECT_TRUE(testenv::exists(root_ + "menu\\Quilno.exe"));
    EXPECT_TRUE(testenv::exists(root_ + "menu\\sub.lnk"));

    removeShortcutsInto(root_ + "missing", "C:\\Program Files\\Quilno");
    EXPECT_FALSE(replaceShortcutsTo(root_ + "missing", "C:\\Quilno\\Quilno.exe", result));
    // A path on a drive that is not there is accepted without any change.
    removeShortcutsInto("Q:\\no drive", "C:\\Program Files\\Quilno");
    EXPECT_EQ(result, "unchanged");
}

TEST_F(LinkClean, ShortcutsIntoTheInstallationGo) {
    const std::string menu = root_ + "menu\\";
    testenv::makeFolder(menu);
    struct Case {
        const char* name;
        std::string bytes;
        bool goes;
    } cases[] = {
        {"Quilno 23.0.lnk",
         shellLink(menu + "Quilno 23.0.lnk", "C:\\PROGRAM FILES\\QUILNO\\Quilno.exe"), true},
        {"Setup.lnk",
         shellLink(menu + "Setup.lnk", "C:\\Program Files\\Quilno\\hilfen\\setpuser.exe"), true},
        {"Listed.lnk",
         withIdList(shellLink(menu + "Listed.lnk", "c:\\program files\\quilno\\Quilno.exe")), true},
        {"Marker.lnk", shellLink(menu + "Marker.lnk", "C:\\Program Files\\QuilnoSB\\QuilnoSB.exe"),
         false},
        {"Folder.lnk", shellLink(menu + "Folder.lnk", "C:\\Program Files\\Quilno"), false},
        {"Other.lnk", shellLink(menu + "Other.lnk", "D:\\Program Files\\Quilno\\Quilno.exe"),
         false},
        {"Share.lnk",
         networkOnly(shellLink(menu + "Share.lnk", "\\\\server\\share\\Quilno.exe"),
                     "C:\\Program Files\\Quilno", "Quilno.exe"),
         false},
        {"Cut.lnk",
         shellLink(menu + "Cut.lnk", "C:\\Program Files\\Quilno\\Quilno.exe").substr(0, 100),
         false},
        {"Copy of link.txt",
         shellLink(menu + "Copy of link.txt", "C:\\Program Files\\Quilno\\Quilno.exe"), false},
    };
    // Overwrites each shell-written file with the case's bytes: the ID-list, network-only and cut
    // variants replace the plain ones.
    for (const Case& c : cases) testenv::writeFile(menu + c.name, c.bytes);

    // Matching ignores case. Shortcuts to the prefix folder itself, to a sibling folder whose name
    // only begins with the prefix, to another drive, to a network-only target, a cut file and a
    // non-.lnk file all stay.
    removeShortcutsInto(root_ + "menu", "C:\\Program Files\\Quilno");
    for (const Case& c : cases) EXPECT_EQ(testenv::exists(menu + c.name), !c.goes) << c.name;

    // A trailing backslash on the folder is no second one.
    testenv::writeFile(menu + "Again.lnk", cases[0].bytes);
    // The same folder given with a trailing backslash.
    removeShortcutsInto(menu, "C:\\Program Files\\Quilno");
    EXPECT_FALSE(testenv::exists(menu + "Again.lnk"));
    // An empty prefix would take every shortcut that begins with a backslash: nothing goes.
    testenv::writeFile(menu + "Root.lnk", shellLink(root_ + "root.lnk", "\\Quilno\\Quilno.exe"));
    // An empty prefix removes nothing.
    removeShortcutsInto(menu, "");
    EXPECT_TRUE(testenv::exists(menu + "Root.lnk"));
}

TEST_F(LinkClean, AShortcutThatCannotBeDeletedIsPassedOver) {
    const std::string menu = root_ + "menu\\";
    testenv::makeFolder(menu);
    shellLink(menu + "A.lnk", "C:\\Quilno\\Quilno.exe");
    shellLink(menu + "B.lnk", "C:\\Quilno\\Quilno.exe");
    // Only deleting A fails; B is still removed, and no message box is shown for A.
    plat::injectFault("DeleteFileA", ERROR_ACCESS_DENIED, "A.lnk");
    removeShortcutsInto(root_ + "menu", "C:\\Quilno");
    EXPECT_TRUE(testenv::exists(menu + "A.lnk"));
    EXPECT_FALSE(testenv::exists(menu + "B.lnk"));
    EXPECT_EQ(plat::messageBoxLog().size(), 0u);
}

TEST_F(LinkClean, ReplacedShortcutsHandBackTheShortestName) {
    const std::string menu = root_ + "menu\\";
    testenv::makeFolder(menu);
    const std::string target = "C:\\Program Files\\Quilno\\Quilno.exe";
    // Three shortcuts to the target in different case, and three whose targets differ from it only
    // near the end.
    shellLink(menu + "Quilno CAD.lnk", target);
    shellLink(menu + "Quilno.lnk", "C:\\PROGRAM FILES\\QUILNO\\QUILNO.EXE");
    shellLink(menu + "Longer name for it.lnk", target);
    shellLink(menu + "Marker.lnk", "C:\\Program Files\\Quilno\\QuilnoSB.exe");
    shellLink(menu + "Q.lnk", "C:\\Program Files\\Quilno\\Quilno.exe2");
    shellLink(menu + "R.lnk", "C:\\Program Files\\Quilno\\Quilno.ex");

    std::string result = "before";
    // Every exact match is removed, and the result names the one with the shortest file name, as a
    // full path.
    EXPECT_TRUE(replaceShortcutsTo(root_ + "menu", target, result));
    EXPECT_EQ(result, menu + "Quilno.lnk");
    EXPECT_FALSE(testenv::exists(menu + "Quilno CAD.lnk"));
    EXPECT_FALSE(testenv::exists(menu + "Quilno.lnk"));
    EXPECT_FALSE(testenv::exists(menu + "Longer name for it.lnk"));
    EXPECT_TRUE(testenv::exists(menu + "Marker.lnk"));
    EXPECT_TRUE(testenv::exists(menu + "Q.lnk"));
    EXPECT_TRUE(testenv::exists(menu + "R.lnk"));

    // Nothing left that matches: the result stays as it was.
    result = "before";
    // A second call finds no match, returns false and leaves the result unchanged.
    EXPECT_FALSE(replaceShortcutsTo(root_ + "menu", target, result));
    EXPECT_EQ(result, "before");
}
