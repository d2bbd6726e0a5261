// Access to the installed application's settings files, and the rules for their values.
//
// The files are quilno.ini (the application's settings), language.ini (the language of an
// installed application) and settings.ini (per-user state); their sections and keys are named
// in base/settingsnames.h. Every access goes through the functions below and through them
// the Windows profile functions: the installer never parses these files itself.
//
// Values are written as given (trailing blanks dropped); a key is emptied by writing an empty
// value and is never deleted. A value read back that does not fit its read buffer counts as
// not set, so that no folder name is ever built from a cut value.
#pragma once

#include "base/settingsnames.h"

#include <string>
#include <string_view>

namespace settings {

// ---- Read buffer sizes (characters, terminating NUL included) -----------------------------
inline constexpr size_t kStorageReadSize = 1024;   // STORAGE00 read back for the folder layout
inline constexpr size_t kCollectReadSize = 512;    // reads while collecting an installation
inline constexpr size_t kDriveMapReadSize = 260;   // PATH keys read for the drive mapping
inline constexpr size_t kNumberReadSize = 32;      // integer values

// ---- Paths of the files ------------------------------------------------------------------
// folder (ending in a backslash) + file name.
std::string applicationFileIn(std::string_view folder);
std::string languageFileIn(std::string_view folder);
std::string userFileIn(std::string_view folder);

// ---- Access ------------------------------------------------------------------------------
// Writes one key (creating file and section when missing); an empty value empties the key.
// Trailing blanks are not written. Returns the profile function's status, which callers keep
// but never show.
bool writeSetting(const std::string& file, const char* section, const char* key,
                  std::string_view value);

// Reads one key into `value` with a read buffer of `bufferSize` characters. Returns the
// number of characters read; a missing key gives `defaultText`. A value that does not fit
// the buffer gives 0 and an empty `value`.
int readSetting(const std::string& file, const char* section, const char* key,
                const char* defaultText, size_t bufferSize, std::string& value);

// Reads one key as a whole decimal number: an optional sign and the leading digits, as the
// profile functions read them ("2310abc" and "2310 ;x" give 2310). A missing or empty key, a
// value that does not begin with a number ("abc"), a decimal number ("12.30") or one beyond
// a 32-bit integer gives `defaultValue`.
int readSettingNumber(const std::string& file, const char* section, const char* key,
                      int defaultValue);

// ---- Value rules -------------------------------------------------------------------------
// LANGUAGE of section OPTIONS from the installation's language code: German-speaking codes
// (410, 430, 490) give "0"; 330 and 440 give the code in four digits; any other "0440".
std::string languageValue(int languageCode);

// The folders that a classic installation may place on another drive.
enum class MappedFolder { texts, programs, forms };
// Key of such a folder: PATHTEXT, PATHPROG, PATHFORM.
const char* mappedFolderKey(MappedFolder folder);
// drive ("F:") + "\" + homeName + "\TEXTE\" (or "\PROG\", "\FORMS\"). Empty when the drive
// is not a letter and a colon or when the value would not fit a 260-character path.
std::string mappedFolderValue(MappedFolder folder, std::string_view drive,
                              std::string_view homeName);

// DRIVES: the drive letter that begins the machine folder; empty when the folder does not
// begin with a drive letter.
std::string drivesValue(std::string_view machineFolder);

// STORAGE00: the common folder with a trailing backslash.
std::string storageValue(std::string_view commonFolder);

// Reads STORAGE00 of the quilno.ini in `machineFolder` back as a folder. True, with the
// folder (trailing backslash appended when missing) in `folder`, when the key holds an
// absolute folder ("X:", "X:\...", "\\server\share...") that fits a 260-character field.
// Forward slashes are read as backslashes ("D:/Data/Quilno" is D:\Data\Quilno\).
// A missing or empty key, a relative value or an overlong one gives false and leaves
// `folder` alone.
bool readStorageFolder(std::string_view machineFolder, std::string& folder);

// LASTVERSION of section SHELL of the settings.ini in `localFolder`, read as
// readSettingNumber reads it; 0 when missing or not a number.
int readLastVersion(std::string_view localFolder);

}  // namespace settings
