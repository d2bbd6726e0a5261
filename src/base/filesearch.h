// Directory listing and file information on top of the Windows find-file services.
//
// Each listing operation (ftnfns4, FTNFNS) keeps one open search of its own: a caller lists
// one folder at a time per operation and closes the search (or starts a new one) before
// listing another. Operations that call each other while they list (the tree operations)
// hold a FolderSearch of their own instead, so that none of them ends a search that another
// one, or a caller of ftnfns4 / FTNFNS, is still walking.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// Local time of a directory entry; all fields 0 when the conversion failed.
struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Six bytes as compared between files: (year - 1980) mod 256, month, day, hour, minute, second.
struct PackedStamp {
    uint8_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

enum SearchOp { kFindFirst = 1, kFindNext = 2, kFindClose = 3 };

// Status codes of the listings.
enum SearchStatus {
    kFound = 0,
    kNoMoreEntries = 1,
    kDriveNotReady = 2,  // or the first search failed
    kSearchFailed = 3,   // other failure, or an unknown operation
    kInvalidHandle = 4,  // FTNFNS only
};

struct ListedEntry {
    DWORD attributes = 0;
    uint32_t size = 0;
    Stamp stamp;
    std::string name;         // long name
    std::string displayName;  // 12 characters: 8-character name field and extension
};

struct EntryInfo {
    uint32_t size = 0;
    Stamp stamp;
};

// One open search (its fields belong to the listing code). It closes itself when it goes out
// of scope.
struct FolderSearch {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool open = false;
    WIN32_FIND_DATAA data{};
    DWORD filter = 0;  // FTNFNS: the attribute filter given at find-first

    FolderSearch() = default;
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;
    ~FolderSearch();
};

// Drive type of the first three characters of the path ("X:\"), or 0 when the drive is not
// ready.
UINT driveReady(std::string_view path);

// Lists with long names. op: kFindFirst (path with pattern of at most 259 characters; a
// longer one is refused with kDriveNotReady), kFindNext, kFindClose. On kFound `entry` is
// filled.
int ftnfns4(int op, std::string_view path, ListedEntry* entry);
// The same on a search of the caller's own.
int ftnfns4(FolderSearch& search, int op, std::string_view path, ListedEntry* entry);

// Lists with an attribute filter (given with kFindFirst; 0 keeps every entry). `name` holds
// the path pattern on kFindFirst and receives the entry's name (its short alias when the
// long name is not of 8.3 form and Windows has one).
int FTNFNS(int op, std::string& name, DWORD filter, EntryInfo* info);

// Single-path information: a first-and-close search.
bool fileInfo(std::string_view path, PackedStamp* stamp, uint32_t* size);
bool fileStamp(std::string_view path, PackedStamp* stamp);
// Size of the file, -1 when not found. The packed stamp of the last call is kept in
// lastFileSizeStamp.
int64_t fileSize(std::string_view path);
extern PackedStamp lastFileSizeStamp;

// Pattern search: 1-based position or 0. caseMode 0 compares exactly, a negative mode
// compares lower-cased copies, a positive mode upper-cased copies.
int nsuche_4(std::string_view text, std::string_view pattern, bool fromBack, int caseMode);
