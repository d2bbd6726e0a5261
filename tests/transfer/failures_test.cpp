// The failure list on real files: how the regular copy classifies each failure, the growth
// of the list, the silent log, and the review dialog driven through its real template.
#include "transfer/failures.h"
#include "transfer/expansion.h"

#include "base/installlog.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "settings/backup.h"
#include "support/fixtures.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

// ---- Files ---------------------------------------------------------------------------------

struct Files {
    // Each Files object roots its paths in a scratch folder: package files go under "Quilno\" and
    // installed files under "Target\". The plain concatenation relies on the scratch path ending
    // in a backslash.
    std::string dir = testenv::scratch();
    // Writes the package file and returns its path. The default content "package data" is the text
    // that ClassifiesEachFailure expects in a target that was written.
    std::string source(const std::string& name, const std::string& content = "package data") {
        std::string path = dir + "Quilno\\" + name;
        testenv::writeFile(path, content);
        return path;
    }
    // Builds the target path only and creates nothing, so a target that was never written stays
    // missing.
    std::string target(const std::string& name) const { return dir + "Target\\" + name; }
    // Writes an installed file with the given content and returns its path.
    std::string target(const std::string& name, const std::string& content) const {
        std::string path = target(name);
        testenv::writeFile(path, content);
        return path;
    }
};

void setReadOnly(const std::string& path) {
    // ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on
    // after a failed attribute change.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
}

// Windows refuses to copy over a write-protected file with access denied; Wine running as
// root copies over it all the same. So the refusal of the next copies onto the file is
// injected (`times` of them, -1 for all).
void refuseLikeWindows(const std::string& readOnlyFile, int times = 1) {
    // The pattern is the file's path preceded by a newline. These tests use that form for the copy
    // onto a given path, and a pattern ending in a newline for the copy from one.
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "\n" + readOnlyFile, times);
}
bool readOnly(const std::string& path) {
    // A missing file, or one whose attributes cannot be read, counts as not read-only.
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

void shiftWriteTime(const std::string& path, int seconds) {
    // The share flags let the file be opened even while something else has it open for reading or
    // writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without a handle nothing can be changed, so the helper stops here and leaves the file's time
    // as it was.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME t;
    // Only the last write time, the third argument, is read and set again; creation and access
    // times stay untouched.
    GetFileTime(h, nullptr, nullptr, &t);
    // The two 32-bit halves are joined so that the shift can be done in 64-bit arithmetic with
    // carries between them.
    ULARGE_INTEGER v{{t.dwLowDateTime, t.dwHighDateTime}};
    // FILETIME counts 100-nanosecond units, so a second is 10,000,000 of them. For example,
    // shifting by 2 seconds adds 20,000,000.
    v.QuadPart += static_cast<LONGLONG>(seconds) * 10000000LL;
    t = {v.LowPart, v.HighPart};
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
}

// Produces the compressed package form that expandPackageFile unpacks, so the Expansion tests have
// a real compressed file to work on.
std::string compressed(const std::string& plain) { return testenv::szdd(plain); }

// The backup flag defaults to false, so only the tests that need backups pass it.
CopyFlags flagsOf(bool overwrite, bool ask, bool backup = false) {
    CopyFlags f;
    f.overwrite = overwrite;
    f.askBeforeOverwrite = ask;
    f.backupFirst = backup;
    return f;
}
// Overwrites an installed file without asking. The cases below expect it to replace the file or to
// list the failure that stopped it.
const CopyFlags kReplace = flagsOf(true, false);
// Neither overwrite nor ask: the cases below expect an installed file to be kept silently, and not
// listed.
const CopyFlags kKeep = flagsOf(false, false);
// Ask before overwriting: the cases below expect an installed file that differs from the package
// to be listed with status 1 instead of being replaced.
const CopyFlags kAsk = flagsOf(false, true);

// ---- Install log -----------------------------------------------------------------------------

using testenv::closedLog;

// Each log test opens the scratch log first and then compares closedLog() with the exact text it
// expects.
void openLog() { testenv::openScratchLog(); }

std::string uncopiedLines(const std::string& source, const std::string& target) {
    // The exact CRLF text of one logged entry. For source C:\Q\a.dat and target C:\T\a.dat it is
    // "Could not copy file:", then "  from: C:\Q\a.dat", then "    to: C:\T\a.dat", each line
    // ending in CRLF. The indents line up the two colons.
    return "Could not copy file:\r\n  from: " + source + "\r\n    to: " + target + "\r\n";
}

// ---- The review dialog -------------------------------------------------------------------

HWND listView(HWND page) { return GetDlgItem(page, IDC_FAILURE_LIST); }

int rowCount(HWND page) {
    // The rows still shown. Retries that succeed and answers of No remove rows here, while the
    // entries themselves stay in the failure list.
    return static_cast<int>(SendMessageA(listView(page), LVM_GETITEMCOUNT, 0, 0));
}

std::string cell(HWND page, int row, int column) {
    // The zeroed buffer makes a failed read come back as an empty string. Longer texts are cut to
    // 1023 characters.
    char buffer[1024] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(listView(page), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    return buffer;
}

std::string header(HWND page, int column) {
    // Reads a column's header text in the same way, with a 256-byte buffer.
    char buffer[256] = {};
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT;
    c.pszText = buffer;
    c.cchTextMax = sizeof buffer;
    SendMessageA(listView(page), LVM_GETCOLUMNA, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&c));
    return buffer;
}

// Selects one row, or every row with -1.
void selectRow(HWND page, int row) {
    // Only the selected bit is in the mask, so rows that were selected before stay selected.
    // Passing -1 as the item index applies the state to every row.
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageA(listView(page), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
}

// A button press handled at once, so that the test can look at the page right after it.
void click(HWND page, int id) {
    // SendMessage runs the page's command handler before it returns, so the test can read the rows
    // right after the click.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// Runs `step` from the page's own message loop: only when the page is still open after
// what the action did before.
std::map<UINT_PTR, std::function<void()>>& laterSteps() {
    // Pending steps keyed by timer id. The map is a function-local static, so it exists before the
    // first test uses it.
    static std::map<UINT_PTR, std::function<void()>> steps;
    return steps;
}
void CALLBACK runLater(HWND window, UINT, UINT_PTR id, DWORD) {
    // The timer is killed first, so each step runs once.
    KillTimer(window, id);
    // The step is moved out and its entry erased before it runs, so the step may schedule further
    // steps or close the page while the map no longer holds it.
    auto step = std::move(laterSteps()[id]);
    laterSteps().erase(id);
    step();
}
void later(HWND page, std::function<void()> step) {
    // Ids start at 101 and rise by one for each step, so steps scheduled in the same test never
    // share a timer.
    static UINT_PTR next = 100;
    laterSteps()[++next] = std::move(step);
    // The timer belongs to the page. If the page is destroyed before the 1 ms timer fires, Windows
    // removes the timer with the window and the step never runs. The stayedOpen tests depend on
    // this.
    SetTimer(page, next, 1, runLater);
}

// The review with Yes all pressed: afterwards only the entry of `left` is still listed, and the
// review is closed.
void retryAllLeaving(const std::string& left) {
    // The handler runs when icopyfile_end opens the review. After Yes all, exactly one row must
    // remain, for `left`. That row keeps the dialog open, so Cancel closes it.
    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        click(page, IDC_FAILURE_YES_ALL);
        EXPECT_EQ(rowCount(page), 1);
        EXPECT_EQ(cell(page, 0, 0), left);
        click(page, IDCANCEL);
    });
    // The call returns only once the review has closed.
    icopyfile_end(nullptr);
}

// What a row shows for an entry, from the page's own hidden texts.
std::string shownStatus(HWND page, int status, const std::string& target) {
    // statusTextControl picks the hidden control that holds the template text for this status and
    // target, and statusText builds the row text from it. The expected row text therefore follows
    // whichever language template is loaded.
    return statusText(status, target, PageDriver::text(page, statusTextControl(status, target)));
}

}  // namespace

// ---- The regular copy --------------------------------------------------------------------

TEST(RegularCopy, CopiesReplacesOrKeepsByTheFlags) {
    // Each regular-copy test starts from an empty failure list, so failureCount() counts only its
    // own copies.
    Files f;
    resetFailureList();
    std::string source = f.source("a.dat", "new");

    // A missing target is copied whatever the flags.
    EXPECT_EQ(regularCopy(source, f.target("a.dat"), kAsk), 0);
    // Even with kAsk, a missing target is written and regularCopy returns 0.
    EXPECT_EQ(testenv::readFile(f.target("a.dat")), "new");

    // Neither overwrite nor askBeforeOverwrite: the installed file is kept, nothing listed.
    std::string kept = f.target("b.dat", "installed");
    // With kKeep the result is 0 and the installed content is unchanged: keeping a file counts as
    // success.
    EXPECT_EQ(regularCopy(source, kept, kKeep), 0);
    EXPECT_EQ(testenv::readFile(kept), "installed");

    // Overwrite with backups first: the installed version is kept as .bk0.
    std::string replaced = f.target("c.dat", "installed");
    // With overwrite and backupFirst, the installed content must first appear under
    // backupNameOf(replaced). Only then is the new content written.
    EXPECT_EQ(regularCopy(source, replaced, flagsOf(true, false, true)), 0);
    EXPECT_EQ(testenv::readFile(replaced), "new");
    EXPECT_EQ(testenv::readFile(backupNameOf(replaced)), "installed");

    // None of the three copies added an entry.
    EXPECT_EQ(failureCount(), 0);
}

// The backups are what make replacing an installed file safe: a file whose backup cannot be
// made stays as it is and is listed for the review, as a package file left unwritten.
TEST(RegularCopy, InstalledFileWhoseBackupFailsIsNotReplaced) {
    Files f;
    resetFailureList();
    std::string source = f.source("notes.ftx", "new texts");
    std::string target = f.target("notes.ftx", "the user's texts");
    // An earlier backup left write-protected refuses the new copy on Windows.
    std::string backup = backupNameOf(target);
    // The refusal is aimed at the copy onto the backup's path only, so the target itself could
    // still be written.
    plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "\n" + backup);

    // The failed backup is reported with the same status as an installed file that may not be
    // replaced, not as an access failure.
    EXPECT_EQ(regularCopy(source, target, flagsOf(true, false, true)), kFailureTargetExists);
    EXPECT_EQ(testenv::readFile(target), "the user's texts");
    ASSERT_EQ(failureCount(), 1);
    EXPECT_EQ(failureEntry(0).status, kFailureTargetExists);
    // This entry had overwrite flags, so it counts as an unwritten package file. The same status
    // under kAsk counts as kept system data instead (see
    // UnresolvedEntriesAreCountedOverTheWholeRun), so the count depends on the flags as well as
    // the status.
    EXPECT_EQ(unwrittenFailureCount(), 1);
    EXPECT_EQ(keptSystemDataCount(), 0);
}

TEST(RegularCopy, ClassifiesEachFailure) {
    // How each case prepares the target before regularCopy runs.
    enum Setup { kMissing, kInstalled, kReadOnly, kIdentical, kIdenticalReadOnly, kLater2s,
                 kLater3s, kFolderMissing, kFolderBlocked };
    struct Case {
        const char* what;
        Setup setup;
        CopyFlags flags;
        // The fault matches every CopyFileA into the Target folder, which covers both the first
        // attempt and any retry.
        DWORD fault;     // injected into CopyFileA for this file, 0: none
        // The "retry succeeds" case uses 1, so only the first of regularCopy's two attempts fails.
        int faultTimes;  // -1: every call
        // The return value regularCopy must give. 0 means copied or kept by rule, -1 an identical
        // target, -2 an identical read-only target. Positive values are listed statuses: 1
        // installed file kept, 2 read-only, 3 no access, 4 disk full, 999 other.
        int result;
        // Whether the target must afterwards hold "package data". Otherwise it must be unchanged.
        bool targetWritten;
    };
    const Case cases[] = {
        {"installed file may not be replaced silently", kInstalled, kAsk, 0, 0, 1, false},
        {"read-only target", kReadOnly, kReplace, ERROR_ACCESS_DENIED, -1, 2, false},
        {"read-only target kept by rule", kReadOnly, kKeep, 0, 0, 0, false},
        {"access denied, target not read-only", kInstalled, kReplace, ERROR_ACCESS_DENIED, -1, 3,
         false},
        {"access denied, no target at all", kMissing, kReplace, ERROR_ACCESS_DENIED, -1, 3, false},
        {"access denied, kept by rule", kInstalled, kKeep, ERROR_ACCESS_DENIED, -1, 0, false},
        // Nothing installed to keep: the package's file is simply missing.
        {"access denied, no target to keep", kMissing, kKeep, ERROR_ACCESS_DENIED, -1, 3, false},
        {"disk full", kInstalled, kReplace, ERROR_DISK_FULL, -1, 4, false},
        {"other error, the retry succeeds", kInstalled, kReplace, ERROR_GEN_FAILURE, 1, 0, true},
        {"other error, still failing", kInstalled, kReplace, ERROR_GEN_FAILURE, -1, 999, false},
        {"other error on an identical target is still listed", kIdentical, kReplace,
         ERROR_GEN_FAILURE, -1, 999, false},
        {"missing folder is created", kFolderMissing, kReplace, 0, 0, 0, true},
        {"folder cannot be created", kFolderBlocked, kReplace, 0, 0, 999, false},
        {"identical target", kIdentical, kAsk, 0, 0, -1, false},
        {"identical read-only target", kIdenticalReadOnly, kReplace, ERROR_ACCESS_DENIED, -1, -2,
         false},
        {"identical contents, 2 seconds later", kLater2s, kAsk, 0, 0, -1, false},
        {"identical contents, 3 seconds later", kLater3s, kAsk, 0, 0, 1, false},
    };
    // The two time-shifted cases bound the tolerance: a write time 2 seconds later still counts as
    // identical (-1), while 3 seconds later counts as a different installed file (status 1 under
    // kAsk).
    for (const Case& c : cases) {
        // Names the failing case in gtest's output.
        SCOPED_TRACE(c.what);
        Files f;
        resetFailureList();
        // Faults injected with -1 never wear off, so they are cleared before each case.
        plat::clearFaults();
        std::string source = f.source("x.dat", "package data");
        std::string target = f.target("x.dat");
        switch (c.setup) {
            case kMissing: break;
            case kInstalled: f.target("x.dat", "installed data"); break;
            case kReadOnly:
                f.target("x.dat", "installed data");
                setReadOnly(target);
                break;
            case kIdentical:
            case kIdenticalReadOnly:
            case kLater2s:
            case kLater3s:
                // CopyFileA does not create folders, so the Target folder is made first.
                testenv::makeFolder(f.dir + "Target");
                // CopyFileA also copies the last write time, so the target matches the source in
                // both content and time.
                ASSERT_TRUE(CopyFileA(source.c_str(), target.c_str(), FALSE));
                if (c.setup == kIdenticalReadOnly) setReadOnly(target);
                if (c.setup == kLater2s) shiftWriteTime(target, 2);
                if (c.setup == kLater3s) shiftWriteTime(target, 3);
                break;
            // Two folder levels are missing; the "missing folder is created" case expects
            // regularCopy to create both.
            case kFolderMissing: target = f.dir + "Target\\new\\deeper\\x.dat"; break;
            case kFolderBlocked:
                // A file stands where a folder must be created, so the folder cannot be made and
                // the case expects status 999.
                f.target("blocker", "a file where a folder should be");
                target = f.target("blocker\\x.dat");
                break;
        }
        // The state before the copy, compared with afterwards when the target must stay untouched.
        // For kMissing and the folder cases this is whatever readFile gives for a missing file.
        std::string before = testenv::readFile(target);
        if (c.fault) plat::injectFault("CopyFileA", c.fault, "\\Target\\", c.faultTimes);

        int result = regularCopy(source, target, c.flags);

        EXPECT_EQ(result, c.result);
        // For a listed failure caused by an injected fault, the fault's error code must still be
        // the last error after regularCopy returns.
        if (c.fault && c.result > 0) {
            EXPECT_EQ(GetLastError(), c.fault);
        }
        if (c.targetWritten)
            EXPECT_EQ(testenv::readFile(target), "package data");
        else
            EXPECT_EQ(testenv::readFile(target), before);
        // Only positive results add an entry. The entry must keep the paths, the status and all
        // three flags exactly as given.
        if (c.result > 0) {
            ASSERT_EQ(failureCount(), 1);
            const FailureEntry& e = failureEntry(0);
            EXPECT_EQ(e.source, source);
            EXPECT_EQ(e.target, target);
            EXPECT_EQ(e.status, c.result);
            EXPECT_EQ(e.overwrite, c.flags.overwrite);
            EXPECT_EQ(e.askBeforeOverwrite, c.flags.askBeforeOverwrite);
            EXPECT_EQ(e.backupFirst, c.flags.backupFirst);
        } else {
            EXPECT_EQ(failureCount(), 0);
        }
        // Clears read-only so that the next case can write its x.dat.
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A target held open by a running program (no sharing).
TEST(RegularCopy, TargetInUseIsListedAsNotCopied) {
    Files f;
    resetFailureList();
    std::string source = f.source("Tool.dll", "new library");
    std::string target = f.target("Tool.dll", "running library");
    // Share mode 0 opens the file exclusively, standing in for a running program, so every copy
    // onto it fails.
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int result = regularCopy(source, target, kReplace);
    CloseHandle(held);
    // The file cannot be written, but the failure is neither access denied nor disk full, so it
    // gets the general status 999.
    EXPECT_EQ(result, kFailureOther);
    EXPECT_EQ(testenv::readFile(target), "running library");
    ASSERT_EQ(failureCount(), 1);
    // A .dll target with status 999 gets the "still running" text;
    // BuiltInTextsWhereTheTemplateHasNone shows that the extension match ignores case.
    EXPECT_EQ(statusTextControl(failureEntry(0).status, target), IDC_STATUS_STILL_RUNNING);
}

// ---- The list ------------------------------------------------------------------------------

TEST(FailureList, GrowsWithoutLosingEntries) {
    // -1 means no list exists: before any reset, and again after a review of an empty list.
    EXPECT_EQ(failureCount(), -1);
    resetFailureList();
    EXPECT_EQ(failureCount(), 0);
    // A fresh list starts with room for kFailureListStart entries, here 100.
    EXPECT_EQ(failureCapacity(), kFailureListStart);
    auto add = [](int i) {
        std::string n = std::to_string(i);
        // Statuses cycle through 1 to 4, overwrite is set for odd i, and ask for every third i.
        // Each entry is therefore distinct and can be checked after the list has grown.
        return addFailure("C:\\Q\\s" + n, "C:\\T\\t" + n, 1 + i % 4, flagsOf(i % 2, i % 3 == 0));
    };
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(add(i));
    // The list grows in steps of 500. Entry 101 raises the capacity from 100 to 600, and entry 601
    // raises it to 1100 (line below).
    EXPECT_EQ(failureCapacity(), 100 + 500);
    for (int i = 150; i < 601; ++i) ASSERT_TRUE(add(i));
    EXPECT_EQ(failureCapacity(), 600 + 500);
    ASSERT_EQ(failureCount(), 601);
    // Growing keeps every earlier entry in place and in order.
    for (int i = 0; i < 601; ++i) {
        const FailureEntry& e = failureEntry(i);
        ASSERT_EQ(e.source, "C:\\Q\\s" + std::to_string(i));
        ASSERT_EQ(e.target, "C:\\T\\t" + std::to_string(i));
        ASSERT_EQ(e.status, 1 + i % 4);
        ASSERT_EQ(e.overwrite, i % 2 == 1);
        ASSERT_EQ(e.askBeforeOverwrite, i % 3 == 0);
    }
    // A new copy run starts empty and keeps the memory.
    resetFailureList();
    EXPECT_EQ(failureCount(), 0);
    // Reset empties the list but keeps its allocation.
    EXPECT_EQ(failureCapacity(), 1100);
}

TEST(FailureList, AFileThatCannotBeListedGoesToTheLog) {
    openLog();
    // The first 100 entries fit the list's start; then it cannot grow.
    plat::injectFault("allocate", ERROR_NOT_ENOUGH_MEMORY, "failureList", -1, 1);
    resetFailureList();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(addFailure("C:\\Q\\s" + std::to_string(i), "C:\\T\\t" + std::to_string(i),
                               kFailureNoAccess, kReplace));
    // Entries that fit into the list write nothing to the log.
    EXPECT_FALSE(installState.errorsLogged);
    // An entry that cannot be listed is refused: addFailure returns false and the file's lines go
    // to the log.
    EXPECT_FALSE(addFailure("C:\\Q\\extra.dat", "C:\\T\\extra.dat", kFailureNoAccess, kReplace));
    EXPECT_FALSE(addFailure("C:\\Q\\mine.sys", "C:\\T\\mine.sys", kFailureTargetExists, kAsk));

    // The refused files are not in the list; the first 100 entries are intact.
    EXPECT_EQ(failureCount(), 100);
    EXPECT_EQ(failureCapacity(), 100);
    EXPECT_EQ(failureEntry(99).target, "C:\\T\\t99");
    EXPECT_TRUE(installState.errorsLogged);
    // 101 = the 100 listed kFailureNoAccess entries plus extra.dat. mine.sys is not among them:
    // kFailureTargetExists under kAsk counts as kept system data instead (next line).
    EXPECT_EQ(unwrittenFailureCount(), 101);
    EXPECT_EQ(keptSystemDataCount(), 1);
    // Log lines come in the order of the refused calls.
    EXPECT_EQ(closedLog(), uncopiedLines("C:\\Q\\extra.dat", "C:\\T\\extra.dat") +
                               uncopiedLines("C:\\Q\\mine.sys", "C:\\T\\mine.sys"));
}

TEST(FailureList, WithoutAnyMemoryEveryFileGoesToTheLog) {
    openLog();
    plat::injectFault("allocate", ERROR_NOT_ENOUGH_MEMORY, "failureList");
    resetFailureList();
    // Not even the starting allocation succeeded, so the list has no room at all.
    EXPECT_EQ(failureCapacity(), 0);
    EXPECT_FALSE(addFailure("C:\\Q\\a.dat", "C:\\T\\a.dat", kFailureOther, kReplace));
    EXPECT_EQ(failureCount(), 0);
    // The file went to the log, so the review has nothing to list and no page opens.
    EXPECT_EQ(icopyfile_end(nullptr), 0);  // nothing listed: nothing shown
    EXPECT_EQ(unwrittenFailureCount(), 1);
    EXPECT_EQ(closedLog(), uncopiedLines("C:\\Q\\a.dat", "C:\\T\\a.dat"));
}

TEST(FailureList, UnresolvedEntriesAreCountedOverTheWholeRun) {
    resetFailureList();
    // kFailureTargetExists under kAsk counts as kept system data, while kFailureOther counts as
    // unwritten.
    addFailure("C:\\Q\\symbole.sys", "C:\\T\\symbole.sys", kFailureTargetExists, kAsk);
    addFailure("C:\\Q\\a.exe", "C:\\T\\a.exe", kFailureOther, kReplace);
    EXPECT_EQ(unwrittenFailureCount(), 1);
    EXPECT_EQ(keptSystemDataCount(), 1);
    // The next medium starts a new list; the earlier medium's files still count.
    resetFailureList();
    addFailure("C:\\Q\\b.dat", "C:\\T\\b.dat", kFailureDiskFull, kReplace);
    // The disk-full entry raises the unwritten count to 2, while the kept count stays 1.
    EXPECT_EQ(unwrittenFailureCount(), 2);
    EXPECT_EQ(keptSystemDataCount(), 1);
    // A review that finds nothing does not change them either.
    resetFailureList();
    // Reviewing an empty list opens no page and drops the list, so the count goes back to -1.
    icopyfile_end(nullptr);
    EXPECT_EQ(failureCount(), -1);
    EXPECT_EQ(unwrittenFailureCount(), 2);

    // Clears the list, its memory and both counts.
    resetFailureState();
    EXPECT_EQ(failureCount(), -1);
    EXPECT_EQ(failureCapacity(), 0);
    EXPECT_EQ(unwrittenFailureCount(), 0);
    EXPECT_EQ(keptSystemDataCount(), 0);
}

// ---- The review --------------------------------------------------------------------------

TEST(FailureReview, RunWithoutFailuresShowsNothing) {
    // No handler is registered, so any page opened here would be a failure; the last check asserts
    // that none was opened.
    PageDriver d;  // any page opening would be unexpected
    // icopyfile_end before any list exists returns 0.
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_EQ(failureCount(), -1);

    resetFailureList();
    Files f;
    std::string source = f.source("same.dat");
    testenv::makeFolder(f.dir + "Target");
    // The copy makes an identical target, which the following regularCopy reports as -1 without
    // listing it.
    CopyFileA(source.c_str(), f.target("same.dat").c_str(), FALSE);
    EXPECT_EQ(regularCopy(source, f.target("same.dat"), kAsk), -1);  // identical: not listed
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_EQ(failureCount(), -1);
    EXPECT_TRUE(d.opened().empty());
}

TEST(FailureReview, SilentRunWritesEveryFileToTheLog) {
    openLog();
    // In a silent run, icopyfile_end shows no review.
    installState.silent = true;
    Files f;
    resetFailureList();
    std::string a = f.source("SYMBOLE.SYS");
    f.target("SYMBOLE.SYS", "the user's symbols");
    std::string b = f.source("b.dat");
    f.target("b.dat", "installed");
    setReadOnly(f.target("b.dat"));
    // Only the first copy onto b.dat is refused, which is the regularCopy below.
    refuseLikeWindows(f.target("b.dat"));
    ASSERT_EQ(regularCopy(a, f.target("SYMBOLE.SYS"), kAsk), 1);
    ASSERT_EQ(regularCopy(b, f.target("b.dat"), kReplace), 2);
    // While the copies run, nothing is logged yet; the entries only go to the log when the run
    // ends.
    EXPECT_FALSE(installState.errorsLogged);

    PageDriver d;
    // The silent end returns 0 without opening a page. It writes every listed entry to the log in
    // list order.
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_TRUE(d.opened().empty());
    EXPECT_TRUE(installState.errorsLogged);
    EXPECT_EQ(closedLog(), uncopiedLines(a, f.target("SYMBOLE.SYS")) +
                               uncopiedLines(b, f.target("b.dat")));
    // Logging them does not remove them from the list.
    EXPECT_EQ(failureCount(), 2);
    EXPECT_EQ(testenv::readFile(f.target("SYMBOLE.SYS")), "the user's symbols");
    // Makes the file writable again.
    SetFileAttributesA(f.target("b.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FailureReview, ADialogThatCannotOpenLeavesTheFilesInTheLog) {
    openLog();
    resetFailureList();
    addFailure("C:\\Q\\a.dat", "C:\\T\\a.dat", kFailureNoAccess, kReplace);
    // Makes the review dialog fail to open.
    plat::injectFault("DialogBoxParamA", ERROR_NOT_ENOUGH_MEMORY, "135");
    // Although the dialog could not open, the end still returns 0 and the listed file is written
    // to the log.
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_TRUE(installState.errorsLogged);
    EXPECT_EQ(closedLog(), uncopiedLines("C:\\Q\\a.dat", "C:\\T\\a.dat"));
}

TEST(FailureReview, ShowsEveryEntryWithItsStatusText) {
    // The review's caption must equal this window title.
    installState.windowTitle = "Installation QUILNO CAD 23.0";
    resetFailureList();
    // Statuses 101, 102 and 103 are the three expansion failures: general, read side and write
    // side, in that order.
    const struct {
        const char* target;
        int status;
    } rows[] = {
        {"C:\\T\\symbole.sys", 1}, {"C:\\T\\ro.dat", 2},      {"C:\\T\\busy.dat", 3},
        {"C:\\T\\full.dat", 4},    {"C:\\T\\a.pdf", 101},     {"C:\\T\\b.pdf", 102},
        {"C:\\T\\c.pdf", 103},     {"C:\\T\\Quilno.exe", 999}, {"C:\\T\\tool.Dll", 999},
        {"C:\\T\\other.dat", 999},
    };
    // The installed system data file is kept by its flags; the others were to be replaced.
    for (const auto& r : rows)
        addFailure("C:\\Q\\x", r.target, r.status,
                   r.status == kFailureTargetExists ? kAsk : kReplace);

    // The review is driven through its real template, so the texts come from the template's hidden
    // controls.
    PageDriver d;
    bool shown = false;
    d.on(IDD_FAILURES, [&](HWND page) {
        shown = true;
        EXPECT_EQ(PageDriver::caption(page), installState.windowTitle);
        // Both column headers come from the template's hidden header texts.
        EXPECT_EQ(header(page, 0), PageDriver::text(page, IDC_HEADER_NAME));
        EXPECT_EQ(header(page, 1), PageDriver::text(page, IDC_HEADER_STATUS));
        // With full-row select, a click anywhere in a row selects the whole row.
        EXPECT_TRUE(SendMessageA(listView(page), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) &
                    LVS_EX_FULLROWSELECT);
        // The list view must have been given a font.
        EXPECT_NE(SendMessageA(listView(page), WM_GETFONT, 0, 0), 0);
        // One row for each entry, in list order.
        EXPECT_EQ(rowCount(page), 10);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(cell(page, i, 0), rows[i].target);
            EXPECT_EQ(cell(page, i, 1), shownStatus(page, rows[i].status, rows[i].target));
        }
        // Each column is at least as wide as its widest text.
        int widest = static_cast<int>(SendMessageA(listView(page), LVM_GETSTRINGWIDTHA, 0,
                                                   reinterpret_cast<LPARAM>("C:\\T\\symbole.sys")));
        EXPECT_GE(SendMessageA(listView(page), LVM_GETCOLUMNWIDTH, 0, 0), widest);
        // The built-in headers stand in for empty template texts.
        SetDlgItemTextA(page, IDC_HEADER_NAME, "");
        SetDlgItemTextA(page, IDC_HEADER_STATUS, "");
        EXPECT_EQ(reviewColumnHeader(page, 0), "name");
        EXPECT_EQ(reviewColumnHeader(page, 1), "status");
        // Yes with nothing selected changes nothing.
        click(page, IDOK);
        EXPECT_EQ(rowCount(page), 10);
        // Cancel is the None answer and closes the review.
        click(page, IDCANCEL);
    });
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_TRUE(shown);
    // None leaves the entries as they were.
    ASSERT_EQ(failureCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(failureEntry(i).status, rows[i].status);
    // 9 = every row but symbole.sys, whose kFailureTargetExists under kAsk counts as kept system
    // data (next line).
    EXPECT_EQ(unwrittenFailureCount(), 9);
    EXPECT_EQ(keptSystemDataCount(), 1);
}

TEST(FailureReview, EnglishTemplateTexts) {
    // The expected strings are those of the English template, so the test is skipped under any
    // other language.
    if (testenv::language() != "en") GTEST_SKIP() << "English template only";
    resetFailureList();
    addFailure("C:\\Q\\x", "C:\\T\\b.pdf", kFailureExpandRead, kReplace);
    addFailure("C:\\Q\\x", "C:\\T\\c.pdf", kFailureExpandWrite, kReplace);
    addFailure("C:\\Q\\x", "C:\\T\\Quilno.EXE", kFailureOther, kReplace);
    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        EXPECT_EQ(header(page, 0), "Name");
        EXPECT_EQ(header(page, 1), "Status");
        // The expansion texts share one template text; the side is added as " (read)" or "
        // (write)".
        EXPECT_EQ(cell(page, 0, 1), "File could not be extracted. Try again? (read)");
        EXPECT_EQ(cell(page, 1, 1), "File could not be extracted. Try again? (write)");
        // Quilno.EXE with status 999 gets the "still running" text, so the extension check ignores
        // case.
        EXPECT_EQ(cell(page, 2, 1),
                  "File could not be copied (application still running). Try again?");
        click(page, IDCANCEL);
    });
    icopyfile_end(nullptr);
}

TEST(FailureReview, BuiltInTextsWhereTheTemplateHasNone) {
    // Passing an empty template text to statusText yields the built-in texts. These strings are in
    // the file's single-byte code page.
    const struct {
        int status;
        const char* target;
        const char* text;
    } cases[] = {
        {1, "C:\\T\\a.sys", "datei existiert. \xDC" "berschreiben?"},
        {2, "C:\\T\\a.dat", "datei ist schreibgesch\xFC" "tzt. Erneut versuchen?"},
        {3, "C:\\T\\a.dat", "dateizugriff nicht m\xF6" "glich. Erneut versuchen?"},
        {4, "C:\\T\\a.dat", "datentr\xE4" "ger ist voll. Erneut versuchen?"},
        {101, "C:\\T\\a.exe", "datei konnte nicht entpackt/kopiert werden. Erneut versuchen?"},
        {102, "C:\\T\\a.exe",
         "datei konnte nicht entpackt/kopiert werden. Erneut versuchen? (read)"},
        {103, "C:\\T\\a.exe",
         "datei konnte nicht entpackt/kopiert werden. Erneut versuchen? (write)"},
        {999, "C:\\T\\a.exe",
         "!Datei konnte nicht kopiert werden (Anwendung noch ge\xF6" "ffnet). Erneut versuchen?"},
        {999, "C:\\T\\a.DLL",
         "!Datei konnte nicht kopiert werden (Anwendung noch ge\xF6" "ffnet). Erneut versuchen?"},
        {999, "C:\\T\\a.dll.txt", "datei konnte nicht kopiert werden. Erneut versuchen?"},
        {999, "C:\\T\\a", "datei konnte nicht kopiert werden. Erneut versuchen?"},
    };
    // Every status and target combination is checked against the built-in text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + std::string(" ") + std::to_string(c.status));
        EXPECT_EQ(statusText(c.status, c.target, ""), c.text);
    }
    // A nonempty template text is used as given; the expansion side is added after it.
    EXPECT_EQ(statusText(kFailureExpandWrite, "C:\\T\\a.exe", "Not extracted."),
              "Not extracted. (write)");
}

TEST(FailureReview, ExistingFileIsReplacedAfterBackupsOnYes) {
    Files f;
    resetFailureList();
    std::string source = f.source("SYMBOLE.SYS", "factory symbols");
    std::string target = f.target("SYMBOLE.SYS", "the user's symbols");
    // kAsk keeps the differing installed file and lists it, which is the row the review then
    // offers.
    ASSERT_EQ(regularCopy(source, target, kAsk), kFailureTargetExists);
    std::string keptStatus;

    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        // The first retry fails: the row asks again as for a write-protected file, and the
        // built-in text stands in for an empty template text.
        plat::injectFault("CopyFileA", ERROR_ACCESS_DENIED, "\\Quilno\\SYMBOLE.SYS\n", 1);
        // Empties the read-only text, so the built-in German text must appear in the row.
        SetDlgItemTextA(page, IDC_STATUS_READ_ONLY, "");
        // Yes acts on selected rows, so row 0 is selected before each Yes.
        selectRow(page, 0);
        click(page, IDOK);
        EXPECT_EQ(rowCount(page), 1);
        EXPECT_EQ(cell(page, 0, 1), "datei ist schreibgesch\xFC" "tzt. Erneut versuchen?");
        // The refused retry left the user's file untouched.
        EXPECT_EQ(testenv::readFile(target), "the user's symbols");
        // The second replaces the file: the user agreed to overwrite it.
        selectRow(page, 0);
        click(page, IDOK);
        // The retry succeeded, so the row is gone.
        EXPECT_EQ(rowCount(page), 0);
        // This Cancel runs only if the page is still open when the timer fires.
        later(page, [page] { click(page, IDCANCEL); });
    });
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_EQ(testenv::readFile(target), "factory symbols");
    // Yes made the backup first, so the user's version survives under the backup name.
    EXPECT_EQ(testenv::readFile(backupNameOf(target)), "the user's symbols");
    // kFailureDone marks the entry as resolved, so neither count includes it.
    EXPECT_EQ(failureEntry(0).status, kFailureDone);
    EXPECT_EQ(unwrittenFailureCount(), 0);
    EXPECT_EQ(keptSystemDataCount(), 0);
}

// "Yes, all" agrees to replace the user's files after their backups: a file whose backup
// cannot be made stays as it is, listed, until a retry can make it.
TEST(FailureReview, YesAllNeverReplacesAFileWithoutItsBackup) {
    Files f;
    resetFailureList();
    std::string source = f.source("SYMBOLE.SYS", "factory symbols");
    std::string target = f.target("SYMBOLE.SYS", "the user's symbols");
    ASSERT_EQ(regularCopy(source, target, kAsk), kFailureTargetExists);
    std::string backup = backupNameOf(target);

    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        // Fails one copy onto the backup, so the first Yes all cannot make it and must leave the
        // target alone.
        plat::injectFault("CopyFileA", ERROR_DISK_FULL, "\n" + backup, 1);
        click(page, IDC_FAILURE_YES_ALL);
        EXPECT_EQ(rowCount(page), 1);
        // The row still shows the status of an installed file awaiting an answer, not a disk-full
        // text.
        EXPECT_EQ(cell(page, 0, 1), shownStatus(page, kFailureTargetExists, target));
        EXPECT_EQ(testenv::readFile(target), "the user's symbols");
        // The second Yes all makes the backup and replaces the file.
        click(page, IDC_FAILURE_YES_ALL);
        EXPECT_EQ(rowCount(page), 0);
        later(page, [page] { click(page, IDCANCEL); });
    });
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_EQ(testenv::readFile(target), "factory symbols");
    EXPECT_EQ(testenv::readFile(backup), "the user's symbols");
    EXPECT_EQ(failureEntry(0).status, kFailureDone);
}

TEST(FailureReview, ReadOnlyTargetIsOverwrittenOnYes) {
    Files f;
    resetFailureList();
    std::string source = f.source("ro.dat", "new");
    std::string target = f.target("ro.dat", "old version");
    setReadOnly(target);
    // Makes the first copy refuse the read-only file as Windows does; the retry below is not
    // refused.
    refuseLikeWindows(target);
    ASSERT_EQ(regularCopy(source, target, kReplace), kFailureReadOnly);
    bool stayedOpen = false;

    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        selectRow(page, 0);
        click(page, IDOK);
        // Runs only if the dialog is still open after the Yes.
        later(page, [&stayedOpen, page] {
            stayedOpen = true;
            click(page, IDCANCEL);
        });
    });
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    // The step never ran: the dialog closed by itself once its only row was done.
    EXPECT_FALSE(stayedOpen);  // its only row is done: the dialog closed by itself
    EXPECT_EQ(testenv::readFile(target), "new");
    // The retry also cleared the read-only attribute of the new file.
    EXPECT_FALSE(readOnly(target));
    EXPECT_EQ(failureEntry(0).status, kFailureDone);
}

TEST(FailureReview, ReadOnlyRetryThatFailsShowsTheAccessText) {
    Files f;
    resetFailureList();
    std::string source = f.source("ro.dat", "new");
    std::string target = f.target("ro.dat", "old version");
    setReadOnly(target);
    refuseLikeWindows(target);
    ASSERT_EQ(regularCopy(source, target, kReplace), kFailureReadOnly);

    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        // Before the retry, the row shows the read-only text.
        EXPECT_EQ(cell(page, 0, 1), shownStatus(page, kFailureReadOnly, target));
        // Every later copy involving ro.dat now fails with a sharing violation.
        plat::injectFault("CopyFileA", ERROR_SHARING_VIOLATION, "ro.dat");
        selectRow(page, 0);
        click(page, IDOK);
        EXPECT_EQ(rowCount(page), 1);
        // After the failed retry, the entry's status becomes kFailureNoAccess and the row shows
        // that text.
        EXPECT_EQ(cell(page, 0, 1), shownStatus(page, kFailureNoAccess, target));
        click(page, IDCANCEL);
    });
    icopyfile_end(nullptr);
    // The new status stays in the list after the dialog closes.
    EXPECT_EQ(failureEntry(0).status, kFailureNoAccess);
    EXPECT_EQ(testenv::readFile(target), "old version");
}

TEST(FailureReview, YesAllRetriesEveryRowAndStaysOpenForTheRest) {
    Files f;
    resetFailureList();
    std::string a = f.source("a.dat", "new a"), b = f.source("b.dat", "new b"),
                c = f.source("c.dat", "new c");
    f.target("a.dat", "old version a");
    f.target("b.dat", "old version b");
    f.target("c.dat", "old version c");
    setReadOnly(f.target("b.dat"));
    refuseLikeWindows(f.target("b.dat"));
    // The two faults on a.dat are used up by regularCopy's two attempts, so the retry in the
    // review succeeds. b.dat's single refusal is likewise used up by its first copy.
    plat::injectFault("CopyFileA", ERROR_GEN_FAILURE, "a.dat", 2);  // both attempts of the copy
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "c.dat");        // and every later one
    ASSERT_EQ(regularCopy(a, f.target("a.dat"), kReplace), kFailureOther);
    ASSERT_EQ(regularCopy(b, f.target("b.dat"), kReplace), kFailureReadOnly);
    ASSERT_EQ(regularCopy(c, f.target("c.dat"), kReplace), kFailureDiskFull);
    bool stayedOpen = false;

    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        EXPECT_EQ(rowCount(page), 3);
        click(page, IDC_FAILURE_YES_ALL);
        // Only c.dat, which keeps failing, is left; its row shows the disk-full text.
        EXPECT_EQ(rowCount(page), 1);
        EXPECT_EQ(cell(page, 0, 0), f.target("c.dat"));
        EXPECT_EQ(cell(page, 0, 1), shownStatus(page, kFailureDiskFull, f.target("c.dat")));
        later(page, [&stayedOpen, page] {
            stayedOpen = true;
            click(page, IDCANCEL);
        });
    });
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    // The step ran because a row remained, which kept the dialog open.
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(testenv::readFile(f.target("a.dat")), "new a");
    EXPECT_EQ(testenv::readFile(f.target("b.dat")), "new b");
    EXPECT_EQ(testenv::readFile(f.target("c.dat")), "old version c");
    EXPECT_EQ(failureEntry(0).status, kFailureDone);
    EXPECT_EQ(failureEntry(1).status, kFailureDone);
    EXPECT_EQ(failureEntry(2).status, kFailureDiskFull);
    EXPECT_EQ(unwrittenFailureCount(), 1);
}

TEST(FailureReview, NoOnEveryRowClosesAndLeavesTheTargets) {
    Files f;
    resetFailureList();
    std::string a = f.source("SYMBOLE.SYS"), b = f.source("b.dat");
    f.target("SYMBOLE.SYS", "the user's symbols");
    f.target("b.dat", "old b");
    setReadOnly(f.target("b.dat"));
    refuseLikeWindows(f.target("b.dat"));
    ASSERT_EQ(regularCopy(a, f.target("SYMBOLE.SYS"), kAsk), kFailureTargetExists);
    ASSERT_EQ(regularCopy(b, f.target("b.dat"), kReplace), kFailureReadOnly);
    bool stayedOpen = false;

    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        // Selects both rows at once.
        selectRow(page, -1);
        // No removes every selected row and copies nothing.
        click(page, IDC_FAILURE_NO);
        // With no rows left, the dialog closes by itself, so the later Cancel never runs.
        EXPECT_EQ(rowCount(page), 0);
        later(page, [&stayedOpen, page] {
            stayedOpen = true;
            click(page, IDCANCEL);
        });
    });
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(testenv::readFile(f.target("SYMBOLE.SYS")), "the user's symbols");
    EXPECT_EQ(testenv::readFile(f.target("b.dat")), "old b");
    EXPECT_TRUE(readOnly(f.target("b.dat")));
    // No also skips the backup.
    EXPECT_FALSE(testenv::exists(backupNameOf(f.target("SYMBOLE.SYS"))));
    // The entries stay in the list after No.
    EXPECT_EQ(failureCount(), 2);
    // Both counts drop to 0, so No counts as a resolved answer, unlike None.
    EXPECT_EQ(unwrittenFailureCount(), 0);
    EXPECT_EQ(keptSystemDataCount(), 0);
    SetFileAttributesA(f.target("b.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FailureReview, NoneLeavesEveryEntryAndFile) {
    Files f;
    resetFailureList();
    std::string a = f.source("SYMBOLE.SYS");
    f.target("SYMBOLE.SYS", "the user's symbols");
    ASSERT_EQ(regularCopy(a, f.target("SYMBOLE.SYS"), kAsk), kFailureTargetExists);

    PageDriver d;
    // Closes the review with the None answer.
    d.on(IDD_FAILURES, [](HWND page) { PageDriver::press(page, IDCANCEL); });
    EXPECT_EQ(icopyfile_end(nullptr), 0);
    EXPECT_EQ(d.opened().size(), 1u);
    EXPECT_EQ(failureEntry(0).status, kFailureTargetExists);
    EXPECT_EQ(testenv::readFile(f.target("SYMBOLE.SYS")), "the user's symbols");
    // None leaves the installed symbol file counted as kept system data.
    EXPECT_EQ(keptSystemDataCount(), 1);
    EXPECT_EQ(unwrittenFailureCount(), 0);
}

// ---- Expansion ---------------------------------------------------------------------------

TEST(Expansion, ExpandsAndReportsWhichSideFailed) {
    Files f;
    // The source is the compressed form of the program text.
    std::string source = f.source("Setup.EX_", compressed("MZ the setup program"));
    testenv::makeFolder(f.dir + "Target");
    // Unpacking into an existing folder writes the plain content and returns 0.
    EXPECT_EQ(expandPackageFile(source, f.target("Setup.exe")), 0);
    EXPECT_EQ(testenv::readFile(f.target("Setup.exe")), "MZ the setup program");

    // An unreadable source leaves the installed file as it is (the LZ service would
    // otherwise empty it and report success).
    std::string installed = f.target("Old.exe", "MZ installed program");
    EXPECT_EQ(expandPackageFile(f.dir + "Quilno\\Missing.EX_", installed), kFailureExpandRead);
    EXPECT_EQ(testenv::readFile(installed), "MZ installed program");

    // A missing folder is made; a target that cannot be written is the write side.
    EXPECT_EQ(expandPackageFile(source, f.dir + "NoSuchFolder\\Setup.exe"), 0);
    // Opening the target fails, which makes this the write side.
    plat::injectFault("CreateFileA", ERROR_ACCESS_DENIED, "Locked.exe");
    EXPECT_EQ(expandPackageFile(source, f.target("Locked.exe")), kFailureExpandWrite);

    // Only LZERROR_READ maps to a side-specific status here; write errors and allocation errors
    // both map to the general kFailureExpand.
    EXPECT_EQ(expansionFailureStatus(LZERROR_READ), kFailureExpandRead);
    EXPECT_EQ(expansionFailureStatus(LZERROR_WRITE), kFailureExpand);
    EXPECT_EQ(expansionFailureStatus(LZERROR_GLOBALLOC), kFailureExpand);
}

TEST(FailureReview, ExpansionIsRetriedOnYesAll) {
    Files f;
    resetFailureList();
    // The target folder must exist for the unpacked Setup.exe.
    testenv::makeFolder(f.dir + "Target");
    std::string good = f.source("Setup.EX_", compressed("MZ the setup program"));
    std::string installed = f.target("Old.exe", "MZ installed program");
    // The source is valid, so the retry can succeed even though the entry records a write failure.
    addFailure(good, f.target("Setup.exe"), kFailureExpandWrite, kReplace);
    // The source does not exist, so the retry fails again on the read side.
    addFailure(f.dir + "Quilno\\Missing.EX_", installed, kFailureExpandRead, kReplace);

    retryAllLeaving(installed);
    // The successful retry wrote the unpacked content.
    EXPECT_EQ(testenv::readFile(f.target("Setup.exe")), "MZ the setup program");
    EXPECT_EQ(failureEntry(0).status, kFailureDone);
    EXPECT_EQ(failureEntry(1).status, kFailureExpandRead);
    // The failed retry left the installed program as it was.
    EXPECT_EQ(testenv::readFile(installed), "MZ installed program");
}

// A retry is as strict as the first attempt: a package file that is no LZ file at all is not
// installed as it is.
TEST(FailureReview, RetriedExpansionOfAForeignFileStaysListed) {
    Files f;
    resetFailureList();
    testenv::makeFolder(f.dir + "Target");
    // Plain content with the compressed extension, not in the compressed form.
    std::string foreign = f.source("Tool.EX_", "MZ not compressed at all");
    // Listed as a read-side expansion failure, the state that the Yes all retry must keep.
    addFailure(foreign, f.target("Tool.exe"), kFailureExpandRead, kReplace);

    PageDriver d;
    d.on(IDD_FAILURES, [&](HWND page) {
        click(page, IDC_FAILURE_YES_ALL);
        EXPECT_EQ(rowCount(page), 1);
        click(page, IDCANCEL);
    });
    icopyfile_end(nullptr);
    EXPECT_EQ(failureEntry(0).status, kFailureExpandRead);
    // The failed retry does not create the target.
    EXPECT_FALSE(testenv::exists(f.target("Tool.exe")));
}

// A merge that could not be written is tried again as a merge: the installed file holds the
// user's entries and is never simply replaced by the package's.
TEST(FailureReview, UnwrittenMergeIsMergedAgainOnYesAll) {
    Files f;
    resetFailureList();
    // The package's version: the "#05" first line and one section.
    const std::string fresh = "#05\r\n[HP7475]\r\nPen=1\r\n";
    std::string source = f.source("PLOTTER.PLT", fresh);
    std::string mine = f.target("PLOTTER.PLT", "#05\r\n[Mine]\r\nPort=COM2\r\n");
    std::string held = f.target("CUTTER.PLT", "#05\r\n[Own]\r\nPort=COM3\r\n");
    std::string source2 = f.source("CUTTER.PLT", fresh);
    // Gives both sources a write time an hour later.
    for (const std::string& s : {source, source2}) shiftWriteTime(s, 3600);
    // Merged files are listed with neither overwrite nor ask set.
    const CopyFlags merged = flagsOf(false, false);
    addFailure(source, mine, kFailureNotMerged, merged);
    addFailure(source2, held, kFailureNotMerged, merged);
    // The second one is still held open by the application.
    HANDLE h = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    // Only the held file may remain listed after Yes all.
    retryAllLeaving(held);
    CloseHandle(h);
    EXPECT_EQ(failureEntry(0).status, kFailureDone);
    const std::string result = testenv::readFile(mine);
    // The merge keeps the user's section, now with braces in place of brackets, and adds the
    // package's section.
    EXPECT_NE(result.find("{Mine}\r\nPort=COM2\r\n"), std::string::npos) << result;
    EXPECT_NE(result.find("[HP7475]\r\nPen=1\r\n"), std::string::npos) << result;
    // The merge made a backup of the user's version first.
    EXPECT_EQ(testenv::readFile(backupNameOf(mine)), "#05\r\n[Mine]\r\nPort=COM2\r\n");
    EXPECT_EQ(failureEntry(1).status, kFailureNotMerged);
    // The held file was neither merged nor replaced.
    EXPECT_EQ(testenv::readFile(held), "#05\r\n[Own]\r\nPort=COM3\r\n");
    // Only the held merge is still unwritten.
    EXPECT_EQ(unwrittenFailureCount(), 1);
}
