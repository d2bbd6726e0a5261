#include "base/filesearch.h"

#include "base/primitives.h"
#include "base/settingsnames.h"
#include "platform/platform.h"

PackedStamp lastFileSizeStamp;

namespace {

using Search = FolderSearch;

Search listing4;     // ftnfns4
Search listingNs;    // FTNFNS
Search infoSearch;   // fileInfo / fileStamp / fileSize, kept apart so that they never end
                     // a listing that a caller is walking through

void closeSearch(Search& s) {
    if (s.open) plat::FindClose(s.handle);
    s.open = false;
    s.handle = INVALID_HANDLE_VALUE;
}

constexpr size_t kLongestPattern = 259;

int findFirst(Search& s, std::string_view path) {
    closeSearch(s);
    // Cutting a longer path could find a different, shorter entry.
    if (path.size() > kLongestPattern) return kDriveNotReady;
    std::string pattern(path);
    if (driveReady(pattern) == 0) return kDriveNotReady;
    s.handle = plat::FindFirstFileA(pattern.c_str(), &s.data);
    if (s.handle != INVALID_HANDLE_VALUE) {
        s.open = true;
        return kFound;
    }
    DWORD error = plat::GetLastError();
    if (error == ERROR_NO_MORE_FILES) {
        // Some volumes answer the long name this way but find the entry under its short
        // name. A pattern has no short name: then the first answer stands (an empty folder
        // on some network shares), not the error of the short-name look-up.
        char shortName[MAX_PATH + 1] = {};
        DWORD n = plat::GetShortPathNameA(pattern.c_str(), shortName, sizeof shortName);
        if (n > 0 && n < sizeof shortName) {
            s.handle = plat::FindFirstFileA(shortName, &s.data);
            if (s.handle != INVALID_HANDLE_VALUE) {
                s.open = true;
                return kFound;
            }
            error = plat::GetLastError();
        }
    }
    return error == ERROR_NO_MORE_FILES ? kNoMoreEntries : kDriveNotReady;
}

Stamp stampOf(const WIN32_FIND_DATAA& data) {
    const FILETIME& created = data.ftCreationTime;
    bool useCreation = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                       (created.dwLowDateTime != 0 || created.dwHighDateTime != 0);
    FILETIME local;
    SYSTEMTIME t;
    Stamp stamp;
    if (plat::FileTimeToLocalFileTime(useCreation ? &created : &data.ftLastWriteTime, &local) &&
        plat::FileTimeToSystemTime(&local, &t)) {
        stamp.year = t.wYear;
        stamp.month = t.wMonth;
        stamp.day = t.wDay;
        stamp.hour = t.wHour;
        stamp.minute = t.wMinute;
        stamp.second = t.wSecond;
    }
    return stamp;
}

PackedStamp packed(const Stamp& s) {
    PackedStamp p;
    p.year = static_cast<uint8_t>((s.year - 1980) & 0xFF);
    p.month = static_cast<uint8_t>(s.month);
    p.day = static_cast<uint8_t>(s.day);
    p.hour = static_cast<uint8_t>(s.hour);
    p.minute = static_cast<uint8_t>(s.minute);
    p.second = static_cast<uint8_t>(s.second);
    return p;
}

// The 12-character display name: an 8-character name field followed by the extension.
std::string displayNameOf(const std::string& name) {
    std::string display(12, ' ');
    if (name.empty() || name.size() > 12) return display;
    std::string upper = name;
    KleGro(upper);
    display.replace(0, upper.size(), upper);
    int dot = nsuche(upper, ".");
    if (dot >= 1 && dot <= 8 && name != "." && name != "..") {
        std::string extension = display.substr(static_cast<size_t>(dot) - 1, 4);
        display.replace(8, 4, extension);
        for (int i = dot; i <= 8; ++i) display[static_cast<size_t>(i) - 1] = ' ';
    }
    return display;
}

bool isEightDotThree(const std::string& name) {
    if (name.size() > 12 || name.find(' ') != std::string::npos) return false;
    size_t dot = name.find('.');
    if (dot == std::string::npos) return name.size() <= 8;
    if (dot + 1 > 9) return false;
    return name.size() - dot - 1 <= 3;
}

bool showAlias() {
    static bool looked = false;
    static int value = 0;
    if (!looked) {
        looked = true;
        lookupOption(settings::kOptionsSection, settings::kShowAlias, &value);
    }
    return value != 0;
}

std::string nameOf(const WIN32_FIND_DATAA& data) {
    std::string longName(data.cFileName);
    std::string alias(data.cAlternateFileName);
    if (alias.empty()) return longName;
    if (showAlias() || !isEightDotThree(longName)) return alias;
    return longName;
}

// Moves to the next entry; on failure closes the search and gives the status of the end.
// Only FTNFNS tells an invalid handle apart.
int findNext(Search& s, bool tellInvalidHandle) {
    if (plat::FindNextFileA(s.handle, &s.data)) return kFound;
    DWORD error = plat::GetLastError();
    closeSearch(s);
    if (error == ERROR_NO_MORE_FILES) return kNoMoreEntries;
    return tellInvalidHandle && error == ERROR_INVALID_HANDLE ? kInvalidHandle : kSearchFailed;
}

// One step of a listing: first, next or close. kFound when the search stands on an entry.
int searchStep(Search& s, int op, std::string_view path, bool tellInvalidHandle) {
    switch (op) {
        case kFindFirst:
            return findFirst(s, path);
        case kFindNext:
            return findNext(s, tellInvalidHandle);
        case kFindClose:
            closeSearch(s);
            return kFound;
        default:
            return kSearchFailed;
    }
}

// FTNFNS on a given search slot.
int listFiltered(Search& s, int op, std::string& name, DWORD filter, EntryInfo* info) {
    int status = searchStep(s, op, name, true);
    if (status != kFound || op == kFindClose) return status;
    if (op == kFindFirst) s.filter = filter;
    while (s.filter != 0 && (s.data.dwFileAttributes & s.filter) == 0) {
        status = findNext(s, false);
        if (status != kFound) return status;
    }
    name = nameOf(s.data);
    if (info) {
        info->size = s.data.nFileSizeLow;
        info->stamp = stampOf(s.data);
    }
    return kFound;
}

}  // namespace

FolderSearch::~FolderSearch() { closeSearch(*this); }

UINT driveReady(std::string_view path) {
    std::string root(path.substr(0, 3));
    UINT type = plat::GetDriveTypeA(root.c_str());
    switch (type) {
        case DRIVE_REMOTE:
        case DRIVE_CDROM: {
            DWORD a, b, c, d;
            return plat::GetDiskFreeSpaceA(root.c_str(), &a, &b, &c, &d) ? type : 0;
        }
        case DRIVE_REMOVABLE:
        case DRIVE_FIXED:
            return plat::GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr,
                                               nullptr, 0)
                       ? type
                       : 0;
        case DRIVE_NO_ROOT_DIR:
            // "Q:\" on a machine without drive Q: - a drive that cannot be ready. Other texts
            // (network names, relative paths) are no drive root at all and are left to the
            // search itself.
            if (root.size() >= 2 && root[1] == ':') return 0;
            return type;
        default:
            return type;
    }
}

int ftnfns4(int op, std::string_view path, ListedEntry* entry) {
    return ftnfns4(listing4, op, path, entry);
}

int ftnfns4(FolderSearch& s, int op, std::string_view path, ListedEntry* entry) {
    int status = searchStep(s, op, path, false);
    if (status != kFound || op == kFindClose) return status;
    if (entry) {
        entry->attributes = s.data.dwFileAttributes;
        entry->size = s.data.nFileSizeLow;
        entry->stamp = stampOf(s.data);
        entry->name = s.data.cFileName;
        entry->displayName = displayNameOf(entry->name);
    }
    return kFound;
}

int FTNFNS(int op, std::string& name, DWORD filter, EntryInfo* info) {
    return listFiltered(listingNs, op, name, filter, info);
}

bool fileInfo(std::string_view path, PackedStamp* stamp, uint32_t* size) {
    std::string name(path);
    EntryInfo info;
    int status = listFiltered(infoSearch, kFindFirst, name, 0, &info);
    std::string unused;
    listFiltered(infoSearch, kFindClose, unused, 0, nullptr);
    if (status != kFound) return false;
    if (stamp) *stamp = packed(info.stamp);
    if (size) *size = info.size;
    return true;
}

bool fileStamp(std::string_view path, PackedStamp* stamp) { return fileInfo(path, stamp, nullptr); }

int64_t fileSize(std::string_view path) {
    uint32_t size = 0;
    PackedStamp stamp;
    if (!fileInfo(path, &stamp, &size)) return -1;
    lastFileSizeStamp = stamp;
    return size;
}

int nsuche_4(std::string_view text, std::string_view pattern, bool fromBack, int caseMode) {
    if (text.empty() || pattern.empty() || pattern.size() > text.size()) return 0;
    std::string t(text), p(pattern);
    if (caseMode != 0) {
        GroKleGro(t, caseMode < 0);
        GroKleGro(p, caseMode < 0);
    }
    return fromBack ? nsuche_H(t, p) : nsuche(t, p);
}
