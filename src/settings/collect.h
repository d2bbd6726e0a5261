// Gathering an earlier installation into the collection folder, from which the copy engine
// later installs its data like a package ("new installation with data transfer").
//
// The collection copies the earlier installation's system, common (or relocated storage) and
// local folders into the collection folder, folds in folders that the installation kept
// outside its own tree (measurement-system folders named in quilno_s.kon, folder keys of
// quilno.ini), neutralises the storage and drive settings of the collected quilno.ini, moves
// English symbol and material files into their language folder and removes temporary and
// backup files. A progress bar advances from 0 to 100 on the way.
//
// The earlier installation is only ever read. The collection folder is deleted as a whole at
// the start, so it must be a real folder below a drive root or network share that holds none
// of the folders collected from; anything else is refused before a single file is touched.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Collects the installation whose folders are given (each ending in a backslash) into
// `collectionFolder` (trailing backslash added when missing). For a modern installation
// (`modernSource`) whose quilno.ini names another storage folder (STORAGE00, read as the
// folder layout reads it), `commonFolder` is replaced by that folder once the collection
// succeeded (a failed one leaves it, so that a retry collects the same). True when the copy of
// the system folder succeeded; false, with nothing done, for an empty or relative source
// folder, an unusable collection folder (empty, relative, a drive or share root, a name
// Windows refuses) or a collection folder that is, or lies above or below, a folder collected
// from. Copy, delete and move failures on the way are passed over.
bool collectInstallation(std::string_view systemFolder, std::string& commonFolder,
                         std::string_view localFolder, bool modernSource,
                         std::string_view collectionFolder, HWND progressBar);

// One fold-in step of a running collection: the folder that `key` of section PATH names in
// the earlier installation's quilno.ini is copied into the sub-folder `subFolder` of the
// collection folder (replacing it), the progress bar advancing to `progressEnd`, and the
// key is emptied in the collected quilno.ini. A folder inside the installation
// ("\QUILNO\..."), a value that names no absolute folder, a folder that cannot be reached
// and one that overlaps the collection folder are left alone, and so is the progress
// position. True when the folder was folded in; false (nothing done) outside a collection.
bool collectPathFolder(const char* key, const char* subFolder, int progressEnd);

// Whether a collection could delete and refill this folder: an absolute folder with at least
// one folder name below its drive root or network share, none of them "." or "..", no
// character that Windows refuses in a name, short enough for a path.
bool isCollectionFolderUsable(std::string_view folder);
