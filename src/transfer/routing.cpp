#include "transfer/routing.h"

#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/texts.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "settings/backup.h"
#include "transfer/drivemap.h"
#include "transfer/expansion.h"
#include "transfer/failures.h"
#include "transfer/merge.h"
#include "transfer/systemdata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBackupGenerations = 3;
constexpr char kQuestionTitle[] = "QUILNO - Installation";
constexpr char kOverwriteFallback[] = "This file already exists. Overwrite?";

constexpr char kLogExpand[] = "Expand-Fehler Datei:";
constexpr char kLogReadOnly[] = "Fehler beim Kopieren (Zieldatei schreibgesch\xFC" "tzt?):";
constexpr char kLogCopy[] = "Fehler beim Kopieren: ";
constexpr char kLogAttributes[] = "Fehler beim Attribut setzen:";
constexpr char kLogOverwrite[] = "Fehler beim \xDC" "berschreiben:";
constexpr char kLogMerge[] = "Fehler beim Zusammenf\xFC" "hren: ";
constexpr int kCodeWidth = 6;
constexpr size_t kAttributeField = 60;
constexpr size_t kOverwriteField = 80;

// ---- Pattern tests on an upper-cased path ----------------------------------------------------

enum class Match {
    contains,       // the fragment occurs anywhere
    endsWith,       // the path ends with it
    tailBeginsWith  // the path's last 12 characters begin with it (a four-character folder)
};

constexpr size_t kTailLength = 12;

bool contains(std::string_view text, const char* fragment) {
    return fragment && text.find(fragment) != std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool matches(std::string_view upper, Match match, const char* pattern) {
    switch (match) {
        case Match::contains: return contains(upper, pattern);
        case Match::endsWith: return endsWith(upper, pattern);
        case Match::tailBeginsWith:
            return upper.size() >= kTailLength &&
                   upper.substr(upper.size() - kTailLength).substr(0, std::strlen(pattern)) ==
                       pattern;
    }
    return false;
}

// ---- Folder routing (modern layout) ------------------------------------------------------------

enum class FolderPrep {
    none,
    createWholePath,    // the target's whole path is created before the drive check
    createUnderSystem,  // the folder also gets a twin under the system folder
};

struct FolderRule {
    Match match;
    const char* pattern;
    TargetPlace place;
    FolderPrep prep;
};

// First match wins; anything else goes to the data root. Only a folder whose path ends with
// one of the system folders' names goes to the system folder: its sub-folders fall through.
const FolderRule kModernFolderRules[] = {
    {Match::contains, "\\MODULE\\", TargetPlace::dataRoot, FolderPrep::none},
    {Match::endsWith, "\\HILFEN", TargetPlace::system, FolderPrep::none},
    {Match::endsWith, "\\HILFEN\\BETA", TargetPlace::system, FolderPrep::none},
    {Match::endsWith, "\\SYMBOLE", TargetPlace::system, FolderPrep::none},
    {Match::contains, "\\LMT\\", TargetPlace::system, FolderPrep::createWholePath},
    {Match::endsWith, "\\QUILNO\\TEMP", TargetPlace::local, FolderPrep::createWholePath},
    {Match::endsWith, "QUILNO\\TEXTE", TargetPlace::dataRoot, FolderPrep::createUnderSystem},
    {Match::endsWith, "QUILNO\\LP", TargetPlace::dataRoot, FolderPrep::createUnderSystem},
    {Match::tailBeginsWith, "\\QUILNO\\0", TargetPlace::dataRoot, FolderPrep::createUnderSystem},
};

// ---- File routing (modern layout) --------------------------------------------------------------

struct FileRule {
    Match match;
    const char* pattern;
    const char* alsoContains;  // must occur too (nullptr: no condition)
    const char* butNot;        // must not occur (nullptr: no condition)
    TargetPlace place;
};

constexpr TargetPlace kSys = TargetPlace::system;

// First match wins; anything else is shared data.
const FileRule kModernFileRules[] = {
    {Match::contains, "\\SQLITE", nullptr, nullptr, TargetPlace::dataRoot},
    // Program files.
    {Match::contains, "NO\\HILFEN\\", nullptr, nullptr, kSys},  // the top-level help folder
    {Match::contains, "DIALOG.INI", nullptr, nullptr, kSys},
    {Match::contains, "\\SYMBOLE\\", nullptr, nullptr, kSys},
    {Match::contains, ".DL_", nullptr, nullptr, kSys},
    {Match::contains, ".EXE", nullptr, nullptr, kSys},
    {Match::contains, ".EX_", nullptr, nullptr, kSys},
    {Match::contains, "\\QUILNO.PDF", nullptr, nullptr, kSys},
    {Match::contains, "\\MASSCODE.DAT", nullptr, nullptr, kSys},
    {Match::contains, "\\LANGUAGE.INI", nullptr, nullptr, kSys},
    {Match::contains, "\\QUILNOHELP.INI", nullptr, nullptr, kSys},
    {Match::contains, ".FNT", nullptr, nullptr, kSys},
    {Match::contains, "\\LMT\\", nullptr, nullptr, kSys},
    {Match::contains, "LICENSETERM", nullptr, nullptr, kSys},
    {Match::contains, ".DLL", nullptr, "QUILNO_S", kSys},
    {Match::endsWith, ".PDF", "\\NEWS", nullptr, kSys},
    // Per-user files.
    {Match::contains, "MITTLUNG.", nullptr, nullptr, TargetPlace::local},
    {Match::contains, "MITTLNGS.", nullptr, nullptr, TargetPlace::local},
    {Match::contains, "MITTLSRV.", nullptr, nullptr, TargetPlace::local},
    {Match::contains, "SETTINGS.INI", nullptr, nullptr, TargetPlace::local},
    {Match::contains, "SETTNGSB.INI", nullptr, nullptr, TargetPlace::local},
    // Machine files.
    {Match::contains, "\\QUILNO.INI", nullptr, nullptr, TargetPlace::machine},
    {Match::contains, "DIGI.DAT", nullptr, nullptr, TargetPlace::machine},
};

bool ruleMatches(std::string_view upper, const FileRule& rule) {
    return matches(upper, rule.match, rule.pattern) &&
           (!rule.alsoContains || contains(upper, rule.alsoContains)) &&
           (!rule.butNot || !contains(upper, rule.butNot));
}

// ---- Classification ------------------------------------------------------------------------------

struct ClassRule {
    const char* anyOf[4];  // one of these occurs (unused slots nullptr)
    const char* with;      // and this one too (nullptr: no condition)
    CopyFlags flags;       // overwrite, askBeforeOverwrite, backupFirst, mergeExisting
};

constexpr CopyFlags kKeep{false, false, false, false};
constexpr CopyFlags kKeepAsk{false, true, false, false};
constexpr CopyFlags kKeepMerge{false, false, false, true};

// An update protects what the user may have changed. First match wins.
const ClassRule kUpdateRules[] = {
    {{"\\SYMBOLE\\"}, ".SYS", kKeepAsk},
    {{"QUILNO.INI", "SETTINGS.INI", "SETTNGSB.INI", "LINTYPES.INI"}, nullptr, kKeep},
    {{"QUILNO_S.KON"}, nullptr, kKeepMerge},
    {{"P_PRGLST"}, nullptr, kKeep},
    {{".PLT", ".QUE", ".GRL", ".GRV"}, nullptr, kKeepMerge},
    {{"MATERIAL.", "MASSCODE."}, nullptr, kKeepAsk},
    {{".FTX", ".STX", ".TTX"}, nullptr, {true, false, true, false}},
    {{"DATACPR"}, nullptr, {false, false, true, true}},
    {{"OO000000", "A_PRGLST"}, nullptr, kKeepAsk},
    {{"DEFAULTCPR."}, nullptr, {false, true, true, false}},
    {{"MASSETTINGS.INI"}, nullptr, kKeep},
};

constexpr CopyFlags kBackup{true, false, true, false};

// A new installation replaces everything, but keeps backups of these when they exist.
const ClassRule kNewInstallationRules[] = {
    {{"\\SYMBOLE\\"}, ".SYS", kBackup},
    {{"QUILNO.INI", "LINTYPES.INI", "QUILNO_S.KON", ".PLT"}, nullptr, kBackup},
    {{".QUE", "MATERIAL.", "MASSCODE."}, nullptr, kBackup},
    {{".FTX", ".STX", ".TTX"}, nullptr, kBackup},
    {{"DATACPR", "DEFAULTCPR"}, nullptr, kBackup},
};

template <size_t N>
CopyFlags classifyBy(std::string_view upper, const ClassRule (&rules)[N]) {
    for (const ClassRule& rule : rules) {
        if (rule.with && !contains(upper, rule.with)) continue;
        for (const char* fragment : rule.anyOf)
            if (contains(upper, fragment)) return rule.flags;
    }
    return CopyFlags{};
}

// ---- Names of expanded files ---------------------------------------------------------------------

struct ExpandedKind {
    const char* packed;     // last three characters in the package (upper case)
    const char* installed;  // ... and of the installed file
};
const ExpandedKind kExpandedKinds[] = {
    {"EX_", "exe"}, {"MD_", "mdl"}, {"BM_", "bmp"}, {"DL_", "dll"}, {"CP_", "cpr"}, {"PD_", "pdf"},
};

// ---- Small helpers ------------------------------------------------------------------------------

std::string relativePart(std::string_view source) {
    size_t root = sourceRootLength();
    return root < source.size() ? std::string(source.substr(root)) : std::string();
}

std::string withoutBackslash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '\\') return folder.substr(0, folder.size() - 1);
    return folder;
}

// The first `width` characters of a text field that is blank-padded to its size.
std::string fieldOf(std::string_view text, size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

void logError(const char* text, std::string_view target) {
    writeLogLine(text, target);
    installState.errorsLogged = true;
}

void logCopyError(std::string_view target, DWORD error) {
    writeLogLine(kLogCopy, target, static_cast<long>(error), kCodeWidth);
    installState.errorsLogged = true;
}

void logAttributeError(std::string_view target, DWORD error) {
    writeLogLine(kLogAttributes, fieldOf(target, kAttributeField), static_cast<long>(error),
                 kCodeWidth);
    installState.errorsLogged = true;
}

bool setNormal(const std::string& path) {
    return plat::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool copyFile(const std::string& source, const std::string& target, bool failIfExists) {
    return plat::CopyFileA(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE) != FALSE;
}

// A copy that first creates a missing target folder, as the regular copy does.
bool copyIntoFolder(const std::string& source, const std::string& target, bool failIfExists) {
    if (copyFile(source, target, failIfExists)) return true;
    return createMissingFolderOf(target) && copyFile(source, target, failIfExists);
}

// ---- Follow-ups -------------------------------------------------------------------------------------

void requestShortcut(const std::string& program, const char* linkName, bool desktop,
                     bool startMenu) {
    std::vector<ShortcutRequest>& requests = installState.shortcutRequests;
    // The same program installed again (a second medium, the collected files) needs no
    // second link: it would appear as "name (2).lnk".
    for (const ShortcutRequest& r : requests)
        if (r.linkName == linkName &&
            sameTextIgnoringCase(r.programPath, program,
                                 static_cast<int>(std::max(r.programPath.size(), program.size()))))
            return;
    requests.push_back({program, linkName, desktop, startMenu});
}

void followUps(const std::string& target) {
    std::string lower = target;
    GroKle(lower);
    if (endsWith(lower, ".pdf") && contains(lower, "\\prog\\quiprg_gk_")) {
        // The manual of a block series replaces its former help file.
        std::string help = target.substr(0, target.size() - 3) + "chm";
        plat::DeleteFileA(help.c_str());
    }
    if (contains(lower, "teamviewerquilno.exe")) {
        requestShortcut(target, "TeamViewerQUILNO.lnk", false, true);
    } else if (!installState.educationVersion) {
        if (contains(lower, "lumetta.exe"))
            requestShortcut(target, "Lumetta.lnk", true, true);
        else if (contains(lower, "quilnolp.exe"))
            requestShortcut(target, "QuilnoLP.lnk", true, true);
    }
}

// ---- The branches of the per-file copy ------------------------------------------------------------

enum class Outcome { handled, failed, diskFull };

struct Attempt {
    Outcome outcome = Outcome::handled;
    DWORD error = 0;  // the Windows error of a failed attempt
};

Attempt failedWith(DWORD error) { return {Outcome::failed, error}; }

// A merge that could not write its result: the installed file is as it was, but the new
// factory content is missing from it. Like a failed copy, it is logged and listed for the
// review (which can try the merge again); on a full drive the copy stops.
void mergeNotWritten(const std::string& source, const std::string& target,
                     const CopyFlags& flags, bool& diskFull) {
    DWORD error = plat::GetLastError();
    writeLogLine(kLogMerge, target, static_cast<long>(error), kCodeWidth);
    installState.errorsLogged = true;
    addFailure(source, target, kFailureNotMerged, flags);
    if (error == ERROR_DISK_FULL) diskFull = true;
}

// Merges the new content into an installed file that may not be replaced. True when the new
// file found a place (stored beside the installed one).
bool mergeInto(const std::string& source, const std::string& sourceUpper,
               const std::string& target, const CopyFlags& flags, int& result, bool& diskFull) {
    MergeResult merged = kMergeDone;
    if (contains(sourceUpper, ".PLT")) {
        merged = mergePlotterFile(source, target);
    } else if (contains(sourceUpper, "QUILNO_S.KON")) {
        if (installState.severalMeasurementSystems) merged = mergeMeasurementSystems(source, target);
    } else if (contains(sourceUpper, ".GRL") || contains(sourceUpper, ".GRV")) {
        if (mergeLibraryList(source, target) <= 0) return false;
        std::string beside = besideName(target);
        if (beside.empty()) return false;
        const bool besideExisted = pathExists(beside);
        if (!copyFile(source, beside, false)) {
            // The user would otherwise never learn that the new list is nowhere.
            DWORD error = plat::GetLastError();
            // Nor find a cut list beside his own.
            if (!besideExisted) plat::DeleteFileA(beside.c_str());
            logCopyError(beside, error);
            if (error == ERROR_DISK_FULL) {
                diskFull = true;
            } else {
                result = kCopyFailed;
            }
            return false;
        }
        setNormal(beside);
        return true;
    } else if (contains(sourceUpper, "DATACPR")) {
        merged = mergeDatacprSettings(source, target);
    }
    if (merged == kMergeNotWritten) mergeNotWritten(source, target, flags, diskFull);
    return false;
}

// A merged kind whose target was missing: the package file had to be written, and nothing
// of the user's is kept in its place. What the failed copy left (cut short on a full drive)
// goes, so that no later update takes it for the user's file and merges into it.
Attempt newTargetFailed(const std::string& target, DWORD error, int& result) {
    plat::DeleteFileA(target.c_str());
    if (error == ERROR_DISK_FULL) return {Outcome::diskFull, error};
    result = kCopyFailed;
    return failedWith(error);
}

Attempt mergingCopy(const std::string& source, const std::string& sourceUpper,
                    const std::string& target, const CopyFlags& flags, int& result) {
    const bool existed = pathExists(target);
    if (flags.backupFirst && existed) BackupFileKeep(target, kBackupGenerations);
    if (copyIntoFolder(source, target, !flags.overwrite)) {
        if (setNormal(target)) return {};
        DWORD error = plat::GetLastError();
        logAttributeError(target, error);
        return failedWith(error);
    }
    DWORD error = plat::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        logError(kLogReadOnly, target);
        if (!existed) return newTargetFailed(target, error, result);
        return failedWith(error);
    }
    if (error == ERROR_FILE_EXISTS && !flags.overwrite) {
        // The installed file stays in place whatever the merge does.
        bool diskFull = false;
        bool storedBeside = mergeInto(source, sourceUpper, target, flags, result, diskFull);
        if (diskFull) return {Outcome::diskFull, ERROR_DISK_FULL};
        return storedBeside ? Attempt{} : failedWith(error);
    }
    logCopyError(target, error);
    if (!existed) return newTargetFailed(target, error, result);
    return failedWith(error);
}

Attempt expandingCopy(const std::string& source, const std::string& target) {
    int status = expandPackageFile(source, target);
    if (status == 0) return {};
    DWORD error = plat::GetLastError();
    addFailure(source, target, status, CopyFlags{});
    logError(kLogExpand, target);
    // Listed for the review: the file counts as handled, unless the drive is full.
    return {error == ERROR_DISK_FULL ? Outcome::diskFull : Outcome::handled, error};
}

Attempt unchangedCopy(const std::string& source, const std::string& target,
                      const CopyFlags& flags) {
    const bool existed = pathExists(target);
    if (!copyIntoFolder(source, target, !flags.overwrite)) {
        DWORD error = plat::GetLastError();
        // Nothing names this file afterwards: what the failed copy left (cut short on a full
        // drive) must not pass for it.
        if (!existed) plat::DeleteFileA(target.c_str());
        return failedWith(error);
    }
    if (!setNormal(target)) return failedWith(plat::GetLastError());
    return {};
}

Attempt regularCase(const std::string& source, const std::string& target, CopyFlags flags) {
    if (flags.askBeforeOverwrite) systemDataCheck(source, target, flags);
    int status = regularCopy(source, target, flags);
    // The file is in the failure list; but copying on to a full drive only lengthens it.
    if (status == kFailureDiskFull) return {Outcome::diskFull, ERROR_DISK_FULL};
    if (status == 0 && !setNormal(target)) logAttributeError(target, plat::GetLastError());
    return {};
}

// The user decides about a system data file whose copy failed.
void askOverwrite(const std::string& source, const std::string& target, int& result) {
    std::string text = progressText(IDC_MSG_OVERWRITE);
    if (text.empty()) text = kOverwriteFallback;
    std::string question = target + "\r" + text;
    // Nobody decides in a silent run: the user's changed file stays, and the log says so.
    int answer = messageBox(installState.progressWindow, question, kQuestionTitle,
                            MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, IDNO);
    if (answer != IDYES) return;
    setNormal(target);
    // Without its backups the user's file is not replaced: a failed overwrite.
    bool backedUp = !pathExists(target) || BackupFileKeep(target, kBackupGenerations);
    if (!backedUp || !copyFile(source, target, false)) {
        logError(kLogOverwrite, trimmedText(fieldOf(target, kOverwriteField)));
        result = kCopyFailed;
        return;
    }
    if (!setNormal(target)) logAttributeError(target, plat::GetLastError());
}

}  // namespace

// ---- Routing --------------------------------------------------------------------------------------

size_t sourceRootLength() {
    return installState.packageFolder.size() + 7;  // the package folder and "\Quilno"
}

const std::string& placeFolder(TargetPlace place) {
    const InstallState& s = installState;
    switch (place) {
        case TargetPlace::system: return s.systemFolder;
        case TargetPlace::machine: return s.machineFolder;
        case TargetPlace::local: return s.localFolder;
        case TargetPlace::dataRoot: break;
    }
    return s.dataRoot.empty() ? s.commonFolder : s.dataRoot;
}

std::string routeFolder(std::string_view folder, std::string_view folderUpper) {
    std::string relative = relativePart(folder);
    if (!installState.modernPaths)
        return withoutBackslash(placeFolder(TargetPlace::dataRoot)) + relative;
    for (const FolderRule& rule : kModernFolderRules) {
        if (!matches(folderUpper, rule.match, rule.pattern)) continue;
        std::string target = withoutBackslash(placeFolder(rule.place)) + relative;
        if (rule.prep == FolderPrep::createWholePath) createPath(target);
        if (rule.prep == FolderPrep::createUnderSystem)
            directoryOperation(kCreateDirectory,
                               withoutBackslash(installState.systemFolder) + relative);
        return target;
    }
    return withoutBackslash(placeFolder(TargetPlace::dataRoot)) + relative;
}

bool routeFile(std::string_view source, std::string_view sourceUpper, std::string& target) {
    const InstallState& s = installState;
    std::string relative = relativePart(source);
    if (!s.modernPaths) {
        target = withoutBackslash(s.systemFolder) + relative;
        return true;
    }
    for (const FileRule& rule : kModernFileRules) {
        if (!ruleMatches(sourceUpper, rule)) continue;
        target = withoutBackslash(placeFolder(rule.place)) + relative;
        return true;
    }
    if (!s.updateType && s.commonNoCopy) return false;  // already there, says the user
    target = withoutBackslash(placeFolder(TargetPlace::dataRoot)) + relative;
    return true;
}

CopyFlags classifyFile(std::string_view sourceUpper, bool update) {
    return update ? classifyBy(sourceUpper, kUpdateRules)
                  : classifyBy(sourceUpper, kNewInstallationRules);
}

bool expandedName(std::string& target) {
    if (target.size() < 3) return false;
    std::string tail = target.substr(target.size() - 3);
    KleGro(tail);
    for (const ExpandedKind& kind : kExpandedKinds) {
        if (tail != kind.packed) continue;
        target.replace(target.size() - 3, 3, kind.installed);
        return true;
    }
    return false;
}

std::string besideName(std::string_view target) {
    if (target.size() < 5 || target[target.size() - 4] != '.') return std::string();
    SYSTEMTIME now{};
    plat::GetLocalTime(&now);
    char date[16];
    std::snprintf(date, sizeof date, "%02u-%02u-%02u", static_cast<unsigned>(now.wDay),
                  static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wYear % 100));
    std::string beside(target.substr(0, target.size() - 4));
    beside += " (";
    beside += date;
    beside += ").";
    beside += target.substr(target.size() - 3);
    return beside;
}

// ---- The per-file copy ------------------------------------------------------------------------

int copyPackageFile(const std::string& source, const std::string& sourceUpper,
                    std::string& target, CopyFlags flags, int& result) {
    InstallState& s = installState;
    if (target.size() > static_cast<size_t>(kMaxPath)) {
        // A cut name would put the file where nobody asked for it.
        logCopyError(target, ERROR_FILENAME_EXCED_RANGE);
        result = kCopyFailed;
        return 0;
    }

    Attempt attempt;
    bool followUp = true;
    if (!source.empty() && source.back() == '_') {
        if (expandedName(target)) {
            attempt = expandingCopy(source, target);
        } else {
            attempt = unchangedCopy(source, target, flags);
            followUp = false;
        }
    } else if (flags.mergeExisting) {
        attempt = mergingCopy(source, sourceUpper, target, flags, result);
    } else {
        attempt = regularCase(source, target, flags);
    }
    if (attempt.outcome == Outcome::diskFull) return kDiskFull;

    if (followUp) followUps(target);

    if (attempt.outcome == Outcome::failed) {
        if (flags.overwrite) {
            if (attempt.error == ERROR_DISK_FULL) return kDiskFull;
            // The copy-error page names no file: the log tells which one is missing.
            logCopyError(target, attempt.error);
            result = kCopyFailed;
        }
        if (flags.askBeforeOverwrite) askOverwrite(source, target, result);
    }

    const GroupPlacement& systems = s.groups[kGroupMeasurementSystems];
    if (!s.updateType && systems.onOtherDrive && contains(sourceUpper, "QUILNO_S.KON"))
        konDriveRewrite(target, systems.drive);
    return 0;
}
