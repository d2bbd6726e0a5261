// The collection of an earlier installation on fixture installations: classic and modern
// sources (with and without a storage folder elsewhere), the folders that measurement systems
// and folder keys keep outside the installation, the neutralised settings, the English
// language files, the clean-up, the progress positions on a real progress bar, and the
// refusals that keep the deletion of the collection folder away from anything but it.
#include "platform/platform.h"
#include "settings/collect.h"
#include "support/fixtures.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

namespace {

// ---- Progress bar -----------------------------------------------------------------------

using testenv::RecordedBar;

// Shorthand for the positions the recorded progress bar has collected. The refusal tests expect it
// to be empty right after a new RecordedBar is made, so each bar starts a fresh record.
std::vector<int>& positions() { return RecordedBar::positions(); }

// The positions a tree copy sets on its way from `start` to `end` (fewer than ten folders).
std::vector<int> copySpan(int start, int end) { return {start, start + (end - start) / 8, end}; }

// Concatenates the expected spans in the order given. For example, joined({copySpan(10, 80),
// {81}}) gives {10, 18, 80, 81}, since (80 - 10) / 8 is 8 in integer division.
std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    // Each part is appended whole, so the order of the parts is the order of the expected
    // positions.
    for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The positions after the deletion of the collection folder (which ends at 10).
std::vector<int> afterDeletion() {
    // Taken by reference because the recording can be long; the result is copied out of it.
    const std::vector<int>& all = positions();
    // Only the first 10 counts as the end of the deletion. A tree copy that starts at 10 right
    // after it begins with that value again, which is why the expected lists start with
    // copySpan(10, ...).
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == 10)
            return std::vector<int>(all.begin() + static_cast<long>(i) + 1, all.end());
    // With no 10 at all the result is empty, so any test that expects copy spans then fails
    // instead of comparing unrelated positions.
    return {};
}

// ---- Files ------------------------------------------------------------------------------

// Relative path -> content; a path ending in "\" is a folder.
using Tree = std::map<std::string, std::string>;

// Entries are visited in the map's sorted path order. The root must end in a backslash, because
// its last character is cut off to name the folder itself.
void build(const std::string& root, const Tree& tree) {
    // Turns "...\Quilno\" into "...\Quilno" so the folder is created under its own name before any
    // entry is written into it.
    testenv::makeFolder(root.substr(0, root.size() - 1));
    for (const auto& [path, content] : tree) {
        // A trailing backslash marks a folder entry; its content string is ignored, and the
        // backslash is dropped before the folder is made.
        if (path.back() == '\\')
            testenv::makeFolder(root + path.substr(0, path.size() - 1));
        else
            testenv::writeFile(root + path, content);
    }
}

std::string value(const std::string& file, const char* section, const char* key) {
    char buffer[1024] = {};
    // Reads at most 1023 characters plus the NUL into the zeroed buffer. A longer value would come
    // back cut short.
    GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof buffer, file.c_str());
    return buffer;
}

// Writes one key into an INI file through the profile API. The installation fixtures use it to
// write their settings after build() has made the folders.
void setValue(const std::string& file, const char* section, const char* key,
              const std::string& text) {
    WritePrivateProfileStringA(section, key, text.c_str(), file.c_str());
}

// Each entry gets its own CRLF, so an empty final entry adds an empty last line: lines({"a", ""})
// is "a\r\n\r\n".
std::string lines(std::initializer_list<std::string> list) {
    std::string text;
    for (const std::string& line : list) text += line + "\r\n";
    return text;
}

// Each test gets a scratch root for the earlier installation and a collection folder that ends in
// "quilno\". The substr(…, size - 7) and size - 16 cuts below depend on that ending.
class Collect : public ::testing::Test {
protected:
    void SetUp() override {
        // Pauses in the code under test are skipped but still added up. The first test reads the
        // total through sleptMilliseconds.
        plat::skipSleeps(true);
        root = testenv::scratch('D');
        // The trailing backslash matters: has(), read() and collected() append relative paths
        // directly to this string.
        collection = testenv::scratch('C') + "Temp\\_collect\\quilno\\";
    }
    // Only the delayed-move recording is switched off here. Tests that inject failures in a loop
    // clear them themselves.
    void TearDown() override { plat::recordDelayedMoves(false); }

    // A classic installation below the scratch folder.
    std::string classic(const Tree& tree) {
        // A classic installation lives in a single folder, so the same path serves as system,
        // common and local folder.
        std::string system = root + "Quilno\\";
        build(system, tree);
        return system;
    }

    // Collects a classic source (modern = false) with one folder in all three roles. It also
    // checks that the common folder, passed by reference, comes back unchanged.
    bool collectClassic(const std::string& system, HWND bar = nullptr) {
        std::string common = system;
        // Argument order: system, common (in/out), local, modern flag, collection folder, progress
        // bar window (nullptr for none).
        bool result = collectInstallation(system, common, system, false, collection, bar);
        EXPECT_EQ(common, system);  // a classic source keeps its folders
        return result;
    }

    // Paths are relative to the collection folder, never to the source installation.
    bool has(const std::string& relative) const { return testenv::exists(collection + relative); }
    std::string read(const std::string& relative) const {
        return testenv::readFile(collection + relative);
    }
    std::string collected(const char* key) const {
        return value(collection + "quilno.ini", "PATH", key);
    }

    std::string root, collection;
};

}  // namespace

// ---- Classic and modern sources ------------------------------------------------------------

TEST_F(Collect, ClassicSourceOneCopyFoldsFolderKeysAndNeutralisesTheSettings) {
    // The installation's own PROG folder is meant to be replaced by an external one, and its FORMS
    // folder to be kept.
    std::string system = classic({{"Quilno.exe", "MZ"},
                                  {"PROG\\own.cpr", "collected"},
                                  {"SYMBOLE\\symbole.sys", "sys"},
                                  {"FORMS\\f.frm", "form"},
                                  {"sub\\deep\\x.txt", "x"}});
    // External folders named by folder keys: PATHPROG points here with a trailing backslash, and
    // PATHSYMB points to Symbols without one.
    build(root + "Ext\\Prog\\", {{"p1.cpr", "p1"}, {"deep\\p2.cpr", "p2"}});
    build(root + "Symbols\\", {{"s.sym", "symbol"}});
    const std::string ini = system + "quilno.ini";
    setValue(ini, "PATH", "WORKMODENEW", "1");
    setValue(ini, "PATH", "USENEWSTORAGE", "1");
    // Storage and alias slots 00, 02 and 03 are filled while slot 01 stays unset. The expected map
    // shows all four slots read back as empty after collection.
    setValue(ini, "PATH", "STORAGE00", "D:\\Elsewhere\\");
    setValue(ini, "PATH", "ALIAS__00", "Home");
    setValue(ini, "PATH", "STORAGE02", "N:\\Shared\\");
    setValue(ini, "PATH", "ALIAS__03", "Team");
    // These two drive settings are expected to come back as "C" and "1" in the collection.
    setValue(ini, "PATH", "DRIVES", "DN");
    setValue(ini, "PATH", "STARTUPDRIVE", "2");
    setValue(ini, "PATH", "PATHPROG", root + "Ext\\Prog\\");
    setValue(ini, "PATH", "PATHFORM", "\\quilno\\FORMS\\");  // inside the installation
    setValue(ini, "PATH", "PATHPLOT", "P");                  // too short to be a folder
    setValue(ini, "PATH", "PATHSYMB", root + "Symbols");     // no trailing backslash
    // A snapshot taken after all the writes, so the later comparison proves the collection never
    // writes into the source file.
    const std::string sourceIni = testenv::readFile(ini);

    RecordedBar bar;
    // A real progress bar window is passed so that both the recorded positions and the bar's final
    // position can be checked.
    EXPECT_TRUE(collectClassic(system, bar.window));

    EXPECT_EQ(read("Quilno.exe"), "MZ");
    EXPECT_EQ(read("sub\\deep\\x.txt"), "x");
    // Folded in: the named folders replace what the installation held in their place.
    EXPECT_EQ(read("PROG\\p1.cpr"), "p1");
    EXPECT_EQ(read("PROG\\deep\\p2.cpr"), "p2");
    // The external PROG folder takes the place of the installation's own one, so its earlier file
    // is not in the collection.
    EXPECT_FALSE(has("PROG\\own.cpr"));
    // The key without a trailing backslash is still folded into SYMBOLE.
    EXPECT_EQ(read("SYMBOLE\\s.sym"), "symbol");
    // PATHFORM points inside the installation, so FORMS keeps its own content.
    EXPECT_EQ(read("FORMS\\f.frm"), "form");

    const std::map<std::string, std::string> expected = {
        {"WORKMODENEW", "0"}, {"USENEWSTORAGE", "0"}, {"STORAGE00", ""}, {"ALIAS__00", ""},
        {"STORAGE01", ""},    {"ALIAS__01", ""},      {"STORAGE02", ""}, {"ALIAS__02", ""},
        {"STORAGE03", ""},    {"ALIAS__03", ""},      {"DRIVES", "C"},   {"STARTUPDRIVE", "1"},
        {"PATHPROG", ""},     {"PATHSYMB", ""},       {"PATHFORM", "\\quilno\\FORMS\\"},
        {"PATHPLOT", "P"},    {"PATHTEXT", "<none>"}, {"PATHMODULE", "<none>"}};
    // Streaming the key names the failing entry in the test output.
    for (const auto& [key, text] : expected) EXPECT_EQ(collected(key.c_str()), text) << key;

    // The earlier installation is only read.
    EXPECT_EQ(testenv::readFile(ini), sourceIni);
    // The installation's PROG folder keeps its own file even though the collection's PROG now
    // holds the external one.
    EXPECT_EQ(testenv::readFile(system + "PROG\\own.cpr"), "collected");
    EXPECT_TRUE(testenv::exists(system + "SYMBOLE\\symbole.sys"));

    // One copy from 10 to 80; PATHPROG ends at 85, and PATHSYMB starts there, since the keys
    // between them were passed over.
    EXPECT_EQ(positions().front(), 0);
    // Worked out: copySpan(10, 80) is {10, 18, 80}; copySpan(81, 85) is {81, 81, 85}, since 4 / 8
    // is 0; copySpan(85, 93) is {85, 86, 93}. The list ends with 95 and 100.
    EXPECT_EQ(afterDeletion(),
              joined({copySpan(10, 80), {81}, copySpan(81, 85), copySpan(85, 93), {95, 100}}));
    // Asks the real common-controls bar for its position, to confirm that the final 100 reached
    // the window.
    EXPECT_EQ(SendMessageA(bar.window, PBM_GETPOS, 0, 0), 100);
    // 500 ms of skipped pauses were requested during the collection.
    EXPECT_EQ(plat::sleptMilliseconds(), 500u);
}

// Files and a folder that exist only in an earlier collection are gone afterwards, so the old
// collection folder is removed before the new copy.
TEST_F(Collect, ACollectionReplacesAnEarlierOne) {
    std::string system = classic({{"Quilno.exe", "new"}});
    // Builds directly into the collection folder; build() strips its trailing backslash to create
    // it.
    build(collection, {{"Quilno.exe", "old"}, {"stale\\left.txt", "old"}, {"stale.txt", "old"}});
    EXPECT_TRUE(collectClassic(system));
    EXPECT_EQ(read("Quilno.exe"), "new");
    EXPECT_FALSE(has("stale.txt"));
    EXPECT_FALSE(has("stale"));
}

// The source folder does not exist, yet the collection folder is created and the bar still reaches
// 100, so the steps run through even though the result is false.
TEST_F(Collect, AMissingSystemFolderGivesFalseAndStillRunsTheSteps) {
    std::string common = root + "Quilno\\";
    RecordedBar bar;
    EXPECT_FALSE(collectInstallation(root + "Quilno\\", common, common, false, collection,
                                     bar.window));
    // The path is checked without its trailing backslash so that the folder itself is tested.
    EXPECT_TRUE(testenv::exists(collection.substr(0, collection.size() - 1)));
    EXPECT_EQ(positions().back(), 100);
}

namespace {

// A modern installation: system folder below program files, common folder below the public
// folder, local folder below the user's application data.
struct Modern {
    std::string system, common, local;
};

// Each of the three folders has its own shared.txt with a different content, so the test can see
// which copy was written last.
Modern modernInstallation(const std::string& root) {
    Modern m{root + "Program Files\\Quilno\\", root + "Public\\Quilno\\",
             root + "AppData\\Quilno\\"};
    build(m.system, {{"Quilno.exe", "MZ"}, {"shared.txt", "system"}, {"Hilfen\\h.txt", "h"}});
    setValue(m.system + "quilno.ini", "PATH", "WORKMODENEW", "1");
    build(m.common, {{"shared.txt", "common"}, {"data\\d.txt", "data"}});
    // A setting that only the common folder holds. Finding it in the collection shows the common
    // folder's settings file was used.
    setValue(m.common + "quilno.ini", "OPTIONS", "LANGUAGE", "0440");
    setValue(m.common + "quilno.ini", "PATH", "WORKMODENEW", "1");
    // A local settings file whose exact bytes must reach the collection unchanged.
    build(m.local, {{"shared.txt", "local"}, {"settings.ini", "[SHELL]\r\nLASTVERSION=2210\r\n"}});
    return m;
}

}  // namespace

TEST_F(Collect, ModernSourceWhoseStorageIsItsCommonFolderInAnotherCase) {
    Modern m = modernInstallation(root);
    std::string storage = m.common;
    // The cast to unsigned char keeps toupper defined for characters above 127.
    for (char& c : storage) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The storage value names the common folder itself, only in upper case.
    setValue(m.common + "quilno.ini", "PATH", "STORAGE00", storage);

    RecordedBar bar;
    std::string common = m.common;
    // modern = true: three distinct folders are collected in turn.
    EXPECT_TRUE(collectInstallation(m.system, common, m.local, true, collection, bar.window));
    EXPECT_EQ(common, storage);  // the value replaces the text; the folder is the same

    EXPECT_EQ(read("Quilno.exe"), "MZ");
    EXPECT_EQ(read("Hilfen\\h.txt"), "h");
    EXPECT_EQ(read("data\\d.txt"), "data");
    EXPECT_EQ(read("settings.ini"), "[SHELL]\r\nLASTVERSION=2210\r\n");
    EXPECT_EQ(read("shared.txt"), "local");  // later copies overwrite earlier ones
    // Neutralised just as in the classic source, this time in a settings file taken from the
    // common folder.
    EXPECT_EQ(collected("WORKMODENEW"), "0");
    EXPECT_EQ(value(collection + "quilno.ini", "OPTIONS", "LANGUAGE"), "0440");
    // Three copies: no top-level copy of the common folder between 70 and 75.
    EXPECT_EQ(afterDeletion(),
              joined({copySpan(10, 20), copySpan(20, 70), copySpan(75, 80), {81, 95, 100}}));
}

// The storage folder is a separate tree whose data replaces the common folder's sub-folders.
TEST_F(Collect, ModernSourceWithStorageElsewhere) {
    Modern m = modernInstallation(root);
    // A sub-folder of the common folder that must not reach the collection once storage lies
    // elsewhere.
    build(m.common, {{"old\\stale.txt", "not collected"}});
    std::string storage = root + "Storage\\Quilno\\";
    build(storage, {{"top.txt", "storage"}, {"shared.txt", "storage"}, {"data\\s.txt", "s"}});
    build(root + "Modules\\", {{"m.dll", "module"}});
    // Written with forward slashes and without the trailing backslash.
    std::string named = storage.substr(0, storage.size() - 1);
    for (char& c : named)
        if (c == '\\') c = '/';
    setValue(m.common + "quilno.ini", "PATH", "STORAGE00", named);
    // Folder keys are read from the common folder as it was passed in.
    setValue(m.common + "quilno.ini", "PATH", "PATHMODULE", root + "Modules\\");

    RecordedBar bar;
    std::string common = m.common;
    // Same call as in the previous test; only the storage value differs.
    EXPECT_TRUE(collectInstallation(m.system, common, m.local, true, collection, bar.window));
    // On success the common folder passed in is replaced by the storage folder it named.
    EXPECT_EQ(common, storage);

    EXPECT_EQ(read("top.txt"), "storage");
    EXPECT_EQ(read("data\\s.txt"), "s");
    EXPECT_FALSE(has("data\\d.txt"));  // the common folder's sub-folders are not collected
    // Nothing from the common folder's "old" sub-folder is collected.
    EXPECT_FALSE(has("old"));
    EXPECT_EQ(value(collection + "quilno.ini", "OPTIONS", "LANGUAGE"), "0440");
    // The local folder's copy still wins over both the storage and the common folder's shared.txt.
    EXPECT_EQ(read("shared.txt"), "local");
    // PATHMODULE, read from the common folder's settings, is folded into MODULE, and the key is
    // cleared afterwards.
    EXPECT_EQ(read("MODULE\\m.dll"), "module");
    EXPECT_EQ(collected("PATHMODULE"), "");
    EXPECT_EQ(collected("STORAGE00"), "");
    // Four copies this time, the storage one being copySpan(70, 75) = {70, 70, 75}. The fold then
    // adds copySpan(81, 95) = {81, 82, 95}, since 14 / 8 is 1.
    EXPECT_EQ(afterDeletion(), joined({copySpan(10, 20), copySpan(20, 70), copySpan(70, 75),
                                       copySpan(75, 80), {81}, copySpan(81, 95), {95, 100}}));
}

// The first attempt fails (the system folder's copy gets no memory); the user tries the same
// entry again, with the folders the page still holds. The retry collects what a first
// attempt would: the common folder's settings as well as the storage folder's data.
TEST_F(Collect, ARetryAfterAFailedCollectionCollectsTheSame) {
    Modern m = modernInstallation(root);
    std::string storage = root + "Storage\\Quilno\\";
    build(storage, {{"top.txt", "storage"}});
    setValue(m.common + "quilno.ini", "PATH", "STORAGE00", storage);
    std::string common = m.common;
    // The retry below succeeds without clearing injected failures, so this one is spent on the
    // first attempt.
    plat::injectFault("allocate", ERROR_NOT_ENOUGH_MEMORY, "FtnCopyTreePrgrs", 1);
    // ASSERT stops here if the first attempt succeeds, since the retry would then prove nothing.
    ASSERT_FALSE(collectInstallation(m.system, common, m.local, true, collection, nullptr));
    // A failed attempt leaves the caller's common folder as it was, so the retry reads the common
    // folder's settings again instead of starting from the storage folder.
    EXPECT_EQ(common, m.common);

    EXPECT_TRUE(collectInstallation(m.system, common, m.local, true, collection, nullptr));
    EXPECT_EQ(common, storage);
    EXPECT_EQ(read("top.txt"), "storage");
    // The common folder's language setting reaches the collection on the retry as well.
    EXPECT_EQ(value(collection + "quilno.ini", "OPTIONS", "LANGUAGE"), "0440");
    EXPECT_EQ(collected("STORAGE00"), "");
}

TEST_F(Collect, AStorageValueThatNamesNoFolderLeavesTheCommonFolder) {
    // A single letter, a relative path and a rooted path without a drive; none of them counts as a
    // storage folder.
    for (const char* text : {"X", "Data\\Quilno", "\\Data\\Quilno"}) {
        SCOPED_TRACE(text);
        // The installation is rebuilt over the same root on each pass, and each collection
        // replaces the one before.
        Modern m = modernInstallation(root);
        setValue(m.common + "quilno.ini", "PATH", "STORAGE00", text);
        std::string common = m.common;
        EXPECT_TRUE(collectInstallation(m.system, common, m.local, true, collection, nullptr));
        // The common folder is kept, and its data sub-folder is collected as usual.
        EXPECT_EQ(common, m.common);
        EXPECT_EQ(read("data\\d.txt"), "data");
    }
}

TEST_F(Collect, FolderKeysThatCannotBeCollectedStayNamed) {
    std::string system = classic({{"Quilno.exe", "MZ"},
                                  {"SYMBOLE\\symbole.sys", "sys"},
                                  {"TEXTE\\t.txt", "text"},
                                  {"PLOTTER\\p.plt", "plot"}});
    const std::string ini = system + "quilno.ini";
    // An absolute folder that does not exist.
    setValue(ini, "PATH", "PATHSYMB", root + "Missing\\");  // cannot be reached now
    setValue(ini, "PATH", "PATHTEXT", "TEXTE\\");            // relative
    // The collection's own parent: it would be copied into itself.
    setValue(ini, "PATH", "PATHPLOT", collection.substr(0, collection.size() - 7));
    RecordedBar bar;
    EXPECT_TRUE(collectClassic(system, bar.window));
    // Folders whose keys could not be folded keep the installation's own content.
    EXPECT_EQ(read("SYMBOLE\\symbole.sys"), "sys");
    EXPECT_EQ(read("TEXTE\\t.txt"), "text");
    EXPECT_EQ(read("PLOTTER\\p.plt"), "plot");
    // Keys that could not be collected keep their values instead of being cleared.
    EXPECT_EQ(collected("PATHSYMB"), root + "Missing\\");
    EXPECT_EQ(collected("PATHTEXT"), "TEXTE\\");
    // Only the single tree copy and the fixed steps: {10, 18, 80, 81, 95, 100}, with no fold
    // spans.
    EXPECT_EQ(afterDeletion(), joined({copySpan(10, 80), {81, 95, 100}}));
}

TEST_F(Collect, FolderKeyStepOutsideACollectionDoesNothing) {
    build(root + "Symbols\\", {{"s.sym", "symbol"}});
    // Called on its own, with no collection under way, the step returns false even though the
    // named folder exists.
    EXPECT_FALSE(collectPathFolder("PATHSYMB", "SYMBOLE", 93));
}

// ---- Measurement systems -------------------------------------------------------------------

TEST_F(Collect, MeasurementSystemsFoldInTheirFoldersAndLoseTheirMark) {
    const std::string ext = root + "Ext\\";
    // Seven external folders, each holding one .dat file that is named after the folder and
    // contains that name.
    for (const char* name : {"Mas", "Prog", "St", "Interfac", "Xwert", "Mask", "Swert"})
        build(ext + name + "\\", {{std::string(name) + ".dat", name}});
    const std::string marked = lines({"DAMEN_E   ", "Damen Konfektion", "x", "#  ",
                                      ext + "Mas   ", ext + "Prog\\", ext + "St", ext + "Interfac",
                                      ext + "Xwert", ext + "Mask", ext + "Swert", "TAIL   ", ""});
    const std::string unmarked =
        lines({"HERREN_2", "Herren", "x", "0   ", ext + "Mas", ext + "Prog", ext + "St", "",
               ext + "Xwert", "", ext + "Swert  "});
    // Six lines only; line 5 relative, line 6 a folder that is not there.
    const std::string shortMarked =
        lines({"KINDER_K", "Kinder", "x", "# short", "MAS", root + "Gone\\Prog  "});
    std::string many;
    for (int i = 1; i <= 1200; ++i)
        many += (i == 4 ? std::string("#") : "line " + std::to_string(i)) + "\r\n";
    std::string system = classic({{"Quilno.exe", "MZ"},
                                  {"damen_e\\quilno_s.kon", marked},
                                  {"damen_e\\MAS\\old.mas", "replaced"},
                                  {"herre_2\\quilno_s.kon", unmarked},
                                  {"herre_2\\MAS\\own.mas", "kept"},
                                  {"kinde_k\\quilno_s.kon", shortMarked},
                                  {"kinde_k\\MAS\\own.mas", "kept"},
                                  {"kinde_k\\PROG\\own.cpr", "kept"},
                                  {"kurz__3\\quilno_s.kon", lines({"KURZ", "x", "x"})},
                                  {"viele_1\\quilno_s.kon", many},
                                  {"notasystem\\quilno_s.kon", marked}});
    // A backup of the unmarked file would be a copy onto this name.
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "herre_2\\quilno_s.bk0");

    // One classic collection covers all six folders; the injected copy failure applies only to the
    // backup name in herre_2.
    EXPECT_TRUE(collectClassic(system));

    // "MAS\Mas" gives the path damen_e\MAS\Mas.dat and the expected content "Mas", the part after
    // the backslash.
    for (const char* name : {"MAS\\Mas", "PROG\\Prog", "ST\\St", "XWERT\\Xwert", "SWERT\\Swert"}) {
        std::string path = std::string("damen_e\\") + name + ".dat";
        EXPECT_EQ(read(path), std::string(name).substr(std::string(name).find('\\') + 1)) << path;
    }
    // The folded MAS folder replaces the one that was there, so its earlier file is gone.
    EXPECT_FALSE(has("damen_e\\MAS\\old.mas"));
    EXPECT_FALSE(has("damen_e\\INTERFAC"));  // lines 8 and 10 are not collected
    EXPECT_FALSE(has("damen_e\\MASK"));
    // The rewrite drops trailing spaces, turns the "#" line into 70 dashes and keeps every folder
    // line as written.
    EXPECT_EQ(read("damen_e\\quilno_s.kon"),
              lines({"DAMEN_E", "Damen Konfektion", "x", std::string(70, '-'), ext + "Mas",
                     ext + "Prog\\", ext + "St", ext + "Interfac", ext + "Xwert", ext + "Mask",
                     ext + "Swert", "TAIL", ""}));
    // Neither the new file nor the backup is left in the collection after the rewrite.
    EXPECT_FALSE(has("damen_e\\quilno_s.new"));
    EXPECT_FALSE(has("damen_e\\quilno_s.bk0"));  // backups are cleaned up with the rest

    // Not marked: neither changed nor backed up, and nothing folded in.
    EXPECT_EQ(read("herre_2\\quilno_s.kon"), unmarked);
    // No hits means no backup copy of the unmarked file was even tried.
    EXPECT_EQ(plat::faultHits("CopyFileA"), 0);
    EXPECT_EQ(read("herre_2\\MAS\\own.mas"), "kept");
    EXPECT_FALSE(has("herre_2\\PROG"));

    // Lines after the end count as empty; nothing is folded from a relative line or a folder
    // that is not there, and the lines that are there are written back.
    EXPECT_EQ(read("kinde_k\\MAS\\own.mas"), "kept");
    EXPECT_EQ(read("kinde_k\\PROG\\own.cpr"), "kept");
    EXPECT_EQ(read("kinde_k\\quilno_s.kon"),
              lines({"KINDER_K", "Kinder", "x", std::string(70, '-'), "MAS", root + "Gone\\Prog"}));

    // With no fourth line the file cannot be marked, and it stays as it was.
    EXPECT_EQ(read("kurz__3\\quilno_s.kon"), lines({"KURZ", "x", "x"}));
    // A long file keeps every line.
    std::string rewritten = many;
    // find lands on the CR before "#", so + 2 is the "#" itself, which is replaced by 70 dashes.
    rewritten.replace(rewritten.find("\r\n#\r\n") + 2, 1, std::string(70, '-'));
    EXPECT_EQ(read("viele_1\\quilno_s.kon"), rewritten);
    // Only folders of the measurement-system form are looked at.
    EXPECT_EQ(read("notasystem\\quilno_s.kon"), marked);
    // No folder was folded into the folder that is not a measurement system.
    EXPECT_FALSE(has("notasystem\\MAS"));

    // The installation's own files are left as they were.
    EXPECT_EQ(testenv::readFile(system + "damen_e\\quilno_s.kon"), marked);
    // The source MAS folder still holds the file that the collection replaced.
    EXPECT_EQ(testenv::readFile(system + "damen_e\\MAS\\old.mas"), "replaced");
}

TEST_F(Collect, TheMeasurementSystemFileIsBackedUpBeforeItIsRewritten) {
    const std::string marked = lines({"DAMEN_E", "Damen", "x", "#", "MAS"});
    // An older backup already exists in the source and is copied into the collection with
    // everything else.
    std::string system = classic({{"Quilno.exe", "MZ"},
                                  {"damen_e\\quilno_s.kon", marked},
                                  {"damen_e\\quilno_s.bk0", "older backup"}});
    // The clean-up cannot delete the backup: it stays for the next restart.
    plat::recordDelayedMoves(true);
    // The failure targets the backup's path inside the collection, so the clean-up cannot remove
    // it and the test can read what the backup holds.
    plat::injectFault("DeleteFileA", ERROR_ACCESS_DENIED,
                      "collect\\quilno\\damen_e\\quilno_s.bk0", -1, 1);
    EXPECT_TRUE(collectClassic(system));
    // The backup holds the marked file as it was before the rewrite, not the older backup from the
    // source.
    EXPECT_EQ(read("damen_e\\quilno_s.bk0"), marked);
    EXPECT_EQ(read("damen_e\\quilno_s.kon"),
              lines({"DAMEN_E", "Damen", "x", std::string(70, '-'), "MAS"}));
}

TEST_F(Collect, AMeasurementSystemFileThatCannotBeRewrittenSafelyStaysAsItIs) {
    const std::string marked = lines({"DAMEN_E", "Damen", "x", "#", "MAS"});
    struct Case {
        const char* what;
        const char* api;
        const char* subject;
    };
    // Each case makes one step of the rewrite fail: the backup, the write, the creation of the new
    // file, or the move that puts the new file in the old one's place.
    const Case cases[] = {
        {"backup not made", "CopyFileA", "quilno_s.bk0"},
        {"write fails (disk full)", "WriteFile", "quilno_s.new"},
        {"new file cannot be created", "CreateFileA", "quilno_s.new"},
        {"new file cannot take the old one's place", "MoveFileExA", "quilno_s.new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's failure so that only this case's one applies.
        plat::clearFaults();
        std::string system = classic({{"Quilno.exe", "MZ"}, {"damen_e\\quilno_s.kon", marked}});
        // Every case fails with the same error; only the call and the file name differ.
        plat::injectFault(c.api, ERROR_DISK_FULL, c.subject);
        EXPECT_TRUE(collectClassic(system));
        // A positive hit count proves the failing step was reached and did not just go untried.
        EXPECT_GT(plat::faultHits(c.api), 0);
        // Whichever step fails, the collected file keeps the marked text and no .new file is left
        // over.
        EXPECT_EQ(read("damen_e\\quilno_s.kon"), marked);
        EXPECT_FALSE(has("damen_e\\quilno_s.new"));
    }
}

// ---- Language files ------------------------------------------------------------------------

TEST_F(Collect, EnglishSymbolAndMaterialFilesMoveIntoTheirLanguageFolder) {
    struct Case {
        const char* langCode;  // nullptr: no language.ini
        bool moved;
    };
    // Going by these cases, "04401" is treated like "0440", while "0490", "0330", an empty code
    // and a missing language.ini move nothing.
    const Case cases[] = {{"0440", true}, {"04401", true}, {"0490", false}, {nullptr, false},
                          {"", false},    {"0330", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.langCode ? c.langCode : "no language.ini");
        // A language.ini from an earlier case would otherwise still be there for the case that
        // expects none.
        testenv::removeTree(root + "Quilno");
        std::string system = classic({{"Quilno.exe", "MZ"},
                                      {"SYMBOLE\\symbole.sys", "top symbols"},
                                      {"material.dat", "top material"},
                                      {"0440\\material.dat", "old material"}});
        // The nullptr case writes no language.ini at all, which is different from writing an empty
        // code.
        if (c.langCode) setValue(system + "language.ini", "LANGUAGE", "LANGCODE", c.langCode);
        RecordedBar bar;
        EXPECT_TRUE(collectClassic(system, bar.window));
        if (c.moved) {
            EXPECT_EQ(read("0440\\SYMBOLE\\symbole.sys"), "top symbols");
            // The top-level material.dat replaces the one already in the language folder.
            EXPECT_EQ(read("0440\\material.dat"), "top material");
            EXPECT_FALSE(has("SYMBOLE\\symbole.sys"));
            EXPECT_FALSE(has("material.dat"));
            // A move adds position 96, giving {10, 18, 80, 81, 95, 96, 100}.
            EXPECT_EQ(afterDeletion(), joined({copySpan(10, 80), {81, 95, 96, 100}}));
        } else {
            EXPECT_EQ(read("SYMBOLE\\symbole.sys"), "top symbols");
            EXPECT_EQ(read("material.dat"), "top material");
            EXPECT_EQ(read("0440\\material.dat"), "old material");
            EXPECT_FALSE(has("0440\\SYMBOLE"));
            // Without a move the list lacks 96.
            EXPECT_EQ(afterDeletion(), joined({copySpan(10, 80), {81, 95, 100}}));
        }
    }
}

TEST_F(Collect, AnEnglishFileWithoutReplacementIsKept) {
    // The language folder already holds the files, and there are no top-level ones to move in.
    std::string system = classic({{"Quilno.exe", "MZ"},
                                  {"0440\\SYMBOLE\\symbole.sys", "english symbols"},
                                  {"0440\\material.dat", "english material"}});
    setValue(system + "language.ini", "LANGUAGE", "LANGCODE", "0440");
    // With nothing to move, the files already in the language folder stay.
    EXPECT_TRUE(collectClassic(system));
    EXPECT_EQ(read("0440\\SYMBOLE\\symbole.sys"), "english symbols");
    EXPECT_EQ(read("0440\\material.dat"), "english material");
}

// ---- Clean-up ------------------------------------------------------------------------------

TEST_F(Collect, TemporaryAndBackupFilesAndEmptyFoldersAreRemoved) {
    // Backup extensions in mixed case, temp trees, numbered temporary names, dump files, shortcuts
    // and empty folders, next to files of the same kind that must stay.
    std::string system = classic({{"Quilno.exe", "MZ"},
                                  {"a.bk0", ""},
                                  {"sub\\b.BK3", ""},
                                  {"c.bak", ""},
                                  {"sub\\deep\\d.BAK", ""},
                                  {"temp\\t.txt", ""},
                                  {"temp\\inner\\u.txt", ""},
                                  {"mittl123.$01", ""},
                                  {"sub\\mittl999.$ab", ""},
                                  {"xmsdump.tmp", ""},
                                  {"sub\\deep\\xmsdump.tmp", ""},
                                  {"fort.29", ""},
                                  {"sub\\fort.29", "kept"},
                                  {"Go2Quilno.lnk", ""},
                                  {"sub\\Go2Shop.lnk", ""},
                                  {"empty\\", ""},
                                  {"parent\\child\\", ""},
                                  {"keep.txt", "kept"},
                                  {"sub\\keep.dat", "kept"},
                                  {"sub\\other.lnk", "kept"}});
    EXPECT_TRUE(collectClassic(system));
    // fort.29 goes only at the top level, and sub\deep goes because it is empty once its files are
    // removed.
    for (const char* gone : {"a.bk0", "sub\\b.BK3", "c.bak", "sub\\deep\\d.BAK", "temp",
                             "mittl123.$01", "sub\\mittl999.$ab", "xmsdump.tmp",
                             "sub\\deep\\xmsdump.tmp", "fort.29", "Go2Quilno.lnk",
                             "sub\\Go2Shop.lnk", "empty", "parent", "sub\\deep"})
        EXPECT_FALSE(has(gone)) << gone;
    // sub\fort.29 and sub\other.lnk stay, so those two rules are narrower than a name or extension
    // alone.
    for (const char* kept : {"Quilno.exe", "sub\\fort.29", "keep.txt", "sub\\keep.dat",
                             "sub\\other.lnk"})
        EXPECT_TRUE(has(kept)) << kept;
    // The clean-up removes nothing from the source installation.
    EXPECT_TRUE(testenv::exists(system + "a.bk0"));  // only the collection is cleaned
}

// ---- Refusals ------------------------------------------------------------------------------

TEST_F(Collect, UnusableCollectionFoldersAreRefusedBeforeAnythingIsTouched) {
    std::string system = classic({{"Quilno.exe", "MZ"}, {"PROG\\p.cpr", "p"}});
    // Empty and blank paths, bare drives and roots, relative paths, dot segments, wildcards, share
    // roots and an over-long path, then the installation itself, a folder above it and one below
    // it.
    const std::string folders[] = {
        "",  "   ", "C:", "C:\\", "D:\\", "d:", "_collect\\quilno\\", "\\_collect\\quilno\\",
        "C:_collect\\", "C:\\..\\", "C:\\Temp\\..\\", "C:\\.\\", "C:\\a*b\\", "C:\\a?\\",
        "\\\\server\\share\\", "\\\\server\\share", "\\\\server\\",
        "C:\\" + std::string(260, 'x') + "\\",
        // The installation itself, a folder above it and one below it.
        system, root, system + "temp\\collect\\",
    };
    // A new bar for each folder, so that an empty record proves nothing began for that folder.
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        RecordedBar bar;
        std::string common = system;
        EXPECT_FALSE(collectInstallation(system, common, system, false, folder, bar.window));
        // The refusal happens before the first position is set.
        EXPECT_TRUE(positions().empty());  // nothing started
        EXPECT_EQ(testenv::readFile(system + "PROG\\p.cpr"), "p");
        // No temp folder appears in the installation, not even for the path that points below it.
        EXPECT_FALSE(testenv::exists(system + "temp"));
    }
    // Accepted with or without a trailing backslash, and on a share when a folder lies below it.
    EXPECT_TRUE(isCollectionFolderUsable("C:\\Temp\\_collect\\quilno\\"));
    EXPECT_TRUE(isCollectionFolderUsable("C:\\_collect\\quilno"));
    EXPECT_TRUE(isCollectionFolderUsable("\\\\server\\share\\tmp\\"));
}

TEST_F(Collect, UnusableSourceFoldersAreRefused) {
    Modern m = modernInstallation(root);
    struct Case {
        const char* what;
        std::string system, common, local;
        bool modern;
    };
    // The relative system folder is tried as a classic source; the other cases are modern.
    const Case cases[] = {
        {"no system folder", "", m.common, m.local, true},
        {"relative system folder", "Quilno\\", m.common, m.local, false},
        {"no common folder", m.system, "", m.local, true},
        {"no local folder", m.system, m.common, "", true},
        {"relative local folder", m.system, m.common, "\\quilno\\", true},
        {"collection inside the local folder", m.system, m.common,
         collection.substr(0, collection.size() - 16), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordedBar bar;
        std::string common = c.common;
        // Every refused source leaves the caller's common folder unchanged, sets no position and
        // does not create the collection folder.
        EXPECT_FALSE(collectInstallation(c.system, common, c.local, c.modern, collection,
                                         bar.window));
        EXPECT_EQ(common, c.common);
        EXPECT_TRUE(positions().empty());
        // The collection folder is checked without its trailing backslash, as the folder itself.
        EXPECT_FALSE(testenv::exists(collection.substr(0, collection.size() - 1)));
    }
    // A storage folder that holds the collection folder is no source either.
    setValue(m.common + "quilno.ini", "PATH", "STORAGE00", "C:\\");
    std::string common = m.common;
    // The refusal keeps the common folder passed in instead of taking the storage value.
    EXPECT_FALSE(collectInstallation(m.system, common, m.local, true, collection, nullptr));
    EXPECT_EQ(common, m.common);
}
