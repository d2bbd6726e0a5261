// Operations on whole folder trees: delete matching files in one folder or in a tree, remove
// empty folders, delete a tree, copy a tree and move a tree, some of them with progress-bar
// feedback. The migration of an earlier installation, the library clean-up of an update, the
// move of an installation to its new folder and the removal of collected temporary files are
// built from them.
//
// Every folder argument must end in a backslash; without one an operation returns false and
// touches nothing. None of them recurses: they walk an explicit folder list (breadth-first,
// the root first) or, for FtnDelTree, a stack. Each operation lists with a search of its own,
// so they can call each other, and run while a caller walks ftnfns4 or FTNFNS, without
// ending anyone's search.
//
// A folder that is a link to another place (a junction or a symbolic link) is no part of the
// tree for the deleting and moving operations: they never enter it, and where they remove
// folders they remove the link itself. The copying ones follow it.
//
// Failures are silent except for the one message of FtnDelTree; each failure point hands a
// short tag (the operation's name and "-0" list memory refused, "-1" unusable folder
// argument, "-2" list full, "-3" search failure) to the error hook, which takes no action.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

// What the deleting operations do with a file that cannot be deleted.
enum class FailedDelete {
    leave,            // leave it where it is
    deleteAtRestart,  // have Windows delete it at the next restart
};

// Deletes the files of one folder that match the pattern (read-only, hidden and system files
// alike); sub-folders are left. `flags` is 0 for every caller: no file is skipped and nothing
// is shown. True when the search ran to its end (or found nothing), false for a folder
// without trailing backslash or a search that broke off.
bool FtnDelFileInDIR(int flags, std::string_view folder, std::string_view pattern,
                     FailedDelete onFailure = FailedDelete::leave);

// Deletes the files matching filePattern in every folder of the tree. The root is searched
// for sub-folders with firstLevelPattern ("*" for all), deeper folders with "*.*"; the root's
// own files only when includeRoot. A folder whose search cannot start is passed over. Files
// that cannot be deleted are left for the next restart.
bool FtnDelFileInTree(std::string_view root, std::string_view firstLevelPattern,
                      std::string_view filePattern, bool includeRoot);

// Removes the empty folders of the tree, deepest first; a folder that is not empty stays.
// The root only when includeRoot.
bool FtnDelDirsInTree(std::string_view root, bool includeRoot);

// Deletes the folder with everything in it. A folder that cannot be removed is reported in a
// message box owned by the progress page, and the operation ends with false. At most 200
// levels deep (the root counting as the first).
bool FtnDelTree(std::string_view folder);

// Deletes the folder with everything in it; what cannot be removed is left for Windows to
// delete at the next restart.
bool FtnDelTree2(std::string_view folder);
// FtnDelTree2 moving the progress bar from progressStart to progressEnd.
bool FtnDelTreePrgrs(std::string_view folder, HWND progressBar, int progressStart,
                     int progressEnd);

// Copies the files of the source folder (with recurse: of every folder below it too) into
// the target, creating the target folders and replacing existing files; a file that cannot be
// copied is passed over.
bool FtnCopyTree(std::string_view source, std::string_view target, bool recurse);
// FtnCopyTree moving the progress bar from progressStart to progressEnd.
bool FtnCopyTreePrgrs(std::string_view source, std::string_view target, bool recurse,
                      HWND progressBar, int progressStart, int progressEnd);

// Moves the files of the source folder (with recurse: of every folder below it too) into the
// target and removes the emptied source folders. A file that already exists in the target
// keeps the target's copy and the source's copy is deleted; a file that cannot be moved for
// any other reason stays in the source.
bool FtnMoveTree(std::string_view source, std::string_view target, bool recurse);

// ---- Diagnostics and limits --------------------------------------------------------------

// Receives the tag of every failure point met. The installer's hook is empty: callers learn
// of a failure only from the result. Tests set one of their own; nullptr restores the empty
// hook.
using TreeErrorHook = void (*)(const char* tag);
void setTreeErrorHook(TreeErrorHook hook);

// Most folders an operation lists. The lists grow with the tree; these are limits, not sizes.
struct TreeListLimits {
    size_t folderList = 51200;  // FtnDelFileInTree, FtnDelDirsInTree, copy and move
    size_t deleteList = 20000;  // FtnDelTree2, FtnDelTreePrgrs
    size_t deleteStack = 200;   // FtnDelTree
};
// The limits in force. Tests lower them to reach a limit with a tree whose paths still fit
// into 260 characters.
TreeListLimits& treeListLimits();
