// The line logic of the merges that combine a new factory file with the user's installed one
// (plotter definitions, library lists, measurement-system file, cutting-plan settings).
//
// Everything here works on lines already in memory and knows nothing of Windows, so that it
// can be fed any bytes a user's file may hold (see tests/fuzz). Reading the files, backups,
// working copies and writing the result are in transfer/merge.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mergetext {

using Lines = std::vector<std::string>;

// Files larger than this are not taken into memory: the merge leaves them as they are.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

// Adds one line as the line reader gives it (ended at LF or CR LF) to `lines`, split at the
// carriage returns that stand alone, so that a file with CR-only line ends is read line by
// line instead of as one long line. A CR at the very end closes the last piece.
void addLineSplitAtCr(std::string_view line, Lines& lines);

// Without trailing blanks and NULs.
std::string trimmed(std::string_view line);
// The line as the merges write it: trimmed, and at least one character (a blank) long.
std::string asWritten(std::string_view line);

// ---- Plotter definitions (.PLT) ----------------------------------------------------------
//
// A plotter file has a header of lines beginning with "#" that ends with the line beginning
// with "#05", then sections: a line containing "[" starts one (a factory or user plotter),
// and in the installed file a line without "[" containing "{" starts a section the user has
// switched off. The lines up to the next such line belong to the section.

// True when a line begins with "$USER": the user has marked the file as his own.
bool plotterHasUserMark(const Lines& lines);

struct PlotterMerge {
    Lines lines;              // the merged file
    bool userSectionsKept = false;  // a section of the user's was kept (switched off)
};

// Every section of the new file with its own lines, in the new file's order; every section
// of the installed file that the new file lacks (or that the user had switched off) is kept,
// switched off as "{Name}", with all its lines, right after the section that preceded it in
// the installed file (before the first section when none did). The header is the installed
// file's "#" lines, or the new file's header when the installed one has none.
PlotterMerge mergePlotterLines(const Lines& source, const Lines& installed);

// ---- Library lists (.GRL, .GRV) ------------------------------------------------------------
//
// A library list has sections started by a line "#n" (the number in the two characters
// after "#"). Section 1 is the user's own list; sections 2 and 3 are parallel lists (line i
// of section 3 belongs to line i of section 2).

// Case-insensitive equality of two whole texts, as the caller's code page defines it.
using SameIgnoringCase = bool (*)(std::string_view, std::string_view);

// The number of a section header: the two characters after "#", blanks ignored, an optional
// sign, "#" alone giving 0. False when they are not a number.
bool readSectionNumber(std::string_view header, int& number);

// What the installed list contributes to the merge.
struct LibraryStore {
    bool hasSection1 = false;  // the installed file has a "#1" header (its list may be empty)
    Lines list1;               // the lines of section 1
    std::vector<std::pair<std::string, std::string>> pairs;  // lines of sections 2 and 3
};

// Collects the installed file's sections 1 to 3. Sections 0 and -1 are passed over; a header
// above 3 ends the reading. A repeated header continues its list. False when a header's
// number is not a number (the file is not understood and must not be merged).
bool collectLibraryStore(const Lines& installed, LibraryStore& store);

enum LibraryMergeStatus { kLibraryMerged = 0, kLibraryNotMergeable = 2 };

// The new list with the user's section 1 in place of the factory's (when the user has one),
// and the user's section 2/3 pairs that the new section 2 lacks added at the ends of sections
// 2 and 3. kLibraryNotMergeable when a header of the new file is not a number, or when the
// new file has no place for the user's lines (no "#1" for a user's section 1, no "#3" for
// pairs the user added): then nothing may be written.
int mergeLibraryLines(const Lines& source, const LibraryStore& store, SameIgnoringCase same,
                      Lines& merged);

// ---- Measurement-system file (quilno_s.kon) ---------------------------------------------

// True when line 4 begins with "#": the installed file names folders on another drive.
bool setUpForOtherDrive(const Lines& installed);

// The new file with the installed line 4 and, in lines 5 to 11, the installed line's drive
// (the text before its first backslash; "\\server\share" for a network name) followed by
// "\" homeName "\" system name and the folder of that line. A line 5 to 11 that names no
// drive (no backslash, or an incomplete network name) takes the new file's line. Lines 12
// onward come from the new file. False (nothing to write) when the new file has fewer than
// four lines or no system name in line 2.
bool mergeMeasurementLines(const Lines& source, const Lines& installed,
                           std::string_view homeName, Lines& merged);

// ---- Cutting-plan settings (DATACPR) ------------------------------------------------------

struct ProfileSetting {
    std::string section, key, value;
};

// The settings of the new file that go into the installed one: "key=value" lines under a
// "[section]" header, comments (";", "!") and lines outside a section passed over. Keys and
// values lose their surrounding blanks; a setting holding a NUL cannot be handed to the
// profile functions and is passed over.
std::vector<ProfileSetting> datacprSettings(const Lines& source);

}  // namespace mergetext
