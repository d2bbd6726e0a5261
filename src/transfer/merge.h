// Merging a new factory file into the user's installed one on an update, for the files that
// hold both factory content and the user's own entries. The copy engine calls these when it
// may not replace an existing target (its CopyFileA failed with ERROR_FILE_EXISTS); each
// takes the package's file (source) and the installed file (target).
//
// What every merge guarantees, whatever the installed file holds:
// - the installed file is copied to its backup (name.bk0) before anything is written;
// - the merged file is written beside the target and put in its place only when it was
//   written completely, so that a failed write (disk full) leaves the target untouched;
// - a file that cannot be understood or is too large to merge is left as it is.
// A merge that rewrites or replaces the target leaves its backup beside it: the installed
// file as it was. A library list whose namesake of the other kind stands beside it (Lib.GRV
// beside Lib.GRL) is kept as Lib.GRV.bk0, so that the two lists of one library do not share
// Lib.bk0; every other backup is name.bk0 (Lib.bk0, PLOTTER.bk0, quilno_s.bk0).
// Nothing is reported here: a merge that could not write says so by its result, and the
// caller logs and lists the file.
#pragma once

#include <string>
#include <string_view>

// Results of the plotter, measurement-system and cutting-plan merges.
enum MergeResult {
    kMergeDone = 0,        // merged, or nothing to merge (same stamp, marked as the user's,
                           // a file that cannot be understood)
    kMergeNotWritten = 1,  // the merge could not be written, or the installed file not read:
                           // the target is as it was and the new content is missing. The
                           // Windows error of the failed step is left as the last error.
};

// The name under which a merge keeps the installed file (its backup, which is also the
// working copy left beside it); empty when the name would not fit the path limit.
std::string mergeBackupName(std::string_view target);

// Plotter definitions (.PLT). A file marked "$USER" is left alone. Factory plotters come
// from the new file with their own lines; the user's plotters that the new file lacks are
// kept, switched off as "{Name}", with all their lines. When the installed file holds no
// section of the user's, it is replaced by the new file; its backup stays, since the user's
// own lines inside factory sections (a port, a speed, pens) are only there. Nothing is done
// when both files carry the same time stamp.
MergeResult mergePlotterFile(std::string_view source, std::string_view target);

// Results of mergeLibraryList.
enum LibraryMergeResult {
    kLibrarySameStamp = -1,    // both files carry the same time stamp: nothing done
    kLibraryListMerged = 0,
    kLibraryNotReadable = 1,   // a file is missing, or the installed list cannot be copied or read
    kLibraryNotWritten = 2,    // the target cannot be rewritten, or the new list read or merged
};

// Library lists (.GRL, .GRV): the user's section 1 replaces the factory one; the user's
// section-2/3 entries that the new list lacks are added. Above 0 the target is as it was,
// and the engine stores the new list beside it.
int mergeLibraryList(std::string_view source, std::string_view target);

// The measurement-system file (quilno_s.kon). An installed file that is not set up for
// another drive (line 4 without "#") is replaced by the new one (after a backup); otherwise
// the new file is taken with the installed drive kept in its folder lines 5 to 11, named with
// installState.homeName and the new system name.
MergeResult mergeMeasurementSystems(std::string_view source, std::string_view target);

// Cutting-plan settings (DATACPR): every setting of the new file is written into the
// installed one; settings and sections only the installed file has stay as they are.
MergeResult mergeDatacprSettings(std::string_view source, std::string_view target);

// The merge of a plotter, measurement-system or cutting-plan file whose first merge could
// not be written, tried again by the kind its source path names (the failure review). True
// when it was written this time.
bool mergeAgain(std::string_view source, std::string_view target);
