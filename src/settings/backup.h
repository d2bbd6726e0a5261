// Numbered backup copies of the installed application's files, made before the installer
// overwrites or rewrites one: settings.ini is kept as settings.bk0, quilno_s.kon as
// quilno_s.bk0. A backup of a backup goes one generation up (data.bk3 gives data.bk4), up to
// bk9.
//
// The extension is what follows the first full stop within the last six characters of the
// path, provided that full stop belongs to the file name and not to a folder name; a path
// without one gets ".bk0" appended. A backup is always made in the file's own folder and
// never replaces the file it backs up. Failed copies of older generations are not reported.
#pragma once

#include <string>
#include <string_view>

// Keeps one backup generation of the file. True when the copy of the file is in its backup
// place; false when none was made (a missing file, a name that takes no backup, a failed
// copy), which a caller about to replace the file must not pass over.
bool BackupFile(std::string_view path);

// Keeps the larger of `minimumGenerations` and the configured number of generations: the
// older copies move one generation up before the file is copied. True as for BackupFile.
bool BackupFileKeep(std::string_view path, int minimumGenerations);

// The name of the copy that BackupFile makes of this path; empty when it makes none (path
// shorter than 7 characters, a backup of generation 9, or a name beyond 260 characters).
std::string backupNameOf(std::string_view path);
