/*
 * Recognises untouched shipped versions of system data files by their last-write stamps and, when
 * it finds one, switches the file's copy flags to replacing after backups. A stamp table lists
 * every shipped version, grouped by file, and a name table maps each upper-case file name to its
 * inclusive index range in that table. factoryStampsOf looks a name up, and isFactoryVersion tests
 * a stamp against each entry of the range with compareStamps. systemDataCheck reads the stamps and
 * sizes of both files and then applies three rules in order: the settings-size rule, the
 * target-not-older rule and the factory-version rule.
 */
#include "transfer/systemdata.h"

#include "base/primitives.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Packs calendar fields into the table's stamp layout. The year is kept as its offset from 1980,
// cut to 8 bits, so an offset of 256 or more wraps; every other field is stored as given.
constexpr PackedStamp at(int year, int month, int day, int hour, int minute, int second) {
    return {static_cast<uint8_t>((year - 1980) & 0xFF), static_cast<uint8_t>(month),
            static_cast<uint8_t>(day),  static_cast<uint8_t>(hour),
            static_cast<uint8_t>(minute), static_cast<uint8_t>(second)};
}

// Local last-write times of every version we shipped, grouped by file.
constexpr PackedStamp kStamps[] = {
    // SYMBOLE.SYS (0-9)
    at(2017, 2, 21, 16, 14, 30), at(2012, 9, 19, 17, 7, 43), at(2011, 11, 2, 11, 44, 33),
    at(2006, 9, 5, 10, 24, 37), at(1999, 5, 14, 16, 4, 2), at(2017, 5, 27, 12, 16, 50),
    at(2012, 9, 25, 9, 48, 3), at(2012, 6, 25, 13, 55, 29), at(2007, 10, 12, 11, 29, 40),
    at(2001, 5, 2, 11, 9, 20),
    // INTERFAC.SYS (10-11)
    at(2000, 2, 10, 10, 44, 52), at(2009, 10, 26, 10, 41, 38),
    // MASSCODE.DAT (12-15)
    at(2015, 3, 13, 16, 16, 54), at(2008, 4, 29, 10, 11, 21), at(2000, 1, 17, 23, 31, 18),
    at(1998, 9, 12, 14, 59, 56),
    // AAMA.SYS (16-19)
    at(2010, 2, 19, 10, 50, 56), at(2007, 12, 12, 12, 30, 53), at(2005, 3, 1, 10, 27, 44),
    at(2004, 12, 13, 12, 53, 46),
    // MATERIAL.DAT (20-23)
    at(1997, 11, 26, 10, 29, 34), at(2007, 12, 7, 11, 15, 27), at(2007, 12, 7, 11, 15, 0),
    at(1999, 6, 16, 13, 56, 58),
    // ASTM.SYS (24-27)
    at(2010, 2, 19, 10, 48, 15), at(2008, 1, 9, 17, 59, 56), at(2006, 7, 27, 12, 10, 22),
    at(2005, 9, 9, 14, 46, 6),
    // AAMA_PAD.SYS (28-30)
    at(2010, 2, 19, 11, 2, 41), at(2006, 7, 27, 12, 7, 44), at(2004, 12, 13, 13, 3, 24),
    // ASTM_GRADEDNEST.SYS (31-32)
    at(2006, 7, 27, 12, 11, 16), at(2005, 9, 9, 13, 3, 34),
    // ASTM_GERBER.SYS (33-34)
    at(2009, 9, 11, 13, 42, 14), at(2010, 2, 19, 10, 44, 20),
    // AAMA_NORUL.SYS (35-36)
    at(2006, 7, 27, 12, 6, 26), at(2010, 2, 19, 11, 3, 59),
    // AAMA_INCHES.SYS (37-38)
    at(2006, 7, 27, 12, 1, 28), at(2010, 2, 19, 10, 54, 8),
    // AAMA_ASSYST.SYS (39-42)
    at(2009, 6, 9, 16, 33, 29), at(2006, 7, 27, 11, 55, 14), at(2005, 9, 7, 16, 34, 36),
    at(2005, 1, 26, 11, 12, 40),
    // AAMA_ASSYST(2009).SYS (43-46)
    at(2013, 4, 11, 14, 40, 46), at(2010, 2, 19, 9, 11, 22), at(2010, 1, 19, 10, 13, 19),
    at(2009, 9, 18, 15, 18, 32),
    // AAMA_BROWZWEAR.SYS (47-48)
    at(2009, 6, 30, 11, 40, 29), at(2010, 2, 19, 10, 50, 56),
    // AAMA_GERBER.SYS (49-53)
    at(2010, 2, 19, 10, 10, 43), at(2006, 7, 27, 14, 22, 56), at(2009, 9, 11, 14, 2, 11),
    at(2008, 1, 15, 14, 23, 51), at(2005, 9, 7, 16, 36, 22),
    // AAMA_GERBER(2009).SYS (54-55)
    at(2010, 2, 19, 10, 43, 30), at(2009, 9, 18, 15, 18, 32),
    // AAMA_INVESTRONICA.SYS (56-61)
    at(2008, 1, 16, 11, 22, 8), at(2006, 7, 27, 12, 3, 2), at(2005, 9, 7, 16, 37, 56),
    at(2004, 12, 13, 12, 45, 54), at(2002, 9, 19, 10, 30, 20), at(2010, 2, 19, 10, 55, 47),
    // AAMA_INVESTRONICA(NORUL).SYS (62-63)
    at(2012, 2, 9, 11, 10, 38), at(2006, 7, 27, 12, 2, 4),
    // AAMA_LECTRA.SYS (64-69)
    at(2008, 1, 16, 11, 18, 44), at(2006, 12, 12, 17, 57, 44), at(2005, 9, 7, 16, 39, 12),
    at(2004, 12, 13, 12, 50, 4), at(2001, 4, 11, 15, 28, 36), at(2011, 11, 16, 15, 24, 33),
    // AAMA_LECTRA(NORUL).SYS (70-71)
    at(2011, 11, 16, 15, 24, 20), at(2007, 11, 27, 16, 19, 5),
    // AAMA_LECTRA(MODARIS4).SYS (72-74)
    at(2011, 11, 16, 15, 23, 41), at(2008, 1, 16, 11, 20, 52), at(2006, 12, 12, 17, 57, 30),
    // AAMA_LECTRA(MODARIS5).SYS (75) and AAMA_NISSYO.SYS (75-76) were shipped together
    at(2011, 11, 16, 15, 24, 10), at(2009, 6, 9, 16, 40, 24),
};
// Fails the build when the table no longer has 77 entries. The index ranges in kNames are not
// checked, so any change to the table means shifting them by hand.
static_assert(sizeof kStamps / sizeof kStamps[0] == 77);

// One file's slice of kStamps. first and last are both inclusive, so a file with a single version
// has first == last.
struct NamedRange {
    const char* name;
    int first;
    int last;
};

// Names are compared exactly with an upper-case name, so each entry must be written in upper case.
// Ranges may overlap, as index 75 belongs to two names. Lookup is linear and the first equal name
// wins.
constexpr NamedRange kNames[] = {
    {"SYMBOLE.SYS", 0, 9},
    {"INTERFAC.SYS", 10, 11},
    {"MASSCODE.DAT", 12, 15},
    {"AAMA.SYS", 16, 19},
    {"MATERIAL.DAT", 20, 23},
    {"ASTM.SYS", 24, 27},
    {"AAMA_PAD.SYS", 28, 30},
    {"ASTM_GRADEDNEST.SYS", 31, 32},
    {"ASTM_GERBER.SYS", 33, 34},
    {"AAMA_NORUL.SYS", 35, 36},
    {"AAMA_INCHES.SYS", 37, 38},
    {"AAMA_ASSYST.SYS", 39, 42},
    {"AAMA_ASSYST(2009).SYS", 43, 46},
    {"AAMA_BROWZWEAR.SYS", 47, 48},
    {"AAMA_GERBER.SYS", 49, 53},
    {"AAMA_GERBER(2009).SYS", 54, 55},
    {"AAMA_INVESTRONICA.SYS", 56, 61},
    {"AAMA_INVESTRONICA(NORUL).SYS", 62, 63},
    {"AAMA_LECTRA.SYS", 64, 69},
    {"AAMA_LECTRA(NORUL).SYS", 70, 71},
    {"AAMA_LECTRA(MODARIS4).SYS", 72, 74},
    {"AAMA_LECTRA(MODARIS5).SYS", 75, 75},
    {"AAMA_NISSYO.SYS", 75, 76},
};

// A cutting-plan settings file whose size differs by more than this comes from another
// generation of the application and is always replaced (after backups).
constexpr int64_t kSettingsGenerationGap = 10240;

// Both tolerances are in seconds and only compareStamps uses them: kSameSeconds for two readings
// of the same time, kDaylightShift for a one-hour offset.
constexpr int kSameSeconds = 2;
constexpr int kDaylightShift = 3600;

// Seconds since midnight, 0 to 86399 for valid fields; for example 10:44:52 gives 36000 + 2640 +
// 52 = 38692.
int secondsOfDay(const PackedStamp& s) { return s.hour * 3600 + s.minute * 60 + s.second; }

// Takes the part of the path that starts at the position pro_DIA_GetSPo reports, after the path
// has been cut by beforeNul, and applies KleGro to it so it can be compared with the upper-case
// names above.
std::string upperFileName(std::string_view path) {
    std::string_view whole = beforeNul(path);
    int slash = pro_DIA_GetSPo(whole, -1);
    std::string name(whole.substr(static_cast<size_t>(slash)));
    KleGro(name);
    return name;
}

// Lets the regular copy replace the target without asking, after backing it up; every other flag
// stays as it was.
void replaceWithBackups(CopyFlags& flags) {
    flags.overwrite = true;
    flags.askBeforeOverwrite = false;
    flags.backupFirst = true;
}

}  // namespace

// The time tolerance is reached only when the dates are equal, so two stamps on either side of
// midnight never count as equal, however close they are.
int compareStamps(const PackedStamp& a, const PackedStamp& b) {
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    if (a.month != b.month) return a.month < b.month ? -1 : 1;
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    // Example: 38692 against 42295 differ by 3603, and 3603 - 3600 = 3 exceeds 2, so a is earlier
    // and the result is -1. Against 42293 the gap is 3601, within the daylight tolerance, so the
    // stamps count as equal.
    int sa = secondsOfDay(a), sb = secondsOfDay(b);
    int difference = std::abs(sa - sb);
    if (difference <= kSameSeconds) return 0;
    if (std::abs(difference - kDaylightShift) <= kSameSeconds) return 0;
    return sa < sb ? -1 : 1;
}

// Returns the default range, with first at -1, when no name matches. The caller must pass the name
// already in upper case, as isFactoryVersion does after KleGro.
FactoryStampRange factoryStampsOf(std::string_view upperName) {
    for (const NamedRange& n : kNames)
        if (upperName == n.name) return {n.first, n.last};
    return {};
}

// There is no bounds check: index must lie in 0..factoryStampCount()-1, as every range from
// factoryStampsOf does.
const PackedStamp& factoryStamp(int index) { return kStamps[index]; }

int factoryStampCount() { return static_cast<int>(sizeof kStamps / sizeof kStamps[0]); }

// Tests each stamp of the name's range in turn, so a stamp within the tolerances of any shipped
// version counts as a factory version.
bool isFactoryVersion(std::string_view fileName, const PackedStamp& stamp) {
    std::string upper(fileName);
    KleGro(upper);
    FactoryStampRange range = factoryStampsOf(upper);
    if (range.first < 0) return false;
    for (int i = range.first; i <= range.last; ++i)
        if (compareStamps(stamp, kStamps[i]) == 0) return true;
    return false;
}

void systemDataCheck(std::string_view source, std::string_view target, CopyFlags& flags) {
    PackedStamp sourceStamp, targetStamp;
    uint32_t sourceSize = 0, targetSize = 0;
    // If either file cannot be looked up, the function returns with the flags untouched, and the
    // copy keeps its askBeforeOverwrite handling.
    if (!fileInfo(beforeNul(source), &sourceStamp, &sourceSize)) return;
    if (!fileInfo(beforeNul(target), &targetStamp, &targetSize)) return;

    std::string name = upperFileName(target);
    if (name.empty()) return;

    // The settings-size rule comes first and ignores the stamps. The sizes are widened to 64 bits
    // before subtracting, because an unsigned difference would wrap when the target is the smaller
    // file. For example, 30000 against 50000 gives a gap of 20000, which is above 10240, so the
    // file is replaced.
    if (name == "DEFAULTCPR.INI" &&
        std::abs(static_cast<int64_t>(targetSize) - static_cast<int64_t>(sourceSize)) >
            kSettingsGenerationGap) {
        replaceWithBackups(flags);
        return;
    }
    // An installed file that is as new as the package's, or newer, is never replaced.
    if (compareStamps(sourceStamp, targetStamp) != 1) return;
    // This is reached only when the package's file is strictly later. The target's own stamp must
    // match a shipped version, so a target whose stamp matches none of them keeps its flags.
    if (isFactoryVersion(name, targetStamp)) replaceWithBackups(flags);
}
