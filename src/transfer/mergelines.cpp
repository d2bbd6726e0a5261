/*
 * Pure line-level merging, with no file access: callers read both files into Lines, call one of
 * these and write the returned lines themselves. The CR splitter and asWritten shape every line on
 * the way in and out. The plotter merge lays out both files as header, lead-in and sections, and
 * keeps installed sections the new file lacks. The library merge first collects the installed list
 * into a LibraryStore, then walks the new list and weaves the stored lines in at its section
 * headers. The measurement-system merge rebuilds lines by number, and the DATACPR reader only
 * extracts settings for the profile functions.
 */
#include "transfer/mergelines.h"

#include <algorithm>

namespace mergetext {

namespace {

bool beginsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view line, char c) { return line.find(c) != std::string_view::npos; }

// Spaces and tabs go from both ends, but NULs only from the end.
std::string_view withoutBlanks(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\0')) --e;
    return text.substr(b, e - b);
}

}  // namespace

// Example: "a\rb" gives "a" and "b"; "a\r" gives only "a"; an empty line still adds one empty
// entry (start == 0), while "\r" adds just one empty entry.
void addLineSplitAtCr(std::string_view line, Lines& lines) {
    size_t start = 0;
    for (;;) {
        size_t cr = line.find('\r', start);
        if (cr == std::string_view::npos) {
            // The piece after the last CR; nothing when the line ended with that CR.
            if (start < line.size() || start == 0) lines.emplace_back(line.substr(start));
            return;
        }
        lines.emplace_back(line.substr(start, cr - start));
        start = cr + 1;
    }
}

// Only trailing spaces and NULs go; tabs and leading blanks stay, so header comparisons below are
// sensitive to them.
std::string trimmed(std::string_view line) {
    size_t n = line.size();
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\0')) --n;
    return std::string(line.substr(0, n));
}

// A line that trims to nothing is written as one space, so the result never holds an empty line.
std::string asWritten(std::string_view line) {
    std::string out = trimmed(line);
    if (out.empty()) out.push_back(' ');
    return out;
}

// ---- Plotter definitions -----------------------------------------------------------------

namespace {

bool sourceSectionStart(std::string_view line) { return contains(line, '['); }
// "{" also starts a section here: the installed file may hold sections switched off by an earlier
// merge, and they must stay whole sections.
bool installedSectionStart(std::string_view line) {
    return contains(line, '[') || contains(line, '{');
}

struct PlotterLayout {
    size_t headerEnd = 0;    // lines [0, headerEnd) are the header
    // Set when any "#" line came before the first section, whether or not it was "#05".
    bool headerHasHash = false;
    size_t firstSection = 0;  // lines [headerEnd, firstSection) lead to the first section
    std::vector<size_t> sections;  // index of each section's first line
};

// The header runs up to and including the line beginning with "#05". A file without such a
// line before its first section has as header the lines up to its last "#" line there; the
// "#" lines inside sections never count as header.
PlotterLayout layoutOf(const Lines& lines, bool (*sectionStart)(std::string_view)) {
    PlotterLayout layout;
    size_t n = lines.size();
    size_t i = 0;
    bool found05 = false;
    for (; i < n; ++i) {
        const std::string& line = lines[i];
        if (beginsWith(line, "#")) {
            layout.headerHasHash = true;
            layout.headerEnd = i + 1;
            if (beginsWith(line, "#05")) {
                found05 = true;
                // Step past "#05" so the lead-in scan starts on the line after it.
                ++i;
                break;
            }
            continue;
        }
        if (sectionStart(line)) break;
    }
    if (found05) {
        while (i < n && !sectionStart(lines[i])) ++i;
    }
    layout.firstSection = i;
    for (; i < n; ++i)
        if (sectionStart(lines[i])) layout.sections.push_back(i);
    return layout;
}

// A section runs to the next section's first line, the last one to the end of the file.
size_t sectionEnd(const PlotterLayout& layout, size_t k, size_t lineCount) {
    return k + 1 < layout.sections.size() ? layout.sections[k + 1] : lineCount;
}

// "[Name]" becomes "{Name}": the first "[" and the first "]" after it.
std::string switchedOff(std::string_view header) {
    std::string out(header);
    size_t open = out.find('[');
    if (open == std::string::npos) return out;
    out[open] = '{';
    // A header with "[" but no "]" after it keeps only the "{" change.
    size_t close = out.find(']', open + 1);
    if (close != std::string::npos) out[close] = '}';
    return out;
}

}  // namespace

// The mark counts on any line of the file, not only in the header.
bool plotterHasUserMark(const Lines& lines) {
    for (const std::string& line : lines)
        if (beginsWith(line, "$USER")) return true;
    return false;
}

PlotterMerge mergePlotterLines(const Lines& source, const Lines& installed) {
    PlotterMerge result;
    Lines& out = result.lines;
    PlotterLayout src = layoutOf(source, sourceSectionStart);
    PlotterLayout own = layoutOf(installed, installedSectionStart);

    // The installed header wins, but only its "#" lines; its other header lines are dropped.
    // Without any "#" line the new file's header is taken whole.
    if (own.headerHasHash) {
        for (size_t i = 0; i < own.headerEnd; ++i)
            if (beginsWith(installed[i], "#")) out.push_back(asWritten(installed[i]));
    } else {
        for (size_t i = 0; i < src.headerEnd; ++i) out.push_back(asWritten(source[i]));
    }
    // The lead-in to the first section always comes from the new file.
    for (size_t i = src.headerEnd; i < src.firstSection; ++i) out.push_back(asWritten(source[i]));

    // Which new section each installed section matches (-1: none), and after which new
    // section a kept one goes (-1: before the first).
    size_t ownCount = own.sections.size();
    std::vector<long> anchor(ownCount, -1);
    std::vector<bool> kept(ownCount, false);
    Lines newHeaders;
    for (size_t k : src.sections) newHeaders.push_back(trimmed(source[k]));
    long lastMatched = -1;
    for (size_t j = 0; j < ownCount; ++j) {
        const std::string& header = installed[own.sections[j]];
        long match = -1;
        // Only "[" headers can match, by exact trimmed text and case; a "{...}" section from an
        // earlier merge never matches and so is always kept.
        if (contains(header, '[')) {
            std::string mine = trimmed(header);
            for (size_t k = 0; k < newHeaders.size(); ++k)
                if (newHeaders[k] == mine) {
                    match = static_cast<long>(k);
                    break;
                }
        }
        // A matched installed section is dropped whole; the new file's section stands in for it.
        // Its position only sets the anchor for the user's sections that follow.
        if (match >= 0) {
            lastMatched = match;
        } else {
            kept[j] = true;
            anchor[j] = lastMatched;
            result.userSectionsKept = true;
        }
    }

    // Writes the kept sections anchored at this new section in their installed order, "[" headers
    // switched off and "{" headers as they are.
    auto writeKept = [&](long at) {
        for (size_t j = 0; j < ownCount; ++j) {
            if (!kept[j] || anchor[j] != at) continue;
            size_t begin = own.sections[j], end = sectionEnd(own, j, installed.size());
            const std::string& header = installed[begin];
            out.push_back(asWritten(contains(header, '[') ? switchedOff(header) : header));
            for (size_t i = begin + 1; i < end; ++i) out.push_back(asWritten(installed[i]));
        }
    };

    writeKept(-1);
    for (size_t k = 0; k < src.sections.size(); ++k) {
        size_t end = sectionEnd(src, k, source.size());
        for (size_t i = src.sections[k]; i < end; ++i) out.push_back(asWritten(source[i]));
        writeKept(static_cast<long>(k));
    }
    return result;
}

// ---- Library lists -----------------------------------------------------------------------

bool readSectionNumber(std::string_view header, int& number) {
    // Only characters 1 and 2 after the "#" are read, spaces skipped. "#2" and "# 3" read 2 and 3,
    // "#-1" reads -1, "#12x" reads 12, and a bare "#" reads 0; "#+" or "#a" fail.
    std::string digits;
    for (size_t i = 1; i < 3; ++i) {
        char c = i < header.size() ? header[i] : ' ';
        if (c != ' ') digits.push_back(c);
    }
    size_t at = 0;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        at = 1;
        if (digits.size() == 1) return false;  // a sign without digits
    }
    int value = 0;
    for (; at < digits.size(); ++at) {
        if (digits[at] < '0' || digits[at] > '9') return false;
        value = value * 10 + (digits[at] - '0');
    }
    number = negative ? -value : value;
    return true;
}

bool collectLibraryStore(const Lines& installed, LibraryStore& store) {
    store = LibraryStore();
    Lines first, second;
    int section = 0;  // no section yet: lines before the first header are not collected
    for (const std::string& line : installed) {
        if (beginsWith(line, "#")) {
            int n = 0;
            if (!readSectionNumber(line, n)) return false;
            // "#0" and "#-1" close the current section: the lines after them are not collected.
            if (n == 0 || n == -1) {
                section = 0;
                continue;
            }
            // Any other number outside 1 to 3 ends the collection, yet the store read so far is
            // still valid.
            if (n < 0 || n > 3) break;
            if (n == 1) store.hasSection1 = true;
            section = n;
            continue;
        }
        if (section == 1)
            store.list1.push_back(line);
        else if (section == 2)
            first.push_back(line);
        else if (section == 3)
            second.push_back(line);
    }
    // Sections 2 and 3 are parallel lists paired by position; the shorter side is padded with
    // empty strings. Example: three lines under "#2" and two under "#3" give three pairs, the last
    // with an empty second.
    size_t count = std::max(first.size(), second.size());
    store.pairs.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (i < first.size()) store.pairs[i].first = first[i];
        if (i < second.size()) store.pairs[i].second = second[i];
    }
    return true;
}

int mergeLibraryLines(const Lines& source, const LibraryStore& store, SameIgnoringCase same,
                      Lines& merged) {
    merged.clear();
    // Pairs still pending at the end are the user's entries the new list lacks.
    std::vector<std::pair<std::string, std::string>> pending = store.pairs;
    bool firstsWritten = false, secondsWritten = false, list1Written = false;
    int section = 0;  // lines before the first header are written as they are

    for (const std::string& line : source) {
        if (beginsWith(line, "#")) {
            int n = 0;
            if (!readSectionNumber(line, n)) return kLibraryNotMergeable;
            // At "#3" the pending firsts are written before the header, closing section 2; at a
            // header above 3 the pending seconds are written before it, closing section 3.
            if (n >= 3 && !pending.empty() && !secondsWritten) {
                if (n == 3 && !firstsWritten) {
                    for (const auto& p : pending) merged.push_back(asWritten(p.first));
                    firstsWritten = true;
                } else if (n > 3) {
                    // The user's section-3 lines would land in section 2 without a "#3".
                    if (!firstsWritten) return kLibraryNotMergeable;
                    for (const auto& p : pending) merged.push_back(asWritten(p.second));
                    secondsWritten = true;
                }
            }
            merged.push_back(asWritten(line));
            section = n;
            // The user's section 1 follows the first "#1" header at once, and the new file's
            // section-1 lines are skipped below.
            if (n == 1 && store.hasSection1 && !list1Written) {
                for (const std::string& own : store.list1) merged.push_back(asWritten(own));
                list1Written = true;
            }
            continue;
        }
        if (section == 1 && store.hasSection1) continue;
        // A new section-2 line that equals a pending first (trimmed, by the given comparison)
        // removes that whole pair, so its second is not added either and both lists stay parallel.
        if (section == 2 && !firstsWritten) {
            std::string text = trimmed(line);
            for (auto it = pending.begin(); it != pending.end(); ++it)
                if (same(trimmed(it->first), text)) {
                    pending.erase(it);
                    break;
                }
        }
        merged.push_back(asWritten(line));
    }

    // Section 3 is often the last one: its pending lines go at the end of the file, so that
    // the two parallel lists keep their length.
    if (!pending.empty() && !secondsWritten) {
        if (!firstsWritten) return kLibraryNotMergeable;
        for (const auto& p : pending) merged.push_back(asWritten(p.second));
    }
    // An installed section 1 with no "#1" in the new list would be lost, so the list is not
    // merged.
    if (store.hasSection1 && !list1Written) return kLibraryNotMergeable;
    return kLibraryMerged;
}

// ---- Measurement-system file -------------------------------------------------------------

bool setUpForOtherDrive(const Lines& installed) {
    return installed.size() >= 4 && beginsWith(installed[3], "#");
}

namespace {

constexpr size_t kMeasurementLine = 128;

// The part of an installed folder line that names its drive: the text before the first
// backslash, or "\\server\share" for a network name. False when the line names none.
bool drivePart(std::string_view line, std::string& drive) {
    // Trailing spaces and NULs are left out before the drive is looked for.
    std::string_view text = line.substr(0, trimmed(line).size());
    if (beginsWith(text, "\\\\")) {
        size_t serverEnd = text.find('\\', 2);
        // An empty server ("\\\x") or an empty share ("\\srv\\x") names no drive. Example:
        // "\\srv\share\dir" gives "\\srv\share", and "D:\QUILNO\mas\" gives "D:".
        if (serverEnd == std::string_view::npos || serverEnd == 2) return false;
        size_t shareEnd = text.find('\\', serverEnd + 1);
        if (shareEnd == std::string_view::npos) shareEnd = text.size();
        if (shareEnd == serverEnd + 1) return false;
        drive = std::string(text.substr(0, shareEnd));
        return true;
    }
    size_t slash = text.find('\\');
    if (slash == std::string_view::npos) return false;
    drive = std::string(text.substr(0, slash));
    return true;
}

}  // namespace

bool mergeMeasurementLines(const Lines& source, const Lines& installed,
                           std::string_view homeName, Lines& merged) {
    static const char* const kFolders[7] = {"\\mas\\",   "\\prog\\",  "\\st\\",   "\\interfac\\",
                                            "\\xwert\\", "\\mask\\", "\\swert\\"};
    merged.clear();
    if (source.size() < 4) return false;
    std::string systemName = trimmed(std::string_view(source[1]).substr(0, 7));
    if (systemName.empty()) return false;

    // Lines 12 onward are the new file's: the installed file reaches only as far as line 11.
    size_t count = std::max(source.size(), std::min<size_t>(installed.size(), 11));
    for (size_t number = 1; number <= count; ++number) {
        std::string_view fresh = number <= source.size() ? std::string_view(source[number - 1])
                                                         : std::string_view();
        std::string own;
        if (number <= installed.size())
            own = installed[number - 1];
        else if (number == 4)
            own = std::string(kMeasurementLine, '-');

        if (number == 4) {
            merged.push_back(asWritten(own));
        } else if (number >= 5 && number <= 11) {
            std::string drive;
            if (drivePart(own, drive))
                merged.push_back(asWritten(drive + "\\" + std::string(homeName) + "\\" +
                                           systemName + kFolders[number - 5]));
            else
                merged.push_back(asWritten(fresh));
        } else {
            merged.push_back(asWritten(fresh));
        }
    }
    return true;
}

// ---- Cutting-plan settings ---------------------------------------------------------------

std::vector<ProfileSetting> datacprSettings(const Lines& source) {
    std::vector<ProfileSetting> settings;
    bool current = false;
    std::string section;
    for (const std::string& line : source) {
        if (beginsWith(line, "[")) {
            size_t close = line.find(']');
            // A header needs at least one character between its brackets; after a malformed
            // header, settings are ignored until the next valid one.
            current = close != std::string::npos && close >= 2;
            if (current)
                section = std::string(withoutBlanks(std::string_view(line).substr(1, close - 1)));
            continue;
        }
        if (beginsWith(line, ";") || beginsWith(line, "!")) continue;
        size_t eq = line.find('=');
        // A setting needs "=" after its first character and at least three characters when
        // trimmed; "ab=" passes with an empty value.
        if (eq == std::string::npos || eq < 1 || trimmed(line).size() < 3) continue;
        if (!current) continue;
        std::string_view text(line);
        ProfileSetting s{section, std::string(withoutBlanks(text.substr(0, eq))),
                         std::string(withoutBlanks(text.substr(eq + 1)))};
        if (s.section.empty() || s.key.empty()) continue;
        // Section, key and value are passed to the profile functions as C strings, where an
        // embedded NUL would cut them short.
        if (contains(s.section, '\0') || contains(s.key, '\0') || contains(s.value, '\0')) continue;
        settings.push_back(std::move(s));
    }
    return settings;
}

}  // namespace mergetext
