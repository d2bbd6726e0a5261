// The folders of an installation and how they follow from the installation mode and the
// target the user picks.
//
// An installation has four folders (system, common, machine, local), a home name and a main
// program name, all in the installation state. In classic mode they are one folder directly
// under a drive root (C:\Quilno\). In modern mode the programs go below the program-files
// folder, shared data and machine settings below the public folder and per-user data below
// the user's application-data folder, each under the home name (Quilno, Quilno\23.0).
//
// The layout procedures run on every selection change of the destination and update-source
// pages and once more, finally, after the destination page (finishLayout). A name or drive
// that cannot make a usable folder, or folders that would not fit their fields, are refused:
// the procedure returns false and leaves the target empty, so no page can go on with it.
//
// Candidate targets appear in the pages' lists under labels of fixed form; the label
// functions below build them and parse them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// ---- Base folders ------------------------------------------------------------------------

// Fills programFiles32Folder (ProgramFiles(x86)) and programFiles64Folder (ProgramW6432) and
// picks programFilesFolder for the variant being installed, with C:\Program Files or
// C:\Program Files (x86) when the variable is unset. Does nothing once programFilesFolder is
// known. A variable that is empty, relative or longer than 260 characters counts as unset.
void resolveProgramFilesFolder();

// The program-files folder of the given variant, with the fixed fallback when unset.
std::string programFilesFolderOf(bool x64);

// Public folder (PUBLIC) into publicFolder and commonFolder, with a trailing backslash;
// C:\Users\Public\ and the message "Could not determine public folder!!!" when PUBLIC is
// unset, empty, relative or too long for a folder field.
void publicBaseFolder();

// User's application-data folder (APPDATA) into userFolder and localFolder, with a trailing
// backslash; the public folder and the message "Could not determine user folder!!!" when
// APPDATA is unusable.
void userBaseFolder();

// ---- Layouts -----------------------------------------------------------------------------

// Classic mode on the given drive ("D:"): all folders become drive + "\" + homeName + "\".
bool classicLayout(std::string_view drive);

// Where a modern target name comes from.
enum class TargetName {
    typed,        // typed by the user, or a suggested folder name: a plain folder name
    updateEntry,  // an entry of the update list, which names the registered installations
};

// Modern mode with the folder name typed or picked on the destination page. An entry of the
// update list ending in " (32b)" or " (64b)" is a registered installation of the other
// program variant: the target is the name below this variant's program-files folder and the
// installation below the other one's becomes previousSystemFolder (movedFromOtherVariant).
// A typed name never moves anything, whatever it ends with. Sets the provisional common and
// local folders for the inspection of an existing installation.
bool modernLayout(std::string_view name, TargetName from);

// The folders of the installation behind a label of the update-source page (classic or
// modern label).
bool listedLayout(std::string_view label);

// Final folders after the destination page: creates them and sets homeName, commonFolder,
// machineFolder and localFolder (and relocatedCommon). On an update in modern mode the
// common folder is the storage folder that the installation's quilno.ini names. False, with
// nothing created, when the target is not a usable folder.
bool finishLayout();

// collectFolder: TMP + "\_collect\quilno", or C:\_collect\quilno when TMP is unset or
// unusable.
void resolveCollectFolder();

// A folder typed or picked for the common files (the common-files dialog), as the user means
// it: forward slashes read as backslashes, trailing blanks dropped.
std::string commonFolderChoiceText(std::string_view typed);

// The common folder that such a choice gives, with a trailing backslash; empty when the text
// cannot be a folder: not absolute ("X:", "X:\...", "\\server\share..."), a folder name
// that Windows refuses ("." or "..", a name ending in a blank or a full stop, a character
// such as "|" or "*"), or too long for a folder field. finishLayout and the dialog both judge
// a choice by this.
std::string commonFolderOfChoice(std::string_view typed);

// ---- Drives ------------------------------------------------------------------------------

// The letter of the drive whose bare root the package was started from ("D:"), upper-cased;
// 0 otherwise. That drive is the package's medium, so it is offered neither for an
// installation nor for its data.
char packageRootDrive();

// Roots ("C:\", upper-cased, in the order Windows lists them) of the fixed and network drives
// that may hold an installation or its data; removable, CD-ROM, RAM-disk and unknown drives
// and the package's bare-root drive are left out. With classicTargetOnly and a classic /t:
// target on the command line, only that target's drive is looked at.
std::vector<std::string> installableDriveRoots(bool classicTargetOnly);

// ---- List labels -------------------------------------------------------------------------

inline constexpr const char kSuffix32[] = " (32b)";
inline constexpr const char kSuffix64[] = " (64b)";

// Destination page, classic: "  [ C: ] " (drive upper-cased) and back to "C:".
std::string classicDriveLabel(std::string_view drive);
std::string driveOfClassicDriveLabel(std::string_view label);

// Destination page, modern update: the home name, with " (32b)" or " (64b)" appended when the
// registered installation is not of the variant being installed.
std::string registeredModernLabel(std::string_view homeName, bool entryIs64);

// Destination page, modern new installation: Quilno, Quilno 23, Quilno 23.0, Quilno\23,
// Quilno\23.0, the version taken from the package's version text.
std::vector<std::string> suggestedFolderNames(std::string_view versionText);

// Update-source page, classic: "<classic> D:\QUILNO" (upper-cased).
std::string classicSourceLabel(std::string_view drive, std::string_view homeName);
bool isClassicSourceLabel(std::string_view label);
std::string driveOfClassicSourceLabel(std::string_view label);

// Update-source page, modern: "<program 64b> " or "<program 32b> " + home name.
std::string modernSourceLabel(std::string_view homeName, bool is64);
bool modernSourceLabelIs64(std::string_view label);
std::string nameOfModernSourceLabel(std::string_view label);
