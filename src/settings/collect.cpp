#include "settings/collect.h"

#include "base/filesearch.h"
#include "base/primitives.h"
#include "base/textfile.h"
#include "platform/platform.h"
#include "settings/backup.h"
#include "settings/settingsfile.h"
#include "settings/treeops.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kFolderLimit = static_cast<size_t>(kMaxPath);

// The measurement systems of an installation: sub-folders such as damen_e, each with a
// quilno_s.kon whose line 4 marks with "#" that lines 5 to 11 name folders elsewhere.
constexpr const char kSystemPattern[] = "?????_?";
constexpr const char kSystemFile[] = "quilno_s.kon";
constexpr const char kRewrittenSystemFile[] = "quilno_s.new";
constexpr int kMarkLine = 4;
constexpr int kLastFolderLine = 11;
constexpr size_t kFolderLineLimit = 512;
// The rewrite copies every line whole; a line this long is taken for a damaged file, which
// is then left as it is rather than written back cut.
constexpr size_t kRewriteLineLimit = 64 * 1024;
constexpr size_t kMarkReplacementLength = 70;

struct FoldedLine {
    int line;
    const char* subFolder;
};
const FoldedLine kFoldedLines[] = {{5, "MAS"}, {6, "PROG"}, {7, "ST"}, {9, "XWERT"}, {11, "SWERT"}};

struct PathKey {
    const char* key;
    const char* subFolder;
    int progressEnd;
};
const PathKey kPathKeys[] = {
    {settings::kPathProg, "PROG", 85},   {settings::kPathForm, "FORMS", 90},
    {settings::kPathPlot, "PLOTTER", 91}, {settings::kPathText, "TEXTE", 92},
    {settings::kPathSymb, "SYMBOLE", 93}, {settings::kPathModule, "MODULE", 95},
};
constexpr const char kInstallationPrefix[] = "\\QUILNO\\";

// English symbol and material files live in the language folder of the application.
constexpr const char kSymbolFolder[] = "SYMBOLE\\";
constexpr const char kSymbolFile[] = "symbole.sys";
constexpr const char kMaterialFile[] = "material.dat";

// Progress positions.
constexpr int kDeleted = 10;
constexpr int kSystemCopied = 20;     // modern source
constexpr int kStorageCopied = 70;    // modern source
constexpr int kCommonFilesCopied = 75;
constexpr int kAllCopied = 80;
constexpr int kSystemsFolded = 81;
constexpr int kKeysFolded = 95;
constexpr int kLanguageMoved = 96;
constexpr int kDone = 100;
constexpr DWORD kFinalWait = 500;

// The running collection, which collectPathFolder works on.
struct Collection {
    bool running = false;
    std::string folder;          // the collection folder
    std::string settingsFolder;  // the folder whose quilno.ini describes the installation
    int position = 0;            // progress position reached
    HWND bar = nullptr;
};

Collection& current() {
    static Collection collection;
    return collection;
}

void setProgress(int position) {
    Collection& c = current();
    c.position = position;
    if (c.bar) plat::SendMessageA(c.bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// A folder text as handed over: up to its first NUL, without trailing blanks.
std::string folderText(std::string_view text) { return trimmedText(beforeNul(text)); }

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// Folder names separated by single backslashes (a trailing one allowed): at least one, none
// of them "." or "..", none ending in a blank or a full stop, no character Windows refuses.
bool areFolderNames(std::string_view path) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (path.empty()) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        if (name.back() == ' ' || name.back() == '.') return false;
        for (char c : name)
            if (static_cast<unsigned char>(c) < 32 ||
                std::string_view("<>:\"/|?*").find(c) != std::string_view::npos)
                return false;
        start = end + 1;
    }
    return true;
}

// A folder to collect from: absolute, with its trailing backslash, fitting a path field.
bool isSourceFolder(std::string_view folder) {
    return isAbsoluteFolder(folder) && folder.size() <= kFolderLimit &&
           !hasControlCharacter(folder);
}

// `inner` is `outer` or lies below it (both ending in a backslash).
bool isWithin(std::string_view inner, std::string_view outer) {
    return outer.size() <= inner.size() &&
           sameTextIgnoringCase(inner, outer, static_cast<int>(outer.size()));
}

bool overlaps(std::string_view a, std::string_view b) { return isWithin(a, b) || isWithin(b, a); }

// An existing folder (a folder text ending in a backslash).
bool reachableFolder(const std::string& folder) {
    std::string name = folder;
    if (name.size() > 3 && name.back() == '\\') name.pop_back();
    return folderExists(name);
}

// A folder that a measurement system or a folder key names outside the installation, in a
// form that can be copied from: a drive path ("X:\...") or a network path ("\\server\share").
bool namesFolderElsewhere(std::string_view value) {
    return value.size() >= 3 && isAbsoluteFolder(value) && !hasControlCharacter(value);
}

// ---- Measurement systems -----------------------------------------------------------------

std::vector<std::string> measurementSystemFolders(const std::string& collection) {
    std::vector<std::string> folders;
    FolderSearch search;
    ListedEntry entry;
    for (int status = ftnfns4(search, kFindFirst, collection + kSystemPattern, &entry);
         status == kFound; status = ftnfns4(search, kFindNext, "", &entry)) {
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (entry.name == "." || entry.name == "..") continue;
        folders.push_back(collection + entry.name + "\\");
    }
    return folders;
}

// Removes the "#" mark of line 4, so that a second collection does not fold the folders in
// again, and drops trailing blanks. The file is written beside the original and put in its
// place only once it is complete; the original stays whenever anything fails, and a backup
// (quilno_s.bk0) is made first.
void unmarkSystemFile(const std::string& file) {
    std::string backup = backupNameOf(file);
    if (backup.empty()) return;
    // A backup collected with the installation is older than this file; the clean-up removes
    // the collection's backups in any case. The copy made now must be of this very file.
    if (pathExists(backup) && FTNFDE(backup) != 0) return;
    BackupFile(file);
    if (!pathExists(backup)) return;

    std::string fresh = file.substr(0, file.size() - std::string_view(kSystemFile).size()) +
                        kRewrittenSystemFile;
    TextReader reader;
    if (!openTextReader(reader, file)) return;
    TextWriter writer;
    if (!openTextWriter(writer, fresh)) return;
    bool whole = true;
    std::string line;
    for (int number = 1; readTextLine(reader, line, kRewriteLineLimit); ++number) {
        if (line.size() >= kRewriteLineLimit) {
            whole = false;
            break;
        }
        writeTextLine(writer, number == kMarkLine ? std::string(kMarkReplacementLength, '-')
                                                  : trimmedText(line));
    }
    if (reader.failed) whole = false;
    closeTextReader(reader);
    bool written = closeTextWriter(writer);
    if (whole && written &&
        plat::MoveFileExA(fresh.c_str(), file.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return;
    FTNFDE(fresh);
}

void foldMeasurementSystem(const std::string& collection, const std::string& folder) {
    const std::string file = folder + kSystemFile;
    // Lines 1 to 11; lines missing at the end of the file count as empty.
    std::vector<std::string> lines(kLastFolderLine + 1);
    {
        TextReader reader;
        if (!openTextReader(reader, file)) return;
        int count = 0;
        std::string line;
        while (count < kLastFolderLine && readTextLine(reader, line, kFolderLineLimit))
            lines[static_cast<size_t>(++count)] = line;
        if (count < kMarkLine) return;
        const std::string& mark = lines[kMarkLine];
        if (mark.empty() || mark[0] != '#') return;
    }
    for (const FoldedLine& folded : kFoldedLines) {
        std::string named = trimmedText(lines[static_cast<size_t>(folded.line)]);
        if (!namesFolderElsewhere(named)) continue;
        named = withBackslash(named);
        // A folder that cannot be reached now keeps what was collected in its place, and one
        // that holds (or lies in) the collection would copy the collection into itself.
        if (named.size() > kFolderLimit || !reachableFolder(named) ||
            overlaps(named, collection))
            continue;
        std::string target = folder + folded.subFolder + "\\";
        FtnDelTree2(target);
        FtnCopyTree(named, target, true);
    }
    unmarkSystemFile(file);
}

// ---- Settings of the collected quilno.ini --------------------------------------------------

void neutraliseStorage(const std::string& collection) {
    using namespace settings;
    struct Setting {
        const char* key;
        const char* value;
    };
    static const Setting kNeutral[] = {
        {kWorkModeNew, kFlagOff}, {kUseNewStorage, kFlagOff}, {kStorage00, ""}, {kAlias00, ""},
        {kStorage01, ""},         {kAlias01, ""},             {kStorage02, ""}, {kAlias02, ""},
        {kStorage03, ""},         {kAlias03, ""},             {kDrives, kCollectedDrives},
        {kStartupDrive, kStartupDriveValue},
    };
    const std::string file = applicationFileIn(collection);
    for (const Setting& s : kNeutral) writeSetting(file, kPathSection, s.key, s.value);
}

// ---- Language files ------------------------------------------------------------------------

// Puts `from` in the place of `to`; a file that is not there moves nothing and replaces
// nothing.
void moveReplacing(const std::string& from, const std::string& to) {
    if (!pathExists(from)) return;
    plat::DeleteFileA(to.c_str());
    plat::MoveFileA(from.c_str(), to.c_str());
}

void moveEnglishFiles(const std::string& collection) {
    std::string code;
    settings::readSetting(settings::languageFileIn(collection), settings::kLanguageSection,
                          settings::kLangCode, settings::kDefaultLangCode,
                          settings::kCollectReadSize, code);
    const std::string_view english = settings::kEnglishLangCode;
    if (code.size() < english.size() || std::string_view(code).substr(0, english.size()) != english)
        return;
    const std::string language = collection + std::string(english) + "\\";
    createPath(language + kSymbolFolder);
    moveReplacing(collection + kSymbolFolder + kSymbolFile,
                  language + kSymbolFolder + kSymbolFile);
    moveReplacing(collection + kMaterialFile, language + kMaterialFile);
    setProgress(kLanguageMoved);
}

// ---- Clean-up ------------------------------------------------------------------------------

void cleanUp(const std::string& collection) {
    FtnDelFileInTree(collection, "*", "*.bk?", true);
    FtnDelFileInTree(collection, "*", "*.bak", true);
    FtnDelTree2(collection + "temp\\");
    FtnDelFileInTree(collection, "*", "mittl???.$??", true);
    FtnDelFileInTree(collection, "*", "xmsdump.tmp", true);
    FTNFDE(collection + "fort.29");
    FtnDelFileInTree(collection, "*", "Go2*.lnk", true);
    FtnDelDirsInTree(collection, false);
}

// Ends the state of the running collection however collectInstallation returns.
struct RunningCollection {
    RunningCollection(const std::string& folder, const std::string& settingsFolder, HWND bar) {
        Collection& c = current();
        c.running = true;
        c.folder = folder;
        c.settingsFolder = settingsFolder;
        c.position = 0;
        c.bar = bar;
    }
    ~RunningCollection() { current() = Collection(); }
    RunningCollection(const RunningCollection&) = delete;
    RunningCollection& operator=(const RunningCollection&) = delete;
};

}  // namespace

bool isCollectionFolderUsable(std::string_view folder) {
    std::string text = folderText(folder);
    if (text.empty()) return false;
    text = withBackslash(text);
    if (!isAbsoluteFolder(text) || text.size() > kFolderLimit) return false;
    // What lies below the drive root ("X:\") or the share ("\\server\share\").
    size_t below = 3;
    if (text[0] == '\\') {
        size_t shareStart = text.find('\\', 2);
        size_t shareEnd = text.find('\\', shareStart + 1);
        if (shareEnd == std::string::npos) return false;
        below = shareEnd + 1;
    }
    return below < text.size() && areFolderNames(std::string_view(text).substr(below));
}

bool collectInstallation(std::string_view systemFolder, std::string& commonFolder,
                         std::string_view localFolder, bool modernSource,
                         std::string_view collectionFolder, HWND progressBar) {
    std::string system = folderText(systemFolder);
    std::string collection = folderText(collectionFolder);
    if (system.empty() || collection.empty()) return false;
    system = withBackslash(system);
    collection = withBackslash(collection);
    if (!isCollectionFolderUsable(collection) || !isSourceFolder(system)) return false;

    // The settings folder's quilno.ini describes the installation: the common folder's for a
    // modern one, which may name another storage folder for the shared data.
    std::string settingsFolder = system;
    std::string common, storage, local;
    bool storageNamed = false;
    bool relocated = false;
    if (modernSource) {
        common = folderText(commonFolder);
        local = folderText(localFolder);
        if (common.empty() || local.empty()) return false;
        common = withBackslash(common);
        local = withBackslash(local);
        if (!isSourceFolder(common) || !isSourceFolder(local)) return false;
        settingsFolder = common;
        storage = common;
        std::string named;
        if (settings::readStorageFolder(common, named)) {
            storageNamed = true;
            storage = named;
            relocated = !(named.size() == common.size() &&
                          sameTextIgnoringCase(named, common, static_cast<int>(named.size())));
        }
    }

    // The collection folder is deleted first: it must hold nothing that is collected, and no
    // folder collected from may hold it, or the copy would run into its own output.
    for (const std::string* source : {&system, &storage, &common, &local})
        if (!source->empty() && overlaps(*source, collection)) return false;

    RunningCollection running(collection, settingsFolder, progressBar);
    FtnDelTreePrgrs(collection, progressBar, 0, kDeleted);
    createPath(collection);
    current().position = kDeleted;

    bool copied = false;
    if (modernSource) {
        copied = FtnCopyTreePrgrs(system, collection, true, progressBar, kDeleted, kSystemCopied);
        FtnCopyTreePrgrs(storage, collection, true, progressBar, kSystemCopied, kStorageCopied);
        // The settings stay in the common folder when the shared data are stored elsewhere.
        if (relocated)
            FtnCopyTreePrgrs(common, collection, false, progressBar, kStorageCopied,
                             kCommonFilesCopied);
        FtnCopyTreePrgrs(local, collection, true, progressBar, kCommonFilesCopied, kAllCopied);
    } else {
        copied = FtnCopyTreePrgrs(system, collection, true, progressBar, kDeleted, kAllCopied);
    }

    for (const std::string& folder : measurementSystemFolders(collection))
        foldMeasurementSystem(collection, folder);
    setProgress(kSystemsFolded);

    neutraliseStorage(collection);
    for (const PathKey& k : kPathKeys) collectPathFolder(k.key, k.subFolder, k.progressEnd);
    setProgress(kKeysFolded);

    moveEnglishFiles(collection);
    cleanUp(collection);

    setProgress(kDone);
    plat::Sleep(kFinalWait);  // lets the user see the full bar
    // Only a collection that succeeded tells the caller where the shared data lie: a failed
    // one is tried again from the folders it was given, or the retry would start from the
    // storage folder and miss the common folder's own files (quilno.ini among them).
    if (copied && storageNamed) commonFolder = storage;
    return copied;
}

bool collectPathFolder(const char* key, const char* subFolder, int progressEnd) {
    Collection& c = current();
    if (!c.running || key == nullptr || subFolder == nullptr) return false;
    std::string value;
    settings::readSetting(settings::applicationFileIn(c.settingsFolder),
                          settings::kPathSection, key, "", settings::kCollectReadSize, value);
    if (value.size() < 2) return false;
    // The application reads forward slashes as backslashes.
    std::replace(value.begin(), value.end(), '/', '\\');
    const std::string_view inside = kInstallationPrefix;
    if (value.size() >= inside.size() &&
        sameTextIgnoringCase(value, inside, static_cast<int>(inside.size())))
        return false;
    value = withBackslash(trimmedText(value));
    // Only a folder that can be copied from replaces the collected one: a relative value
    // would name a folder of the installer's own current folder, and one that cannot be
    // reached now must stay named, with what was collected kept.
    if (!namesFolderElsewhere(value) || value.size() > kFolderLimit ||
        !reachableFolder(value) || overlaps(value, c.folder))
        return false;

    std::string target = c.folder + subFolder + "\\";
    FtnDelTree2(target);
    FtnCopyTreePrgrs(value, target, true, c.bar, c.position, progressEnd);
    settings::writeSetting(settings::applicationFileIn(c.folder), settings::kPathSection, key,
                           "");
    c.position = progressEnd;
    return true;
}
