#include "transfer/failures.h"

#include "base/filesearch.h"
#include "base/installlog.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/texts.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "settings/backup.h"
#include "transfer/expansion.h"
#include "transfer/merge.h"
#include "transfer/systemdata.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr int kBackupGenerations = 3;

struct FailureList {
    std::unique_ptr<FailureEntry[]> entries;
    int capacity = 0;
    int count = -1;
    // Unresolved entries of lists that were reset since, and files that could not be listed.
    int earlierUnwritten = 0;
    int earlierKept = 0;
};

FailureList& list() {
    static FailureList l;
    return l;
}

// Obtains room for `capacity` entries; empty when the memory is refused.
std::unique_ptr<FailureEntry[]> allocateEntries(int capacity) {
    if (plat::allocationRefused("failureList")) return nullptr;
    return std::unique_ptr<FailureEntry[]>(new (std::nothrow)
                                               FailureEntry[static_cast<size_t>(capacity)]);
}

bool grow() {
    FailureList& l = list();
    int capacity = std::max(l.count, 0) + kFailureListGrowth;
    std::unique_ptr<FailureEntry[]> larger = allocateEntries(capacity);
    if (!larger) return false;
    for (int i = 0; i < l.count; ++i) larger[i] = std::move(l.entries[i]);
    l.entries = std::move(larger);
    l.capacity = capacity;
    return true;
}

void logUncopied(std::string_view source, std::string_view target) {
    writeLogLine("Could not copy file:");
    writeLogLine("  from: ", source);
    writeLogLine("    to: ", target);
    installState.errorsLogged = true;
}

// A system data file the user may have changed, kept on purpose. An installed file that was
// to be replaced but whose backup could not be made is listed with status 1 too, without
// askBeforeOverwrite: its package file is left unwritten.
bool isKept(int status, bool askBeforeOverwrite) {
    return status == kFailureTargetExists && askBeforeOverwrite;
}
bool isUnwritten(int status, bool askBeforeOverwrite) {
    return status > 0 && !isKept(status, askBeforeOverwrite);
}

// Last four characters upper-cased equal to the extension (".EXE").
bool endsWithUpper(std::string_view path, const char* extension) {
    std::string_view whole = beforeNul(path);
    if (whole.size() < 4) return false;
    std::string tail(whole.substr(whole.size() - 4));
    KleGro(tail);
    return tail == extension;
}

BOOL copyFile(const std::string& source, const std::string& target, bool failIfExists) {
    return plat::CopyFileA(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE);
}

bool failIfExistsFor(bool overwrite, bool askBeforeOverwrite) {
    return !overwrite || askBeforeOverwrite;
}

}  // namespace

// ---- The list ----------------------------------------------------------------------------

void resetFailureList() {
    FailureList& l = list();
    for (int i = 0; i < l.count; ++i) {
        const FailureEntry& e = l.entries[i];
        if (isUnwritten(e.status, e.askBeforeOverwrite)) ++l.earlierUnwritten;
        if (isKept(e.status, e.askBeforeOverwrite)) ++l.earlierKept;
    }
    l.count = 0;
    if (!l.entries) {
        l.entries = allocateEntries(kFailureListStart);
        l.capacity = l.entries ? kFailureListStart : 0;
    }
}

bool addFailure(std::string_view source, std::string_view target, int status,
                const CopyFlags& flags) {
    FailureList& l = list();
    if (l.count < 0) resetFailureList();
    if (l.count >= l.capacity && !grow()) {
        // The entries already listed stay as they are; this file must not vanish unseen.
        logUncopied(beforeNul(source), beforeNul(target));
        if (isUnwritten(status, flags.askBeforeOverwrite)) ++l.earlierUnwritten;
        if (isKept(status, flags.askBeforeOverwrite)) ++l.earlierKept;
        return false;
    }
    FailureEntry& e = l.entries[l.count++];
    e.source = std::string(beforeNul(source));
    e.target = std::string(beforeNul(target));
    e.status = status;
    e.overwrite = flags.overwrite;
    e.askBeforeOverwrite = flags.askBeforeOverwrite;
    e.backupFirst = flags.backupFirst;
    return true;
}

int failureCount() { return list().count; }
int failureCapacity() { return list().capacity; }
const FailureEntry& failureEntry(int index) {
    static const FailureEntry none;
    const FailureList& l = list();
    return index >= 0 && index < l.count ? l.entries[index] : none;
}

int unwrittenFailureCount() {
    const FailureList& l = list();
    int n = l.earlierUnwritten;
    for (int i = 0; i < l.count; ++i)
        if (isUnwritten(l.entries[i].status, l.entries[i].askBeforeOverwrite)) ++n;
    return n;
}

int keptSystemDataCount() {
    const FailureList& l = list();
    int n = l.earlierKept;
    for (int i = 0; i < l.count; ++i)
        if (isKept(l.entries[i].status, l.entries[i].askBeforeOverwrite)) ++n;
    return n;
}

void resetFailureState() { list() = FailureList(); }

// ---- The regular copy ----------------------------------------------------------------------

int regularCopy(std::string_view sourcePath, std::string_view targetPath, const CopyFlags& flags) {
    std::string source(beforeNul(sourcePath)), target(beforeNul(targetPath));
    bool keepOnly = !flags.overwrite && !flags.askBeforeOverwrite;
    bool failIfExists = failIfExistsFor(flags.overwrite, flags.askBeforeOverwrite);

    // An installed file whose backups cannot be made is not replaced: it is listed as an
    // existing file, and the review makes the backups again before it replaces the file.
    if (flags.backupFirst && pathExists(target) && !BackupFileKeep(target, kBackupGenerations))
        failIfExists = true;
    if (copyFile(source, target, failIfExists)) return 0;

    DWORD error = plat::GetLastError();
    int status;
    bool compare = true;
    switch (error) {
        case ERROR_ACCESS_DENIED: {
            // An installed file is kept by rule; but where there was none, nothing is kept
            // and the package's file is missing: a failed copy.
            if (keepOnly && pathExists(target)) return 0;
            // A target we cannot even read the attributes of is no write-protected file.
            DWORD attributes = plat::GetFileAttributesA(target.c_str());
            bool readOnly = attributes != INVALID_FILE_ATTRIBUTES &&
                            (attributes & FILE_ATTRIBUTE_READONLY) != 0;
            status = readOnly ? kFailureReadOnly : kFailureNoAccess;
            break;
        }
        case ERROR_FILE_EXISTS:
            if (keepOnly) return 0;
            status = kFailureTargetExists;
            break;
        case ERROR_DISK_FULL:
            status = kFailureDiskFull;
            break;
        default: {
            // Typically the target's folder is missing: create it and try once more.
            int slash = pro_DIA_GetSPo(target, -1);
            if (slash > 1) createPath(target.substr(0, static_cast<size_t>(slash) - 1));
            if (copyFile(source, target, failIfExists)) return 0;
            error = plat::GetLastError();
            status = kFailureOther;
            compare = false;
            break;
        }
    }

    if (compare && pathExists(target)) {
        PackedStamp sourceStamp, targetStamp;
        uint32_t sourceSize = 0, targetSize = 0;
        if (fileInfo(source, &sourceStamp, &sourceSize) &&
            fileInfo(target, &targetStamp, &targetSize) &&
            compareStamps(sourceStamp, targetStamp) == 0 && sourceSize == targetSize) {
            plat::SetLastError(error);
            return -status;
        }
    }
    addFailure(source, target, status, flags);
    plat::SetLastError(error);
    return status;
}

// ---- Texts of the review ---------------------------------------------------------------------

int statusTextControl(int status, std::string_view target) {
    switch (status) {
        case kFailureTargetExists: return IDC_STATUS_EXISTS;
        case kFailureReadOnly: return IDC_STATUS_READ_ONLY;
        case kFailureNoAccess: return IDC_STATUS_NO_ACCESS;
        case kFailureDiskFull: return IDC_STATUS_DRIVE_FULL;
        case kFailureExpand:
        case kFailureExpandRead:
        case kFailureExpandWrite: return IDC_STATUS_NOT_EXTRACTED;
    }
    if (endsWithUpper(target, ".EXE") || endsWithUpper(target, ".DLL"))
        return IDC_STATUS_STILL_RUNNING;
    return IDC_STATUS_NOT_COPIED;
}

std::string statusText(int status, std::string_view target, const std::string& hiddenText) {
    std::string text = hiddenText;
    if (text.empty()) {
        switch (statusTextControl(status, target)) {
            case IDC_STATUS_EXISTS: text = "datei existiert. \xDC" "berschreiben?"; break;
            case IDC_STATUS_READ_ONLY:
                text = "datei ist schreibgesch\xFC" "tzt. Erneut versuchen?";
                break;
            case IDC_STATUS_NO_ACCESS:
                text = "dateizugriff nicht m\xF6" "glich. Erneut versuchen?";
                break;
            case IDC_STATUS_DRIVE_FULL:
                text = "datentr\xE4" "ger ist voll. Erneut versuchen?";
                break;
            case IDC_STATUS_NOT_EXTRACTED:
                text = "datei konnte nicht entpackt/kopiert werden. Erneut versuchen?";
                break;
            case IDC_STATUS_STILL_RUNNING:
                text = "!Datei konnte nicht kopiert werden (Anwendung noch ge\xF6" "ffnet). "
                       "Erneut versuchen?";
                break;
            default: text = "datei konnte nicht kopiert werden. Erneut versuchen?"; break;
        }
    }
    if (status == kFailureExpandRead) text += " (read)";
    if (status == kFailureExpandWrite) text += " (write)";
    return text;
}

// ---- The review (dialog 135) -------------------------------------------------------------

namespace {
constexpr int kHiddenTextCapacity = static_cast<int>(limits::message);
}

std::string reviewColumnHeader(HWND review, int column) {
    std::string text =
        dialogText(review, column == 0 ? IDC_HEADER_NAME : IDC_HEADER_STATUS, kHiddenTextCapacity);
    if (!text.empty()) return text;
    return column == 0 ? "name" : "status";
}

namespace {

// Room around a header's text inside its column.
constexpr int kHeaderPadding = 16;

HFONT& reviewFont() {
    static HFONT font = nullptr;
    return font;
}

HWND listOf(HWND dialog) { return plat::GetDlgItem(dialog, IDC_FAILURE_LIST); }


void insertColumn(HWND view, int index, const std::string& header) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.iSubItem = index;
    column.pszText = const_cast<char*>(header.c_str());
    plat::SendMessageA(view, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&column));
}

// The larger of the widest entry and the header.
void sizeColumn(HWND view, int index, const std::string& header) {
    plat::SendMessageA(view, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), LVSCW_AUTOSIZE);
    int entries = static_cast<int>(
        plat::SendMessageA(view, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index), 0));
    int headerWidth = static_cast<int>(plat::SendMessageA(
                          view, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(header.c_str()))) +
                      kHeaderPadding;
    plat::SendMessageA(view, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index),
                       std::max(entries, headerWidth));
}

void fillList(HWND dialog) {
    HWND view = listOf(dialog);
    plat::SendMessageA(view, LVM_DELETEALLITEMS, 0, 0);
    const FailureList& l = list();
    int row = 0;
    for (int j = 0; j < l.count; ++j) {
        const FailureEntry& e = l.entries[j];
        if (e.status <= 0) continue;
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = const_cast<char*>(e.target.c_str());
        item.lParam = j;
        int at = static_cast<int>(
            plat::SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        std::string status = statusText(
            e.status, e.target,
            dialogText(dialog, statusTextControl(e.status, e.target), kHiddenTextCapacity));
        LVITEMA sub{};
        sub.iSubItem = 1;
        sub.pszText = const_cast<char*>(status.c_str());
        plat::SendMessageA(view, LVM_SETITEMTEXTA, static_cast<WPARAM>(at),
                           reinterpret_cast<LPARAM>(&sub));
        ++row;
    }
}

void initReview(HWND dialog) {
    if (!installState.windowTitle.empty())
        plat::SetWindowTextA(dialog, installState.windowTitle.c_str());
    HWND view = listOf(dialog);
    plat::SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                       LVS_EX_FULLROWSELECT);
    // Eight points, as the dialog's own font.
    HDC screen = plat::GetDC(dialog);
    int height = -MulDiv(8, screen ? plat::GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
    if (screen) plat::ReleaseDC(dialog, screen);
    reviewFont() = plat::CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
    if (reviewFont())
        plat::SendMessageA(view, WM_SETFONT, reinterpret_cast<WPARAM>(reviewFont()), FALSE);
    std::string name = reviewColumnHeader(dialog, 0);
    std::string status = reviewColumnHeader(dialog, 1);
    insertColumn(view, 0, name);
    insertColumn(view, 1, status);
    fillList(dialog);
    sizeColumn(view, 0, name);
    sizeColumn(view, 1, status);
}

// One retry (or drop) of an entry; true when it is done. Sets `refill` when the entry's
// status changed and its row must show the new text.
bool settleEntry(FailureEntry& e, bool drop, bool& refill) {
    if (drop) return true;
    bool failIfExists = failIfExistsFor(e.overwrite, e.askBeforeOverwrite);
    switch (e.status) {
        case kFailureTargetExists:
            // Agreeing to replace the file is agreeing to replace it after its backups:
            // without them it stays as it is, listed as before.
            if (pathExists(e.target) && !BackupFileKeep(e.target, kBackupGenerations))
                return false;
            if (copyFile(e.source, e.target, false)) return true;
            // The user has agreed to replace the installed file and its backups are kept:
            // a further retry replaces it, where the file's own flags would refuse for ever.
            e.status = kFailureReadOnly;
            e.overwrite = true;
            e.askBeforeOverwrite = false;
            refill = true;
            return false;
        case kFailureReadOnly:
            plat::SetFileAttributesA(e.target.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (copyFile(e.source, e.target, failIfExists)) return true;
            e.status = kFailureNoAccess;
            refill = true;
            return false;
        case kFailureNotMerged:
            // The installed file holds the user's entries: it is merged, never replaced.
            return mergeAgain(e.source, e.target);
        case kFailureExpand:
        case kFailureExpandRead:
        case kFailureExpandWrite: {
            // The same checked expansion as the copy: a foreign or cut file is no success.
            return expandPackageFile(e.source, e.target) == 0;
        }
        default:
            return copyFile(e.source, e.target, failIfExists) != FALSE;
    }
}

void closeReview(HWND dialog) { plat::EndDialog(dialog, 0); }

// Yes (retry the selected rows), Yes all (retry every row), No (drop the selected rows).
void settleRows(HWND dialog, bool all, bool drop) {
    HWND view = listOf(dialog);
    FailureList& l = list();
    bool refill = false;
    int rows = static_cast<int>(plat::SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
    for (int row = rows - 1; row >= 0; --row) {
        bool selected = (plat::SendMessageA(view, LVM_GETITEMSTATE, static_cast<WPARAM>(row),
                                            LVIS_SELECTED) &
                         LVIS_SELECTED) != 0;
        if (!all && !selected) continue;
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (!plat::SendMessageA(view, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) continue;
        int j = static_cast<int>(item.lParam);
        if (j < 0 || j >= l.count) continue;
        FailureEntry& e = l.entries[j];
        if (!settleEntry(e, drop, refill)) continue;
        e.status = kFailureDone;
        plat::SendMessageA(view, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    }
    if (refill) fillList(dialog);
    if (plat::SendMessageA(view, LVM_GETITEMCOUNT, 0, 0) == 0) closeReview(dialog);
}

INT_PTR CALLBACK failureReviewProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            initReview(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK: settleRows(dialog, false, false); return TRUE;
                case IDC_FAILURE_YES_ALL: settleRows(dialog, true, false); return TRUE;
                case IDC_FAILURE_NO: settleRows(dialog, false, true); return TRUE;
                case IDCANCEL: closeReview(dialog); return TRUE;
            }
            break;
        case WM_DESTROY:
            if (reviewFont()) {
                plat::DeleteObject(reviewFont());
                reviewFont() = nullptr;
            }
            break;
    }
    return FALSE;
}

bool anyListed() {
    const FailureList& l = list();
    for (int i = 0; i < l.count; ++i)
        if (l.entries[i].status > 0) return true;
    return false;
}

void logListed() {
    const FailureList& l = list();
    for (int i = 0; i < l.count; ++i)
        if (l.entries[i].status > 0) logUncopied(l.entries[i].source, l.entries[i].target);
}

}  // namespace

int icopyfile_end(HWND owner) {
    FailureList& l = list();
    if (l.count == 0) l.count = -1;
    if (l.count < 0 || !anyListed()) return 0;
    if (installState.silent) {
        logListed();
        return 0;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    plat::InitCommonControlsEx(&controls);
    INT_PTR result = plat::DialogBoxParamA(installState.instance, IDD_FAILURES, owner,
                                           failureReviewProc, 0);
    if (result == -1) {
        // Without the dialog the user would never learn of these files: log them instead.
        logListed();
        return 0;
    }
    return static_cast<int>(result);
}
