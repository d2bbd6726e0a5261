#include "settings/treeops.h"

#include "base/filesearch.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/windowmessages.h"
#include "platform/platform.h"

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TreeErrorHook errorHook = nullptr;

void tell(std::string_view operation, const char* point) {
    if (!errorHook) return;
    std::string tag(operation);
    tag += point;
    errorHook(tag.c_str());
}

bool endsInBackslash(std::string_view folder) { return !folder.empty() && folder.back() == '\\'; }

std::string withoutBackslash(std::string_view folder) {
    std::string out(folder);
    if (endsInBackslash(out)) out.pop_back();
    return out;
}

// "\", "X:\", "\\server\" and "\\server\share\": deleting such a tree would empty a whole
// drive or share, which no caller ever means (an unset folder field gives "\").
bool isDriveOrShareRoot(std::string_view folder) {
    std::string path = withoutBackslash(folder);
    if (path.empty()) return true;
    if (path.size() == 2 && path[1] == ':') return true;
    if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
        size_t separators = 0;
        for (size_t i = 2; i < path.size(); ++i)
            if (path[i] == '\\') ++separators;
        return separators <= 1;
    }
    return false;
}

bool isDotEntry(const std::string& name) { return name == "." || name == ".."; }

bool isDirectory(const ListedEntry& entry) {
    return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder that is a link to another place (a junction or a symbolic link). What it leads to
// is not part of the tree: a user may have linked a library folder to a share or to another
// drive, and deleting "the tree" must not empty that. The deleting and moving operations
// never enter such a folder; they remove the link itself where they remove folders.
bool isLinkedFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
bool isLinkedFolder(const ListedEntry& entry) { return isLinkedFolder(entry.attributes); }

// The list memory of an operation: refused only when a test injects the refusal.
bool listMemoryObtained(std::string_view operation) {
    if (!plat::allocationRefused(std::string(operation))) return true;
    tell(operation, "-0");
    return false;
}

// How the search of one folder for its sub-folders ended.
enum class Scan {
    ended,       // ran to its end
    notStarted,  // the first search failed (status 2)
    broken,      // a later step failed (status 3)
    full,        // the list reached its limit
};

// Whether a listing goes into linked folders (copying does: it changes nothing there) or
// passes them over, noting them in its list of links.
struct Links {
    bool enter = true;
    std::vector<std::string>* found = nullptr;
};
const Links kPassOverLinks{false, nullptr};

// Appends every sub-folder of `folder` found with `pattern` to the list as folder + name +
// "\", "." and ".." excepted.
Scan appendSubfolders(std::vector<std::string>& list, const std::string& folder,
                      std::string_view pattern, size_t limit, const Links& links) {
    FolderSearch search;
    ListedEntry entry;
    std::string path = folder;
    path += pattern;
    int status = ftnfns4(search, kFindFirst, path, &entry);
    while (status == kFound) {
        if (isDirectory(entry) && !isDotEntry(entry.name)) {
            if (!links.enter && isLinkedFolder(entry)) {
                if (links.found) links.found->push_back(folder + entry.name + "\\");
                status = ftnfns4(search, kFindNext, "", &entry);
                continue;
            }
            if (list.size() >= limit) return Scan::full;
            list.push_back(folder + entry.name + "\\");
        }
        status = ftnfns4(search, kFindNext, "", &entry);
    }
    if (status == kNoMoreEntries) return Scan::ended;
    return status == kDriveNotReady ? Scan::notStarted : Scan::broken;
}

// What a whole-tree listing does with a folder whose search fails.
enum class OnSearchFailure {
    skipUnstarted,  // pass over a folder that cannot be searched; a broken search ends it
    skipAny,        // pass over the folder in both cases
    stop,           // end the listing in both cases
};

// Lists every folder of the tree breadth-first, the root first. False (with its tag) when
// the list is full or a failure ends the listing.
bool listTree(std::vector<std::string>& list, std::string_view root, std::string_view operation,
              size_t limit, OnSearchFailure onFailure, const Links& links) {
    list.assign(1, std::string(root));
    for (size_t i = 0; i < list.size(); ++i) {
        std::string folder = list[i];
        Scan scan = appendSubfolders(list, folder, "*.*", limit, links);
        if (scan == Scan::full) {
            tell(operation, "-2");
            return false;
        }
        bool failed = scan == Scan::broken || scan == Scan::notStarted;
        if (!failed || onFailure == OnSearchFailure::skipAny) continue;
        if (scan == Scan::notStarted && onFailure == OnSearchFailure::skipUnstarted) continue;
        tell(operation, "-3");
        return false;
    }
    return true;
}

// The files (not folders) of one folder. False when the search of the folder fails; a
// folder without entries gives true and no names.
bool filesOf(const std::string& folder, std::vector<ListedEntry>& files) {
    files.clear();
    FolderSearch search;
    ListedEntry entry;
    int status = ftnfns4(search, kFindFirst, folder + "*.*", &entry);
    while (status == kFound) {
        if (!isDirectory(entry)) files.push_back(entry);
        status = ftnfns4(search, kFindNext, "", &entry);
    }
    return status == kNoMoreEntries;
}

// Removes a folder; false when it is still there.
bool removeFolder(std::string_view folder) {
    return directoryOperation(kRemoveDirectory, withoutBackslash(folder)) == 0;
}

// Windows removes only the link itself of a linked folder, never what it leads to.
bool removeLink(std::string_view link) { return removeFolder(link); }

bool folderIsLink(std::string_view folder) {
    return isLinkedFolder(plat::GetFileAttributesA(withoutBackslash(folder).c_str()));
}

void deleteAtRestart(const std::string& path) {
    plat::MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Positions of a progress bar; no bar, no positions.
struct Progress {
    HWND bar = nullptr;
    int start = 0;
    int end = 0;

    int span() const { return end - start; }
    void set(int64_t position) const {
        if (bar) plat::SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    }
    // A tree worked on with a bar is shown on a page (a collection can take minutes): the
    // page is kept painted between the files.
    void serve() const {
        if (bar) servePendingMessages();
    }
};

bool deleteTreeLeavingRest(std::string_view operation, std::string_view folder,
                           const Progress& progress) {
    progress.set(progress.start);
    if (!endsInBackslash(folder) || isDriveOrShareRoot(folder)) {
        tell(operation, "-1");
        progress.set(progress.end);
        return false;
    }
    if (!listMemoryObtained(operation)) {
        progress.set(progress.end);
        return false;
    }
    if (folderIsLink(folder)) {
        removeLink(folder);
        progress.set(progress.end);
        return true;
    }
    int64_t span = progress.span();
    FtnDelFileInDIR(0, folder, "*.*", FailedDelete::deleteAtRestart);
    progress.set(progress.start + span / 10);

    std::vector<std::string> folders, links;
    if (!listTree(folders, folder, operation, treeListLimits().deleteList,
                  OnSearchFailure::skipUnstarted, Links{false, &links})) {
        progress.set(progress.end);
        return false;
    }
    // A link that cannot be removed keeps its folder; nothing of it is left for the restart,
    // when it might no longer be a link.
    for (const std::string& link : links) removeLink(link);
    int64_t p = progress.start + span / 4;
    progress.set(p);

    int64_t count = static_cast<int64_t>(folders.size());
    for (int64_t k = 0; k < count; ++k) {
        const std::string& current = folders[static_cast<size_t>(count - 1 - k)];
        progress.set(p + k * 3 * span / (4 * count));
        FtnDelFileInDIR(0, current, "*.*", FailedDelete::deleteAtRestart);
        if (!removeFolder(current)) deleteAtRestart(withoutBackslash(current));
        progress.serve();
    }
    progress.set(progress.end);
    return true;
}

// FtnDelTree's one message.
void cannotBeDeleted(std::string_view folder) {
    messageBoxOwned(installState.progressWindow,
                    withoutBackslash(folder) + "\r\n\r\nkann nicht gel\xF6scht werden !", "QUILNO",
                    MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}

bool sameFolder(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sameTextIgnoringCase(a, b, static_cast<int>(a.size()));
}

bool copyTree(std::string_view operation, std::string_view source, std::string_view target,
              bool recurse, const Progress& progress) {
    progress.set(progress.start);
    if (!endsInBackslash(source) || !endsInBackslash(target)) {
        tell(operation, "-1");
        progress.set(progress.end);
        return false;
    }
    if (!listMemoryObtained(operation)) {
        progress.set(progress.end);
        return false;
    }
    // Copying a folder onto itself has nothing to do (and a copy onto its own file could
    // only fail or empty it).
    if (sameFolder(source, target)) {
        progress.set(progress.end);
        return true;
    }
    std::vector<std::string> folders;
    if (recurse) {
        if (!listTree(folders, source, operation, treeListLimits().folderList,
                      OnSearchFailure::skipAny, Links{})) {
            progress.set(progress.end);
            return false;
        }
    } else {
        folders.assign(1, std::string(source));
    }
    int64_t span = progress.span();
    int64_t p = progress.start + span / 8;
    progress.set(p);

    int64_t count = static_cast<int64_t>(folders.size());
    std::vector<ListedEntry> files;
    for (int64_t j = 1; j <= count; ++j) {
        const std::string& folder = folders[static_cast<size_t>(j - 1)];
        // The folder is searched before its target is created: a missing source leaves no
        // empty folder behind in the target.
        if (!filesOf(folder, files)) {
            tell(operation, "-3");
            progress.set(progress.end);
            return false;
        }
        std::string targetFolder = std::string(target) + folder.substr(source.size());
        createPath(targetFolder);
        if (j % 10 == 0) progress.set(p + j * 7 * span / (8 * count));
        for (const ListedEntry& file : files) {
            ftnfco(folder + file.name, targetFolder + file.name);
            progress.serve();
        }
    }
    progress.set(progress.end);
    return true;
}

}  // namespace

void setTreeErrorHook(TreeErrorHook hook) { errorHook = hook; }

TreeListLimits& treeListLimits() {
    static TreeListLimits limits;
    return limits;
}

bool FtnDelFileInDIR(int /*flags: 0 for every caller*/, std::string_view folder,
                     std::string_view pattern, FailedDelete onFailure) {
    if (!endsInBackslash(folder)) {
        tell("FtnDelFileInDIR", "-1");
        return false;
    }
    // The names are gathered first and the search closed before anything is deleted, so the
    // folder does not change under its own listing.
    std::vector<std::string> names;
    std::vector<bool> readOnly;
    bool broken = false;
    {
        FolderSearch search;
        ListedEntry entry;
        std::string path(folder);
        path += pattern;
        int status = ftnfns4(search, kFindFirst, path, &entry);
        if (status != kFound) return true;  // no match
        while (status == kFound) {
            if (isDirectory(entry)) {
                if (!isDotEntry(entry.name)) tell("FtnDelFile", "");
            } else {
                names.push_back(entry.name);
                readOnly.push_back((entry.attributes & FILE_ATTRIBUTE_READONLY) != 0);
            }
            status = ftnfns4(search, kFindNext, "", &entry);
        }
        broken = status != kNoMoreEntries;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        std::string path = std::string(folder) + names[i];
        if (readOnly[i]) setReadOnly(path, false);
        if (FTNFDE(path) != 0 && onFailure == FailedDelete::deleteAtRestart)
            deleteAtRestart(path);
    }
    if (broken) {
        tell("FtnDelFileInDIR", "-2");
        return false;
    }
    return true;
}

bool FtnDelFileInTree(std::string_view root, std::string_view firstLevelPattern,
                      std::string_view filePattern, bool includeRoot) {
    constexpr std::string_view kName = "FtnDelFileInTree";
    if (!endsInBackslash(root)) {
        tell(kName, "-1");
        return false;
    }
    if (!listMemoryObtained(kName)) return false;
    if (folderIsLink(root)) return true;
    // Each folder is searched and its search closed before its files are deleted.
    std::vector<std::string> folders(1, std::string(root));
    for (size_t i = 0; i < folders.size(); ++i) {
        std::string folder = folders[i];
        Scan scan = appendSubfolders(folders, folder, i == 0 ? firstLevelPattern : "*.*",
                                     treeListLimits().folderList, kPassOverLinks);
        if (scan == Scan::notStarted) continue;
        if (scan == Scan::full) {
            tell(kName, "-2");
            return false;
        }
        if (scan == Scan::broken) {
            tell(kName, "-3");
            return false;
        }
        if (i > 0 || includeRoot)
            FtnDelFileInDIR(0, folder, filePattern, FailedDelete::deleteAtRestart);
    }
    return true;
}

bool FtnDelDirsInTree(std::string_view root, bool includeRoot) {
    constexpr std::string_view kName = "FtnDelDirsInTree";
    if (!endsInBackslash(root)) {
        tell(kName, "-1");
        return false;
    }
    if (!listMemoryObtained(kName)) return false;
    if (folderIsLink(root)) return true;
    std::vector<std::string> folders;
    if (!listTree(folders, root, kName, treeListLimits().folderList,
                  OnSearchFailure::skipUnstarted, kPassOverLinks))
        return false;
    for (size_t i = folders.size(); i-- > 0;)
        if (i > 0 || includeRoot) removeFolder(folders[i]);
    return true;
}

bool FtnDelTree(std::string_view folder) {
    constexpr std::string_view kName = "FtnDelTree";
    if (!endsInBackslash(folder) || isDriveOrShareRoot(folder)) {
        tell(kName, "-1");
        return false;
    }
    if (!listMemoryObtained(kName)) return false;
    if (folderIsLink(folder)) {
        if (removeLink(folder)) return true;
        cannotBeDeleted(folder);
        return false;
    }
    FtnDelFileInDIR(0, folder, "*.*");
    std::vector<std::string> stack(1, std::string(folder));
    while (!stack.empty()) {
        std::string top = stack.back();
        FolderSearch search;
        ListedEntry entry;
        int status = ftnfns4(search, kFindFirst, top + "*.*", &entry);
        while (status == kFound && (!isDirectory(entry) || isDotEntry(entry.name)))
            status = ftnfns4(search, kFindNext, "", &entry);
        ftnfns4(search, kFindClose, "", nullptr);
        if (status == kFound && isLinkedFolder(entry)) {
            std::string link = top + entry.name + "\\";
            if (removeLink(link)) continue;
            cannotBeDeleted(link);
            return false;
        }
        if (status == kFound) {
            // Go down into the first sub-folder; its parent is searched again from its
            // beginning once the sub-folder is gone.
            if (stack.size() >= treeListLimits().deleteStack) {
                tell(kName, "-2");
                return false;
            }
            std::string sub = top + entry.name + "\\";
            stack.push_back(sub);
            if (!FtnDelFileInDIR(0, sub, "*.*")) return false;
            continue;
        }
        if (status != kNoMoreEntries) {
            tell(kName, "-3");
            return false;
        }
        if (!removeFolder(top)) {
            cannotBeDeleted(top);
            return false;
        }
        stack.pop_back();
    }
    return true;
}

bool FtnDelTree2(std::string_view folder) {
    return deleteTreeLeavingRest("FtnDelTree2", folder, Progress{});
}

bool FtnDelTreePrgrs(std::string_view folder, HWND progressBar, int progressStart,
                     int progressEnd) {
    return deleteTreeLeavingRest("FtnDelTreePrgrs", folder,
                                 Progress{progressBar, progressStart, progressEnd});
}

bool FtnCopyTree(std::string_view source, std::string_view target, bool recurse) {
    return copyTree("FtnCopyTree", source, target, recurse, Progress{});
}

bool FtnCopyTreePrgrs(std::string_view source, std::string_view target, bool recurse,
                      HWND progressBar, int progressStart, int progressEnd) {
    return copyTree("FtnCopyTreePrgrs", source, target, recurse,
                    Progress{progressBar, progressStart, progressEnd});
}

bool FtnMoveTree(std::string_view source, std::string_view target, bool recurse) {
    constexpr std::string_view kName = "FtnMoveTree";
    if (!endsInBackslash(source) || !endsInBackslash(target)) {
        tell(kName, "-1");
        return false;
    }
    // Moving a folder onto itself has nothing to do; deleting "the source's copy" of a file
    // already in the target would delete the only one.
    if (sameFolder(source, target)) return true;
    if (!listMemoryObtained(kName)) return false;
    std::vector<std::string> folders;
    if (recurse) {
        if (!listTree(folders, source, kName, treeListLimits().folderList, OnSearchFailure::stop,
                      kPassOverLinks))
            return false;
    } else {
        folders.assign(1, std::string(source));
    }
    std::vector<ListedEntry> files;
    for (size_t i = folders.size(); i-- > 0;) {
        const std::string& folder = folders[i];
        if (!filesOf(folder, files)) {
            tell(kName, "-3");
            return false;
        }
        std::string targetFolder = std::string(target) + folder.substr(source.size());
        createPath(targetFolder);
        for (const ListedEntry& file : files) {
            std::string from = folder + file.name;
            std::string to = targetFolder + file.name;
            const bool inTarget = pathExists(to);
            if (ftnfre(from, to) == 0) continue;
            // The target's copy wins; a file that could not be moved for another reason (no
            // target folder, access denied, disk full) stays where it is, and what a move to
            // another drive left of it in the target (cut short when the drive filled) goes.
            if (!inTarget) {
                if (pathExists(to) && !folderExists(to)) FTNFDE(to);
            } else if (pathExists(to) && !folderExists(to)) {
                FTNFDE(from);
            }
        }
        removeFolder(folder);
    }
    return true;
}
