#include "transfer/copyengine.h"

#include "base/filesearch.h"
#include "base/installlog.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "settings/migration.h"
#include "transfer/drivemap.h"
#include "transfer/failures.h"
#include "transfer/routing.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr char kLogNoStack[] = "Ungen\xFC" "gend Speicher f\xFC" "r Dateiliste.";
constexpr char kLogNoFileList[] = "Ungen\xFC" "gend Speicher f\xFC" "r Dateiliste (2).";
constexpr char kLogTooManyFiles[] = "Zu viele Dateien f\xFC" "rs Kopieren: ";
constexpr char kLogFolderMissing[] = "Verzeichnis nicht gefunden:";
constexpr char kLogTooManyFolders[] = "Zu viele Verzeichnisse: ";
constexpr char kLogCopyEnded[] = "Copy-Process ended..";
constexpr char kLogReviewEnded[] = "icopyfile_end exited...";
constexpr char kLogPathTooLong[] = "Fehler beim Kopieren: ";
constexpr int kCountWidth = 6;
constexpr size_t kFolderField = 60;

// A search pattern ("\*.*" after the folder) may be at most 259 characters long.
constexpr size_t kLongestListedFolder = 255;

// Renames of single library files of earlier versions (the ü as the single byte 0xFC).
constexpr char kOldHakaBlock[] = "\\HAKA Oberkoerpergrundschnitt (f\xFC" "r Sakko) (420).grl";
constexpr char kNewHakaBlock[] = "\\HAKA Oberkoerpergrundschnitt (fuer Sakko) (420).grl";
constexpr char kOldAamaTable[] = "AAMA_Investronica(ohneRUL).sys";
constexpr char kNewAamaTable[] = "AAMA_Investronica(noRUL).sys";

CopyEngineLimits& limitsInForce() {
    static CopyEngineLimits l;
    return l;
}

CopyEnginePhaseHook& phaseHook() {
    static CopyEnginePhaseHook hook = nullptr;
    return hook;
}

void phase(const char* name) {
    if (phaseHook()) phaseHook()(name);
}

// Paths kept in one block of text, so that collecting a file costs no allocation of its own
// and the memory grows with the package, not with the limits.
struct PathList {
    std::string text;
    std::vector<uint32_t> starts;

    size_t size() const { return starts.size(); }
    std::string_view at(size_t i) const {
        size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        return std::string_view(text).substr(starts[i], end - starts[i]);
    }
    std::string_view top() const { return at(starts.size() - 1); }
    void push(std::string_view path) {
        starts.push_back(static_cast<uint32_t>(text.size()));
        text += path;
    }
    void pop() {
        text.resize(starts.back());
        starts.pop_back();
    }
};

// First room of the lists; they grow from there.
constexpr size_t kFirstEntries = 1024;
constexpr size_t kFirstText = 64 * 1024;

bool obtain(PathList& list, const char* name) {
    if (plat::allocationRefused(name)) return false;
    list.starts.reserve(kFirstEntries);
    list.text.reserve(kFirstText);
    return true;
}

// ---- The progress page -----------------------------------------------------------------------

// One pending message, so that the page repaints and its Cancel button works.
void dispatchOne() {
    MSG message;
    if (plat::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        plat::TranslateMessage(&message);
        plat::DispatchMessageA(&message);
    }
}

void reportProgress(int position) {
    HWND page = installState.progressWindow;
    if (page)
        plat::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_BAR, 0),
                           static_cast<LPARAM>(position));
}

// The status line of the page. It names the file being copied, but changes at most every
// few hundredths of a second, except for a large file, which stays long enough to be read:
// each change repaints the control, which costs more than copying a small file, and nobody
// can read a thousand names a second. Its control is looked up once per run.
constexpr DWORD kStatusLineInterval = 40;  // milliseconds
constexpr uint32_t kLargeFile = 1024 * 1024;

struct StatusLine {
    HWND control = nullptr;
    bool shown = false;
    DWORD shownAt = 0;
};

StatusLine statusLine() {
    HWND page = installState.progressWindow;
    return {page ? plat::GetDlgItem(page, IDC_PROGRESS_FILE) : nullptr, false, 0};
}

void showFile(StatusLine& line, const std::string& text, bool large = true) {
    if (!line.control) return;
    DWORD now = plat::GetTickCount();
    if (!large && line.shown && now - line.shownAt < kStatusLineInterval) return;
    plat::SetWindowTextA(line.control, text.c_str());
    line.shown = true;
    line.shownAt = now;
}

void logCount(const char* text, size_t count) {
    writeLogLine(text, "", static_cast<long>(count), kCountWidth);
    installState.errorsLogged = true;
}

// A package path the Windows functions cannot take: its files would be left out unseen.
void logPathTooLong(std::string_view path, int& result) {
    writeLogLine(kLogPathTooLong, path, ERROR_FILENAME_EXCED_RANGE, kCountWidth);
    installState.errorsLogged = true;
    result = kCopyFileFailed;
}

// ---- Phase 1: where the shared data go ----------------------------------------------------------

void chooseDataRoot() {
    InstallState& s = installState;
    bool declined = false;
    if (!s.updateType) {
        bool elsewhere = std::any_of(std::begin(s.groups), std::end(s.groups),
                                     [](const GroupPlacement& g) { return g.onOtherDrive; });
        s.relocationAnswer = elsewhere ? 1 : -1;
    } else {
        s.relocationAnswer = 0;
        if (s.modernPaths && s.relocatedCommon) {
            s.relocationAnswer = relocationQuestion(trimmedText(s.commonFolder));
            declined = s.relocationAnswer == -1;
        }
    }
    s.dataRoot = declined ? s.machineFolder : s.commonFolder;
}

// ---- Phase 3: library content of earlier versions -----------------------------------------------

// The folder as the drive mapping leaves it; false when the mapping says to leave it alone.
bool keptFolder(std::string& folder) { return !driveMapping(true, folder); }

// A rename whose old name goes only when the new name holds the file, so nothing is lost.
void renameAway(const std::string& oldPath, const std::string& newPath) {
    plat::MoveFileA(oldPath.c_str(), newPath.c_str());
    if (pathExists(newPath)) plat::DeleteFileA(oldPath.c_str());
}

std::string withoutBackslash(std::string folder) {
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string sourceRoot();

// The package's tree is there to be copied: its root lists at least one file or folder.
bool packageTreeFound() {
    FolderSearch search;
    ListedEntry entry;
    for (int status = ftnfns4(search, kFindFirst, sourceRoot() + "\\*.*", &entry);
         status == kFound; status = ftnfns4(search, kFindNext, {}, &entry))
        if (!entry.name.empty() && entry.name.back() != '.') return true;  // not "." and ".."
    return false;
}

void migrateLibrary() {
    InstallState& s = installState;
    // The clean-up deletes and moves the user's old content to make room for the new: with
    // no package to put in its place (a package folder that cannot be read), it must not
    // start. The page moves on as it would.
    if (!packageTreeFound()) {
        reportProgress(1);
        reportProgress(2);
        return;
    }
    const std::string data = withBackslash(s.dataRoot);
    const std::string system = withBackslash(s.systemFolder);
    // Unsigned: no (0) or an unknown (1) installation runs none of the version steps.
    const unsigned since = static_cast<unsigned>(s.installedVersion - 2);
    const bool before1100 = since <= 1098u;
    const bool before1200 = since <= 1198u;

    std::string haka = data + "Basis_D\\Prog\\HAKA Konstruktionen";
    if (keptFolder(haka)) renameAway(haka + kOldHakaBlock, haka + kNewHakaBlock);

    std::string prog = data + "Prog\\";
    bool progKept = keptFolder(prog);
    if (progKept && before1100) {
        runLibraryMigration(1, prog, data);
        runLibraryMigration(2, prog, data);
    }
    reportProgress(1);
    if (progKept && before1100) runLibraryMigration(3, prog, data);

    std::string symbols = system + "Symbole\\";
    if (keptFolder(symbols) && before1200)
        renameAway(withBackslash(symbols) + kOldAamaTable, withBackslash(symbols) + kNewAamaTable);

    prog = data + "Prog\\";
    progKept = keptFolder(prog);
    if (progKept && before1200) {
        runLibraryMigration(4, prog, data);
        runLibraryMigration(5, data, data);
    }
    reportProgress(2);
    if (progKept) {
        runLibraryMigration(6, prog, data);
        runLibraryMigration(7, prog, data);
        runLibraryMigration(8, data, data);
        runLibraryMigration(9, data, data);
    }
    runLibraryMigration(10, s.systemFolder, data);
    if (progKept) runLibraryMigration(11, withoutBackslash(prog), data);
    runLibraryMigration(12, s.systemFolder, data);
    if (progKept) {
        runLibraryMigration(13, withoutBackslash(prog), data);
        runLibraryMigration(14, data + "Forms", data);
    }
}

// ---- Phase 4: the scan of the package tree ---------------------------------------------------------

struct Scan {
    PathList folders;  // still to be read; the top is read next
    PathList files;
    std::vector<uint32_t> sizes;  // of the files, as listed
    bool filesFull = false;
    bool foldersFull = false;
    int result = kCopyAllHandled;
};

// The list is full: the log says so once, and every file left out keeps the result at 4.
void filesLeftOut(Scan& scan) {
    if (!scan.filesFull) logCount(kLogTooManyFiles, scan.files.size());
    scan.filesFull = true;
    scan.result = kCopyListFull;
}

void foldersLeftOut(Scan& scan) {
    if (!scan.foldersFull) logCount(kLogTooManyFolders, scan.folders.size());
    scan.foldersFull = true;
    scan.result = kCopyListFull;
}

// Creates a target folder; 267 in the result when it cannot be made.
void createTargetFolder(const std::string& target, int& result) {
    if (directoryOperation(kCreateDirectory, target) == 0) return;
    createPath(target);
    if (directoryOperation(kCreateDirectory, target) == 0) return;
    std::string shown = target.size() > kFolderField
                            ? target.substr(0, kFolderField)
                            : std::string(kFolderField - target.size(), ' ') + target;
    writeLogLine(kLogFolderMissing, shown);
    installState.errorsLogged = true;
    // The copy phase takes 267 for done: it must not hide files already left out (4, 266).
    if (result == kCopyAllHandled) result = kCopyFolderFailed;
}

// Appends a file of the folder being read, as long as the list has room.
void collectFile(Scan& scan, const std::string& folder, const ListedEntry& entry) {
    const std::string& name = entry.name;
    const size_t limit = limitsInForce().files;
    if (scan.files.size() >= limit) {
        filesLeftOut(scan);
        return;
    }
    std::string path = folder + "\\" + name;
    if (path.size() > static_cast<size_t>(kMaxPath)) {
        logPathTooLong(path, scan.result);
        return;
    }
    scan.files.push(path);
    scan.sizes.push_back(entry.size);
    if (scan.files.size() >= limit) filesLeftOut(scan);
}

// Puts the sub-folders of the folder just read on the stack, in the order they were listed,
// with their target folders made; a folder the drive mapping skips is neither made nor read.
void pushSubfolders(Scan& scan, const std::string& folder,
                    const std::vector<std::string>& names) {
    const size_t limit = limitsInForce().folders;
    for (const std::string& name : names) {
        if (scan.folders.size() >= limit) {
            foldersLeftOut(scan);
            return;
        }
        std::string sub = folder + "\\" + name;
        if (sub.size() > kLongestListedFolder) {
            logPathTooLong(sub, scan.result);
            continue;
        }
        scan.folders.push(sub);
        std::string upper = sub;
        KleGro(upper);
        std::string target = routeFolder(sub, upper);
        if (driveMapping(true, target)) {
            scan.folders.pop();
            continue;
        }
        createTargetFolder(target, scan.result);
        if (scan.folders.size() >= limit) {
            foldersLeftOut(scan);
            return;
        }
    }
}

// A folder of the package could not be listed: logged, and the copy counts as failed (266),
// so the run is not reported as installed with the folder's files missing.
void packageFolderUnread(const std::string& folder, int& result) {
    writeLogLine(kLogFolderMissing, folder);
    installState.errorsLogged = true;
    if (result == kCopyAllHandled || result == kCopyFolderFailed) result = kCopyFileFailed;
}

// Reads the folder on top of the stack once: its files go to the list and its sub-folders
// take its place on the stack, so that they are read depth first, the last listed first.
void readFolder(Scan& scan) {
    std::string folder(scan.folders.top());
    std::vector<std::string> subfolders;
    FolderSearch search;
    ListedEntry entry;
    int status = ftnfns4(search, kFindFirst, folder + "\\*.*", &entry);
    // A folder that is there lists at least "." and "..": one that lists nothing could not be
    // read (a share gone, access refused), and its files are not in the installation.
    if (status != kFound) packageFolderUnread(folder, scan.result);
    for (; status == kFound; status = ftnfns4(search, kFindNext, {}, &entry)) {
        dispatchOne();
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY))
            collectFile(scan, folder, entry);
        else if (!entry.name.empty() && entry.name.back() != '.')  // not "." and ".."
            subfolders.push_back(entry.name);
    }
    scan.folders.pop();
    pushSubfolders(scan, folder, subfolders);
}

void scanTree(Scan& scan, const std::string& root) {
    scan.folders.push(root);
    while (scan.folders.size() > 0) {
        readFolder(scan);
        reportProgress(static_cast<int>(std::min<size_t>(scan.files.size() / 500, 8)) + 2);
    }
    reportProgress(10);
    resetFailureList();
}

// ---- Phase 5: the copy loop ---------------------------------------------------------------------------

void copyFiles(Scan& scan) {
    InstallState& s = installState;
    const size_t count = scan.files.size();
    StatusLine line = statusLine();
    for (size_t i = 1; i <= count; ++i) {
        dispatchOne();
        if (s.diskCount == 0) break;  // Cancel on the progress page
        std::string source(scan.files.at(i - 1));
        std::string upper = source;
        KleGro(upper);
        std::string target;
        if (!routeFile(source, upper, target)) continue;
        CopyFlags flags = classifyFile(upper, s.updateType);
        if (driveMapping(false, target, source, upper)) continue;
        showFile(line, target, scan.sizes[i - 1] >= kLargeFile);
        if (copyPackageFile(source, upper, target, flags, scan.result) == kDiskFull) {
            scan.result = kCopyDiskFull;
            break;
        }
        float share = static_cast<float>(100 * i) / static_cast<float>(count);
        reportProgress(100 * s.currentDisk - 90 + static_cast<int>(share));
        if (s.diskCount == 0) break;
    }
}

std::string sourceRoot() {
    const InstallState& s = installState;
    size_t length = s.packageFolder.size() + 7;  // the package folder and "\Quilno"
    if (s.sourcePattern.size() >= length) return s.sourcePattern.substr(0, length);
    return s.packageFolder + "\\Quilno";
}

}  // namespace

CopyEngineLimits& copyEngineLimits() { return limitsInForce(); }

void setCopyEnginePhaseHook(CopyEnginePhaseHook hook) { phaseHook() = hook; }

int icopyfile() {
    InstallState& s = installState;
    chooseDataRoot();

    Scan scan;
    if (!obtain(scan.folders, "directoryStack")) {
        writeLogLine(kLogNoStack);
        s.errorsLogged = true;
        return kCopyNoMemory;
    }
    if (!obtain(scan.files, "fileList")) {
        writeLogLine(kLogNoFileList);
        s.errorsLogged = true;
        return kCopyNoMemory;
    }

    phase("migration");
    migrateLibrary();
    phase("scan");
    scanTree(scan, sourceRoot());
    phase("copy");
    copyFiles(scan);

    phase("end");
    StatusLine end = statusLine();
    showFile(end, "...");
    writeLogLine(kLogCopyEnded);
    icopyfile_end(s.progressWindow);
    writeLogLine(kLogReviewEnded);
    phase("done");
    return scan.result;
}
