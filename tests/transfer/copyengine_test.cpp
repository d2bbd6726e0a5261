// The copy engine end to end: a realistic package (written by tools/make-package.py into
// C:\enginepkg before these tests run) installed into scratch folders with the progress page
// open, and small trees of the tests' own for the limits, bad names and the library clean-up
// of an update. The progress page is the real template with a procedure that records the
// bar positions and, like the real page, sets diskCount to 0 on Cancel.
#include "transfer/copyengine.h"

#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "support/fixtures.h"
#include "support/pagedriver.h"
#include "support/testenv.h"
#include "transfer/drivemap.h"
#include "transfer/failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

// Folder the sample package is read from. needPackage looks for one of its files there before any
// package test goes on.
const std::string kPackage = "C:\\enginepkg";

// ---- The progress page ---------------------------------------------------------------------

struct PageRecord {
    // Every value the engine sent with an IDC_PROGRESS_BAR command, in order, across the clean-up,
    // the scan and the copy loop.
    std::vector<int> positions;
    // copyReports is compared after its increment, so 25 posts Cancel from the 25th copy report. 0
    // is never reached because the count starts at 1.
    int cancelAfterCopied = 0;  // post Cancel with the report of this file (0: never)
    // notePhase sets this to the size of positions when the copy phase begins. positions[copyStart
    // - 1] is therefore the last report before the copy loop.
    size_t copyStart = 0;  // the reports from here on come from the copy loop
    // Set only between the "copy" and "end" phase calls. Reports outside that span are kept in
    // positions but are not counted and name no file.
    bool copying = false;
    int copyReports = 0;
    std::vector<std::string> copied;  // the status line at each report of the copy loop
};
// One global record, because the dialog procedure is a plain function with no context of its own.
// Each ProgressPage resets it.
PageRecord record;

// Procedure for the real progress template. On WM_COMMAND, IDC_PROGRESS_BAR records the position
// carried in lParam, and IDCANCEL does what the real page does. Every other command returns FALSE.
INT_PTR CALLBACK recordingPage(HWND page, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(w) == IDC_PROGRESS_BAR) {
        record.positions.push_back(static_cast<int>(l));
        // Before the copy loop only the position is kept, so the clean-up and scan reports never
        // fill copied or count toward a cancel.
        if (!record.copying) return TRUE;
        // The status line is read as each report arrives, so copied[i] names the file shown with
        // the i-th copy report.
        record.copied.push_back(PageDriver::text(page, IDC_PROGRESS_FILE));
        // PostMessageA only queues the Cancel. It is handled when messages are next dispatched,
        // not inside this report.
        if (++record.copyReports == record.cancelAfterCopied)
            PostMessageA(page, WM_COMMAND, IDCANCEL, 0);  // the user presses Cancel
        return TRUE;
    }
    // Zeroing diskCount is the page's whole reaction to Cancel. CancelStopsAfterTheCurrentFile
    // shows the copy loop stops once it sees this.
    if (LOWORD(w) == IDCANCEL) {
        installState.diskCount = 0;
        return TRUE;
    }
    return FALSE;
}

// Phase hook the engine calls with a phase name. "copy" marks where the copy loop's reports begin,
// "end" stops the per-file recording, and any other name changes nothing.
void notePhase(const char* phase) {
    if (std::strcmp(phase, "copy") == 0) {
        record.copying = true;
        // Positions already recorded come from the clean-up and the scan. copyPositions leaves
        // them out by starting here.
        record.copyStart = record.positions.size();
    }
    if (std::strcmp(phase, "end") == 0) record.copying = false;
}

// Opens the progress page for one test: it resets record, installs the phase hook and keeps the
// dialog in installState.progressWindow. The destructor destroys the window and clears the handle
// so later tests start with none.
struct ProgressPage {
    PageDriver driver;
    ProgressPage() {
        record = PageRecord();
        setCopyEnginePhaseHook(notePhase);
        // Gives the page driver an empty handler for the progress template.
        driver.on(IDD_PROGRESS, [](HWND) {});
        // The real template is created with recordingPage as its procedure, so control ids and
        // texts are those of the shipped page.
        installState.progressWindow = plat::CreateDialogParamA(
            installState.instance, IDD_PROGRESS, nullptr, recordingPage, 0);
        // A constructor cannot return on a fatal assertion, so a failed creation is recorded and
        // the test goes on.
        EXPECT_TRUE(installState.progressWindow);
    }
    ~ProgressPage() {
        DestroyWindow(installState.progressWindow);
        installState.progressWindow = nullptr;
    }
    // Text of the status line now. Tests expect "..." once a run is over, whether it completed,
    // was cancelled or stopped on a full disk.
    std::string shownFile() const {
        return PageDriver::text(installState.progressWindow, IDC_PROGRESS_FILE);
    }
};

// ---- Install log -----------------------------------------------------------------------------

using testenv::closedLog;

// Opens a scratch install log. closedLog later closes it and returns its whole text, so tests can
// compare the log exactly.
void openLog() { testenv::openScratchLog(); }

// The two lines a run writes when it gets to its end. Tests compare whole logs, so any extra line
// fails them.
const std::string kEndLines = "Copy-Process ended..\r\nicopyfile_end exited...\r\n";

// ---- Trees -----------------------------------------------------------------------------------

// Relative paths of the files below a folder (with trailing backslash), sorted.
void collect(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
    // Recurses into each sub-folder, extending prefix by one level each time, so out holds paths
    // relative to the first folder. The folder must end in a backslash because "*" is appended
    // directly. A folder that cannot be listed adds nothing.
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = data.cFileName;
        // Skipping the "." and ".." entries keeps the recursion from revisiting the folder itself
        // or its parent.
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collect(folder + name + "\\", prefix + name + "\\", out);
        else
            out.push_back(prefix + name);
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

// Sorting makes the result independent of listing order. The comparisons and set_difference calls
// below rely on that.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> out;
    collect(folder, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

// Counts files only, so folders the engine made but left empty add nothing.
size_t countBelow(const std::vector<std::string>& folders) {
    size_t n = 0;
    for (const std::string& f : folders) n += filesBelow(f).size();
    return n;
}

// True if any file name below the folders ends in "~qx". The length check keeps substr inside the
// name.
bool anyLeftover(const std::vector<std::string>& folders) {
    for (const std::string& f : folders)
        for (const std::string& name : filesBelow(f))
            if (name.size() > 3 && name.substr(name.size() - 3) == "~qx") return true;
    return false;
}

// The four folders of a modern installation in the test's scratch folder, and the package:
// the sample package, or by default a tree of the test's own in <scratch>pkg.
struct Modern {
    // Each target folder ends in a backslash, so file names and relative paths can be appended
    // directly.
    std::string dir = testenv::scratch();
    std::string system = dir + "sys\\";
    std::string common = dir + "com\\";
    std::string machine = dir + "mch\\";
    std::string local = dir + "loc\\";
    // Kept without a trailing backslash; sourcePattern and put add "\\Quilno\\" themselves.
    std::string package;
    std::vector<std::string> all() const { return {system, common, machine, local}; }

    // Points installState at the four target folders with the modern layout and makes those
    // folders. The package's Quilno folder exists only as far as put or makeFolder write into it,
    // which is what MissingSourceRootCopiesNothingAndEnds relies on.
    explicit Modern(std::string packageFolder = "", bool update = false)
        : package(packageFolder.empty() ? dir + "pkg" : packageFolder) {
        InstallState& s = installState;
        s.packageFolder = package;
        // The pattern the engine starts its scan with, below the package's Quilno folder.
        s.sourcePattern = package + "\\Quilno\\*.*";
        s.systemFolder = system;
        s.commonFolder = common;
        s.machineFolder = machine;
        s.localFolder = local;
        s.modernPaths = true;
        // Update tests pass true here; the relocation question and the library clean-up depend on
        // it.
        s.updateType = update;
        for (const std::string& f : all()) testenv::makeFolder(f);
    }
    // Writes a file of the package.
    void put(const std::string& relative, const std::string& content = "data") const {
        testenv::writeFile(package + "\\Quilno\\" + relative, content);
    }
};

// Number of files in the sample package. A complete installation must place exactly as many across
// the four folders.
size_t packageFileCount() { return filesBelow(kPackage + "\\Quilno\\").size(); }

// A failure here stops only this helper, with a note on where the sample package comes from.
void needPackage() {
    ASSERT_TRUE(testenv::exists(kPackage + "\\Quilno\\Quilno.ex_"))
        << "the sample package is written by the CTest fixture transfer.EnginePackage.setup";
}

// Positions reported by the copy loop.
std::vector<int> copyPositions() {
    // copyStart is a size_t and is cast for the iterator arithmetic. Before the copy phase it is
    // 0, and the slice is then every position.
    return std::vector<int>(record.positions.begin() + static_cast<long>(record.copyStart),
                            record.positions.end());
}

}  // namespace

// ---- A whole package --------------------------------------------------------------------------

TEST(EnginePackage, NewModernInstallationPutsEveryFileInItsPlace) {
    needPackage();
    Modern m(kPackage);
    ProgressPage page;
    openLog();

    // kCopyAllHandled: every file of the package was dealt with.
    EXPECT_EQ(icopyfile(), kCopyAllHandled);

    const size_t total = packageFileCount();
    // Equal counts mean the engine placed as many files as the package holds, spread over the four
    // folders.
    EXPECT_EQ(countBelow(m.all()), total);
    EXPECT_FALSE(anyLeftover(m.all()));
    // Expanded programs and libraries, with their content.
    // (the sample's texts name the file as it is in the package)
    EXPECT_EQ(testenv::readFile(m.system + "Quilno.exe"), "Quilno.ex_ (sample 23.0)\r\n");
    EXPECT_EQ(testenv::readFile(m.system + "quilib.dll"), "quilib.dl_ (sample 23.0)\r\n");
    EXPECT_TRUE(testenv::exists(m.common + "Quilno.pdf"));  // routed by its package name
    EXPECT_TRUE(testenv::exists(m.common + "Prog\\Quilno-Aermel\\Aermel 10.mdl"));
    EXPECT_TRUE(testenv::exists(m.common + "Prog\\Quilno-Aermel\\QuiPrg_Aermel_10.bmp"));
    // A compressed text is installed as it is.
    EXPECT_TRUE(testenv::exists(m.common + "Texte\\Liesmich.TX_"));
    // Program, per-user, machine and shared files.
    for (const std::string& f : {m.system + "Hilfen\\setup.exe", m.system + "Symbole\\AAMA.SYS",
                                 m.system + "LMT\\Lumetta.exe", m.system + "News\\News23.pdf",
                                 m.local + "settings.ini", m.local + "mittlung.txt",
                                 m.common + "Temp\\readme.txt", m.machine + "quilno.ini",
                                 m.machine + "digi.dat", m.common + "Plotter\\PLOTTER.PLT",
                                 m.common + "kt&pa_m\\quilno_s.kon", m.common + "SQLite\\quilno.db",
                                 m.common + "Module\\Hilfen\\modulehelp.txt"})
        EXPECT_TRUE(testenv::exists(f)) << f;
    // The text and language folders also exist below the system folder.
    EXPECT_TRUE(testenv::exists(m.system + "Texte"));
    EXPECT_TRUE(testenv::exists(m.system + "0440"));
    // The temporary folder is the user's; files are routed by their own names.
    EXPECT_TRUE(testenv::exists(m.local + "Temp"));

    // Progress: the clean-up, the scan, then the copy up to exactly 110.
    ASSERT_GE(record.positions.size(), 4u);
    // Two clean-up and scan reports come before the copy loop.
    EXPECT_EQ(record.positions[0], 1);
    EXPECT_EQ(record.positions[1], 2);
    std::vector<int> copied = copyPositions();
    // One report per copied file.
    EXPECT_EQ(copied.size(), total);
    // The bar never moves back during the copy loop.
    EXPECT_TRUE(std::is_sorted(copied.begin(), copied.end()));
    EXPECT_EQ(copied.back(), 110);
    // The last report before the copy loop is 10, so the loop moves the bar from 10 to 110.
    EXPECT_EQ(record.positions[record.copyStart - 1], 10);
    EXPECT_EQ(page.shownFile(), "...");

    // Link names of the shortcuts the engine asked for. They are sorted because the order of the
    // requests is not checked.
    std::vector<std::string> links;
    for (const ShortcutRequest& r : installState.shortcutRequests) links.push_back(r.linkName);
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"Lumetta.lnk", "QuilnoLP.lnk", "TeamViewerQUILNO.lnk"}));
    // Only the end lines: no file failed, and nothing went to the log.
    EXPECT_EQ(closedLog(), kEndLines);
    EXPECT_FALSE(installState.errorsLogged);
    EXPECT_TRUE(plat::messageBoxLog().empty());
}

// Classic layout: all four folders are one target, so the target must mirror the package tree file
// for file.
TEST(EnginePackage, ClassicInstallationMirrorsThePackageWithExpandedNames) {
    needPackage();
    std::string target = testenv::scratch() + "QUILNO\\";
    InstallState& s = installState;
    s.packageFolder = kPackage;
    s.sourcePattern = kPackage + "\\Quilno\\*.*";
    s.systemFolder = s.commonFolder = s.machineFolder = s.localFolder = target;
    s.modernPaths = false;
    testenv::makeFolder(target);

    EXPECT_EQ(icopyfile(), kCopyAllHandled);

    // Each kind holds six characters: the package suffix, then the installed one. For example
    // "Quilno.ex_" becomes "Quilno.exe". Any other suffix, such as "TX_", stays as it is.
    std::vector<std::string> expected;
    for (std::string name : filesBelow(kPackage + "\\Quilno\\")) {
        std::string tail = name.substr(name.size() - 3);
        for (const char* kind : {"ex_exe", "dl_dll", "md_mdl", "bm_bmp", "pd_pdf"})
            if (tail == std::string(kind, 3)) name.replace(name.size() - 3, 3, kind + 3);
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    // set_difference needs sorted input. missing lists package files that were not installed, and
    // extra lists installed files the package does not have.
    std::vector<std::string> got = filesBelow(target), missing, extra;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                        std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(extra, std::vector<std::string>{});
    // With one target for everything, the shared data root is that target.
    EXPECT_EQ(installState.dataRoot, target);
}

TEST(EnginePackage, CancelStopsAfterTheCurrentFileAndTheEndStillRuns) {
    needPackage();
    Modern m(kPackage);
    ProgressPage page;
    openLog();
    // Cancel is posted with the 25th report of the copy loop.
    record.cancelAfterCopied = 25;

    EXPECT_EQ(icopyfile(), kCopyAllHandled);
    // diskCount is 0 only if the page handled the Cancel.
    EXPECT_EQ(installState.diskCount, 0);
    // 25 reports and 25 files: the file in progress when Cancel arrived was finished, and no
    // further file was started.
    EXPECT_EQ(copyPositions().size(), 25u);
    EXPECT_EQ(countBelow(m.all()), 25u);
    EXPECT_EQ(page.shownFile(), "...");
    // The log holds only the end lines, so a cancel is not logged as an error.
    EXPECT_EQ(closedLog(), kEndLines);
}

TEST(EnginePackage, FullDriveStopsRightAfterThatFile) {
    needPackage();
    Modern m(kPackage);
    ProgressPage page;
    openLog();
    installState.silent = true;  // the failed file goes to the log instead of the review
    // Only the copy of the plotter file fails, with a full disk.
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "Plotter\\PLOTTER.PLT\n");

    // The run returns kCopyDiskFull, not the all-handled result.
    EXPECT_EQ(icopyfile(), kCopyDiskFull);
    // Exactly one failure entry, and it is the full-disk file, with its target in the common
    // folder.
    ASSERT_EQ(failureCount(), 1);
    EXPECT_EQ(failureEntry(0).status, kFailureDiskFull);
    EXPECT_EQ(failureEntry(0).target, m.common + "Plotter\\PLOTTER.PLT");
    // Every file before it was copied and reported; none after it was tried.
    size_t copied = countBelow(m.all());
    EXPECT_EQ(copyPositions().size(), copied);
    // At least two files fewer than the package: the failed one and at least one that was never
    // tried.
    EXPECT_LT(copied, packageFileCount() - 1);
    // The bar stops short of 110 because the loop ended early.
    EXPECT_LT(copyPositions().back(), 110);
    EXPECT_EQ(page.shownFile(), "...");
    // The failed file is written after the first end line and before the exit line, with its
    // source and target on their own lines.
    EXPECT_EQ(closedLog(), "Copy-Process ended..\r\nCould not copy file:\r\n  from: " +
                               failureEntry(0).source + "\r\n    to: " + failureEntry(0).target +
                               "\r\nicopyfile_end exited...\r\n");
}

// Not silent here, so the failure review opens. It must be owned by the progress page, and
// pressing Cancel closes it so the run can return.
TEST(EnginePackage, FullDriveOfferedInTheReviewOverTheProgressPage) {
    needPackage();
    Modern m(kPackage);
    ProgressPage page;
    bool reviewed = false;
    // This handler runs when the review page comes up.
    page.driver.on(IDD_FAILURES, [&](HWND review) {
        reviewed = true;
        EXPECT_EQ(GetWindow(review, GW_OWNER), installState.progressWindow);
        PageDriver::press(review, IDCANCEL);
    });
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "Plotter\\PLOTTER.PLT\n");
    EXPECT_EQ(icopyfile(), kCopyDiskFull);
    EXPECT_TRUE(reviewed);
}

TEST(EnginePackage, FolderThatCannotBeCreatedGives267AndItsFilesAreListed) {
    needPackage();
    Modern m(kPackage);
    ProgressPage page;
    openLog();
    installState.silent = true;
    std::string forms = m.common + "Forms\\QuiPrg_GK_HK_x005_00";
    // Creating this one target folder is refused.
    plat::injectFault("CreateDirectoryA", ERROR_ACCESS_DENIED, forms);

    EXPECT_EQ(icopyfile(), kCopyFolderFailed);
    std::string log = closedLog();
    // The log field is 60 characters wide. Longer paths are cut to their first 60, shorter ones
    // are padded on the left; a 45-character path, for example, gets 15 spaces.
    std::string shown = forms.size() >= 60 ? forms.substr(0, 60)
                                           : std::string(60 - forms.size(), ' ') + forms;
    // rfind at position 0 checks that the log begins with this line.
    EXPECT_EQ(log.rfind("Verzeichnis nicht gefunden:" + shown + "\r\n", 0), 0u) << log;
    EXPECT_EQ(failureCount(), 10);  // the folder's ten forms, for the review
    // Only the ten files of the uncreated folder are missing; the rest of the package is
    // installed.
    EXPECT_EQ(countBelow(m.all()), packageFileCount() - 10);
    EXPECT_TRUE(installState.errorsLogged);
}

TEST(EnginePackage, PackageFolderThatCannotBeListedFailsTheCopy) {
    needPackage();
    Modern m(kPackage);
    ProgressPage page;
    openLog();
    const std::string forms = kPackage + "\\Quilno\\Forms\\QuiPrg_GK_HK_x005_00";
    // Listing this package sub-folder is refused. Its pattern is the folder followed by "\\*".
    plat::injectFault("FindFirstFileA", ERROR_ACCESS_DENIED, forms + "\\*");

    // A source folder that cannot be read gives kCopyFileFailed, not the folder-creation result.
    EXPECT_EQ(icopyfile(), kCopyFileFailed);
    EXPECT_EQ(countBelow(m.all()), packageFileCount() - 10);  // all but the folder's ten forms
    EXPECT_TRUE(installState.errorsLogged);
    std::string log = closedLog();
    // Here the log names the package folder in full, not in the 60-character field.
    EXPECT_NE(log.find("Verzeichnis nicht gefunden:" + forms + "\r\n"), std::string::npos) << log;
}

TEST(EnginePackage, SkippedFolderIsNeitherCreatedNorRead) {
    needPackage();
    // The home folder below the test's own folders, so that the mapping stays inside them.
    std::string dir = testenv::scratch();
    std::string network = testenv::scratch('N');
    InstallState& s = installState;
    // substr(3) drops the drive and its backslash, so a scratch folder "C:\t\X\" gives the home
    // name "t\X\QUILNO".
    s.homeName = dir.substr(3) + "QUILNO";
    std::string target = dir + "QUILNO\\";
    s.packageFolder = kPackage;
    s.sourcePattern = kPackage + "\\Quilno\\*.*";
    s.systemFolder = s.commonFolder = s.machineFolder = s.localFolder = target;
    s.groups[kGroupShapes] = {true, "N:", true};  // the shapes already exist on N:
    testenv::makeFolder(target);

    EXPECT_EQ(icopyfile(), kCopyAllHandled);
    // The engine answers the relocation question itself, with 1, when a group lies on another
    // drive.
    EXPECT_EQ(s.relocationAnswer, 1);
    // The skipped group's folder is made neither in the target nor on N:.
    EXPECT_FALSE(testenv::exists(target + "Forms"));
    EXPECT_FALSE(testenv::exists(network + "QUILNO\\Forms"));
    // The skipped group's 30 files are the only ones missing.
    EXPECT_EQ(filesBelow(target).size(), packageFileCount() - 30);
    EXPECT_TRUE(plat::messageBoxLog().empty());
}

TEST(EnginePackage, FileLimitGivesFourAndCopiesNoMore) {
    needPackage();
    Modern m(kPackage);
    openLog();
    // Only 50 file entries fit, so exactly 50 files are copied.
    copyEngineLimits().files = 50;
    EXPECT_EQ(icopyfile(), kCopyListFull);
    EXPECT_EQ(countBelow(m.all()), 50u);
    // The count is right-aligned in seven characters and the line comes before the end lines.
    EXPECT_EQ(closedLog(), "Zu viele Dateien f\xFC" "rs Kopieren:     50\r\n" + kEndLines);
}

TEST(EnginePackage, FolderLimitGivesFourAndLeavesTheRestOut) {
    needPackage();
    Modern m(kPackage);
    openLog();
    // With room for five folders, the scan leaves folders out, so some files are copied but not
    // all.
    copyEngineLimits().folders = 5;
    EXPECT_EQ(icopyfile(), kCopyListFull);
    size_t copied = countBelow(m.all());
    EXPECT_GT(copied, 0u);
    EXPECT_LT(copied, packageFileCount());
    EXPECT_EQ(closedLog(), "Zu viele Verzeichnisse:      5\r\n" + kEndLines);
}

// ---- Lists that cannot be obtained ----------------------------------------------------------------

struct RefusedCase {
    // list names the allocation that is refused; line is the only log line expected.
    const char* list;
    const char* line;
};

class RefusedList : public ::testing::TestWithParam<RefusedCase> {};

// One package file is enough: the refused allocation comes before any copy, so nothing is copied
// and no end lines are written.
TEST_P(RefusedList, EightAndNothingCopied) {
    Modern m;
    m.put("Prog\\a.grl");
    openLog();
    plat::injectFault("allocate", ERROR_NOT_ENOUGH_MEMORY, GetParam().list);
    EXPECT_EQ(icopyfile(), kCopyNoMemory);
    EXPECT_TRUE(installState.errorsLogged);
    EXPECT_EQ(countBelow(m.all()), 0u);
    // The log holds the memory line alone; the run returns before writing its end.
    EXPECT_EQ(closedLog(), std::string(GetParam().line) + "\r\n");
}

// Each list has its own log text, so the log shows which allocation failed.
INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedList,
    ::testing::Values(RefusedCase{"directoryStack", "Ungen\xFCgend Speicher f\xFC" "r Dateiliste."},
                      RefusedCase{"fileList", "Ungen\xFCgend Speicher f\xFC" "r Dateiliste (2)."}));

// ---- Small trees ----------------------------------------------------------------------------------------

TEST(Engine, MissingSourceRootCopiesNothingAndEnds) {
    Modern m;
    ProgressPage page;
    openLog();
    // A new installation with no Quilno folder in the package still counts as all handled, unlike
    // the update in UnreadablePackage.
    EXPECT_EQ(icopyfile(), kCopyAllHandled);
    // Clean-up, scan, then 2 and 10 with no file report between them.
    EXPECT_EQ(record.positions, (std::vector<int>{1, 2, 2, 10}));
    EXPECT_EQ(page.shownFile(), "...");
    EXPECT_EQ(closedLog(), kEndLines);
}

// Medium 2 of 2 with three files. The empty folder gives no report.
TEST(Engine, EmptyFolderIsCreatedAndProgressEndsAtTheTopOfItsMedium) {
    Modern m;
    ProgressPage page;
    testenv::makeFolder(m.package + "\\Quilno\\Prog\\Empty");
    m.put("Prog\\a.grl");
    m.put("Prog\\b.grl");
    m.put("Forms\\c.xwf");
    installState.currentDisk = 2;
    installState.diskCount = 2;
    EXPECT_EQ(icopyfile(), kCopyAllHandled);
    EXPECT_TRUE(testenv::exists(m.common + "Prog\\Empty"));
    // These values match 110 + 100 × k / 3, cut to a whole number, for k = 1, 2, 3. The last file
    // reaches 210, the top of medium 2.
    EXPECT_EQ(copyPositions(), (std::vector<int>{143, 176, 210}));
}

// The sub-folders of a folder in the order the file system lists them.
std::vector<std::string> listedFolders(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

// The expected order is the root's own files first, then its sub-folders from the last listed
// back, each followed at once by its own sub-folders. With A listed before B: root.txt, B\b.txt,
// A\a.txt, A\Deep\d.txt.
TEST(Engine, FilesOfAFolderComeWithItSubfoldersDepthFirstLastListedFirst) {
    Modern m;
    installState.silent = true;
    for (const char* f : {"root.txt", "A\\a.txt", "A\\Deep\\d.txt", "B\\b.txt"}) m.put(f);
    std::vector<std::string> top = listedFolders(m.package + "\\Quilno");
    // The prediction below is written for exactly two top folders, A and B.
    ASSERT_EQ(top.size(), 2u);
    std::vector<std::string> expected = {"root.txt"};
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        if (*it == "A") {
            expected.push_back("A\\a.txt");
            expected.push_back("A\\Deep\\d.txt");
        } else {
            expected.push_back("B\\b.txt");
        }
    }
    for (std::string& e : expected) e = m.package + "\\Quilno\\" + e;
    // Every copy is refused: the failure list keeps the files in the order they were tried.
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED);

    // Refused copies go to the failure list, and the run still counts as all handled.
    EXPECT_EQ(icopyfile(), kCopyAllHandled);
    std::vector<std::string> tried;
    for (int i = 0; i < failureCount(); ++i) tried.push_back(failureEntry(i).source);
    EXPECT_EQ(tried, expected);
}

TEST(Engine, StatusLineNamesTheFileBeingCopiedAndEveryLargeOne) {
    Modern m;
    ProgressPage page;
    m.put("first.txt", "small");
    // One MiB, so it counts as a large file for the status line.
    m.put("Big\\big.bin", std::string(1024 * 1024, 'b'));  // read after the root's files
    EXPECT_EQ(icopyfile(), kCopyAllHandled);
    // Exactly one copy report per file, each naming that file's target.
    ASSERT_EQ(record.copied.size(), 2u);
    EXPECT_EQ(record.copied[0], m.common + "first.txt");
    EXPECT_EQ(record.copied[1], m.common + "Big\\big.bin");
    EXPECT_EQ(page.shownFile(), "...");
}

// ---- Bad names --------------------------------------------------------------------------------------------

TEST(Engine, NameOf255CharactersIsReportedAndTheRestCopied) {
    Modern m;
    openLog();
    m.put("Prog\\a.grl");
    // 251 characters plus ".grl" make a 255-character name, and the whole path is longer still.
    std::string longPath = m.package + "\\Quilno\\Prog\\" + std::string(251, 'n') + ".grl";
    // The "\\?\" prefix lets the wide call create a path longer than ANSI calls accept.
    std::wstring wide = L"\\\\?\\" + std::wstring(longPath.begin(), longPath.end());
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    int result = icopyfile();
    // Removed with the same wide path right after the run, since the ANSI calls cannot reach it.
    DeleteFileW(wide.c_str());
    EXPECT_EQ(result, kCopyFileFailed);
    EXPECT_EQ(filesBelow(m.common), (std::vector<std::string>{"Prog\\a.grl"}));
    // 206 is the Win32 code ERROR_FILENAME_EXCED_RANGE. The file line carries the full source
    // path.
    EXPECT_EQ(closedLog(), "Fehler beim Kopieren: " + longPath + "   206\r\n" + kEndLines);
    EXPECT_TRUE(installState.errorsLogged);
}

// A target folder 150 characters deeper pushes every target path past the limit while the source
// path still fits.
TEST(Engine, TargetPathsBeyondTheLimitAreLoggedAndNeverCut) {
    Modern m;
    openLog();
    installState.silent = true;
    // The package's folder fits, the target's does not.
    std::string deep = "Prog\\" + std::string(100, 'f');
    m.put(deep + "\\a.grl");
    // Changed after Modern's constructor; the engine reads the folder when the run starts.
    installState.commonFolder = m.common + std::string(150, 'c') + "\\";
    std::string folder = installState.commonFolder + deep;

    EXPECT_EQ(icopyfile(), kCopyFileFailed);
    // The folder line is cut to its first 60 characters, while the file line carries the whole
    // target, and nothing is copied.
    EXPECT_EQ(closedLog(), "Verzeichnis nicht gefunden:" + folder.substr(0, 60) + "\r\n" +
                               "Fehler beim Kopieren: " + folder + "\\a.grl   206\r\n" + kEndLines);
    EXPECT_TRUE(filesBelow(m.common).empty());
}

// A folder that cannot be created counts as done for the copy phase; it must not hide files
// that the same scan left out before it (the list was full, a name too long).
struct HiddenCase {
    const char* name;
    bool listFull;  // else a file name too long
    // The result the run must return, the one belonging to the left-out file and not to the folder
    // failure.
    int expected;
};

class FolderFailureAfterLeftOutFiles : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(FolderFailureAfterLeftOutFiles, StillFailsTheRun) {
    Modern m;
    openLog();
    installState.silent = true;
    m.put("Prog\\a.grl");
    m.put("Prog\\b.grl");
    std::wstring wide;
    copyEngineLimits() = CopyEngineLimits{};  // the cases of this table share one process
    if (GetParam().listFull) {
        // Two package files with room for one: the second is left out because the list is full.
        copyEngineLimits().files = 1;
    } else {
        // The same 255-character name as NameOf255CharactersIsReportedAndTheRestCopied, which the
        // scan cannot take.
        std::string longPath = m.package + "\\Quilno\\Prog\\" + std::string(251, 'n') + ".grl";
        wide = L"\\\\?\\" + std::wstring(longPath.begin(), longPath.end());
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    // Read after the files of its parent folder.
    testenv::makeFolder(m.package + "\\Quilno\\Prog\\Leer");
    // Only the target of the empty folder "Leer" cannot be created.
    plat::injectFault("CreateDirectoryA", ERROR_ACCESS_DENIED, m.common + "Prog\\Leer");

    int result = icopyfile();
    // Only the long-name case created a file that needs the wide delete.
    if (!wide.empty()) DeleteFileW(wide.c_str());
    EXPECT_EQ(result, GetParam().expected);
    // The folder failure is still logged; it just does not decide the result.
    EXPECT_NE(closedLog().find("Verzeichnis nicht gefunden:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderFailureAfterLeftOutFiles,
                         ::testing::Values(HiddenCase{"ListFull", true, kCopyListFull},
                                           HiddenCase{"NameTooLong", false, kCopyFileFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Where the shared data go --------------------------------------------------------------------------------

struct RelocationCase {
    const char* name;
    bool update, modern, relocated;
    bool noReloc, silent, groupElsewhere;
    // A scripted answer is given only when a question is expected.
    int scripted;      // the answer to the question, 0: no question expected
    bool toMachine;    // dataRoot is the machine folder
    int answer;        // relocationAnswer afterwards
};
// gtest prints this name instead of the struct's bytes in failure messages.
void PrintTo(const RelocationCase& c, std::ostream* os) { *os << c.name; }

// Expected results: a new installation is never asked, but a group elsewhere sets the answer to 1.
// A modern, relocated update asks: Yes gives 1 and the common folder, No gives -1 and the machine
// folder. Not relocated, or classic, leaves 0. The no-relocation switch gives -1 and the machine
// folder without a box, and silent gives 1.
const RelocationCase kRelocationCases[] = {
    {"NewInstallationNeverAsks", false, true, true, false, false, false, 0, false, -1},
    {"NewInstallationWithAGroupElsewhere", false, true, true, false, false, true, 0, false, 1},
    {"UpdateAnsweredYes", true, true, true, false, false, false, IDYES, false, 1},
    {"UpdateAnsweredNo", true, true, true, false, false, false, IDNO, true, -1},
    {"UpdateNotRelocated", true, true, false, false, false, false, 0, false, 0},
    {"ClassicUpdate", true, false, true, false, false, false, 0, false, 0},
    {"UpdateWithNoReloc", true, true, true, true, false, false, 0, true, -1},
    {"SilentUpdate", true, true, true, false, true, false, 0, false, 1},
};

class Relocation : public ::testing::TestWithParam<RelocationCase> {};

TEST_P(Relocation, DataRootAndQuestion) {
    const RelocationCase& c = GetParam();
    Modern m("", c.update);
    ProgressPage page;
    InstallState& s = installState;
    s.modernPaths = c.modern;
    s.relocatedCommon = c.relocated;
    s.switchNoReloc = c.noReloc;
    s.silent = c.silent;
    // Only the plotter group is placed on N:, and only in the case that asks for a group
    // elsewhere.
    s.groups[kGroupPlotter].onOtherDrive = c.groupElsewhere;
    s.groups[kGroupPlotter].drive = "N:";
    if (c.scripted) plat::scriptMessageBoxes({c.scripted});

    // The result is not checked here; only where the shared data go and the stored answer.
    icopyfile();
    EXPECT_EQ(s.dataRoot, c.toMachine ? m.machine : m.common);
    EXPECT_EQ(s.relocationAnswer, c.answer);
    if (!c.scripted) {
        EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
        return;
    }
    ASSERT_EQ(plat::messageBoxLog().size(), 1u);
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    // The question names the common folder as the place the paths point to.
    EXPECT_EQ(box.text, "Via QUILNO.INI some paths are pointing to other drives (" + m.common +
                            "). Copy all update files into these drives?");
    EXPECT_EQ(box.owner, s.progressWindow);
    EXPECT_EQ(box.caption, "QUILNO - Installation");
}

INSTANTIATE_TEST_SUITE_P(Cases, Relocation, ::testing::ValuesIn(kRelocationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The library clean-up of an update ----------------------------------------------------------------------

struct VersionCase {
    int installed;
    bool upTo1100;  // operations 1 to 3
    // In the table, 0 and 1 take no step, 1000 takes both sets, 1150 only operations 4 and 5, and
    // 1250 none.
    bool upTo1200;  // operations 4 and 5, the renamed exchange table
};

class LibraryCleanUp : public ::testing::TestWithParam<VersionCase> {};

TEST_P(LibraryCleanUp, StepsByInstalledVersion) {
    const VersionCase& c = GetParam();
    // An update with one package file: an empty or missing package would stop the clean-up from
    // starting at all.
    Modern m("", true);
    m.put("Liesmich.txt");
    ProgressPage page;
    installState.installedVersion = c.installed;
    // Operations 2 and 3 move a model type into a tool folder, which a later operation
    // gathers; without them the model-type folder is dropped with the file.
    const std::string model =
        m.common + "Prog\\Quilno-Oberteile\\DOB-Oberteile\\Modelltypen\\Vorderteil 20.grl";
    const std::string tool = m.common + "Prog\\Quilno-Oberteil-Tools\\Vorderteil 20.grl";
    const std::string op5 = m.common + "Austauschteile.avi";
    const std::string aama = m.system + "Symbole\\AAMA_Investronica(ohneRUL).sys";
    const std::string haka = m.common + "Basis_D\\Prog\\HAKA Konstruktionen\\";
    const std::string hakaOld = haka + "HAKA Oberkoerpergrundschnitt (f\xFCr Sakko) (420).grl";
    const std::string hakaNew = haka + "HAKA Oberkoerpergrundschnitt (fuer Sakko) (420).grl";
    // Every target file starts with the content "old", so a rename can be told from a fresh copy.
    for (const std::string& f : {model, op5, aama, hakaOld}) testenv::writeFile(f, "old");

    EXPECT_EQ(icopyfile(), kCopyAllHandled);
    EXPECT_EQ(testenv::exists(tool), c.upTo1100);
    EXPECT_EQ(testenv::exists(op5), !c.upTo1200);
    EXPECT_EQ(testenv::exists(aama), !c.upTo1200);
    EXPECT_EQ(testenv::exists(m.system + "Symbole\\AAMA_Investronica(noRUL).sys"), c.upTo1200);
    // The name with the byte \xFC is renamed to the "fuer" spelling in every case, keeping its
    // content.
    EXPECT_FALSE(testenv::exists(hakaOld));
    EXPECT_EQ(testenv::readFile(hakaNew), "old");
    // The clean-up and scan reports still come first.
    ASSERT_GE(record.positions.size(), 2u);
    EXPECT_EQ(record.positions[0], 1);
    EXPECT_EQ(record.positions[1], 2);
}

INSTANTIATE_TEST_SUITE_P(Versions, LibraryCleanUp,
                         ::testing::Values(VersionCase{0, false, false}, VersionCase{1, false, false},
                                           VersionCase{1000, true, true},
                                           VersionCase{1150, false, true},
                                           VersionCase{1250, false, false}),
                         [](const auto& info) { return std::to_string(info.param.installed); });

// A package whose tree cannot be read has nothing to put in place of the old content: the
// clean-up does not start, the installation stays as it was, and the copy is a failed one (the
// log names the folder), not an installation reported as done.
class UnreadablePackage : public ::testing::TestWithParam<bool> {};

// Two ways to an unreadable package: no Quilno folder, or a folder whose listing is refused.
// Version 1000 would otherwise run every clean-up step.
TEST_P(UnreadablePackage, LeavesTheOldContentInPlace) {
    const bool folderThere = GetParam();
    Modern m("", true);
    if (folderThere) {
        m.put("Quilno.ex_");
        // The pattern is the root listing of the test's package.
        plat::injectFault("FindFirstFileA", ERROR_ACCESS_DENIED, "pkg\\Quilno\\*");
    }
    ProgressPage page;
    openLog();
    installState.installedVersion = 1000;
    // Old files spread over the folders the clean-up could touch. Each must still read "old"
    // afterwards.
    const std::vector<std::string> old = {
        m.system + "Menues\\menu.mnu", m.system + "Masken\\maske.msk", m.system + "quilib.dll",
        m.system + "0490\\Menues\\menu.mnu", m.common + "Prog\\_012\\Koppeln 10.grl",
        m.common + "Austauschteile.avi", m.common + "Forms\\QuiPrg_A\\Form001.xwf"};
    for (const std::string& f : old) testenv::writeFile(f, "old");

    EXPECT_EQ(icopyfile(), kCopyFileFailed);
    for (const std::string& f : old) EXPECT_EQ(testenv::readFile(f), "old") << f;
    // The same bar sequence as a missing source root: nothing was removed or copied.
    EXPECT_EQ(record.positions, (std::vector<int>{1, 2, 2, 10}));
    EXPECT_TRUE(installState.errorsLogged);
    std::string log = closedLog();
    // The log names the package's Quilno folder in full.
    EXPECT_NE(log.find("Verzeichnis nicht gefunden:" + installState.packageFolder + "\\Quilno\r\n"),
              std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(Packages, UnreadablePackage, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Refused" : "Missing");
                         });

TEST(LibraryCleanUpRename, OldNameStaysWhenTheRenameFails) {
    Modern m("", true);
    m.put("Liesmich.txt");
    installState.installedVersion = 1000;
    const std::string aama = m.system + "Symbole\\AAMA_Investronica(ohneRUL).sys";
    testenv::writeFile(aama, "my table");
    // The rename to the new table name is refused. The old file must keep its name and content.
    plat::injectFault("MoveFileA", ERROR_ACCESS_DENIED, "ohneRUL");
    icopyfile();
    EXPECT_EQ(testenv::readFile(aama), "my table");
}
