// Names of the installed application's settings files, their sections and keys, and its
// option look-up.
//
// The names are kept apart from the access functions (settings/settingsfile.h) because the
// file search below every subsystem asks one of the options too; every part of the installer
// names a settings file, section or key only through these constants.
#pragma once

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

}  // namespace settings

// Looks up one option of the installed application's own settings. The installer has no
// access to them, so the option is never set: the value is left unchanged and false is
// returned, and callers fall back on their own defaults.
bool lookupOption(std::string_view section, std::string_view key, int* value);
