#include "transfer/merge.h"

#include "base/filesearch.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/textfile.h"
#include "platform/platform.h"
#include "settings/backup.h"
#include "transfer/mergelines.h"

#include <string>

using mergetext::Lines;

namespace {

// A path the merges work on: a name with at least three characters to replace for the
// working copy, within the path limit.
bool usablePath(std::string_view path) {
    return path.size() >= 4 && path.size() <= static_cast<size_t>(kMaxPath);
}

bool isFile(std::string_view path) {
    std::string name(path);
    DWORD attributes = plat::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool bothFiles(std::string_view source, std::string_view target) {
    return usablePath(source) && usablePath(target) && isFile(source) && isFile(target);
}

bool sameStamp(std::string_view source, std::string_view target, bool& same) {
    PackedStamp a, b;
    if (!fileStamp(source, &a) || !fileStamp(target, &b)) return false;
    same = a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
    return true;
}

// The target's name with its last three characters replaced (PLOTTER.PLT -> PLOTTER.$$$).
std::string siblingName(std::string_view target, const char* ending) {
    return std::string(target.substr(0, target.size() - 3)) + ending;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sameTextIgnoringCase(a, b, static_cast<int>(a.size()));
}

bool endsWithIgnoringCase(std::string_view path, std::string_view ending) {
    return path.size() >= ending.size() &&
           sameTextIgnoringCase(path.substr(path.size() - ending.size()), ending,
                                static_cast<int>(ending.size()));
}

// The file the merged result is written to before it takes the target's place.
std::string scratchName(std::string_view target) { return siblingName(target, "$$$"); }

void setNormal(const std::string& path) {
    plat::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Runs a clean-up step without losing the Windows error of the step that failed before it.
template <typename Step>
void keepingLastError(Step step) {
    DWORD error = plat::GetLastError();
    step();
    plat::SetLastError(error);
}

enum class Read {
    lines,     // read whole
    failed,    // could not be opened or read (locked, gone, a read error)
    notMerged  // too large, or saved as Unicode: not a file a merge can take apart
};

// All lines of a file, split at lone CRs as well. A UTF-16 file (one the user saved as
// Unicode) is not merged: its lines would come back as a mix of two encodings.
Read readLines(std::string_view path, Lines& lines) {
    lines.clear();
    TextReader reader;
    if (!openTextReader(reader, path)) return Read::failed;
    std::string line;
    size_t total = 0;
    while (readTextLine(reader, line, mergetext::kMaxFileBytes)) {
        total += line.size() + 1;
        if (total > mergetext::kMaxFileBytes) return Read::notMerged;
        mergetext::addLineSplitAtCr(line, lines);
    }
    if (reader.failed) return Read::failed;
    bool utf16 = !lines.empty() &&
                 (lines[0].rfind("\xFF\xFE", 0) == 0 || lines[0].rfind("\xFE\xFF", 0) == 0);
    return utf16 ? Read::notMerged : Read::lines;
}

// Keeps the installed file under its backup name and checks that the copy is there, whole,
// before anything of the target is written.
bool keepBackup(std::string_view target) {
    std::string backup = mergeBackupName(target);
    if (backup.empty()) return false;
    setNormal(backup);  // an old backup made read-only would refuse the new copy
    bool copied = backup == backupNameOf(target) ? BackupFile(target) : ftnfco(target, backup) == 0;
    if (!copied) return false;
    uint32_t size = 0, kept = 0;
    return fileInfo(target, nullptr, &size) && isFile(backup) &&
           fileInfo(backup, nullptr, &kept) && kept == size;
}

// Backup and working copy of the target (one file: the installed file as it was), both
// files' attributes set to normal first.
bool makeWorkingCopy(std::string_view source, std::string_view target) {
    std::string from(source), to(target), working = mergeBackupName(target);
    if (working.empty() || sameIgnoringCase(working, to)) return false;
    setNormal(from);
    setNormal(to);
    return keepBackup(target);
}

// Puts the complete scratch file in the target's place. A read-only target is not replaced
// (some file systems would let the move through where a copy or a write is refused).
bool replaceTarget(const std::string& scratch, const std::string& target) {
    DWORD attributes = plat::GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        plat::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return plat::MoveFileExA(scratch.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Writes the lines to the scratch file and, once it is complete, puts it in the target's
// place. On any failure the scratch file is removed and the target is as it was.
bool writeInPlaceOf(std::string_view target, const Lines& lines) {
    std::string to(target), scratch = scratchName(target);
    setNormal(scratch);
    bool complete = false;
    {
        TextWriter writer;
        if (!openTextWriter(writer, scratch)) return false;
        for (const std::string& line : lines)
            if (!writeTextLine(writer, mergetext::asWritten(line))) break;
        complete = closeTextWriter(writer);
    }
    if (complete && replaceTarget(scratch, to)) return true;
    keepingLastError([&] { FTNFDE(scratch); });
    return false;
}

// Puts a copy of the source in the target's place, the same way.
bool copyInPlaceOf(std::string_view source, std::string_view target) {
    std::string to(target), scratch = scratchName(target);
    setNormal(scratch);
    if (ftnfco(source, scratch) == 0) {
        setNormal(scratch);
        if (replaceTarget(scratch, to)) return true;
    }
    keepingLastError([&] { FTNFDE(scratch); });
    return false;
}

}  // namespace

std::string mergeBackupName(std::string_view target) {
    // Both lists of one library would be kept as Lib.bk0, and the second merge of an update
    // would overwrite what the first one kept: the .GRV's copy keeps its whole name.
    if (endsWithIgnoringCase(target, ".GRV")) {
        std::string namesake = std::string(target.substr(0, target.size() - 4)) + ".GRL";
        if (!isFile(namesake)) return backupNameOf(target);
        std::string kept = std::string(target) + ".bk0";
        return kept.size() <= static_cast<size_t>(kMaxPath) ? kept : std::string();
    }
    return backupNameOf(target);
}

MergeResult mergePlotterFile(std::string_view source, std::string_view target) {
    if (!bothFiles(source, target)) return kMergeDone;
    bool same = true;
    if (!sameStamp(source, target, same)) return kMergeNotWritten;
    if (same) return kMergeDone;

    Lines installed, fresh;
    Read read = readLines(target, installed);
    if (read == Read::failed) return kMergeNotWritten;
    if (read == Read::notMerged) return kMergeDone;  // too large or Unicode: left as it is
    if (mergetext::plotterHasUserMark(installed)) return kMergeDone;
    // An empty or unreadable new file is no basis for replacing anything.
    read = readLines(source, fresh);
    if (read == Read::failed) return kMergeNotWritten;
    if (read == Read::notMerged || fresh.empty()) return kMergeDone;

    if (!makeWorkingCopy(source, target)) return kMergeNotWritten;
    mergetext::PlotterMerge merged = mergetext::mergePlotterLines(fresh, installed);
    // Without a section of the user's the new file is taken as it is. Its backup stays even
    // then: the user's own lines inside factory sections are kept nowhere else.
    bool written = merged.userSectionsKept ? writeInPlaceOf(target, merged.lines)
                                           : copyInPlaceOf(source, target);
    return written ? kMergeDone : kMergeNotWritten;
}

int mergeLibraryList(std::string_view source, std::string_view target) {
    if (!bothFiles(source, target)) return kLibraryNotReadable;
    bool same = false;
    if (!sameStamp(source, target, same)) return kLibraryNotReadable;
    if (same) return kLibrarySameStamp;

    Lines installed, fresh, merged;
    mergetext::LibraryStore store;
    if (readLines(target, installed) != Read::lines ||
        !mergetext::collectLibraryStore(installed, store))
        return kLibraryNotReadable;
    if (readLines(source, fresh) != Read::lines || fresh.empty()) return kLibraryNotWritten;
    if (mergetext::mergeLibraryLines(fresh, store, sameIgnoringCase, merged) !=
        mergetext::kLibraryMerged)
        return kLibraryNotWritten;

    if (!makeWorkingCopy(source, target)) return kLibraryNotReadable;
    return writeInPlaceOf(target, merged) ? kLibraryListMerged : kLibraryNotWritten;
}

MergeResult mergeMeasurementSystems(std::string_view source, std::string_view target) {
    if (!bothFiles(source, target)) return kMergeDone;
    Lines installed, fresh;
    Read read = readLines(target, installed);
    if (read == Read::failed) return kMergeNotWritten;
    if (read == Read::notMerged) return kMergeDone;
    // A new file without the four lines every measurement-system file has is not put in
    // place of the installed one.
    read = readLines(source, fresh);
    if (read == Read::failed) return kMergeNotWritten;
    if (read == Read::notMerged || fresh.size() < 4) return kMergeDone;

    if (!mergetext::setUpForOtherDrive(installed))
        return keepBackup(target) && copyInPlaceOf(source, target) ? kMergeDone : kMergeNotWritten;
    Lines merged;
    if (!mergetext::mergeMeasurementLines(fresh, installed, installState.homeName, merged))
        return kMergeDone;
    if (!makeWorkingCopy(source, target)) return kMergeNotWritten;
    return writeInPlaceOf(target, merged) ? kMergeDone : kMergeNotWritten;
}

MergeResult mergeDatacprSettings(std::string_view source, std::string_view target) {
    if (!bothFiles(source, target)) return kMergeDone;
    Lines fresh;
    Read read = readLines(source, fresh);
    if (read == Read::failed) return kMergeNotWritten;
    if (read == Read::notMerged) return kMergeDone;
    std::vector<mergetext::ProfileSetting> settings = mergetext::datacprSettings(fresh);
    if (settings.empty()) return kMergeDone;
    if (!keepBackup(target)) return kMergeNotWritten;

    // The profile functions rewrite the whole file on every write: they work on a copy, which
    // takes the target's place only when every setting went in.
    std::string to(target), scratch = scratchName(target);
    setNormal(scratch);
    bool complete = ftnfco(target, scratch) == 0;
    if (complete) setNormal(scratch);
    for (size_t i = 0; complete && i < settings.size(); ++i)
        complete = plat::WritePrivateProfileStringA(settings[i].section.c_str(),
                                                    settings[i].key.c_str(),
                                                    settings[i].value.c_str(), scratch.c_str());
    if (complete) {
        plat::WritePrivateProfileStringA(nullptr, nullptr, nullptr, scratch.c_str());  // flush
        if (replaceTarget(scratch, to)) return kMergeDone;
    }
    keepingLastError([&] { FTNFDE(scratch); });
    return kMergeNotWritten;
}

bool mergeAgain(std::string_view source, std::string_view target) {
    std::string upper(source);
    KleGro(upper);
    MergeResult result = kMergeNotWritten;
    if (upper.find(".PLT") != std::string::npos)
        result = mergePlotterFile(source, target);
    else if (upper.find("QUILNO_S.KON") != std::string::npos)
        result = mergeMeasurementSystems(source, target);
    else if (upper.find("DATACPR") != std::string::npos)
        result = mergeDatacprSettings(source, target);
    return result == kMergeDone;
}
