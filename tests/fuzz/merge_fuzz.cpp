// Fuzz harness for the line logic of the merges (src/transfer/mergelines.cpp), built with the
// host's clang and libFuzzer by scripts/fuzz-merge.sh; not part of the Windows build.
//
// Input: one byte that picks the merge, then the new file's bytes, the separator
// "\n@@@@\n", and the installed file's bytes (no separator: both files are the same bytes).
// Besides what the sanitizers catch, every result is checked for the promises the merges
// make to the user: lines that can be written and read back, the new file's sections whole
// and in order, and every section of the user's either matched or kept whole.
#include "transfer/mergelines.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

using namespace mergetext;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "merge_fuzz: %s\n", what);
    std::abort();
}

// The lines as the installer reads them: ended at LF or CR LF, then split at lone CRs.
Lines linesOf(std::string_view bytes) {
    Lines lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        addLineSplitAtCr(bytes.substr(start, end - start), lines);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

// A line as written: not empty, no line end inside, no trailing blank or NUL unless it is the
// single blank of an empty line.
void checkWritable(const Lines& lines) {
    for (const std::string& line : lines) {
        if (line.empty()) fail("empty line written");
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos)
            fail("line end inside a written line");
        if (line != " " && (line.back() == ' ' || line.back() == '\0'))
            fail("trailing blank written");
    }
}

bool asciiSame(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Position after `run` found as a contiguous block in `lines` at or after `from`; npos if absent.
size_t findRun(const Lines& lines, const Lines& run, size_t from) {
    if (run.empty()) return from;
    for (size_t i = from; i + run.size() <= lines.size(); ++i) {
        size_t k = 0;
        while (k < run.size() && lines[i + k] == run[k]) ++k;
        if (k == run.size()) return i + run.size();
    }
    return std::string::npos;
}

bool has(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// Sections as (first line, end) pairs, started by lines that `start` accepts, after `from`.
template <typename Start>
std::vector<std::pair<size_t, size_t>> sectionsOf(const Lines& lines, size_t from, Start start) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = from; i < lines.size(); ++i)
        if (start(lines[i])) {
            if (!out.empty()) out.back().second = i;
            out.push_back({i, lines.size()});
        }
    return out;
}

// Where the sections begin: after the line beginning with "#05", or, in a file without one
// before its first section, at the first section line that does not begin with "#".
template <typename Start>
size_t sectionRegion(const Lines& lines, Start start) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("#", 0) == 0) {
            if (lines[i].rfind("#05", 0) == 0) return i + 1;
            continue;
        }
        if (start(lines[i])) return i;
    }
    return lines.size();
}

std::string switchedOff(std::string header) {
    size_t open = header.find('[');
    if (open == std::string::npos) return header;
    header[open] = '{';
    size_t close = header.find(']', open + 1);
    if (close != std::string::npos) header[close] = '}';
    return header;
}

void checkPlotter(const Lines& fresh, const Lines& own) {
    PlotterMerge m = mergePlotterLines(fresh, own);
    checkWritable(m.lines);

    // The new file's sections: whole and in order.
    auto isNewStart = [](const std::string& l) { return has(l, '['); };
    size_t at = 0;
    Lines newHeaders;
    for (auto [b, e] : sectionsOf(fresh, sectionRegion(fresh, isNewStart), isNewStart)) {
        Lines run;
        for (size_t i = b; i < e; ++i) run.push_back(asWritten(fresh[i]));
        newHeaders.push_back(trimmed(fresh[b]));
        size_t next = findRun(m.lines, run, at);
        if (next == std::string::npos) fail("a section of the new file is not whole in the result");
        at = next;
    }

    // The user's sections: matched by a new section, or kept whole (switched off).
    auto isOwnStart = [](const std::string& l) { return has(l, '[') || has(l, '{'); };
    bool anyKept = false;
    for (auto [b, e] : sectionsOf(own, sectionRegion(own, isOwnStart), isOwnStart)) {
        bool matched = false;
        if (has(own[b], '['))
            for (const std::string& h : newHeaders)
                if (h == trimmed(own[b])) matched = true;
        if (matched) continue;
        anyKept = true;
        Lines run{asWritten(switchedOff(own[b]))};
        for (size_t i = b + 1; i < e; ++i) run.push_back(asWritten(own[i]));
        if (findRun(m.lines, run, 0) == std::string::npos)
            fail("a section of the user's is not whole in the result");
    }
    if (anyKept != m.userSectionsKept) fail("kept-section flag wrong");
}

void checkLibrary(const Lines& fresh, const Lines& own) {
    LibraryStore store;
    if (!collectLibraryStore(own, store)) return;
    Lines merged;
    if (mergeLibraryLines(fresh, store, asciiSame, merged) != kLibraryMerged) return;
    checkWritable(merged);
    if (store.hasSection1) {
        Lines run;
        for (const std::string& l : store.list1) run.push_back(asWritten(l));
        bool found = false;
        for (size_t i = 0; i < merged.size() && !found; ++i) {
            int n = 0;
            if (merged[i].rfind("#", 0) == 0 && readSectionNumber(merged[i], n) && n == 1)
                found = findRun(merged, run, i + 1) == i + 1 + run.size();
        }
        if (!found) fail("the user's section 1 is not whole after the #1 header");
    }
    // Every name of the user's is in the result (his own or the new file's equal one).
    for (const auto& pair : store.pairs) {
        std::string want = asWritten(pair.first);
        bool found = false;
        for (const std::string& l : merged)
            if (asciiSame(l, want)) found = true;
        if (!found) fail("a name of the user's is missing");
    }
}

void checkMeasurement(const Lines& fresh, const Lines& own) {
    Lines merged;
    if (!mergeMeasurementLines(fresh, own, "QUILNO", merged)) return;
    checkWritable(merged);
    size_t count = std::max(fresh.size(), std::min<size_t>(own.size(), 11));
    if (merged.size() != count) fail("measurement line count");
    for (size_t i = 0; i < 3; ++i)
        if (merged[i] != asWritten(fresh[i])) fail("lines 1 to 3 are not the new file's");
    if (own.size() >= 4 && merged[3] != asWritten(own[3])) fail("line 4 is not the installed one");
    for (size_t i = 11; i < merged.size(); ++i)
        if (merged[i] != asWritten(i < fresh.size() ? fresh[i] : std::string()))
            fail("lines from 12 on are not the new file's");
}

void checkDatacpr(const Lines& fresh) {
    for (const ProfileSetting& s : datacprSettings(fresh)) {
        if (s.section.empty() || s.key.empty()) fail("setting without section or key");
        for (const std::string* t : {&s.section, &s.key, &s.value}) {
            if (t->find('\0') != std::string::npos) fail("NUL handed to the profile functions");
            if (!t->empty() && (t->front() == ' ' || t->back() == ' '))
                fail("blank around a setting");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t sep = all.find("\n@@@@\n");
    std::string_view newBytes = sep == std::string_view::npos ? all : all.substr(0, sep);
    std::string_view ownBytes = sep == std::string_view::npos ? all : all.substr(sep + 6);
    Lines fresh = linesOf(newBytes), own = linesOf(ownBytes);
    switch (data[0] % 4) {
        case 0: checkPlotter(fresh, own); break;
        case 1: checkLibrary(fresh, own); break;
        case 2: checkMeasurement(fresh, own); break;
        default: checkDatacpr(fresh); break;
    }
    return 0;
}
