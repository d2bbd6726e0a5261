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

// The target's name with its last three characters replaced (PLOTTER.PLT -> PLOTTER.bk0).
std::string siblingName(std::string_view target, const char* ending) {
    return std::string(target.substr(0, target.size() - 3)) + ending;
}

// The working copy that a merge leaves beside the target, and the file the merged result is
// written to before it takes the target's place.
std::string workingCopyName(std::string_view target) { return siblingName(target, "bk0"); }
std::string scratchName(std::string_view target) { return siblingName(target, "$$$"); }

void setNormal(const std::string& path) {
    plat::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// All lines of a file, split at lone CRs as well. False when the file cannot be opened, a
// read fails, or it is too large to merge. A UTF-16 file (one the user saved as Unicode) is
// not merged either: its lines would come back as a mix of two encodings.
bool readLines(std::string_view path, Lines& lines) {
    lines.clear();
    TextReader reader;
    if (!openTextReader(reader, path)) return false;
    std::string line;
    size_t total = 0;
    while (readTextLine(reader, line, mergetext::kMaxFileBytes)) {
        total += line.size() + 1;
        if (total > mergetext::kMaxFileBytes) return false;
        mergetext::addLineSplitAtCr(line, lines);
    }
    if (reader.failed) return false;
    bool utf16 = !lines.empty() &&
                 (lines[0].rfind("\xFF\xFE", 0) == 0 || lines[0].rfind("\xFE\xFF", 0) == 0);
    return !utf16;
}

// Keeps the one backup generation and checks that it is there, whole, before anything of
// the target is written.
bool keepBackup(std::string_view target) {
    std::string backup = backupNameOf(target);
    if (backup.empty()) return false;
    setNormal(backup);  // an old backup made read-only would refuse the new copy
    BackupFile(target);
    uint32_t size = 0, copied = 0;
    return fileInfo(target, nullptr, &size) && isFile(backup) &&
           fileInfo(backup, nullptr, &copied) && copied == size;
}

// Backup and working copy of the target, both files' attributes set to normal first.
bool makeWorkingCopy(std::string_view source, std::string_view target) {
    std::string from(source), to(target), working = workingCopyName(target);
    if (sameTextIgnoringCase(working, to, static_cast<int>(to.size()))) return false;
    setNormal(from);
    setNormal(to);
    if (!keepBackup(target)) return false;
    setNormal(working);
    return ftnfco(target, working) == 0;
}

// Puts the complete scratch file in the target's place. A read-only target is not replaced
// (some file systems would let the move through where a copy or a write is refused).
bool replaceTarget(const std::string& scratch, const std::string& target) {
    DWORD attributes = plat::GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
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
    FTNFDE(scratch);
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
    FTNFDE(scratch);
    return false;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sameTextIgnoringCase(a, b, static_cast<int>(a.size()));
}

}  // namespace

void mergePlotterFile(std::string_view source, std::string_view target) {
    if (!bothFiles(source, target)) return;
    bool same = true;
    if (!sameStamp(source, target, same) || same) return;

    Lines installed, fresh;
    if (!readLines(target, installed)) return;  // unreadable or too large: left as it is
    if (mergetext::plotterHasUserMark(installed)) return;
    // An empty or unreadable new file is no basis for replacing anything.
    if (!readLines(source, fresh) || fresh.empty()) return;

    if (!makeWorkingCopy(source, target)) return;
    mergetext::PlotterMerge merged = mergetext::mergePlotterLines(fresh, installed);
    if (merged.userSectionsKept) {
        writeInPlaceOf(target, merged.lines);
        return;
    }
    // Nothing of the user's: the new file as it is; the working copy is no longer needed.
    if (copyInPlaceOf(source, target)) FTNFDE(workingCopyName(target));
}

int mergeLibraryList(std::string_view source, std::string_view target) {
    if (!bothFiles(source, target)) return kLibraryNotReadable;
    bool same = false;
    if (!sameStamp(source, target, same)) return kLibraryNotReadable;
    if (same) return kLibrarySameStamp;

    Lines installed, fresh, merged;
    mergetext::LibraryStore store;
    if (!readLines(target, installed) || !mergetext::collectLibraryStore(installed, store))
        return kLibraryNotReadable;
    if (!readLines(source, fresh) || fresh.empty()) return kLibraryNotWritten;
    if (mergetext::mergeLibraryLines(fresh, store, sameIgnoringCase, merged) !=
        mergetext::kLibraryMerged)
        return kLibraryNotWritten;

    if (!makeWorkingCopy(source, target)) return kLibraryNotReadable;
    return writeInPlaceOf(target, merged) ? kLibraryListMerged : kLibraryNotWritten;
}

void mergeMeasurementSystems(std::string_view source, std::string_view target) {
    if (!bothFiles(source, target)) return;
    Lines installed, fresh;
    if (!readLines(target, installed)) return;
    // A new file without the four lines every measurement-system file has is not put in
    // place of the installed one.
    if (!readLines(source, fresh) || fresh.size() < 4) return;

    if (!mergetext::setUpForOtherDrive(installed)) {
        if (keepBackup(target)) copyInPlaceOf(source, target);
        return;
    }
    Lines merged;
    if (!mergetext::mergeMeasurementLines(fresh, installed, installState.homeName, merged)) return;
    if (!makeWorkingCopy(source, target)) return;
    writeInPlaceOf(target, merged);
}

void mergeDatacprSettings(std::string_view source, std::string_view target) {
    if (!bothFiles(source, target)) return;
    Lines fresh;
    if (!readLines(source, fresh)) return;
    std::vector<mergetext::ProfileSetting> settings = mergetext::datacprSettings(fresh);
    if (settings.empty()) return;
    if (!keepBackup(target)) return;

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
        if (replaceTarget(scratch, to)) return;
    }
    FTNFDE(scratch);
}
