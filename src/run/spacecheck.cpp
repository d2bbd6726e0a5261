#include "run/spacecheck.h"

#include "base/filesearch.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"
#include "transfer/expansion.h"
#include "transfer/routing.h"

#include <cctype>
#include <unordered_map>

namespace {

constexpr ULONGLONG kCluster = 4096;
constexpr ULONGLONG kMegabyte = 1024 * 1024;

ULONGLONG onClusters(ULONGLONG size) { return (size + kCluster - 1) / kCluster * kCluster; }

std::string upper(std::string text) {
    KleGro(text);
    return text;
}

// Every file below `folder` (no trailing backslash) as "relative path" -> size, the path
// upper-cased and relative to `root` length.
void listTree(const std::string& folder, size_t rootLength,
              std::unordered_map<std::string, ULONGLONG>& files) {
    // A search of its own on each level: the levels below list while this one is open.
    FolderSearch search;
    ListedEntry entry;
    for (int status = ftnfns4(search, kFindFirst, folder + "\\*", &entry); status == kFound;
         status = ftnfns4(search, kFindNext, {}, &entry)) {
        if (entry.name == "." || entry.name == "..") continue;
        std::string path = folder + "\\" + entry.name;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link to another place is not part of the tree.
            if (!(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                listTree(path, rootLength, files);
            continue;
        }
        files[upper(path.substr(rootLength))] = entry.size;
    }
}

// The package's files as they are installed: relative path (expanded name) -> installed size.
// The package does not change during a run, so it is listed once.
const std::unordered_map<std::string, ULONGLONG>& packageFiles() {
    static std::string listedFolder;
    static std::unordered_map<std::string, ULONGLONG> installed;
    const std::string folder = trimmedText(installState.packageFolder) + "\\Quilno";
    if (folder == listedFolder) return installed;
    std::unordered_map<std::string, ULONGLONG> files;
    listTree(folder, folder.size(), files);
    installed.clear();
    for (auto& [name, size] : files) {
        std::string target = name;
        ULONGLONG expanded = size;
        uint32_t length = 0;
        if (!name.empty() && name.back() == '_' && expandedName(target) &&
            expandedLengthOf(folder + name, length))
            expanded = length;
        installed[upper(target)] = expanded;
    }
    listedFolder = folder;
    return installed;
}

// The root GetDiskFreeSpaceExA is asked about, and the name the message shows: "C:\" and
// "C:", or "\\server\share\" and "\\server\share". False for a folder of neither form.
bool driveOf(const std::string& folder, std::string& root, std::string& shown) {
    if (isDriveText(folder)) {
        shown = folder.substr(0, 2);
        shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
        root = shown + "\\";
        return true;
    }
    if (folder.compare(0, 2, "\\\\") != 0) return false;
    size_t share = folder.find('\\', 2);
    if (share == std::string::npos) return false;
    size_t end = folder.find('\\', share + 1);
    shown = folder.substr(0, end);
    root = shown + "\\";
    return true;
}

}  // namespace

bool destinationTooSmall(SpaceShortage& shortage) {
    const InstallState& s = installState;
    std::string target = trimmedText(s.targetFolder);
    while (!target.empty() && target.back() == '\\') target.pop_back();
    std::string root;
    if (!driveOf(target, root, shortage.drive)) return false;

    ULARGE_INTEGER available{}, total{}, free{};
    if (!plat::GetDiskFreeSpaceExA(root.c_str(), &available, &total, &free)) return false;
    shortage.available = available.QuadPart;

    // What is installed already is replaced, not added to.
    std::unordered_map<std::string, ULONGLONG> installed;
    if (s.updateType || s.updatePackage) listTree(target, target.size(), installed);
    ULONGLONG needed = 0;
    for (const auto& [name, size] : packageFiles()) {
        ULONGLONG adds = onClusters(size);
        auto old = installed.find(name);
        if (old != installed.end()) {
            ULONGLONG kept = onClusters(old->second);
            adds = adds > kept ? adds - kept : 0;
        }
        needed += adds;
    }
    shortage.needed = needed;
    return needed > shortage.available;
}

std::string shortageText(std::string text, const SpaceShortage& shortage) {
    auto put = [&text](const char* placeholder, const std::string& value) {
        size_t at = text.find(placeholder);
        if (at != std::string::npos) text.replace(at, 2, value);
    };
    put("#:", shortage.drive);
    put("#N", std::to_string((shortage.needed + kMegabyte - 1) / kMegabyte));
    put("#F", std::to_string(shortage.available / kMegabyte));
    return text;
}
