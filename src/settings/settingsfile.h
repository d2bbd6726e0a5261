// Sections and keys of the installed application's settings files, and the rules for their
// values.
//
// This is the one place that names them: quilno.ini (the application's settings), language.ini
// (the language of an installed application) and settings.ini (per-user state). Every other
// part of the installer names a file, section or key only through the constants and
// functions below, and every access goes through the Windows profile functions: the installer
// never parses these files itself.
//
// Values are written as given (trailing blanks dropped); a key is emptied by writing an empty
// value and is never deleted. A value read back that does not fit its read buffer counts as
// not set, so that no folder name is ever built from a cut value.
#pragma once

#include <string>
#include <string_view>

namespace settings {

// ---- Files -------------------------------------------------------------------------------
inline constexpr const char kApplicationFile[] = "quilno.ini";
inline constexpr const char kLanguageFile[] = "language.ini";
inline constexpr const char kUserFile[] = "settings.ini";

// ---- Sections ----------------------------------------------------------------------------
inline constexpr const char kPathSection[] = "PATH";
inline constexpr const char kOptionsSection[] = "OPTIONS";
inline constexpr const char kLanguageSection[] = "LANGUAGE";  // in language.ini
inline constexpr const char kShellSection[] = "SHELL";        // in settings.ini

// ---- Keys of section PATH ----------------------------------------------------------------
inline constexpr const char kStorage00[] = "STORAGE00";
inline constexpr const char kStorage01[] = "STORAGE01";
inline constexpr const char kStorage02[] = "STORAGE02";
inline constexpr const char kStorage03[] = "STORAGE03";
inline constexpr const char kAlias00[] = "ALIAS__00";
inline constexpr const char kAlias01[] = "ALIAS__01";
inline constexpr const char kAlias02[] = "ALIAS__02";
inline constexpr const char kAlias03[] = "ALIAS__03";
inline constexpr const char kWorkModeNew[] = "WORKMODENEW";
inline constexpr const char kUseNewStorage[] = "USENEWSTORAGE";
inline constexpr const char kDrives[] = "DRIVES";
inline constexpr const char kStartupDrive[] = "STARTUPDRIVE";
inline constexpr const char kDefaultMsys[] = "DEFAULTMSYS";
inline constexpr const char kWpadRun[] = "WPADRUN";
inline constexpr const char kPathText[] = "PATHTEXT";
inline constexpr const char kPathProg[] = "PATHPROG";
inline constexpr const char kPathForm[] = "PATHFORM";
inline constexpr const char kPathPlot[] = "PATHPLOT";
inline constexpr const char kPathSymb[] = "PATHSYMB";
inline constexpr const char kPathModule[] = "PATHMODULE";
inline constexpr const char kPathMask[] = "PATHMASK";
inline constexpr const char kPathMenu[] = "PATHMENU";
inline constexpr const char kPathRdat[] = "PATHRDAT";

// ---- Keys of section OPTIONS -------------------------------------------------------------
inline constexpr const char kContextCursors[] = "CONTEXTCURSORS";
inline constexpr const char kLanguage[] = "LANGUAGE";
inline constexpr const char kBakMax[] = "BAKMAX";        // asked through lookupOption only
inline constexpr const char kShowAlias[] = "SHOW_ALIAS";  // asked through lookupOption only

// ---- Keys of language.ini and settings.ini -----------------------------------------------
inline constexpr const char kLangCode[] = "LANGCODE";        // section LANGUAGE
inline constexpr const char kLastVersion[] = "LASTVERSION";  // section SHELL

// ---- Fixed values ------------------------------------------------------------------------
inline constexpr const char kFlagOn[] = "1";
inline constexpr const char kFlagOff[] = "0";
inline constexpr const char kHomeAlias[] = "Home";            // ALIAS__00 of a modern install
inline constexpr const char kStartupDriveValue[] = "1";       // STARTUPDRIVE
inline constexpr const char kEducationMsys[] = "SIZES_1";     // DEFAULTMSYS, education version
inline constexpr const char kCollectedDrives[] = "C";         // DRIVES of a collected quilno.ini
inline constexpr const char kDefaultLangCode[] = "0490";      // LANGCODE when missing (text read)
inline constexpr const char kEnglishLangCode[] = "0440";      // LANGCODE of an English installation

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

// Looks up one option of the installed application's own settings. The installer has no
// access to them, so the option is never set: the value is left unchanged and false is
// returned, and callers fall back on their own defaults.
bool lookupOption(std::string_view section, std::string_view key, int* value);
