// Clean-up of shortcut files before an installation's shortcuts are made: old shortcuts that
// point into the installation go, and a shortcut that is about to be made again can take
// over the file name the user gave an existing one. Both look at the target stored in each
// shortcut file, read from the file itself (see settings/linkparse.h), never through the
// Windows shell. Nothing here shows a message or writes the install log: a shortcut that
// cannot be read is left alone and a failed deletion is passed over.
#pragma once

#include <string>
#include <string_view>

// The local base path stored in the shortcut file (path up to its first NUL). True, with the
// path in `target`, when the file could be read and holds one; otherwise false and `target`
// empty.
bool readLinkTarget(std::string_view linkPath, std::string& target);

// Deletes every shortcut (*.lnk) in the folder whose target begins, letter case ignored, with
// `prefix` followed by a backslash: with the system folder (without its trailing backslash)
// as prefix, every shortcut into the installation goes. A folder that does not exist, or an
// empty prefix, changes nothing.
void removeShortcutsInto(std::string_view folder, std::string_view prefix);

// Deletes every shortcut in the folder whose target is exactly `target` (letter case
// ignored). True when one was found: `result` then holds the full path of the one with the
// shortest file name (of equally short names the first one listed). When none matches,
// `result` is left as it was.
bool replaceShortcutsTo(std::string_view folder, std::string_view target, std::string& result);
