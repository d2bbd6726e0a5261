#include "transfer/drivemap.h"

#include "base/filesearch.h"
#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/textfile.h"
#include "base/texts.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "settings/settingsfile.h"

#include <algorithm>

namespace {

constexpr const char kQuestionTitle[] = "QUILNO - Installation";
constexpr const char kQuestionFallback[] = "xxxx (#:)";
constexpr const char kTooLongLine[] = "Zielpfad zu lang f\xFC" "r anderes Laufwerk, nicht kopiert:";
constexpr size_t kTableGrowth = 500;
constexpr size_t kKonLineLimit = 64 * 1024;

// The seven fixed entries, in table order. Entries 1 to 5 lie below the home folder and
// belong to a group of the network dialog; 6 and 7 are fragments anywhere in the path.
struct FixedEntry {
    const char* fragment;    // after "\" + home name (entries 1-5), or the whole pattern
    bool belowHome;
    const char* key;         // [PATH] key of quilno.ini (update)
    int group;               // network group (new installation), -1 none
    const char* folderName;  // folder below drive + "\" + home name (new installation)
};

const FixedEntry kFixedEntries[] = {
    {"\\PROG\\", true, settings::kPathProg, kGroupBasicBlocks, "\\Prog"},
    {"\\FORMS\\", true, settings::kPathForm, kGroupShapes, "\\Forms"},
    {"\\PLOTTER\\", true, settings::kPathPlot, kGroupPlotter, "\\Plotter"},
    {"\\SYMBOLE\\", true, settings::kPathSymb, kGroupSymbols, "\\Symbole"},
    {"\\TEXTE\\", true, settings::kPathText, kGroupTexts, "\\Texte"},
    {"\\MATERIAL", false, settings::kPathMask, -1, nullptr},
    {".DAT", false, settings::kPathMenu, -1, nullptr},
};
constexpr size_t kFixedCount = sizeof kFixedEntries / sizeof kFixedEntries[0];

// The folders of a measurement system, lines 5 to 11 of its quilno_s.kon.
const char* const kSystemFolders[] = {"MAS", "PROG", "ST", "INTERFAC", "XWERT", "MASK", "SWERT"};
constexpr int kFirstFolderLine = 5;
constexpr int kLastFolderLine = 11;

struct Mapping {
    std::vector<DriveMappingEntry> table;
    std::string home;  // "\" + home name, upper-cased, as the table was built with it
    bool built = false;
    bool scanned = false;
};

Mapping& mapping() {
    static Mapping m;
    return m;
}

std::string upper(std::string_view text) {
    std::string out(text);
    KleGro(out);
    return out;
}

void addEntry(DriveMappingEntry entry) {
    std::vector<DriveMappingEntry>& table = mapping().table;
    if (table.size() == table.capacity()) table.reserve(table.capacity() + kTableGrowth);
    table.push_back(std::move(entry));
}

void buildTable() {
    Mapping& m = mapping();
    m.table.clear();
    m.table.reserve(kTableGrowth);
    m.home.assign(1, '\\');
    m.home += upper(trimmedText(installState.homeName));
    for (const FixedEntry& f : kFixedEntries)
        addEntry({f.belowHome ? m.home + f.fragment : std::string(f.fragment), false, {}});
    m.built = true;
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:\..." or "\\...": a folder that can replace a path; a text with control characters (a
// damaged file) never can.
bool isMappingFolder(std::string_view folder) {
    bool absolute = (folder.size() >= 3 && isDriveLetter(folder[0]) && folder[1] == ':' &&
                     folder[2] == '\\') ||
                    (folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\');
    if (!absolute) return false;
    return std::none_of(folder.begin(), folder.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// The folders of the package that hold a measurement system (names such as kt&pa_m).
std::vector<std::string> packageSystemFolders() {
    std::vector<std::string> folders;
    std::string name = trimmedText(installState.packageFolder) + "\\Quilno\\?????_?";
    for (int status = FTNFNS(kFindFirst, name, FILE_ATTRIBUTE_DIRECTORY, nullptr);
         status == kFound; status = FTNFNS(kFindNext, name, 0, nullptr))
        folders.push_back(name);
    std::string unused;
    FTNFNS(kFindClose, unused, 0, nullptr);
    return folders;
}

// Entries of an installed measurement system: lines 5 to 11 of its file, when line 4 marks
// them as folders on another drive.
void scanInstalledSystem(const std::string& installedHome, const std::string& folder) {
    TextReader reader;
    if (!openTextReader(reader, installedHome + "\\" + folder + "\\quilno_s.kon")) return;
    std::string prefix = mapping().home + "\\" + upper(folder) + "\\";
    std::string line;
    for (int number = 1; number <= kLastFolderLine && readTextLine(reader, line, kKonLineLimit);
         ++number) {
        if (number == 4 && (line.empty() || line[0] != '#')) return;
        if (number < kFirstFolderLine) continue;
        std::string value = trimmedText(line);
        if (!isMappingFolder(value)) continue;
        value = withBackslash(value);
        if (value.size() > static_cast<size_t>(kMaxPath)) continue;
        addEntry({prefix + kSystemFolders[number - kFirstFolderLine] + "\\", true, value});
    }
}

void scanMeasurementSystems(const std::string& examined) {
    const InstallState& s = installState;
    const GroupPlacement& systems = s.groups[kGroupMeasurementSystems];
    if (!s.updateType && !systems.onOtherDrive) return;
    const std::string& home = mapping().home;
    int at = nsuche(examined, home);
    std::string installedHome = examined.substr(0, static_cast<size_t>(at) - 1 + home.size());
    for (const std::string& folder : packageSystemFolders()) {
        if (s.updateType) {
            scanInstalledSystem(installedHome, folder);
            continue;
        }
        std::string prefix = home + "\\" + upper(folder) + "\\";
        for (const char* name : kSystemFolders) {
            std::string pattern = prefix + name + "\\";
            addEntry({pattern, true, systems.drive.substr(0, 2) + pattern});
        }
    }
}

// Entries 4, 6 and 7 have no place in the modern layout unless something resolved them.
bool passedOver(size_t index, const DriveMappingEntry& entry) {
    return installState.modernPaths && !entry.resolved && (index == 3 || index == 5 || index == 6);
}

void resolve(size_t index, DriveMappingEntry& entry) {
    const InstallState& s = installState;
    std::string value;
    if (index < kFixedCount) {
        const FixedEntry& fixed = kFixedEntries[index];
        if (s.updateType) {
            // A value too long for its read buffer comes back empty: never a cut folder.
            settings::readSetting(settings::applicationFileIn(s.machineFolder),
                                  settings::kPathSection, fixed.key, "",
                                  settings::kDriveMapReadSize, value);
            value = trimmedText(value);
        } else if (fixed.group >= 0 && s.groups[fixed.group].onOtherDrive) {
            value = s.groups[fixed.group].drive.substr(0, 2) + "\\" +
                    trimmedText(s.homeName) + fixed.folderName;
        }
    }
    if (!value.empty() && value.back() == '\\') value.pop_back();
    entry.replacement = value;
    entry.resolved = true;
}

// The files of a group that already exist at its other place are not copied. The claim
// means nothing for a group that has no other place, so its files are then copied as usual.
bool skipFlag(size_t index) {
    const InstallState& s = installState;
    const GroupPlacement& systems = s.groups[kGroupMeasurementSystems];
    if (index >= kFixedCount)
        return systems.noCopy && (s.updateType || systems.onOtherDrive);
    if (s.updateType) return false;
    int group = kFixedEntries[index].group;
    return group >= 0 && s.groups[group].noCopy && s.groups[group].onOtherDrive;
}

// What the relocation question shows for a replacement: its drive, or the server and share
// of a network name.
std::string placeOf(const std::string& replacement) {
    if (replacement.size() >= 2 && replacement[1] == ':') return replacement.substr(0, 2);
    size_t share = replacement.find('\\', 2);
    size_t end = share == std::string::npos ? std::string::npos : replacement.find('\\', share + 1);
    return replacement.substr(0, end);
}

// Creates the folders of a redirected target one level at a time, from the `first`-th
// backslash on (the drive root and, on an update, the first folder are taken as existing).
void createTargetFolders(const std::string& path, int first) {
    for (int k = first;; ++k) {
        int at = pro_DIA_GetSPo(path, k);
        if (at < 4) break;
        directoryOperation(kCreateDirectory, path.substr(0, static_cast<size_t>(at) - 1));
    }
}

}  // namespace

bool driveMapping(bool folderMode, std::string& target, std::string_view source,
                  std::string_view sourceUpper) {
    InstallState& s = installState;
    Mapping& m = mapping();
    if (!m.built) buildTable();

    // The part after the matched fragment is taken from this text, of the same length as
    // the examined path.
    std::string original = folderMode ? withBackslash(target) : std::string(source);
    std::string examined =
        folderMode ? original : std::string(sourceUpper.empty() ? source : sourceUpper);
    KleGro(examined);
    if (original.size() != examined.size()) original = examined;

    if (!m.scanned && nsuche(examined, m.home) > 0 && target.size() > 8) {
        m.scanned = true;
        scanMeasurementSystems(examined);
    }

    if (nsuche(examined, "QUILNO_S.") > 0 || nsuche(examined, "\\HILFEN\\") > 0) return false;
    if (s.relocationAnswer == -1) return false;

    size_t index = 0;
    int at = 0;
    for (; index < m.table.size(); ++index) {
        if (passedOver(index, m.table[index])) continue;
        at = nsuche(examined, m.table[index].pattern);
        if (at > 0) break;
    }
    if (at == 0) return false;
    DriveMappingEntry& entry = m.table[index];
    size_t restStart = static_cast<size_t>(at) - 1 + entry.pattern.size();
    if (!entry.resolved) resolve(index, entry);

    bool skip = skipFlag(index);
    if (!isMappingFolder(entry.replacement)) return skip;

    // The replacement takes the place of whole folders: a fragment that ends inside a name
    // ("\MATERIAL" in "\MATERIAL.DAT") or leaves a file without its name (".DAT") would
    // make a wrong name, so the item stays where it is.
    std::string rest = original.substr(restStart);
    if (entry.pattern.back() != '\\') {
        if (!rest.empty() && rest.front() != '\\') return skip;
        if (!rest.empty()) rest.erase(0, 1);
    }
    std::string rewritten = withBackslash(entry.replacement) + rest;
    if (!folderMode && rewritten.back() == '\\') return skip;
    if (folderMode && (target.empty() || target.back() != '\\') && rewritten.size() > 3)
        rewritten.pop_back();
    int longer = static_cast<int>(std::max(rewritten.size(), target.size()));
    if (sameTextIgnoringCase(rewritten, target, longer)) return skip;  // nothing moves

    if (s.relocationAnswer == 0) {
        s.relocationAnswer = relocationQuestion(placeOf(entry.replacement));
        if (s.relocationAnswer == -1) return false;
    }

    if (rewritten.size() > static_cast<size_t>(kMaxPath)) {
        // A cut path would put the files somewhere nobody asked for.
        writeLogLine(kTooLongLine, rewritten);
        s.errorsLogged = true;
        return true;
    }

    target = rewritten;
    if (!skip) createTargetFolders(folderMode ? withBackslash(rewritten) : rewritten,
                                   s.updateType ? 3 : 2);
    return skip;
}

int relocationQuestion(std::string_view place) {
    const InstallState& s = installState;
    if (s.switchNoReloc) return -1;
    if (s.switchReloc || s.silent) return 1;
    std::string text = progressText(IDC_MSG_RELOCATE);
    if (text.empty()) text = kQuestionFallback;
    std::string shown(place);
    if (!shown.empty()) {
        std::string first = shown.substr(0, 1);
        KleGro(first);
        shown[0] = first[0];
    }
    int at = nsuche(text, "#:");
    if (at > 0)
        text.replace(static_cast<size_t>(at) - 1, 2, shown);
    else if ((at = nsuche(text, "#")) > 0)
        text.replace(static_cast<size_t>(at) - 1, 1, shown);
    int answer = messageBox(s.progressWindow, text, kQuestionTitle,
                            MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
    return answer == IDYES ? 1 : -1;
}

bool konDriveRewrite(std::string_view file, std::string_view drive) {
    std::string path = trimmedText(file);
    if (drive.empty() || !isDriveLetter(drive[0]) || path.size() < 4) return false;
    const char letter = drive[0];
    std::string backup = path.substr(0, path.size() - 3) + "bak";
    if (sameTextIgnoringCase(backup, path, static_cast<int>(path.size()))) return false;
    // Without a fresh copy of this very file there is nothing safe to read from: an older
    // backup would bring back an older version.
    if (ftnfco(path, backup) != 0) return false;

    TextReader reader;
    if (!openTextReader(reader, backup)) return false;
    TextWriter writer;
    if (!openTextWriter(writer, path)) return false;

    // The file's own folder from its first backslash on ("\quilno\kt&pa_m\").
    int first = nsuche(path, "\\");
    int last = nsuche_H(path, "\\");
    std::string ownFolder =
        first > 0 ? path.substr(static_cast<size_t>(first) - 1,
                                static_cast<size_t>(last - first) + 1)
                  : std::string("\\");

    std::string line;
    // A line this long is taken for a damaged file: written back cut, the rest of it would
    // be lost, so the file is left as it was.
    bool overlong = false;
    for (int number = 1; readTextLine(reader, line, kKonLineLimit); ++number) {
        if (line.size() >= kKonLineLimit) {
            overlong = true;
            break;
        }
        std::string text = trimmedText(line);
        if (number == 4) {
            if (text.empty())
                text.assign(1, '#');
            else
                text[0] = '#';
        } else if (number >= kFirstFolderLine && number <= kLastFolderLine) {
            text = std::string(1, letter) + ":" + ownFolder +
                   kSystemFolders[number - kFirstFolderLine] + "\\";
            GroKle(text);
        } else if (number == 12) {
            if (!text.empty() && text[0] == '\\')
                text = std::string(1, letter) + ":" + text;
            else if (text.size() >= 3 && isDriveLetter(text[0]) && text[1] == ':' &&
                     text[2] == '\\')
                text[0] = letter;
        }
        if (text.empty()) text.assign(1, ' ');
        writeTextLine(writer, text);
    }
    bool readAll = !reader.failed && !overlong;
    closeTextReader(reader);
    bool written = closeTextWriter(writer);
    if (readAll && written) return true;
    // Half a file is worse than the old one.
    ftnfco(backup, path);
    return false;
}

const std::vector<DriveMappingEntry>& driveMappingTable() { return mapping().table; }

void resetDriveMapping() { mapping() = Mapping(); }
